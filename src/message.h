// What both programs print about their files: a name as a message shows it,
// and a failure as one line that ends the run with a status.
#ifndef MESSAGE_H
#define MESSAGE_H

#include "stream.h"

#include <cstddef>
#include <cstdio>

// Room for a name as a message shows it, escapes and all; a longer one is
// cut at a character's boundary.
const size_t shown_max = 1 << 13;

// name as a message shows it, in buf (cap bytes). What would break the
// line or hide what the name is, is written as an escape: the C0 and C1
// control characters and DEL (\n, \t, \r, or \xNN for each byte), U+2028
// and U+2029 (which some terminals and editors take for line breaks), and
// each byte that is not part of valid UTF-8.
const char *shown(const char *name, char *buf, size_t cap);

// Why name cannot be opened or created, for errno err: the system's words,
// but where the name holds a wildcard (* or ?), that the program expands
// none. Windows allows neither in a name and says only "Invalid argument";
// elsewhere the shell left the pattern alone as it matched no file.
const char *open_failure(const char *name, int err);

// ": reason" for errno err, or nothing when err is 0.
const char *reason(int err);

// A failure: fmt's text as one line, to w or to fp; returns status, so that
// a caller can end with it: return say(rep, exit_fail, "cannot ...", ...).
int say(writer &w, int status, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
int say(FILE *fp, int status, const char *fmt, ...) __attribute__((format(printf, 3, 4)));

#endif
