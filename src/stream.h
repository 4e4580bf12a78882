// Byte-stream calls without the per-call lock, where the platform has them:
// the program has one thread, and on record-heavy patches the locking costs
// more than the work.
#ifndef STREAM_H
#define STREAM_H

#include <cstdio>

#if defined(__GLIBC__)
inline int get_byte(FILE *fp) { return getc_unlocked(fp); }
inline int put_byte(int c, FILE *fp) { return putc_unlocked(c, fp); }
inline size_t read_bytes(void *p, size_t n, FILE *fp) { return fread_unlocked(p, 1, n, fp); }
inline size_t write_bytes(const void *p, size_t n, FILE *fp) { return fwrite_unlocked(p, 1, n, fp); }
inline bool at_end(FILE *fp) { return feof_unlocked(fp); }
#else
#if defined(_WIN32)
inline int get_byte(FILE *fp) { return _getc_nolock(fp); }
inline int put_byte(int c, FILE *fp) { return _putc_nolock(c, fp); }
#else
inline int get_byte(FILE *fp) { return getc(fp); }
inline int put_byte(int c, FILE *fp) { return putc(c, fp); }
#endif
// Whole payloads: one lock a call is nothing next to the bytes it moves.
inline size_t read_bytes(void *p, size_t n, FILE *fp) { return fread(p, 1, n, fp); }
inline size_t write_bytes(const void *p, size_t n, FILE *fp) { return fwrite(p, 1, n, fp); }
inline bool at_end(FILE *fp) { return feof(fp); }
#endif

#endif
