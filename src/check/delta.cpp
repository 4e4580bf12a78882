/*
 * Parses a BPS or UPS patch, applies it to a ROM in memory, and weighs what the patch's stated
 * source says about a copier header. Patch bytes go through read_delta, which fills a delta_info
 * with kind, sizes, CRC32s and the offset of the body; apply_delta, fit_delta and judge_delta then
 * work from that record, so it must have succeeded first. apply_delta decodes the body, while
 * fit_delta needs only sizes and CRC32s to tell which form of the ROM the patch wants. judge_delta
 * turns the stated size, and that fit if given, into clues and a verdict.
 */
#include "delta.h"

#include "copier.h"
#include "digest.h"
#include "platform.h"
#include "verdict.h"

#include <cerrno>
#include <cstring>

// Reads seven bits a byte, lowest first, until a byte with its top bit set. Each further byte also
// adds its own shift, so no value has two spellings: FF is 127, and 00 80 is 128 (0, then 128
// added on carrying over). On false, at has moved and v is partial.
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

// On false errno holds the reason. An empty file loads as true with no bytes, so the format is for
// the caller to check.
bool load_patch_file(const char *name, std::vector<unsigned char> &bytes)
{
	int fd = open_for_size(name);
	if (fd < 0)
		return false;
	uint64_t size = 0;
	bool ok = size_of(fd, size);
	// Tested before the resize, so a huge file is refused without allocating for it.
	if (ok && size > delta_target_max)
		ok = false, errno = EFBIG;
	if (ok)
		bytes.resize(size_t(size));
	size_t got = 0;
	// A read may bring fewer bytes than asked for, so go on until the buffer is full.
	while (ok && got < bytes.size()) {
		long k = read_file(fd, bytes.data() + got, bytes.size() - got);
		if (k == 0)
			errno = EIO; // it shrank while read
		ok = k > 0;
		got += ok ? size_t(k) : 0;
	}
	// Closing may change errno, which the caller needs from the failed step.
	int err = errno;
	close_file(fd);
	errno = err;
	return ok;
}

bool is_delta(const std::vector<unsigned char> &bytes)
{
	// Only the magic is looked at; read_delta still has to accept the rest.
	return bytes.size() >= 4 && (memcmp(bytes.data(), "BPS1", 4) == 0 || memcmp(bytes.data(), "UPS1", 4) == 0);
}

// VCDIFF's magic: "VCD" with each byte's top bit set.
bool is_vcdiff(const std::vector<unsigned char> &bytes)
{
	return bytes.size() >= 3 && bytes[0] == 0xD6 && bytes[1] == 0xC3 && bytes[2] == 0xC4;
}

static uint32_t u32le(const unsigned char *p)
{
	// Widened before shifting, since a byte promotes to int and a top byte of 0x80 or more would
	// not fit there after 24 places.
	return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// On false d may be partly filled and must not be used.
bool read_delta(const unsigned char *p, size_t n, delta_info &d)
{
	// The magic and three CRC32s are the least there can be; this also keeps n - 12 from wrapping.
	if (n < 4 + 12)
		return false;
	if (memcmp(p, "BPS1", 4) == 0)
		d.kind = delta_bps;
	else if (memcmp(p, "UPS1", 4) == 0)
		d.kind = delta_ups;
	else
		return false;
	// Numbers must stop at end, or they would run on into the CRC32s.
	size_t end = n - 12, at = 4;
	if (!delta_number(p, end, at, d.source_size) || !delta_number(p, end, at, d.target_size))
		return false;
	if (d.kind == delta_bps) {
		uint64_t meta;
		// Compared with what is left, not added to at first, so a huge length cannot wrap.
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
	// o never passes out_n, so out_n - o cannot wrap. The two copy cursors last from one action to
	// the next, as each step is relative to where the last copy of its kind ended.
	uint64_t o = 0, src_at = 0, out_at = 0;
	while (at < end) {
		uint64_t action, step;
		if (!delta_number(p, end, at, action))
			return false;
		// The low two bits pick the action, the rest is the length less one: 13 is action 1 with 3
		// + 1 = 4 bytes.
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
			// The lowest bit is the sign: 4 moves the cursor on by 2, 5 moves it back by 2.
			uint64_t by = step >> 1;
			if (step & 1) {
				if (by > cursor)
					return false;
				cursor -= by;
			} else {
				// Bounds the sum, so the cursor cannot wrap round and pass the checks below.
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
	// The actions must fill the target exactly; a short one is refused too.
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
		// The zero ending the last run can leave o at reach + 1, so o is tested before reach - o
		// is taken.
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
		// The ending zero stands for one unchanged byte. Skip 2, then 05 00: bytes 0 and 1 stay,
		// byte 2 is XORed with 5, byte 3 stays, and the next skip counts from 4.
		o++;
	}
	return true;
}

// Needs d as read_delta filled it from these same bytes, and a source outside target, which is
// overwritten. The source's CRC32 isn't tested here: a wrong source shows up as delta_lies or
// delta_bad_target. After the latter, target still holds the result.
delta_end apply_delta(const unsigned char *p, size_t n, const delta_info &d, const unsigned char *source,
                      size_t source_n, std::vector<unsigned char> &target)
{
	// The patch's own CRC32 covers all but its last four bytes.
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

// Tries the forms in order, and the first match wins. sized asks for the size alone, source and
// target for the CRC32 as well, so sized and source may name different forms.
delta_fit fit_delta(const delta_info &d, uint64_t size, uint32_t crc, bool has_bare, uint32_t bare_crc)
{
	delta_fit f;
	static const unsigned char zeros[header_size] = {};
	uint32_t zeros_crc = crc32_add(0, zeros, header_size);
	// In the order of delta_form, which indexes it. For a ROM of 524,800 bytes: 524,800, 524,288,
	// 525,312 and 524,800. A size below header_size wraps in the second, but has_bare is then
	// cleared and the loop passes it over.
	uint64_t sizes[form_none] = {size, size - header_size, size + header_size, size};
	has_bare = has_bare && size >= header_size;
	f.has[form_as_is] = true;
	f.crc[form_as_is] = crc;
	f.has[form_bare] = has_bare;
	f.crc[form_bare] = bare_crc;
	// The zeros' CRC32 carried on over the ROM's, or over the game's.
	f.has[form_zero_header] = true;
	// Joining needs only the two CRC32s and the second part's length, so the ROM's bytes aren't
	// read again.
	f.crc[form_zero_header] = crc32_join(zeros_crc, crc, size);
	f.has[form_zeroed] = has_bare;
	f.crc[form_zeroed] = crc32_join(zeros_crc, bare_crc, size - header_size);
	for (int k = form_as_is; k < form_none; k++) {
		if (!f.has[k])
			continue;
		delta_form form = delta_form(k);
		if (f.sized == form_none && sizes[k] == d.source_size)
			f.sized = form;
		if (f.source == form_none && sizes[k] == d.source_size && f.crc[k] == d.source_crc)
			f.source = form;
		if (f.target == form_none && sizes[k] == d.target_size && f.crc[k] == d.target_crc)
			f.target = form;
	}
	return f;
}

const rule_row delta_size_rule = {"source size", 3,
                                  "a BPS or UPS patch states the size of the file it was made from: a whole number of "
                                  "KiB has no copier header, that plus 512 has one"};
const rule_row delta_crc_rule = {"source CRC32", 3,
                                 "the ROM, as it is, behind its header or behind a header of zeros, has the size and "
                                 "CRC32 the patch names for its source"};

// Indexed by delta_form, so rows must keep its order. The last field says whether the patch's
// source has a header; judge_delta ignores it for the as-is row, where the size decides.
const delta_form_row delta_forms[form_none] = {
	{"as-is", "the ROM as it is", "", "the patch to the ROM as it is", "use the patch as it is, or apply it with ips-apply",
	 false},
	{"headerless", "the game behind the ROM's 512-byte header", " once its 512-byte header is removed",
	 "the patch to the game behind the ROM's header, which is kept",
	 "apply it with ips-apply, which patches the game behind the header and keeps the header; or remove the header "
	 "(its first 512 bytes) first, then use the patch as it is",
	 false},
	{"zero-header", "the ROM behind a 512-byte header of zeros", " behind a 512-byte header of zeros",
	 "the patch to the ROM behind a header of zeros, which is taken off again",
	 "apply it with ips-apply, which puts a header of zeros in front for the patch and takes it off again", true},
	{"zeroed-header", "the game behind the ROM's 512-byte header, that header made zeros",
	 " once its 512-byte header is made zeros",
	 "the patch to the game behind a header of zeros in place of the ROM's, which is put back",
	 "apply it with ips-apply, which puts zeros in place of the ROM's header for the patch and puts the header back",
	 true},
};

const char *delta_name(const delta_info &d)
{
	return d.kind == delta_bps ? "BPS" : "UPS";
}

// fit may be null, and then the size alone is judged: 524,800 is 512 KiB plus 512, so made_with.
judgement judge_delta(const delta_info &d, const delta_fit *fit)
{
	judgement j{cannot_tell, {}};
	std::string source = std::string("the ") + delta_name(d) + " patch's source is " + grouped(d.source_size) +
	                     " bytes";
	rom_header h = header_of(d.source_size);
	if (h == rom_with)
		j.clues.push_back({points_with, 3, source + ": " + size_words(d.source_size - header_size) +
		                                       " plus a 512-byte copier header", &delta_size_rule});
	else if (h == rom_without)
		j.clues.push_back({points_without, 3, source + ": " + size_words(d.source_size) + ", no copier header",
		                   &delta_size_rule});
	else
		j.clues.push_back({points_neither, 0, source + ", neither a whole number of KiB nor that plus 512"});
	if (fit && fit->source != form_none) {
		delta_form f = fit->source;
		// A ROM matched as it is may or may not carry a header, so its clue follows the source
		// size.
		pointing way = f != form_as_is ? (delta_forms[f].header_in ? points_with : points_without)
		               : h == rom_with ? points_with : h == rom_without ? points_without : points_neither;
		j.clues.push_back({way, way == points_neither ? 0 : 3,
		                   std::string(delta_forms[f].words) + " is the " + delta_name(d) + " patch's source: " +
		                       grouped(d.source_size) + " bytes, CRC32 " + crc32_hex(d.source_crc),
		                   &delta_crc_rule});
	}
	bool with = false, without = false;
	for (const clue &c : j.clues) {
		with = with || (c.weight == 3 && c.way == points_with);
		without = without || (c.weight == 3 && c.way == points_without);
	}
	// Strong clues both ways, or none at all, leave the verdict open.
	j.v = with == without ? cannot_tell : with ? made_with : made_without;
	return j;
}
