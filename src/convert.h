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
// status. Whatever it opens, it closes. The output is left as it was where the input cannot be used (it
// cannot be opened or read, or lacks the magic) or where the output must
// not be replaced (it is the input or standard output, or an existing file
// that is not a patch). Otherwise it is either a complete patch or, where
// the input or a write failed, or a record would read as the end marker,
// empty; a pipe cannot be emptied, and the failure's line then says so.
int convert(const char *iname, const char *oname, size_t cap = buffer_size);

// Where the next conversions also summarize what they do, for the page
// (summary.h); nullptr for nowhere.
struct summary;
void summarize_into(summary *s);

#endif
