// Patching the ROM: its bytes, in memory, then the patch's records, each
// where it falls in this ROM's form of the game.
#ifndef APPLY_H
#define APPLY_H

#include "stream.h"

#include <cstdint>
#include <vector>

// How the patch's offsets fall in the ROM's file, by the form the patch was
// made for and the form the ROM has:
//   with    / with     the patch as it is
//   with    / without  every record 512 bytes toward the start, clipped or
//                      dropped where it falls in the header the ROM lacks
//   without / without  the patch as it is
//   without / with     every record 512 bytes later, past the ROM's header,
//                      which is kept
enum apply_row { row_as_is, row_drop_header, row_past_header };
apply_row row_of(bool made_with, bool rom_with);

// What applying did.
struct applied_patch {
	uint64_t records = 0, dropped = 0, clipped = 0;
	uint64_t size = 0;         // the result's size
	bool truncated = false;    // three bytes after the end marker gave it
	uint64_t trailing = 0;     // other bytes after the end marker, ignored
};

// How it ended.
enum apply_end {
	apply_done,
	apply_cut,          // the patch ends inside a record, or before its end marker
	apply_read_failed,  // the patch cannot be read
};

// Applies the records that r holds (past the magic) onto the ROM's bytes,
// in memory; on apply_done, a is what was done and rom has its final size.
apply_end apply_records(reader &r, std::vector<unsigned char> &rom, apply_row row, applied_patch &a);

#endif
