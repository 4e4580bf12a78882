// Whether a patch was made for a file with the 512-byte copier header or
// without it, judged from the patch's own bytes. Gathering records facts
// only, record by record, in memory of a fixed size; judge() weighs them by
// one table of named rules and decides in one place, and says "cannot tell"
// whenever the evidence is thin, points both ways, rests on one place alone
// or comes from a patch cut short. A wrong confident verdict would break a
// ROM; "cannot tell" only sends the user to the patch's readme.
#ifndef VERDICT_H
#define VERDICT_H

#include "clue.h"
#include "copier.h"
#include "ips_record.h"

#include <cstdint>
#include <string>
#include <vector>


// The two readings of a patch's offsets: those of a file that has the
// header in front of the game, and those of a file that has none.
template <typename T> struct both {
	T with, without;
};

// Where one record wrote: its first and last offsets.
struct span {
	uint32_t first, last;
};

// How many whole records showed a fact, and the first of them.
struct sighting {
	uint64_t count = 0;
	span first = {0, 0};
};

// The SNES memory maps that a patch's pointers are read under.
enum snes_map { lorom, hirom, exhirom, n_maps };

// The kinds of pointers in a patch's payloads, each counted on its own, so
// that a kind that chance fills (words) never drowns one that it does not
// (long calls): the 24-bit operands of JSL, JML and the long-addressing
// ops; the 16-bit ones of JSR and JMP, in their own bank; every 2- and
// 3-byte word of a record small enough to be a hook; and every such word
// of a patch that writes at most 64 KiB.
enum pointer_kind { long_addresses, bank_jumps, hook_words, words, n_kinds };

// The parts of the cartridge's internal header that small writes are
// recognized in (verdict.cpp lists them).
const int n_parts = 10;

// The ROM offsets that pointers resolve to: under LoROM, and under ExHiROM,
// whose halves together are HiROM's offsets, but for the 16-bit pointers
// past 4 MiB, which are ExHiROM's alone and have a set apart. (Three sets
// where each map's own would touch a third more pages.)
struct resolved {
	uint64_t *lo, *ex, *past;
};

// The null shifts: the landing statistic is also counted with the targets
// moved by k * 0x200 for every k from least_shift to most_shift; k = 0 is
// the reading without a header and k = 1 the reading with it, the others
// are chance's stand-ins.
const int least_shift = -40, most_shift = 41, n_shifts = most_shift - least_shift + 1;

// What a patch's whole records say: facts only, and counts of them, never
// lists that grow with the patch. Its sets of places are bits in one block
// of 11 MiB, the same for any patch, taken by the first gathering; only
// the pages that a patch touches become resident.
struct evidence {
	evidence() = default;
	evidence(const evidence &) = delete;
	evidence &operator=(const evidence &) = delete;
	~evidence();

	uint64_t records = 0; // whole records read
	// ips_cut or ips_cut_offset when the patch ends inside the record after
	// the whole ones (numbered from 0, as ips-headerless numbers chunks);
	// that record is not evidence. Its claim, where it got that far:
	int cut = 0;
	span claimed = {0, 0};

	uint32_t end = 0;       // one past the last byte written
	uint32_t end_first = 0; // the first byte of the record that writes there
	uint32_t first = UINT32_MAX; // the first byte written

	sighting copier_id;  // AA BB 04 at 8 to 10, a copier header's id
	// The bytes below 0x200 whose last write was not zero: a copier header
	// holds zeros there, so a patch that writes them writes what it holds.
	uint64_t low_nonzero[8] = {};
	sighting ines;       // "NES" and 1A at 0: a NES ROM's header
	// Small writes into each part of the internal header, under each map and
	// each reading; the checksum part counts a write only when its checksum
	// and complement agree, the others (disagreeing) go to disagreeing.
	both<sighting> parts[n_parts][n_maps];
	both<sighting> disagreeing[n_maps];
	// The internal header's place under each map moved by k * 0x200, for
	// each shift k: bit k - least_shift is set where a small record (at
	// most 64 bytes) writes into those 64 bytes. How often chance puts a
	// small write into a header's place, in this patch.
	uint64_t header_hits[n_maps][2] = {};

	// Bytes that the records write for the first time, and the runs of the
	// RLE records, so far: while this is at most 64 KiB, every 2- and
	// 3-byte word of the payloads is gathered too.
	uint64_t fresh = 0;
	// Plain records of 2 to 8 bytes: hooks, whose words count while there
	// are at most 8192 of them.
	uint64_t hooks = 0;

	// The bits, all in one allocation: each byte written (single bytes,
	// and cells of 512 for long runs), the long addresses as they are
	// (resolved where counting asks), and the ROM offsets that the other
	// kinds' pointers resolve to.
	uint64_t *bits = nullptr;
	uint64_t *written = nullptr, *cells = nullptr;
	uint64_t *regions = nullptr; // the 4 KiB regions that records write in
	uint64_t *touched = nullptr; // the pages of the block that a pointer's bit was set in
	uint64_t *addresses = nullptr;
	resolved pointers[n_kinds] = {}; // none for long_addresses
	uint64_t pointed[n_kinds] = {}; // pointers of each kind found
	// With keeping (gather_patch sets it), the words of a small patch wait
	// here until the patch has ended small, so that a large one never
	// spends on words that do not count: runs of new bytes (verdict.cpp),
	// the one open while a record is read at run.
	bool keeping = false;
	unsigned char *kept = nullptr, *run = nullptr;
	// Once the patch has ended: its blocks' starts and ends, by their place
	// in 0x200 (ends_at[c] to ends_at[c + 1] in ends, each one's 0x200).
	uint32_t *ends_at = nullptr;
	uint16_t *ends = nullptr;
	bool ends_known = false;
	uint64_t *listed = nullptr; // pointers listed while few, set once the patch has ended
	uint32_t n_listed = 0;
	size_t n_kept = 0;
	uint32_t run_at = 0, run_n = 0;
};

// Adds one whole record to e; false when the room for the evidence cannot
// be had. (gather_patch reads a whole patch; this is for tools that move
// or make records of their own.)
bool gather(evidence &e, const ips_record &rec);

// Reads a whole patch from fd into e: 0, or -1 with errno when it cannot be
// read (ENOMEM when the room for its evidence cannot be had), or 1 when it
// does not begin with the magic. A patch that ends inside a record is read
// (0), and e.cut says so.
int gather_patch(int fd, evidence &e);
// The same, for the n bytes at p (an archive's entry).
int gather_bytes(const unsigned char *p, size_t n, evidence &e);

// The verdict and its clues, by the rules in verdict.cpp's table; its last
// clue is one of these notes where it is cut short or decides nothing.
judgement judge(const evidence &e);
extern const rule_row note_cut, note_decision;

// The landing statistic of one kind of pointer under a map, at every shift
// (n[k - least_shift] for shift k): how many distinct starts and ends of
// the patch's blocks a pointer of that kind lands on, with the targets
// moved by k * 0x200. False when the kind or the map does not apply to the
// patch (words past 64 KiB, ExHiROM below 4 MiB, a kind it has none of).
bool count_landings(const evidence &e, pointer_kind kind, snes_map m, unsigned n[n_shifts]);

// Whether the landings at shift k pass: against those at shift against, and
// against the best of the null shifts other than those two.
bool lands_at(const unsigned n[n_shifts], int k, int against);

// The blocks of the patch that start at a 32 KiB bank moved by k * 0x200.
unsigned count_bank_starts(const evidence &e, int k);

// What a ROM's size says: that it has a copier header (its size is a whole
// number of KiB plus 512), that it has none (a whole number of KiB), or
// neither.
enum rom_header { rom_with, rom_without, rom_unknown };
rom_header header_of(uint64_t size);

// "4 MiB", "1.5 MiB", "512 KiB": a size in plain words.
std::string size_words(uint64_t size);

// The number with its thousands marked: "1,049,088".
std::string grouped(uint64_t n);

#endif
