// The whole conversion of one named patch into another, with its report.
#ifndef CONVERT_H
#define CONVERT_H

enum { exit_ok = 0, exit_fail = 1 };

// Converts the patch iname into oname, prints the report and every failure
// on standard output, and returns the exit status. Whatever it opens, it
// closes on every path. The output is either a complete patch or, where the
// input or a write failed, or a record would read as the end marker, empty.
int convert(const char *iname, const char *oname);

#endif
