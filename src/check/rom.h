// What a ROM is, read from its bytes: its hashes as it is and without the
// header its size says it has, and the SNES cartridge's internal header, with
// whether the ROM's own bytes add up to the checksum written there.
#ifndef ROM_H
#define ROM_H

#include "digest.h"

#include <cstdint>
#include <string>
#include <vector>

// A larger ROM is not hashed: the largest SNES games are 6 MiB, and no
// readme's hash is of a file of this size.
const uint64_t rom_hash_max = 64ull << 20;
// The smallest SNES ROM is 32 KiB, one bank: a smaller file is no ROM of
// either kind, and advice for it would be advice for something else.
const uint64_t rom_smallest = 32 * 1024;

// The cartridge's own header, at 0x7FC0 (LoROM), 0xFFC0 (HiROM) or 0x40FFC0
// (ExHiROM) of the game without a copier header:
//   0x00 title 21 bytes, 0x15 map mode, 0x16 cartridge type, 0x17 ROM size
//   (log2 of KiB), 0x18 RAM size, 0x19 region, 0x1A maker, 0x1B version,
//   0x1C complement 2 bytes, 0x1E checksum 2 bytes, little-endian.
struct snes_header {
	bool found = false;  // a place whose checksum and complement add up to 0xFFFF
	uint32_t at = 0;     // its offset in the game
	std::string title;   // printable ASCII, trailing spaces dropped
	unsigned map_mode = 0, rom_size = 0, checksum = 0, complement = 0;
	unsigned sum = 0;    // the game's own 16-bit sum, mirrored up to a power of two
	bool sum_known = false;
	bool good() const { return sum_known && sum == checksum; }
};

// The internal header's places in the game, LoROM's, HiROM's and
// ExHiROM's, and its size.
const int n_places = 3;
extern const uint32_t snes_places[n_places];
const uint32_t snes_header_len = 0x20;
// How much the header's 32 bytes at h look like it, at the place at: 0
// where its checksum and complement do not add up to 0xFFFF; a map mode
// that fits the place and a printable title add to that.
int header_score(const unsigned char *h, uint32_t at);

struct rom_identity {
	uint64_t size = 0;
	bool hashed = false;   // false above rom_hash_max: only the size is known
	uint32_t skip = 0;     // the header left out of bare: 512 (copier), 16 (iNES) or 0
	bool ines = false;     // it begins "NES" 1A, as a NES ROM with its 16-byte header does, whatever its name
	hashes whole;          // of the file as it is
	hashes bare;           // without its first skip bytes (when skip is not 0)
	snes_header snes;      // of the game, past the copier header (not for iNES)
};

// Reads the ROM open as fd (size bytes, a regular file) once, front to back;
// is_nes: its name ends in .nes. With bytes, the file's bytes are kept
// there too (where it is hashed). False and errno when a read fails or the
// file's size changes under it.
bool read_rom(int fd, uint64_t size, bool is_nes, rom_identity &id, std::vector<unsigned char> *bytes = nullptr);

// The 16-bit sum of the game as the cartridge adds it: a size that is not a
// power of two is taken as its largest power of two and the rest mirrored to
// fill that size again. block_sums[i] is the sum of the i-th KiB.
unsigned mirrored_sum(const uint32_t *block_sums, uint64_t blocks);

// Whether a file's name ends in ".nes", in any case.
bool is_nes_name(const char *name);

// "LoROM", "HiROM", "ExHiROM" or "map mode 0x23" for the header's mode byte.
std::string map_words(unsigned map_mode);

#endif
