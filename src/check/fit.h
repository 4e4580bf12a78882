// The patch laid on the ROM in hand, under each reading of its offsets (made
// for a ROM with the header, so that its offsets are 512 bytes past the
// game's, or without one): how often the bytes it writes equal the ROM's,
// against the same count at unrelated shifts; whether the patched ROM's own
// sum agrees with the checksum the patch writes; whether the result has a
// hash that the release names for the patched ROM. The ROM's verdict is
// weighed by a table of rules, as the patch's bytes are, and joined to the
// verdict of the patch and its release in one place, with_rom().
#ifndef FIT_H
#define FIT_H

#include "clue.h"
#include "hashes.h"
#include "verdict.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The largest ROM weighed: an ExHiROM game is 8 MiB, the most that any
// SNES map reaches; and the largest result summed and hashed, where a
// patch writes past the game's end.
const uint64_t fit_rom_max = (8u << 20) + 512, fit_result_max = 8u << 20;

// One reading of the patch's offsets laid on the ROM.
struct fit_side {
	uint64_t equal = 0;       // compared bytes that equal the ROM's
	uint64_t edges_equal = 0; // compared first and last bytes of records that do
	double low = 1, high = 1; // the chance of so few of them, of so many, against the null shifts
	double edges_low = 1;
	bool already = false;     // every byte compared is already there
	// The internal checksum: whether the patch writes a byte of the
	// checksum or its complement at the ROM's internal header, and whether
	// the result's own sum (mirrored as the cartridge adds it) equals the
	// checksum there, beside a complement that agrees. sum_known is false
	// where no header was found or the result is not a whole number of KiB.
	bool writes_sum = false, sum_known = false, sum_good = false;
	unsigned sum = 0, checksum = 0;
	bool broken = false; // the ROM's internal header was whole and the result's is not
	// The result against the release's hashes of the patched ROM: 1 it has
	// one (hit), 0 it has none of them, -1 the release names none.
	int result = -1;
	const named_hash *hit = nullptr;
};

struct rom_fit {
	bool weighed = false;  // false: no records, a NES ROM, or one under 32 KiB or past fit_rom_max
	uint64_t compared = 0; // bytes compared at every shift (a sample of a large patch's)
	uint64_t edges = 0;    // record edges compared at every shift
	// The fewest and most equal ones at the null shifts, and how many shifts.
	uint64_t least = 0, most = 0, edges_least = 0, edges_most = 0;
	int nulls = 0;
	both<fit_side> at;
	pointing way = points_neither; // where the ROM's evidence decides, alone
	bool already = false;          // the ROM already holds the patch at one reading
	std::vector<clue> clues;       // the ROM's evidence, by the rules below, and a closing note
};

// The rules of the ROM's evidence, as data: each clue names one.
enum fit_rule_id {
	fit_bytes,    // far fewer written bytes equal the ROM's than chance gives
	fit_edges,    // far fewer records' first and last bytes do
	fit_blocks,   // far more do: a patch of whole blocks
	fit_checksum, // the result's own sum is the checksum the patch writes
	fit_broken,   // the result's internal header is broken
	fit_result,   // the result has a hash the release names
	fit_already,  // the ROM already holds the patch
	fit_note,     // the ROM's evidence points both ways
	fit_decided,  // the ROM decided the verdict
	fit_agrees,   // the ROM agrees with the verdict of the patch and its release
	fit_against,  // the ROM says the other way, or a cut patch: cannot tell
	n_fit_rules
};
extern const rule_row fit_rules[n_fit_rules];

// Lays the IPS patch of n bytes at patch on the ROM file of size bytes at
// rom (its copier header, where its size says it has one, is no part of
// the game), under both readings; named: the release's hashes, for the
// results. The ROM is patched in place to sum and hash each result, and
// put back as it was before this returns: no copy of it is made. What
// ips-header-check and ips-apply both weigh.
//
// ips-apply, with the patch's bytes, the ROM's (read_rom's bytes) and the
// release's hashes (release_hashes), reads from it: already, to say the ROM
// is patched and not patch it again; with_rom(verdict, f), the verdict that
// it applies by, as the checker's; and, for the reading it applies (at.with
// where the patch is made for a ROM with the header), whether the result
// checks: writes_sum && sum_known && !sum_good, the patch writes the
// checksum and the result's sum disagrees; result == 0, the release names
// result hashes and the result has none. Where the other reading's result
// checks (writes_sum && sum_good, or result == 1), the other alignment
// would have agreed.
rom_fit fit_rom(const unsigned char *patch, size_t n, unsigned char *rom, uint64_t size,
                const std::vector<named_hash> &named);

// The verdict of the patch and its release (combine()'s) with the ROM's
// evidence: where the ROM decides and nothing fair or strong says the
// other way, the ROM's way, and a note that says how; where something does,
// "cannot tell", quoting both; an already patched ROM is only reported.
judgement with_rom(const judgement &j, const rom_fit &f);

// The chance that a binomial count of n trials at rate p is at most k, and
// at least k.
double tail_below(uint64_t k, uint64_t n, double p);
double tail_above(uint64_t k, uint64_t n, double p);

#endif
