#include "stream.h"

#include <cerrno>

reader make_reader(FILE *fp, unsigned char *buf, size_t cap)
{
	setvbuf(fp, nullptr, _IONBF, 0);
	return {fp, buf, cap, 0, 0, false, false, false, 0};
}

writer make_writer(FILE *fp, char *buf, size_t cap)
{
	setvbuf(fp, nullptr, _IONBF, 0);
	return {fp, buf, cap, 0, false, 0};
}

// One read of the file into p; a short count means its end or a failure.
static size_t fill(reader &r, void *p, size_t n)
{
	if (r.eof || r.failed)
		return 0;
	errno = 0;
	size_t got = fread(p, 1, n, r.fp);
	if (got < n) {
		r.eof = true;
		if (ferror(r.fp)) {
			r.failed = true;
			r.err = errno;
		}
	}
	return got;
}

bool refill(reader &r)
{
	r.pos = 0;
	r.end = fill(r, r.buf, r.cap);
	return r.end > 0;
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
			size_t got = fill(r, to + done, n - done);
			done += got;
			if (!got || r.eof)
				break;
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
	errno = 0;
	if (fwrite(p, 1, n, w.fp) < n) {
		w.failed = true;
		w.err = errno;
	}
}

bool flush(writer &w)
{
	put(w, w.buf, w.n);
	w.n = 0;
	return !w.failed;
}

// The buffer is filled to its end before it is written: file systems take
// whole pages best.
void give_slow(writer &w, const void *p, size_t n)
{
	const char *from = (const char *)p;
	while (n) {
		size_t k = w.cap - w.n < n ? w.cap - w.n : n;
		memcpy(w.buf + w.n, from, k);
		w.n += k;
		from += k;
		n -= k;
		if (w.n == w.cap)
			flush(w);
	}
}
