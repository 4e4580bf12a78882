#include "apply.h"

#include "copier.h"
#include "detop.h"
#include "ips_record.h"

#include <algorithm>
#include <cstring>

apply_row row_of(bool made_with, bool rom_with)
{
	if (made_with == rom_with)
		return row_as_is;
	return made_with ? row_drop_header : row_past_header;
}

// The farthest an IPS record reaches: its offset's 24 bits, its 16-bit
// length, and the header the ROM may keep in front.
static const size_t ips_reach = (size_t(1) << 24) + 0xFFFF + header_size;

apply_end apply_records(reader &r, std::vector<unsigned char> &rom, apply_row row, applied_patch &a)
{
	static ips_record in, moved; // 64 KiB each, for the whole run
	a = applied_patch();
	a.size = rom.size();
	for (;;) {
		in.off = 0;
		int got = read_record(r, in);
		if (r.failed)
			return apply_read_failed;
		if (got == ips_end && in.off != ips_eof_offset)
			return apply_cut; // no end marker: a patch cut between records
		if (got == ips_end)
			break;
		if (got != ips_read)
			return apply_cut;
		a.records++;
		const ips_record *rec = &in;
		uint64_t off = in.off;
		if (row == row_drop_header) {
			// A record moved onto 0x454F46 is fine here: no patch is written.
			detop(in, moved);
			if (moved.len == 0) {
				a.dropped++;
				continue;
			}
			a.clipped += moved.len < in.len;
			rec = &moved;
			off = moved.off;
		} else if (row == row_past_header) {
			off += header_size;
		}
		// A record past the end grows the file, with zeros up to it, as a
		// file written past its end does; room for more is made at twice
		// the size, but never past the farthest an IPS patch can write.
		if (off + rec->len > rom.size()) {
			size_t end = size_t(off + rec->len);
			if (end > rom.capacity())
				rom.reserve(std::max(end, std::min(2 * rom.capacity(), ips_reach)));
			rom.resize(end);
		}
		if (rec->is_rle)
			memset(rom.data() + off, rec->payload[0], rec->len);
		else
			memcpy(rom.data() + off, rec->payload, rec->len);
		if (off + rec->len > a.size)
			a.size = off + rec->len;
	}
	// After the marker: three bytes give the patched file's size, in the
	// patch's own offsets; anything else is no part of the patch.
	unsigned char tail[4];
	size_t n = take(r, tail, sizeof tail);
	if (r.failed)
		return apply_read_failed;
	if (n == 3) {
		uint64_t size = uint64_t(tail[0]) << 16 | uint64_t(tail[1]) << 8 | tail[2];
		if (row == row_drop_header)
			size = size > header_size ? size - header_size : 0;
		else if (row == row_past_header)
			size += header_size;
		a.size = size;
		a.truncated = true;
	} else if (n > 0) {
		a.trailing = n;
		while (take_byte(r) >= 0)
			a.trailing++;
		if (r.failed)
			return apply_read_failed;
	}
	rom.resize(size_t(a.size));
	return apply_done;
}
