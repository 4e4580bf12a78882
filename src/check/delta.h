// BPS and UPS patches: what their headers and trailers say of the files
// they were made from and for, and applying them in memory.
//
// BPS: "BPS1", then numbers: source size, target size, metadata size, the
// metadata's bytes; then actions up to the last 12 bytes. An action is a
// number, its low 2 bits the kind and the rest the length less one:
//   0 SourceRead  the source's bytes at the target's place
//   1 TargetRead  followed by the bytes themselves
//   2 SourceCopy  followed by a signed step (bit 0 the sign) of a cursor in
//                 the source, which moves on by the length
//   3 TargetCopy  the same, a cursor in the target: it may overlap what it
//                 is writing, byte by byte
// UPS: "UPS1", then numbers: input size, output size; then runs to the last
// 12 bytes: a number of bytes to skip, then bytes XORed into the file up to
// a zero byte, which stands for one unchanged byte.
// Both end with three CRC32s, little-endian: of the source (input), of the
// target (output) and of the patch's bytes before that last one.
// A number: seven bits a byte, low bits first, the last byte's top bit set,
// each longer form counting on from the shorter ones.
#ifndef DELTA_H
#define DELTA_H

#include "clue.h"

#include <cstddef>
#include <cstdint>
#include <vector>

enum delta_kind { delta_bps, delta_ups };

struct delta_info {
	delta_kind kind;
	uint64_t source_size = 0, target_size = 0;
	uint32_t source_crc = 0, target_crc = 0, patch_crc = 0;
	size_t body = 0;       // where the actions begin, past the metadata
};

// The file name, read whole into bytes where it is a regular file of at
// most delta_target_max bytes; false and errno where it cannot be read
// (EFBIG where it is larger).
bool load_patch_file(const char *name, std::vector<unsigned char> &bytes);

// Whether bytes begin with "BPS1" or "UPS1"; or as an xdelta (VCDIFF) file
// does, which is not applied here.
bool is_delta(const std::vector<unsigned char> &bytes);
bool is_vcdiff(const std::vector<unsigned char> &bytes);

// Reads a number at p[at], below n; false when it runs past n or beyond 64 bits.
bool delta_number(const unsigned char *p, size_t n, size_t &at, uint64_t &v);

// The header and trailer of a BPS or UPS patch of n bytes; false when it
// begins with neither magic or is too short for its header and the CRCs.
bool read_delta(const unsigned char *p, size_t n, delta_info &d);

// The largest target made: no ROM of any cartridge comes near it, and it
// bounds what a lying size would have allocated.
const uint64_t delta_target_max = 256ull << 20;

enum delta_end {
	delta_done,
	delta_bad_patch_crc, // the patch's bytes are not what its own CRC32 says
	delta_lies,          // an action reaches past what it reads or writes,
	                     // or the actions end away from the target's end
	delta_too_large,     // the target is larger than delta_target_max
	delta_bad_target,    // applied, the result's CRC32 is not the target's
};

// Applies the patch p (n bytes, read by read_delta into d) to source,
// into target. The source's size need not be the one the patch names:
// what is read past its end is a lie, as is a target of another size.
delta_end apply_delta(const unsigned char *p, size_t n, const delta_info &d, const unsigned char *source,
                      size_t source_n, std::vector<unsigned char> &target);

// What each ending means, in words.
const char *delta_words(delta_end e);

// A BPS or UPS patch names the file it was made from by its size and
// CRC32. The forms of a ROM that may be it, each a row of delta_forms: the
// ROM as it is; the game behind its copier header; the ROM behind a header
// of zeros (as tools that add a header mostly write it); and the game
// behind its header with that header zeros (as another tool wrote it).
enum delta_form { form_as_is, form_bare, form_zero_header, form_zeroed, form_none };
struct delta_form_row {
	const char *name;     // as data: as-is, headerless, zero-header, zeroed-header
	const char *words;    // what it is
	const char *matched;  // how the rom: line ends, where it matches
	const char *applying; // how ips-apply applies the patch to it
	const char *advice;   // what to do with such a ROM
	bool header_in;       // the patch's source has a 512-byte header of zeros in front of the game
};
extern const delta_form_row delta_forms[form_none];

struct delta_fit {
	delta_form source = form_none; // the form that is the patch's source
	delta_form target = form_none; // the form that is already its target
	delta_form sized = form_none;  // the first form of the source's size, CRC32 aside
	uint32_t crc[form_none] = {};  // the ROM's CRC32 in each form it has
	bool has[form_none] = {};      // whether the ROM has that form
};
// The ROM of size bytes, whose CRC32 is crc, and bare_crc without its
// first 512 bytes where has_bare.
delta_fit fit_delta(const delta_info &d, uint64_t size, uint32_t crc, bool has_bare, uint32_t bare_crc);

// The rules a BPS or UPS patch is judged by, each with its reason.
extern const rule_row delta_size_rule, delta_crc_rule;

// What the patch says of the header its source had: from the size it
// names, and given a ROM's fit (or null), from the CRC32 the ROM matches.
judgement judge_delta(const delta_info &d, const delta_fit *fit);

// "BPS" or "UPS".
const char *delta_name(const delta_info &d);

#endif
