#include "ips_record.h"

#include "platform.h"

#include <cstring>

uint32_t ips_read_u24(reader &fp)
{
	// Bytes the input no longer has stay 0.
	uint32_t v = 0;
	take(fp, &v, 3);
	// The bytes fill the lowest addresses of v, so ntohl puts them on top: 01 02 03 gives
	// 0x01020300, then 0x010203.
	return ntohl(v) >> 8;
}

void ips_write_u24(writer &fp, uint32_t i)
{
	uint32_t v = htonl(i << 8);
	give(fp, &v, 3);
}

uint16_t ips_read_u16(reader &fp)
{
	uint16_t v = 0;
	take(fp, &v, 2);
	return ntohs(v);
}

void ips_write_u16(writer &fp, uint16_t i)
{
	uint16_t v = htons(i);
	give(fp, &v, 2);
}

int read_record_slow(reader &fp, ips_record &rec)
{
	// No byte left: the input ends between two records.
	if (!more(fp))
		return ips_end;
	rec.off = ips_read_u24(fp);
	if (rec.off == ips_eof_offset)
		return ips_end;
	if (fp.ran_out)
		return ips_cut_offset;

	rec.len = ips_read_u16(fp);
	rec.is_rle = rec.len == 0;
	if (rec.is_rle) {
		rec.len = ips_read_u16(fp);
		int rleval = take_byte(fp);
		rec.data[0] = (unsigned char)rleval;
		rec.payload = rec.data;
	} else if (!(rec.payload = take_in_buffer(fp, rec.len))) {
		// A payload cut short is padded with zeros, so that it never
		// carries the bytes of an earlier, longer record.
		size_t got = take(fp, rec.data, rec.len);
		if (got < rec.len)
			memset(rec.data + got, 0, rec.len - got);
		rec.payload = rec.data;
	}
	return fp.ran_out ? ips_cut : ips_read;
}

void write_record_slow(writer &fp, const ips_record &rec)
{
	ips_write_u24(fp, rec.off);
	if (rec.is_rle) {
		ips_write_u16(fp, 0);
		ips_write_u16(fp, rec.len);
		give(fp, rec.payload, 1);
	} else {
		ips_write_u16(fp, rec.len);
		give(fp, rec.payload, rec.len);
	}
}

static const char ips_magic[ips_magic_size] = {'P', 'A', 'T', 'C', 'H'};
// No patcher reads it as the magic, and no common kind of file begins with
// it; zeros, which a blank save file or a copier header may begin with,
// took such a file, named as the output by mistake, for a leftover.
static const char held[ips_magic_size] = {0x7F, 'I', 'P', 'S', 'H'};

bool ips_starts_patch(const unsigned char *head)
{
	return memcmp(head, ips_magic, ips_magic_size) == 0 || memcmp(head, held, ips_magic_size) == 0;
}

int ips_read_magic(reader &fp)
{
	char tmp[sizeof ips_magic] = {0};
	return take(fp, tmp, sizeof tmp) == sizeof tmp && memcmp(tmp, ips_magic, sizeof tmp) == 0;
}

void ips_start(writer &fp, bool magic_last)
{
	give(fp, magic_last ? held : ips_magic, sizeof ips_magic);
}

bool ips_finish(writer &fp, bool magic_last)
{
	give_literal(fp, "EOF");
	if (!magic_last)
		return flush(fp);
	return sync(fp) && give_at(fp, 0, ips_magic, sizeof ips_magic);
}
