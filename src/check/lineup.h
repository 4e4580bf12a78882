// Patches of one release lined up: an IPS patch's image (the bytes it
// writes, where), how well its bytes agree with another patch's at a
// shift of 0 or 512 bytes either way, and what a BPS or UPS file's header
// and actions say. Pure functions over bytes in memory: no file is opened.
#ifndef LINEUP_H
#define LINEUP_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// An image holds at most this many records; a patch with more is not lined
// up (real ones have under 16,000).
const size_t lineup_records = 1u << 15;

// The shifts a patch is lined up at, by index: the same offsets, 512 bytes
// later (past a copier header), 512 bytes earlier.
extern const long lineup_shifts[3];

// The source size a BPS or UPS file's header states; false when the file
// is too short or the number does not fit.
bool source_size(const unsigned char *p, size_t n, uint64_t &size);

// An IPS patch's bytes, as lined up against the release's other patches:
// its writes in offset order, where later records win.
struct patch_image {
	struct block {
		uint32_t off, len;
		const unsigned char *p; // null for an RLE run of fill
		unsigned char fill;
	};
	std::vector<block> blocks; // in offset order, not overlapping
	// The writes merged where they touch, [first, second): their edges are
	// the patch's own, not where a record had to end at 64 KiB.
	std::vector<std::pair<uint32_t, uint32_t>> spans;
	bool ines = false;          // writes "NES" 1A at 0
	bool whole = false;         // read to its end marker
	bool too_many = false;      // more than lineup_records records: nothing is held
};
// The image of the patch held in p (which must outlive it).
patch_image image_of(const unsigned char *p, size_t n);

// The bytes of a patch that are compared, found once: a sample spread over
// all of its plain bytes (those of an IPS image, the literal target bytes
// of a BPS file), but for runs (a byte equal to its neighbour), which agree
// under any shift.
struct sample {
	struct at {
		uint32_t off;
		unsigned char byte;
	};
	std::vector<at> bytes; // in offset order
};
sample sample_of(const patch_image &a);
sample sample_of_bps(const unsigned char *p, size_t n);

// How well two patches agree at a shift: of the bytes compared, how many
// are equal.
struct agreement {
	uint64_t compared = 0, equal = 0;
	double share() const { return compared ? double(equal) / double(compared) : 0; }
};
// Of a's sampled bytes at o, how many b holds at o + shift, equal; a byte
// b does not write counts as unequal.
agreement bytes_agree(const sample &a, const patch_image &b, long shift);
agreement bytes_agree(const patch_image &a, const patch_image &b, long shift);
// The same question asked of a share, and answered as soon as the rest of
// the bytes cannot change the answer: whether at least fewest are compared
// and the share of them equal reaches least (at least), or passes most
// (above).
bool agree_at_least(const sample &a, const patch_image &b, long shift, double least, uint64_t fewest);
bool agree_above(const sample &a, const patch_image &b, long shift, double most, uint64_t fewest);
// Whether b writes (whatever it writes) at least the share least of the
// offsets of a's sampled bytes, of fewest at least: the two patch the same
// places.
bool writes_same_offsets(const sample &a, const patch_image &b, double least, uint64_t fewest);
// Of the BPS's sampled target bytes at o, how many the image holds at
// o + shift, equal; only bytes both hold are compared.
agreement bps_agree(const sample &bps, const patch_image &a, long shift);
agreement bps_agree(const unsigned char *p, size_t n, const patch_image &a, long shift);
// Of the image's edges e, how many fall on an edge of the UPS's changed
// bytes at e - shift.
agreement ups_agree(const unsigned char *p, size_t n, const patch_image &a, long shift);

// Which of the shifts (0, 1, 2 of lineup_shifts) the agreements single
// out, or -1 when none does: the one whose share reaches least, with at
// least fewest compared, while no other with as many compared passes
// others.
int unique_shift(const agreement at[3], double least, double others, uint64_t fewest);

#endif
