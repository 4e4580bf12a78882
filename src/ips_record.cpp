#include "ips_record.h"

#include "stream.h"

#include <cstring>
#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#endif

// Fields and short payloads go byte by byte through the stream's buffer:
// a call of fread or fwrite costs more than the few bytes it moves.
static const size_t short_run = 16;

static size_t get(FILE *fp, void *p, size_t n)
{
	if (n > short_run)
		return read_bytes(p, n, fp);
	unsigned char *b = (unsigned char *)p;
	size_t i = 0;
	for (int c; i < n && (c = get_byte(fp)) != EOF; i++)
		b[i] = (unsigned char)c;
	return i;
}

static void put(FILE *fp, const void *p, size_t n)
{
	if (n > short_run) {
		write_bytes(p, n, fp);
		return;
	}
	const unsigned char *b = (const unsigned char *)p;
	for (size_t i = 0; i < n; i++)
		put_byte(b[i], fp);
}

uint32_t ips_read_u24(FILE *fp)
{
	// Bytes the input no longer has stay 0.
	uint32_t v = 0;
	get(fp, &v, 3);
	return ntohl(v) >> 8;
}

void ips_write_u24(FILE *fp, uint32_t i)
{
	uint32_t v = htonl(i << 8);
	put(fp, &v, 3);
}

uint16_t ips_read_u16(FILE *fp)
{
	uint16_t v = 0;
	get(fp, &v, 2);
	return ntohs(v);
}

void ips_write_u16(FILE *fp, uint16_t i)
{
	uint16_t v = htons(i);
	put(fp, &v, 2);
}

int read_record(FILE *fp, ips_record &rec)
{
	// A look at the next byte tells an input that ends between two
	// records from one that ends inside an offset.
	int c = get_byte(fp);
	if (c == EOF)
		return ips_end;
	ungetc(c, fp);

	rec.off = ips_read_u24(fp);
	if (rec.off == ips_eof_offset)
		return ips_end;
	if (at_end(fp))
		return ips_cut_offset;

	rec.len = ips_read_u16(fp);
	rec.is_rle = rec.len == 0;
	if (rec.is_rle) {
		rec.len = ips_read_u16(fp);
		int rleval = get_byte(fp);
		rec.data[0] = (unsigned char)rleval;
	} else {
		// A payload cut short is padded with zeros, so that it never
		// carries the bytes of an earlier, longer record.
		size_t got = get(fp, rec.data, rec.len);
		if (got < rec.len)
			memset(rec.data + got, 0, rec.len - got);
	}
	return ips_read;
}

// The magic goes out once, before the first record; a run has one output.
static char header[5] = {'P', 'A', 'T', 'C', 'H'};

void ips_write_magic(FILE *fp)
{
	if (header[0]) {
		put(fp, header, sizeof header);
		header[0] = 0;
	}
}

void write_record(FILE *fp, const ips_record &rec)
{
	ips_write_magic(fp);
	ips_write_u24(fp, rec.off);
	if (rec.is_rle) {
		ips_write_u16(fp, 0);
		ips_write_u16(fp, rec.len);
		put_byte(rec.data[0], fp);
	} else {
		ips_write_u16(fp, rec.len);
		put(fp, rec.data, rec.len);
	}
}
