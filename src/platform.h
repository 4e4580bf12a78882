// What differs between the systems the program runs on: one function a need.
#ifndef PLATFORM_H
#define PLATFORM_H

#include <cstdio>

// Readies the standard streams before any file is opened; false when that
// cannot be done. Descriptors 0 to 2 are kept taken, so that no file of the
// program's becomes its standard output; a reader of the report that goes
// away makes writes fail instead of ending the run; and on Windows too every
// line ends in LF alone, byte for byte as elsewhere.
bool ready_standard_streams();

// The program's arguments, as UTF-8. On Windows they are taken from the
// wide command line, so that any name the system allows comes through, and
// wildcards are expanded there as a Unix shell would.
char **utf8_args(int &argc, char **argv);

// fopen for a name in UTF-8.
FILE *open_file(const char *name, const char *mode);

// Whether name is the file open as fp, under whatever path or link. A
// character device, such as /dev/null or a terminal, stores nothing, so two
// uses of it never overwrite each other: it is never the same file.
bool same_file(FILE *fp, const char *name);

bool is_dir(FILE *fp);

#endif
