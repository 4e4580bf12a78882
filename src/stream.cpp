/*
 * Moves bytes between file descriptors and buffers that the caller supplies. Takes drain the
 * buffer first, then refill it or read straight into the caller's memory; gives gather in the
 * buffer until it is full or flushed. The first error stays in failed and err, and the file is not
 * touched through that stream again.
 */
#include "stream.h"

#include "platform.h"

#include <cerrno>

reader make_reader(int fd, unsigned char *buf, size_t cap)
{
	return {fd, buf, cap, 0, 0, false, false, false, 0};
}

writer make_writer(int fd, char *buf, size_t cap)
{
	return {fd, buf, cap, 0, false, 0};
}

// One read of the file into p. A short count is no end: only a read of
// nothing is.
static size_t fill(reader &r, void *p, size_t n)
{
	if (r.eof || r.failed)
		return 0;
	long got = read_file(r.fd, p, n);
	if (got < 0) {
		r.failed = true;
		r.err = errno;
		return 0;
	}
	if (got == 0)
		r.eof = true;
	return size_t(got);
}

bool refill(reader &r)
{
	// Bytes not yet taken would be lost here, so callers refill only once pos has reached end.
	r.pos = 0;
	r.end = fill(r, r.buf, r.cap);
	return r.end > 0;
}

void read_ahead(reader &r)
{
	while (r.end < r.cap) {
		size_t got = fill(r, r.buf + r.end, r.cap - r.end);
		if (!got)
			return;
		r.end += got;
	}
}

size_t take_slow(reader &r, void *p, size_t n)
{
	unsigned char *to = (unsigned char *)p;
	size_t done = 0;
	while (done < n) {
		size_t have = r.end - r.pos;
		if (have) {
			size_t k = have < n - done ? have : n - done;
			memcpy(to + done, r.buf + r.pos, k);
			r.pos += k;
			done += k;
		} else if (n - done >= direct_min) {
			// The buffer is empty by now, so bypassing it keeps the bytes in order. Of 5000 wanted
			// with 1000 buffered, the 4000 left are under direct_min and go through refill
			// instead.
			size_t got = fill(r, to + done, n - done);
			if (!got)
				break;
			done += got;
		} else if (!refill(r)) {
			break;
		}
	}
	if (done < n)
		r.ran_out = true;
	return done;
}

static void put(writer &w, const void *p, size_t n)
{
	if (w.failed || !n)
		return;
	if (!write_file(w.fd, p, n)) {
		w.failed = true;
		w.err = errno;
	}
}

bool flush(writer &w)
{
	put(w, w.buf, w.n);
	// Emptied even when the write failed, so that give_slow still finds room and its loop ends.
	w.n = 0;
	return !w.failed;
}

bool give_at(writer &w, unsigned long long off, const void *p, size_t n)
{
	if (flush(w) && !write_at(w.fd, off, p, n)) {
		w.failed = true;
		w.err = errno;
	}
	return !w.failed;
}

bool sync(writer &w)
{
	if (flush(w) && !sync_file(w.fd)) {
		w.failed = true;
		w.err = errno;
	}
	return !w.failed;
}

// The buffer is filled to its end before it is written: file systems take
// whole pages best.
void give_slow(writer &w, const void *p, size_t n)
{
	const char *from = (const char *)p;
	while (n) {
		// k is 0 where give left the buffer exactly full; the flush below then makes room.
		size_t k = w.cap - w.n < n ? w.cap - w.n : n;
		memcpy(w.buf + w.n, from, k);
		w.n += k;
		from += k;
		n -= k;
		if (w.n == w.cap)
			flush(w);
	}
}
