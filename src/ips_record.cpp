#include "ips_record.h"

#include <cstring>
#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#endif

uint32_t ips_read_u24(FILE *fp)
{
	// Bytes the input no longer has stay 0.
	uint32_t v = 0;
	(void)fread(&v, 1, 3, fp);
	return ntohl(v) >> 8;
}

void ips_write_u24(FILE *fp, uint32_t i)
{
	uint32_t v = htonl(i << 8);
	fwrite(&v, 1, 3, fp);
}

uint16_t ips_read_u16(FILE *fp)
{
	uint16_t v = 0;
	(void)fread(&v, 1, 2, fp);
	return ntohs(v);
}

void ips_write_u16(FILE *fp, uint16_t i)
{
	uint16_t v = htons(i);
	fwrite(&v, 2, 1, fp);
}

int read_record(FILE *fp, ips_record &rec)
{
	// A look at the next byte tells an input that ends between two
	// records from one that ends inside an offset.
	int c = getc(fp);
	if (c == EOF)
		return ips_end;
	ungetc(c, fp);

	rec.off = ips_read_u24(fp);
	if (rec.off == ips_eof_offset)
		return ips_end;
	if (feof(fp))
		return ips_cut_offset;

	rec.len = ips_read_u16(fp);
	rec.is_rle = rec.len == 0;
	if (rec.is_rle) {
		rec.len = ips_read_u16(fp);
		int rleval = fgetc(fp);
		rec.data[0] = (unsigned char)rleval;
	} else {
		// A payload cut short is padded with zeros, so that it never
		// carries the bytes of an earlier, longer record.
		size_t got = fread(rec.data, 1, rec.len, fp);
		memset(rec.data + got, 0, rec.len - got);
	}
	return ips_read;
}

// The magic goes out once, before the first record; a run has one output.
static char header[5] = {'P', 'A', 'T', 'C', 'H'};

void ips_write_magic(FILE *fp)
{
	if (header[0]) {
		fwrite(header, 1, sizeof header, fp);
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
		fputc(rec.data[0], fp);
	} else {
		ips_write_u16(fp, rec.len);
		fwrite(rec.data, 1, rec.len, fp);
	}
}
