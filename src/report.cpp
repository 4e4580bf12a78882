#include "report.h"

#include <cstdio>
#include <cstring>

// The last byte that a record covers, or its offset when it covers none.
static uint32_t last(const ips_record &rec)
{
	return rec.len ? rec.off + rec.len - 1 : rec.off;
}

// Digits from tables, as a row is written for every record: three hex
// digits for each of the 4096 values of 12 bits (in 4 bytes, the last
// unused), two decimal ones below a hundred.
struct digit_tables {
	char hex[4096][4], dec[200];
	constexpr digit_tables() : hex(), dec()
	{
		for (int i = 0; i < 4096; i++)
			for (int k = 0; k < 3; k++)
				hex[i][k] = "0123456789abcdef"[i >> (8 - 4 * k) & 15];
		for (int i = 0; i < 100; i++) {
			dec[2 * i] = char('0' + i / 10);
			dec[2 * i + 1] = char('0' + i % 10);
		}
	}
};
static constexpr digit_tables digits;

// %06x: at least 6 lower-case hex digits; a last byte beyond 0xFFFFFF takes
// 7. Writes one byte past them, which what follows covers.
static inline char *put_hex(char *p, uint32_t v)
{
	if (v >> 24) {
		if (v >> 28)
			*p++ = digits.hex[v >> 28][2];
		*p++ = digits.hex[v >> 24 & 15][2];
	}
	memcpy(p, digits.hex[v >> 12 & 0xFFF], 4);
	memcpy(p + 3, digits.hex[v & 0xFFF], 4);
	return p + 6;
}

// %5 in decimal: right-aligned in 5 places, more when it needs them.
static inline char *put_chunkno(char *p, uint64_t v)
{
	int width = 5;
	for (uint64_t ten = 100000; width < 20 && v >= ten; ten *= 10)
		width++;
	memset(p, ' ', 5);
	char *e = p + width;
	while (v >= 100) {
		uint64_t q = v / 100;
		e -= 2;
		memcpy(e, digits.dec + 2 * (v - 100 * q), 2);
		v = q;
	}
	if (v >= 10)
		memcpy(e - 2, digits.dec + 2 * v, 2);
	else
		e[-1] = char('0' + v);
	return p + width;
}

// A string literal, without its terminating zero; returns where it ends.
template <size_t n> static inline char *put(char *p, const char (&s)[n])
{
	memcpy(p, s, n - 1);
	return p + n - 1;
}

// The chunk number as the last row had it, with the number it was. Rows
// come in order: counting the digits on by one costs less than dividing for
// each of them, and a row costs little else.
static struct {
	uint64_t v = UINT64_MAX;
	size_t width = 0;
	char s[24] = {};
} last_chunkno;

// As put_chunkno, from the last row's digits where chunkno follows them.
// Writes up to 24 bytes, which the row covers.
static inline char *put_next_chunkno(char *p, uint64_t chunkno)
{
	auto &c = last_chunkno;
	size_t i = c.width;
	if (chunkno == c.v + 1 && chunkno) {
		while (i > 0 && c.s[i - 1] == '9')
			c.s[--i] = '0';
		if (i > 0)
			c.s[i - 1] = c.s[i - 1] == ' ' ? '1' : char(c.s[i - 1] + 1);
	}
	if (i == 0 || chunkno != c.v + 1 || !chunkno)
		c.width = size_t(put_chunkno(c.s, chunkno) - c.s);
	c.v = chunkno;
	memcpy(p, c.s, sizeof c.s);
	return p + c.width;
}

size_t format_row(char *buf, uint64_t chunkno, const ips_record &in, const ips_record &out)
{
	char *p = put_next_chunkno(buf, chunkno);
	p = put_hex(put(p, " | "), in.off);
	p = put_hex(put(p, " - "), last(in));
	p = put_hex(put(p, " | "), out.off);
	p = put_hex(put(p, " - "), last(out));
	p = in.is_rle ? put(p, " | Y\n") : put(p, " | N\n");
	return size_t(p - buf);
}

void report_heading(writer &w)
{
	char line[row_max];
	int n = snprintf(line, sizeof line, heading_format, "CHUNK", "BEFORE", "AFTER ", "RLE");
	give(w, line, size_t(n));
}

void report_row(writer &w, uint64_t chunkno, const ips_record &in, const ips_record &out)
{
	if (w.cap - w.n < row_max)
		flush(w);
	w.n += format_row(w.buf + w.n, chunkno, in, out);
}
