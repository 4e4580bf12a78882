#include "report.h"

#include <cstring>

// The last byte that a record covers, or its offset when it covers none.
static uint32_t last(const ips_record &rec)
{
	return rec.len ? rec.off + rec.len - 1 : rec.off;
}

// "00" to "ff": two hex digits a byte.
struct hex_pairs {
	char c[512];
	constexpr hex_pairs() : c()
	{
		for (int i = 0; i < 256; i++) {
			c[2 * i] = "0123456789abcdef"[i >> 4];
			c[2 * i + 1] = "0123456789abcdef"[i & 15];
		}
	}
};
static constexpr hex_pairs digit_pairs;

// %06x: at least 6 lower-case hex digits; a last byte beyond 0xFFFFFF takes 7.
static char *put_hex(char *p, uint32_t v)
{
	if (v >> 28)
		*p++ = digit_pairs.c[2 * (v >> 28) + 1];
	if (v >> 24)
		*p++ = digit_pairs.c[2 * (v >> 24 & 15) + 1];
	memcpy(p, digit_pairs.c + 2 * (v >> 16 & 255), 2);
	memcpy(p + 2, digit_pairs.c + 2 * (v >> 8 & 255), 2);
	memcpy(p + 4, digit_pairs.c + 2 * (v & 255), 2);
	return p + 6;
}

// %5i: right-aligned in 5 places, more when it needs them.
static char *put_chunkno(char *p, uint64_t v)
{
	char digits[20];
	int n = 0;
	do
		digits[n++] = char('0' + v % 10);
	while (v /= 10);
	for (int i = n; i < 5; i++)
		*p++ = ' ';
	while (n)
		*p++ = digits[--n];
	return p;
}

size_t format_row(char *buf, uint64_t chunkno, const ips_record &in, const ips_record &out)
{
	char *p = put_chunkno(buf, chunkno);
	memcpy(p, " | ", 3);
	p = put_hex(p + 3, in.off);
	memcpy(p, " - ", 3);
	p = put_hex(p + 3, last(in));
	memcpy(p, " | ", 3);
	p = put_hex(p + 3, out.off);
	memcpy(p, " - ", 3);
	p = put_hex(p + 3, last(out));
	memcpy(p, in.is_rle ? " | Y\n" : " | N\n", 5);
	return size_t(p + 5 - buf);
}
