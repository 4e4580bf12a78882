#include "delta.h"

#include "digest.h"

#include <cstring>

bool delta_number(const unsigned char *p, size_t n, size_t &at, uint64_t &v)
{
	v = 0;
	uint64_t shift = 1;
	// Nine bytes carry 63 bits: a tenth would overflow what it adds to.
	for (int k = 0; k < 9 && at < n; k++) {
		unsigned char x = p[at++];
		v += (x & 0x7F) * shift;
		if (x & 0x80)
			return true;
		shift <<= 7;
		v += shift;
	}
	return false;
}

static uint32_t u32le(const unsigned char *p)
{
	return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool read_delta(const unsigned char *p, size_t n, delta_info &d)
{
	if (n < 4 + 12)
		return false;
	if (memcmp(p, "BPS1", 4) == 0)
		d.kind = delta_bps;
	else if (memcmp(p, "UPS1", 4) == 0)
		d.kind = delta_ups;
	else
		return false;
	size_t end = n - 12, at = 4;
	if (!delta_number(p, end, at, d.source_size) || !delta_number(p, end, at, d.target_size))
		return false;
	if (d.kind == delta_bps) {
		uint64_t meta;
		if (!delta_number(p, end, at, meta) || meta > end - at)
			return false;
		at += size_t(meta);
	}
	d.body = at;
	d.source_crc = u32le(p + n - 12);
	d.target_crc = u32le(p + n - 8);
	d.patch_crc = u32le(p + n - 4);
	return true;
}

// Each action is checked against the sizes it reads from and writes to
// before a byte moves: a patch is data from anywhere.
static bool bps_body(const unsigned char *p, size_t end, size_t at, const unsigned char *src, uint64_t src_n,
                     unsigned char *out, uint64_t out_n)
{
	uint64_t o = 0, src_at = 0, out_at = 0;
	while (at < end) {
		uint64_t action, step;
		if (!delta_number(p, end, at, action))
			return false;
		uint64_t len = (action >> 2) + 1;
		if (len > out_n - o)
			return false;
		switch (action & 3) {
		case 0: // SourceRead
			if (o + len > src_n)
				return false;
			memcpy(out + o, src + o, size_t(len));
			break;
		case 1: // TargetRead
			if (len > end - at)
				return false;
			memcpy(out + o, p + at, size_t(len));
			at += size_t(len);
			break;
		case 2: // SourceCopy
		case 3: { // TargetCopy
			if (!delta_number(p, end, at, step))
				return false;
			uint64_t &cursor = (action & 3) == 2 ? src_at : out_at;
			uint64_t by = step >> 1;
			if (step & 1) {
				if (by > cursor)
					return false;
				cursor -= by;
			} else {
				if (by > delta_target_max)
					return false;
				cursor += by;
			}
			if ((action & 3) == 2) {
				if (cursor > src_n || len > src_n - cursor)
					return false;
				memcpy(out + o, src + cursor, size_t(len));
			} else {
				// Only what is written already may be copied; overlapping
				// copies repeat a pattern, so byte by byte.
				if (cursor >= o)
					return false;
				for (uint64_t i = 0; i < len; i++)
					out[o + i] = out[cursor + i];
			}
			cursor += len;
			break;
		}
		}
		o += len;
	}
	return o == out_n;
}

static bool ups_body(const unsigned char *p, size_t end, size_t at, uint64_t in_n, unsigned char *out,
                     uint64_t out_n)
{
	// A run may reach past the output when the output is the shorter: it
	// then holds the input's bytes, for applying the patch the other way.
	uint64_t o = 0, reach = in_n > out_n ? in_n : out_n;
	while (at < end) {
		uint64_t skip;
		if (!delta_number(p, end, at, skip) || o > reach || skip > reach - o)
			return false;
		o += skip;
		for (;;) {
			if (at >= end)
				return false; // no zero ends the run
			unsigned char x = p[at++];
			if (x == 0)
				break; // which may stand one past the end
			if (o >= reach)
				return false;
			if (o < out_n)
				out[o] ^= x;
			o++;
		}
		o++;
	}
	return true;
}

delta_end apply_delta(const unsigned char *p, size_t n, const delta_info &d, const unsigned char *source,
                      size_t source_n, std::vector<unsigned char> &target)
{
	if (crc32_add(0, p, n - 4) != d.patch_crc)
		return delta_bad_patch_crc;
	if (d.target_size > delta_target_max)
		return delta_too_large;
	target.assign(size_t(d.target_size), 0);
	bool ok;
	if (d.kind == delta_bps) {
		ok = bps_body(p, n - 12, d.body, source, source_n, target.data(), d.target_size);
	} else {
		// The input's bytes, as far as the output reaches; zeros past it.
		if (source_n && d.target_size)
			memcpy(target.data(), source, size_t(source_n < d.target_size ? source_n : d.target_size));
		ok = ups_body(p, n - 12, d.body, d.source_size, target.data(), d.target_size);
	}
	if (!ok) {
		target.clear();
		return delta_lies;
	}
	if (crc32_add(0, target.data(), target.size()) != d.target_crc)
		return delta_bad_target;
	return delta_done;
}

const char *delta_words(delta_end e)
{
	switch (e) {
	case delta_done: return "applied";
	case delta_bad_patch_crc: return "its bytes are not what its own CRC32 says: damaged or cut";
	case delta_lies: return "an action reaches past the file it reads or writes: damaged";
	case delta_too_large: return "its target is larger than 256 MiB: no ROM is";
	case delta_bad_target: return "the result is not the file the patch names: its CRC32 differs";
	}
	return "";
}
