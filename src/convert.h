// The whole conversion of one named patch into another, with its report.
#ifndef CONVERT_H
#define CONVERT_H

#include <cstddef>

enum { exit_ok = 0, exit_fail = 1 };

// The size of the buffers of the input and the output; smaller ones are for
// tests, which make every path through the buffers run on small inputs.
const size_t buffer_size = 1 << 18;

// Converts the patch iname into oname, prints the report and every failure
// on standard output (a failure on standard error where standard output is
// the input, or an output that holds something), and returns the exit
// status. Whatever it opens, it closes. The output is left as it was (or
// not made) where the input cannot be used (it cannot be opened or read,
// lacks the magic, or is a NES patch whose header the input's first buffer
// holds) or where the output must not be replaced (it is the input or
// standard output, or an existing file that is not a patch nor what a cut
// run left). Otherwise it is either a complete patch or, where the input
// or a write failed, a record would read as the end marker, or a NES
// header comes later, empty; a pipe cannot be emptied, and the failure's
// line then says so.
int convert(const char *iname, const char *oname, size_t cap = buffer_size);

// Where the next conversions also summarize what they do, for the page
// (summary.h); nullptr for nowhere.
struct summary;
void summarize_into(summary *s);

#endif
