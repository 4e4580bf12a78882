// IPS patches: the one place that knows their byte layout.
//
// A patch, in file order; every number is unsigned and big-endian:
//   magic       5 bytes   "PATCH"
//   records     zero or more, one after the other:
//     offset    3 bytes   target position of the record's first byte
//     size      2 bytes   nonzero: a plain record, whose payload follows
//     payload   size bytes
//   or, when size is 0, an RLE record:
//     run       2 bytes   how many times the fill byte is placed
//     fill      1 byte
//   end marker  3 bytes   "EOF", where the next offset would stand
//   anything after the marker is not part of the patch.
#ifndef IPS_RECORD_H
#define IPS_RECORD_H

#include "stream.h"

#include <cstdint>
#include <cstring>

// The three bytes "EOF" as an offset: readers take them for the end marker,
// so no record can start there.
const uint32_t ips_eof_offset = 0x454F46;

struct ips_record {
	uint32_t off;              // low 24 bits only
	uint16_t len;              // payload length, or run length of an RLE record
	int is_rle;                // 1 when the size field was 0
	unsigned char data[65535]; // payload, or the fill byte in data[0]
	// Where the payload (or the fill byte) is: data, or the reader's buffer
	// where it holds the whole payload, so that it is not copied on its way
	// through. Valid until the next read.
	const unsigned char *payload;
};

// What read_record returns.
enum {
	ips_cut_offset = -1, // the input ends inside an offset field
	ips_end = 0,         // end marker, or the input ends between records
	ips_read = 1,        // a whole record was read
	ips_cut = 2,         // a record was read, but the input ends inside it
};

uint32_t ips_read_u24(reader &fp);
void ips_write_u24(writer &fp, uint32_t i);
uint16_t ips_read_u16(reader &fp);
void ips_write_u16(writer &fp, uint16_t i);

int read_record_slow(reader &fp, ips_record &rec);
void write_record_slow(writer &fp, const ips_record &rec);

// Reads the next record. A record is read for every few bytes of a patch of
// small records: where the buffer holds all of it, its fields are read there
// in place, without a take each.
inline int read_record(reader &fp, ips_record &rec)
{
	const unsigned char *p = fp.buf + fp.pos;
	size_t have = fp.end - fp.pos;
	if (have < 8)
		return read_record_slow(fp, rec);
	uint32_t off = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
	uint16_t size = uint16_t(p[3] << 8 | p[4]);
	if (off == ips_eof_offset || (size && have - 5 < size))
		return read_record_slow(fp, rec);
	rec.off = off;
	rec.is_rle = size == 0;
	if (rec.is_rle) {
		rec.len = uint16_t(p[5] << 8 | p[6]);
		rec.data[0] = p[7];
		rec.payload = rec.data;
		fp.pos += 8;
	} else {
		rec.len = size;
		rec.payload = p + 5;
		fp.pos += 5 + size_t(size);
	}
	return ips_read;
}

// Writes the record, straight into the writer's buffer where it has room.
inline void write_record(writer &fp, const ips_record &rec)
{
	size_t n = rec.is_rle ? 8 : 5 + size_t(rec.len);
	if (fp.cap - fp.n < n) {
		write_record_slow(fp, rec);
		return;
	}
	unsigned char *p = (unsigned char *)fp.buf + fp.n;
	p[0] = (unsigned char)(rec.off >> 16);
	p[1] = (unsigned char)(rec.off >> 8);
	p[2] = (unsigned char)rec.off;
	if (rec.is_rle) {
		p[3] = p[4] = 0;
		p[5] = (unsigned char)(rec.len >> 8);
		p[6] = (unsigned char)rec.len;
		p[7] = rec.payload[0];
	} else {
		p[3] = (unsigned char)(rec.len >> 8);
		p[4] = (unsigned char)rec.len;
		memcpy(p + 5, rec.payload, rec.len);
	}
	fp.n += n;
}

// The magic's size; the first bytes of a file that tell whether it is a patch.
const size_t ips_magic_size = 5;

// Whether head, the first ips_magic_size bytes of a file, are a patch's
// magic, or the mark that ips_start puts in its place and that a run cut
// short leaves there.
bool ips_starts_patch(const unsigned char *head);

// Takes the first five bytes of fp: 1 when they are the magic, 0 when they
// are not (or the input is shorter); where the read fails, fp says so.
int ips_read_magic(reader &fp);

// Begins a patch at the start of fp. With magic_last (fp is a file that can
// be written at an offset), a mark of this program's own, 7F "IPSH", holds
// the magic's place until ips_finish writes it, so that an output cut short,
// by whatever ends the program, never reads as a patch, and is known for
// what it is by the next run.
void ips_start(writer &fp, bool magic_last);
// Ends the patch with the end marker, and then, with magic_last, writes its
// magic once all the rest is on the disk: a crash before that leaves no
// file that reads as a patch. False once a write has failed.
bool ips_finish(writer &fp, bool magic_last);

#endif
