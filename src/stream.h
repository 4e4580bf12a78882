// Buffered byte streams of the program's own, over file descriptors.
//
// The buffer here is the only one: fields are taken from it without a call
// each, a payload is used where the buffer holds it, and what is too large
// to be worth a copy goes straight between the file and the caller's memory.
#ifndef STREAM_H
#define STREAM_H

#include <cstddef>
#include <cstring>

// Reads of at least this many bytes bypass the buffer.
const size_t direct_min = 4096;

struct reader {
	int fd;
	unsigned char *buf;
	size_t cap;
	size_t pos, end; // buf[pos, end) is read but not yet taken
	bool eof;        // the file has said that it has no more bytes
	bool ran_out;    // a take came up short: the input ended inside it
	bool failed;     // a read failed; nothing more is read
	int err;         // errno of that failure
};

struct writer {
	int fd;
	char *buf;
	size_t cap;
	size_t n;    // buf[0, n) is not yet written
	bool failed; // a write failed; nothing more is written
	int err;     // errno of that failure
};

reader make_reader(int fd, unsigned char *buf, size_t cap);
writer make_writer(int fd, char *buf, size_t cap);

size_t take_slow(reader &r, void *p, size_t n);
bool refill(reader &r);
// Reads into the buffer's free room until it is full or the file ends, so
// that what the input holds next can be looked at before it is taken; a
// pipe that gives a little at a time fills it as a file does.
void read_ahead(reader &r);
void give_slow(writer &w, const void *p, size_t n);
// Writes what the buffer holds; false once a write has failed.
bool flush(writer &w);
// Writes n bytes at offset off of the file, after what the buffer holds.
bool give_at(writer &w, unsigned long long off, const void *p, size_t n);
// Writes what the buffer holds and returns once all of it is on the disk;
// false once a write has failed.
bool sync(writer &w);

// Copies up to n bytes to p; fewer only where the input ends or fails.
inline size_t take(reader &r, void *p, size_t n)
{
	if (r.end - r.pos < n || n >= direct_min)
		return take_slow(r, p, n);
	memcpy(p, r.buf + r.pos, n);
	r.pos += n;
	return n;
}

// Whether the input holds another byte. It may refill the buffer, which
// moves what take_in_buffer pointed at.
inline bool more(reader &r)
{
	return r.pos < r.end || refill(r);
}

// Where the next n bytes are held, taking them; null when the buffer holds
// fewer, and then nothing is taken. Valid until the buffer is next refilled
// (by take or more).
inline const unsigned char *take_in_buffer(reader &r, size_t n)
{
	if (r.end - r.pos < n)
		return nullptr;
	r.pos += n;
	return r.buf + r.pos - n;
}

// The next byte, or -1 where the input has none.
inline int take_byte(reader &r)
{
	unsigned char c;
	return take(r, &c, 1) ? c : -1;
}

inline void give(writer &w, const void *p, size_t n)
{
	if (w.cap - w.n < n) {
		give_slow(w, p, n);
		return;
	}
	memcpy(w.buf + w.n, p, n);
	w.n += n;
}

// A string literal, without its terminating zero: give_literal(w, "EOF").
template <size_t n> inline void give_literal(writer &w, const char (&s)[n])
{
	give(w, s, n - 1);
}

#endif
