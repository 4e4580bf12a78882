// Whether a patch was made for a file with the 512-byte copier header or
// without it, judged from the patch's own bytes: evidence is gathered record
// by record, then decided in one place from all of it, and "cannot tell"
// whenever it is thin or points both ways. A wrong confident verdict would
// break a ROM; "cannot tell" only sends the user to the patch's readme.
#ifndef VERDICT_H
#define VERDICT_H

#include "ips_record.h"

#include <cstdint>
#include <string>
#include <vector>

enum verdict { made_with, made_without, cannot_tell };

enum pointing { points_with, points_without, points_neither };

// One piece of evidence: which way it points, how strongly (1 weak, 2 fair,
// 3 strong; 0 for a note that weighs nothing), and what it is, in words.
struct clue {
	pointing way;
	int weight;
	std::string text;
};

// A long jump (JSL or JML) in a payload, to a SNES address.
struct long_jump {
	uint32_t at;   // where the patch writes it
	uint32_t addr; // bank and address, 24 bits
};

// What the records say, gathered one at a time.
struct evidence {
	uint64_t records = 0;
	uint32_t end = 0;         // one past the last byte written
	uint64_t low = 0;         // bytes written below 0x200
	uint64_t low_code = 0;    // of those, the bytes past a copier header's fields
	uint32_t low_first = 0, low_last = 0;
	bool copier_id = false;   // the copier header's id AA BB 04 at 8 to 10
	bool ines = false;        // "NES" and 1A at 0: a NES ROM's header
	unsigned bank_starts[2] = {0, 0}; // records that start at a bank, or 0x200 past one
	std::vector<clue> fields; // writes into the internal header or the vectors
	std::vector<uint32_t> starts;
	std::vector<long_jump> jumps;
};

void gather(evidence &e, const ips_record &rec);

struct judgement {
	verdict v;
	std::vector<clue> clues;
};
judgement judge(const evidence &e);

// Reads a whole patch from fd into e: 0, or -1 with errno when it cannot be
// read, or 1 when it does not begin with the magic.
int gather_patch(int fd, evidence &e);

// What a ROM's size says: that it has a copier header (its size is a whole
// number of KiB plus 512), that it has none (a whole number of KiB), or
// neither.
enum rom_header { rom_with, rom_without, rom_unknown };
rom_header header_of(uint64_t size);

// "4 MiB", "1.5 MiB", "512 KiB": a size in plain words.
std::string size_words(uint64_t size);

#endif
