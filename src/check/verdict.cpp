#include "verdict.h"

#include "copier.h"
#include "stream.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---- Words and places ----

static std::string hex(uint32_t v)
{
	char s[16];
	snprintf(s, sizeof s, "0x%X", v);
	return s;
}

static std::string range(span s)
{
	return s.first == s.last ? hex(s.first) : hex(s.first) + "-" + hex(s.last);
}

std::string size_words(uint64_t size)
{
	char s[32];
	if (size >= 1 << 20 && size % (1 << 19) == 0)
		snprintf(s, sizeof s, size % (1 << 20) ? "%.1f MiB" : "%.0f MiB", double(size) / (1 << 20));
	else if (size % 1024 == 0)
		snprintf(s, sizeof s, "%llu KiB", (unsigned long long)(size / 1024));
	else
		snprintf(s, sizeof s, "%llu bytes", (unsigned long long)size);
	return s;
}

std::string grouped(uint64_t n)
{
	std::string d = std::to_string(n), s;
	for (size_t i = 0; i < d.size(); i++) {
		if (i && (d.size() - i) % 3 == 0)
			s += ',';
		s += d[i];
	}
	return s;
}

rom_header header_of(uint64_t size)
{
	if (size % 1024 == 512)
		return rom_with;
	return size % 1024 == 0 ? rom_without : rom_unknown;
}

// The two readings of a patch's offsets, and which file each one is.
struct reading {
	pointing way;
	uint32_t header;  // where the game starts in the file
	int shift;        // header / header_size: the reading's column among the shifts
	const char *file; // the file it reads the offsets in
};
static const reading with_header = {points_with, header_size, 1, "in a file with the header"};
static const reading without_header = {points_without, 0, 0, "in a file without a header"};
static const reading *const readings[] = {&with_header, &without_header};

static const reading &other(const reading &r)
{
	return &r == &with_header ? without_header : with_header;
}

template <typename T> static T &of(both<T> &b, const reading &r)
{
	return &r == &with_header ? b.with : b.without;
}

template <typename T> static const T &of(const both<T> &b, const reading &r)
{
	return &r == &with_header ? b.with : b.without;
}

// "in a file with the header (0x7FDC without it)"
static std::string place(uint32_t off, const reading &r)
{
	return std::string(r.file) + (r.header ? " (" + hex(off - r.header) + " without it)" : "");
}

static std::string times(uint64_t count)
{
	return count > 1 ? ", " + std::to_string(count) + " times" : "";
}

// ---- Sets of places, a bit each ----

// Every place a record can write: a 24-bit offset, and 65535 bytes past it.
const uint32_t space = 0x1010000;
// Long runs are marked in cells of 512 bytes (8 words), so that a run of
// 65535 bytes costs about as much as a short one.
const uint32_t cell = 512;
const size_t written_words = space / 64, cell_words = space / cell / 64 + 1;
// Regions of 4 KiB (64 words of bits) say where records wrote at all, so
// that counting skips the space that a patch leaves alone.
const uint32_t region = 4096;
const size_t region_words = space / region / 64 + 1;
// Every address a long pointer can hold.
const size_t address_words = 0x1000000 / 64;

// Each map's ROM, as far as its addresses reach.
static const uint32_t map_size[n_maps] = {0x400000, 0x400000, 0x800000};
static const char *const map_names[n_maps] = {"LoROM", "HiROM", "ExHiROM"};

static bool bit(const uint64_t *set, uint32_t i)
{
	return set[i >> 6] >> (i & 63) & 1;
}

static void set_bit(uint64_t *set, uint32_t i)
{
	set[i >> 6] |= uint64_t(1) << (i & 63);
}

// The bits of word j that are in [a, b), where word j meets it.
static uint64_t mask(uint32_t j, uint32_t a, uint32_t b)
{
	uint64_t m = ~uint64_t(0);
	if (j * 64 < a)
		m &= ~uint64_t(0) << (a - j * 64);
	if ((j + 1) * 64 > b)
		m &= ~uint64_t(0) >> ((j + 1) * 64 - b);
	return m;
}

// Word j of the bytes written, single bytes and cells together.
static uint64_t written_word(const evidence &e, uint32_t j)
{
	return e.written[j] | (bit(e.cells, j / (cell / 64)) ? ~uint64_t(0) : 0);
}

// A place in a region that no record wrote in is answered by the region
// alone, without touching the page of its bits.
static bool is_written(const evidence &e, uint32_t i)
{
	return bit(e.regions, i / region) && written_word(e, i >> 6) >> (i & 63) & 1;
}

// Marks the bytes from a to b - 1 written.
static void mark_bytes(evidence &e, uint32_t a, uint32_t b)
{
	if (a >= b)
		return;
	uint32_t j = a >> 6, last = (b - 1) >> 6;
	if (j == last) {
		e.written[j] |= mask(j, a, b);
		return;
	}
	e.written[j] |= ~uint64_t(0) << (a & 63);
	while (++j < last)
		e.written[j] = ~uint64_t(0);
	e.written[last] |= ~uint64_t(0) >> (63 - ((b - 1) & 63));
}

// Marks a run's bytes written: its whole cells as cells, the rest as bytes.
static void mark(evidence &e, uint32_t a, uint32_t b)
{
	uint32_t c0 = (a + cell - 1) / cell, c1 = b / cell;
	if (c1 <= c0) {
		mark_bytes(e, a, b);
		return;
	}
	for (uint32_t c = c0; c < c1; c++)
		set_bit(e.cells, c);
	mark_bytes(e, a, c0 * cell);
	mark_bytes(e, c1 * cell, b);
}

// The starts and ends (one past the last byte) of the blocks, in word j:
// the places where written and unwritten meet.
static uint64_t targets_word(const evidence &e, uint32_t j)
{
	uint64_t w = written_word(e, j), before = j ? written_word(e, j - 1) >> 63 : 0;
	return w ^ (w << 1 | before);
}

// Calls f(j, t) for each word j from first to last whose starts and ends
// of blocks t are not none: only in the regions that records wrote in, and
// the first word past each, where a block that ends with the region ends.
template <typename F> static void for_targets(const evidence &e, uint32_t first, uint32_t last, F f)
{
	const uint32_t per_region = region / 64;
	for (uint32_t r = first / per_region; r <= last / per_region && r < space / region; r++) {
		bool in = bit(e.regions, r), after = r > 0 && bit(e.regions, r - 1);
		if (!in && !after)
			continue;
		// A region not written in has only its first word to look at.
		uint32_t start = r * per_region, from = std::max(first, start);
		uint32_t to = std::min(last, in ? start + per_region - 1 : start);
		for (uint32_t j = from; j <= to; j++)
			if (uint64_t t = targets_word(e, j))
				f(j, t);
	}
}

// The bits set in w; most words that landings are counted in have none.
static unsigned ones(uint64_t w)
{
	if (!w)
		return 0;
	w -= w >> 1 & 0x5555555555555555;
	w = (w & 0x3333333333333333) + (w >> 2 & 0x3333333333333333);
	w = (w + (w >> 4)) & 0x0F0F0F0F0F0F0F0F;
	return unsigned((w * 0x0101010101010101) >> 56);
}

// Where a place's block of written bytes starts (records merge where they
// touch); i is written.
static uint32_t block_of(const evidence &e, uint32_t i)
{
	uint32_t j = i >> 6;
	uint64_t gaps = ~written_word(e, j) & (~uint64_t(0) >> (63 - (i & 63)));
	while (!gaps) {
		if (j == 0)
			return 0;
		gaps = ~written_word(e, --j);
	}
	return j * 64 + (63 - __builtin_clzll(gaps)) + 1;
}

// Where a place's block ends: one past its last byte; i is written.
static uint32_t block_end(const evidence &e, uint32_t i)
{
	uint32_t j = i >> 6;
	uint64_t gaps = ~written_word(e, j) & (~uint64_t(0) << (i & 63));
	while (!gaps)
		gaps = ~written_word(e, ++j);
	return j * 64 + uint32_t(__builtin_ctzll(gaps));
}


// One whole record as gathering reads it: where it writes, how much, and
// its payload (or its fill byte).
struct piece {
	uint32_t off, len;
	bool is_rle;
	const unsigned char *payload;
};

// ---- Pointers: where a patch's own code and tables point, as ROM offsets ----

// What an opcode's operand is: a 24-bit address for JSL (22), JML (5C) and
// the long addressing of ORA, AND, EOR, ADC, STA, LDA, CMP and SBC (0F to
// FF, step 0x10, plain and indexed); a 16-bit one in the bank the code
// runs in for JSR (20) and JMP (4C); nothing here for the others.
enum operand { no_address, long_address, bank_address };

struct opcode_table {
	unsigned char of[256];
	opcode_table() : of()
	{
		for (int op = 0x0F; op < 0x100; op += 0x10)
			of[op] = long_address;
		of[0x22] = of[0x5C] = long_address;
		of[0x20] = of[0x4C] = bank_address;
	}
};
static const opcode_table operands;

// The top bit of each byte set where that byte of v is not zero, clear
// where it is; the low 7 bits of every byte set.
static uint64_t nonzero_bytes(uint64_t v)
{
	const uint64_t low7 = 0x7F7F7F7F7F7F7F7F;
	return ((v & low7) + low7) | v | low7;
}

// Bit k set where byte k of p's 64 is an opcode with an address operand:
// the table above, 8 bytes at a time. 20 and 22 differ in one bit only,
// and so do 4C and 5C.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "bytes are read 8 at a time, the first lowest");
static uint64_t opcodes_in(const unsigned char *p)
{
	const uint64_t ones = 0x0101010101010101;
	uint64_t found = 0;
	for (int k = 0; k < 64; k += 8) {
		uint64_t x;
		memcpy(&x, p + k, 8);
		uint64_t z = ~(nonzero_bytes((x & 0x0F * ones) ^ 0x0F * ones) & nonzero_bytes((x & 0xFD * ones) ^ 0x20 * ones) &
		               nonzero_bytes((x & 0xEF * ones) ^ 0x4C * ones));
		// The top bit of each byte, gathered into 8 bits in a row.
		found |= ((z >> 7) * 0x0102040810204080 >> 56) << k;
	}
	return found;
}

// A record this small is a hook: a jump to new code, or an operand or a
// table entry that it rewrites; each of its 2- and 3-byte words is read as
// an address. A patch of more than hooks_most of them is no patch of
// hooks, and their words are noise there (and would cost more than the
// rest of the check): they count while there are at most that many. The
// labelled patches have at most 5,696.
const uint32_t hook_most = 8;
const uint64_t hooks_most = 8192;

// While the records have written at most this much (new bytes and runs),
// every 2- and 3-byte word of their payloads is read as an address too: a
// small patch moves tables and pointers more than it adds code.
const uint64_t word_most = 0x10000;

// All ones where c holds, else nothing.
static uint64_t all_if(bool c)
{
	return 0 - uint64_t(c);
}

// Where a pointer points in each map's ROM: its offset there, and all ones
// where it is in that ROM (nothing where it is not). A 24-bit address is
// the same anywhere; a 16-bit one is in the bank of the place that uses it,
// that place's bank in the file, for every shift, so that one set serves
// them all (with the header, that misplaces the pointers in the first
// 0x200 bytes of a bank, 1 in 64 of a LoROM patch's, where they could only
// be lost, never gained). The tests are bitwise: on the noise of a large
// patch, branches on them would be mispredicted half the time.
struct rom_places {
	uint64_t off[n_maps], in[n_maps];
};

static rom_places resolve(uint32_t at, uint32_t value, bool is_long)
{
	rom_places p;
	uint32_t bank = value >> 16, a = value & 0xFFFF;
	bool upper = a >= 0x8000;
	if (is_long) {
		// LoROM: the upper half of banks 00-7D and 80-FF; 7E and 7F are
		// work RAM. HiROM: C0-FF and 40-7D whole, the upper half of 00-3F
		// and 80-BF. ExHiROM: the same, with a second 4 MiB at 40-7D and
		// the upper half of 00-3F.
		bool hi = (bank >= 0xC0) | ((bank >= 0x40) & (bank < 0x7E)) | (upper & ((bank & 0x7F) < 0x40));
		p.off[lorom] = (bank & 0x7F) << 15 | (a & 0x7FFF);
		p.in[lorom] = all_if(upper & (bank != 0x7E) & (bank != 0x7F));
		p.off[hirom] = (bank & 0x3F) << 16 | a;
		p.in[hirom] = all_if(hi);
		p.off[exhirom] = p.off[hirom] | uint64_t(bank < 0x80) << 22;
		p.in[exhirom] = all_if(hi);
	} else {
		p.off[lorom] = (at & ~0x7FFFu) | (a & 0x7FFF);
		p.in[lorom] = all_if(upper & (p.off[lorom] < map_size[lorom]));
		p.off[hirom] = p.off[exhirom] = (at & ~0xFFFFu) | a;
		p.in[hirom] = all_if(p.off[hirom] < map_size[hirom]);
		p.in[exhirom] = all_if(p.off[exhirom] < map_size[exhirom]);
	}
	return p;
}

// Whether a long address is in the ROM of some map: all but the lower half
// of banks 00-3F and 80-BF, and work RAM, 7E and 7F.
static bool in_a_map(uint32_t value)
{
	uint32_t bank = value >> 16;
	bool upper = (value & 0xFFFF) >= 0x8000;
	return (bank & 0xFE) != 0x7E && (upper | ((bank & 0x7F) >= 0x40));
}

// A page of the sets that no bit was set in is never read: reading it
// would map a page of zeros, one fault each, where the counts only need
// to know that it holds none.
static size_t page_of(const evidence &e, const uint64_t *w)
{
	return (uintptr_t(w) >> 12) - (uintptr_t(e.bits) >> 12);
}

static uint64_t set_word(const evidence &e, const uint64_t *set, size_t r)
{
	size_t page = page_of(e, set + r);
	return e.touched[page >> 6] >> (page & 63) & 1 ? set[r] : 0;
}

// The long addresses are kept as they are, a bit each, and resolved only
// where counting asks: word r of the ROM offsets under map m, from the
// words of the addresses that resolve() puts there. 64 addresses in a row
// from a multiple of 64 lie in one half of one bank, which each map puts
// at 64 offsets in a row. One set for the three maps costs a third of
// theirs while gathering, where a large patch has many.
static uint64_t long_word(const evidence &e, int m, uint32_t r)
{
	auto at = [&](uint32_t bank, uint32_t word) { return set_word(e, e.addresses, bank << 10 | word); };
	if (m == lorom) {
		uint32_t bank = r >> 9, word = 512 | (r & 511);
		return (bank < 0x7E ? at(bank, word) : 0) | at(bank | 0x80, word);
	}
	// HiROM's 4 MiB come from banks C0-FF and 40-7D, and the upper halves
	// of 00-3F and 80-BF; ExHiROM puts those below 80 in a second 4 MiB.
	bool second = r >= 0x10000;
	r &= 0xFFFF;
	uint32_t bank = r >> 10, word = r & 1023;
	bool upper = word >= 512;
	auto high = [&] { return at(bank | 0xC0, word) | (upper ? at(bank | 0x80, word) : 0); };
	auto low = [&] { return (bank < 0x3E ? at(bank | 0x40, word) : 0) | (upper ? at(bank, word) : 0); };
	if (m == hirom)
		return high() | low();
	return second ? low() : high();
}

// Pointer bits are set a few sets late: each is fetched when it is found
// and set once a few more have been found, so that the sets at random
// places of a large patch wait on memory together, not one by one.
struct later_bits {
	static constexpr unsigned depth = 32;
	uint64_t *word[depth];
	uint64_t bit[depth];
	unsigned n = 0;
	uint64_t nowhere = 0; // where the slots point while they hold no bit
	later_bits()
	{
		for (unsigned k = 0; k < depth; k++)
			word[k] = &nowhere, bit[k] = 0;
	}
};
static later_bits later;

// Sets bit i of set where there is all ones; where it is nothing, no bit.
static void set_later(evidence &e, uint64_t *set, uint64_t i, uint64_t there)
{
	// Most of a patch's words are set nowhere (not read, or in no map).
	if (!there)
		return;
	size_t page = page_of(e, set + (i >> 6));
	e.touched[page >> 6] |= uint64_t(1) << (page & 63);
	unsigned slot = later.n++ % later_bits::depth;
	*later.word[slot] |= later.bit[slot];
	later.word[slot] = set + (i >> 6);
	later.bit[slot] = uint64_t(1) << (i & 63);
	__builtin_prefetch(later.word[slot], 1);
}

// Sets the bits still waiting, and lets go of the evidence; gathering ends
// with it.
static void set_waiting()
{
	for (unsigned k = 0; k < later_bits::depth; k++) {
		*later.word[k] |= later.bit[k];
		later.word[k] = &later.nowhere, later.bit[k] = 0;
	}
}

// Word r of the ROM offsets that pointers of a kind resolve to under map m.
// (Always inlined: in the loops that count landings, the kind and the map
// are the same throughout, and the choice between them leaves the loop.)
__attribute__((always_inline)) static inline uint64_t pointer_word(const evidence &e, int kind, int m, uint32_t r)
{
	if (kind == long_addresses)
		return long_word(e, m, r);
	const resolved &s = e.pointers[kind];
	const uint32_t half = map_size[hirom] / 64;
	if (m == lorom)
		return set_word(e, s.lo, r);
	if (m == hirom)
		return set_word(e, s.ex, r) | set_word(e, s.ex, r + half);
	return set_word(e, s.ex, r) | (r >= half ? set_word(e, s.past, r - half) : 0);
}

// The pointers are many and point anywhere, so their sets would touch
// every page they have; but a set's bit is only ever read with a start or
// end of a block at one of the shifts (ones(t & word), t the starts and
// ends of word r + 8 * k, for a shift k): bit q of the ROM's offsets is
// read where a start or end lies at q + 0x200 * k. The sets' bits read
// for q are lo's q, ex's q (and q + half under HiROM, whose ex holds
// ExHiROM's two halves), past's q - half, and the long addresses' bits
// that long_word() reads for q. So the pointers wait in a list while they
// are few (and a small patch's words in its kept runs), and once the
// patch has ended each bit is set only where it can be read: the counts
// are the same, the pages a fraction.
const uint32_t half_rom = 0x400000;
const uint32_t half_words = half_rom / 64;
const uint32_t listed_most = 1u << 15;
// The starts and ends of blocks, by their place in 0x200 (the shifts keep
// it), each list in order of the 0x200 they are in; a patch with more
// has every listed pointer set.
const uint32_t ends_most = 1u << 16;
const uint32_t residues = 0x200;

static bool is_read(const evidence &e, uint64_t q)
{
	if (!e.ends_known)
		return true;
	// The lists are short: a few starts and ends for each place in 0x200.
	const uint16_t *at = e.ends + e.ends_at[q % residues], *to = e.ends + e.ends_at[q % residues + 1];
	long m = long(q / residues);
	for (; at != to; at++)
		if (long(*at) >= m + least_shift)
			return long(*at) <= m + most_shift;
	return false;
}

// Whether the bit of the long addresses that value is is read by
// long_word(), for the ROM offsets' bit q it resolves to under some map.
static bool address_read(const evidence &e, uint32_t value)
{
	uint32_t bank = value >> 16, w = (value & 0xFFFF) >> 6, b6 = bank & 0x3F, r = b6 << 10 | w, b = value & 63;
	bool upper = w >= 512;
	bool lo = upper && (bank >= 0x80 || bank < 0x7E) && is_read(e, uint64_t((bank & 0x7F) << 9 | (w & 511)) * 64 + b);
	bool high = bank >= 0xC0 || (bank >= 0x80 && upper);
	bool low = (bank >= 0x40 && bank < 0x80 && b6 < 0x3E) || (bank < 0x40 && upper);
	return lo || ((high || low) && (is_read(e, uint64_t(r) * 64 + b) ||
	                                (!high && is_read(e, uint64_t(r + half_words) * 64 + b))));
}

// Sets a pointer's bits (with only_read, only where they are read).
template <bool only_read>
__attribute__((always_inline)) static inline void set_pointer(evidence &e, int kind, uint32_t at, uint32_t value,
                                                              bool is_long)
{
	if (kind == long_addresses) {
		set_later(e, e.addresses, value, all_if(in_a_map(value) && (!only_read || address_read(e, value))));
		return;
	}
	rom_places p = resolve(at, value, is_long);
	resolved &s = e.pointers[kind];
	uint64_t lo = p.off[lorom], ex = p.off[exhirom];
	set_later(e, s.lo, lo, p.in[lorom] & all_if(!only_read || (p.in[lorom] && is_read(e, lo))));
	bool past = !is_long & (ex >= map_size[hirom]);
	bool read = !only_read || (p.in[exhirom] && (is_read(e, ex) || (!past && ex >= half_rom && is_read(e, ex - half_rom))));
	set_later(e, past ? s.past : s.ex, ex - (past ? map_size[hirom] : 0), p.in[exhirom] & all_if(read));
}

// A listed pointer: its value, where it is, its kind and whether it is long.
static uint64_t listing(int kind, uint32_t at, uint32_t value, bool is_long)
{
	return uint64_t(value) | uint64_t(at) << 24 | uint64_t(kind) << 50 | uint64_t(is_long) << 52;
}

template <bool only_read> static void set_listed(evidence &e, uint64_t x)
{
	set_pointer<only_read>(e, int(x >> 50 & 3), uint32_t(x >> 24 & 0x3FFFFFF), uint32_t(x & 0xFFFFFF), x >> 52 & 1);
}

// The list is full: what it holds is set everywhere, and so is all that
// comes after.
__attribute__((noinline)) static void list_full(evidence &e)
{
	for (uint32_t k = 0; k < listed_most; k++)
		set_listed<false>(e, e.listed[k]);
	e.n_listed++; // none listed from here on
}

static void point(evidence &e, pointer_kind kind, uint32_t at, uint32_t value, bool is_long)
{
	e.pointed[kind]++;
	if (e.keeping && e.n_listed < listed_most) {
		e.listed[e.n_listed++] = listing(kind, at, value, is_long);
		return;
	}
	if (e.n_listed == listed_most)
		list_full(e);
	set_pointer<false>(e, kind, at, value, is_long);
}

// Lists the starts and ends of blocks by their place in 0x200, or finds
// that there are too many to list.
static void list_ends(evidence &e)
{
	uint32_t n = 0;
	auto each = [&](auto f) {
		for_targets(e, e.first >> 6, e.end >> 6, [&](uint32_t j, uint64_t t) {
			for (; t; t &= t - 1)
				f(j * 64 + uint32_t(__builtin_ctzll(t)));
		});
	};
	each([&](uint32_t x) { n++, e.ends_at[x % residues + 1]++; });
	e.ends_known = n <= ends_most;
	if (!e.ends_known)
		return;
	for (uint32_t c = 0; c < residues; c++)
		e.ends_at[c + 1] += e.ends_at[c];
	std::vector<uint32_t> next(e.ends_at, e.ends_at + residues);
	each([&](uint32_t x) { e.ends[next[x % residues]++] = uint16_t(x / residues); });
}

static uint32_t u16(const unsigned char *p)
{
	return p[0] | p[1] << 8;
}

static uint32_t u24(const unsigned char *p)
{
	return p[0] | p[1] << 8 | p[2] << 16;
}

// The operand of an opcode at byte i of a plain record, where the record
// holds it whole.
static void operand_at(evidence &e, const piece &rec, uint32_t i)
{
	const unsigned char *p = rec.payload;
	unsigned operand = operands.of[p[i]];
	if (operand == long_address && i + 3 < rec.len)
		point(e, long_addresses, rec.off + i, u24(p + i + 1), true);
	else if (operand == bank_address && i + 2 < rec.len)
		point(e, bank_jumps, rec.off + i, u16(p + i + 1), false);
}

// The words of a small patch wait as runs of the new bytes of a record, in
// its order: each its first place (4 bytes), how many new bytes it has and
// how many of the record's bytes after them (up to the 2 that its last
// words reach; 4 bytes), then those bytes. About a byte for each new byte,
// where a place, a value and a size each would take 8.
const size_t run_head = 8;

// Ends the run open with the record's bytes after it that its last words reach.
static void close_run(evidence &e, const piece &rec)
{
	if (!e.run)
		return;
	uint32_t after = rec.off + rec.len - (e.run_at + e.run_n), tail = std::min(after, 2u);
	memcpy(e.kept + e.n_kept, rec.payload + (rec.len - after), tail);
	e.n_kept += tail;
	uint32_t counts = e.run_n << 2 | tail;
	memcpy(e.run + 4, &counts, 4);
	e.run = nullptr;
}

// Keeps the byte at i of a plain record: in the run open, where it follows
// that run's last byte, else in a new one.
static void keep(evidence &e, const piece &rec, uint32_t i)
{
	uint32_t at = rec.off + i;
	if (!e.run || e.run_at + e.run_n != at) {
		close_run(e, rec);
		e.run = e.kept + e.n_kept;
		e.run_at = at, e.run_n = 0;
		memcpy(e.run, &at, 4);
		e.n_kept += run_head;
	}
	e.kept[e.n_kept++] = rec.payload[i];
	e.run_n++;
}

// The pointers of a plain record that begin at its byte i: an opcode's
// operand, and with words or in a hook, the 2- and 3-byte words there.
static void pointers_at(evidence &e, const piece &rec, uint32_t i, bool hook, bool small)
{
	const unsigned char *p = rec.payload;
	uint32_t len = rec.len, at = rec.off + i;
	operand_at(e, rec, i);
	if (small && !hook && e.keeping) {
		keep(e, rec, i);
	} else if (hook || small) {
		pointer_kind kind = hook ? hook_words : words;
		if (i + 1 < len)
			point(e, kind, at, u16(p + i), false);
		if (i + 2 < len)
			point(e, kind, at, u24(p + i), true);
	}
}

// The kept words, once the patch has ended: pointers if it ended small.
// A word begins at each new byte that has 1 or 2 of the record's bytes
// after it, as pointers_at reads them.
// The kept words and the listed pointers, once the patch has ended: the
// words if it ended small, and each only where it is read.
static void sets_kept(evidence &e)
{
	bool words_count = e.fresh <= word_most && e.n_kept, listed = e.n_listed > 0 && e.n_listed <= listed_most;
	if (words_count || listed)
		list_ends(e);
	if (listed)
		for (uint32_t k = 0; k < e.n_listed; k++)
			set_listed<true>(e, e.listed[k]);
	e.n_listed = 0;
	for (size_t k = 0; e.fresh <= word_most && k < e.n_kept;) {
		uint32_t at, counts;
		memcpy(&at, e.kept + k, 4);
		memcpy(&counts, e.kept + k + 4, 4);
		const unsigned char *b = e.kept + k + run_head;
		uint32_t n = counts >> 2, bytes = n + (counts & 3);
		for (uint32_t q = 0; q < n; q++) {
			if (bytes - q >= 2)
				e.pointed[words]++, set_pointer<true>(e, words, at + q, u16(b + q), false);
			if (bytes - q >= 3)
				e.pointed[words]++, set_pointer<true>(e, words, at + q, u24(b + q), true);
		}
		k += run_head + bytes;
	}
	e.keeping = false;
	e.n_kept = 0;
}

// Reads the pointers of a plain record at the places that no record has
// written before, and marks its bytes written: identical or overlapping
// writes count once, and a patch of one record repeated costs no more than
// the record.
static void scan_fresh(evidence &e, const piece &rec)
{
	uint32_t a = rec.off, b = a + rec.len;
	bool hook = rec.len <= hook_most && e.hooks <= hooks_most;
	for (uint32_t j = a >> 6; j <= (b - 1) >> 6; j++) {
		uint64_t m = mask(j, a, b), fresh = ~written_word(e, j) & m;
		e.written[j] |= m;
		bool small = e.fresh <= word_most;
		if (fresh == ~uint64_t(0) && !hook && !small) {
			// All 64 bytes new: only the opcodes need a closer look.
			for (uint64_t ops = opcodes_in(rec.payload + (j * 64 - a)); ops; ops &= ops - 1)
				operand_at(e, rec, j * 64 - a + uint32_t(__builtin_ctzll(ops)));
			e.fresh += 64;
		} else if (!hook && !small) {
			for (; fresh; fresh &= fresh - 1, e.fresh++) {
				uint32_t i = j * 64 + uint32_t(__builtin_ctzll(fresh)) - a;
				if (operands.of[rec.payload[i]])
					operand_at(e, rec, i);
			}
		} else {
			for (; fresh; fresh &= fresh - 1, e.fresh++)
				pointers_at(e, rec, j * 64 + uint32_t(__builtin_ctzll(fresh)) - a, hook, small);
		}
	}
	close_run(e, rec);
}

// ---- The cartridge's internal header ----
// 64 bytes at a fixed place of each map, 0x200 later in a file with a
// copier header. Patches that fix the checksum, set the map mode or the ROM
// size, rename the game or move a vector write exactly there, and small
// writes there are rarely anything else; a large block across it says
// nothing.

static const uint32_t header_at[n_maps] = {0x7FC0, 0xFFC0, 0x40FFC0};

// How a small write is recognized as one of a part's.
enum part_write {
	covers,    // it covers the whole part
	starts_in, // it starts in the part
	inside,    // it lies inside the part
	word_in,   // it is one 2-byte word inside the part, at an even place
};

struct part {
	const char *name;
	uint8_t first, last; // its bytes, from the internal header's start
	uint16_t longest;    // the longest record that counts
	part_write how;
};

// The internal header, part by part, like file(1)'s magic: where each part
// is, and which writes are of it. The first part that a write matches is
// the one it counts for.
enum { checksum_part, first_field, last_field = 7, title_part, vectors_part };
static const part parts[n_parts] = {
	// The checksum's complement and the checksum, 2 bytes each at 0x1C:
	// a record that rewrites all four, together with at most 60 more.
	{"checksum", 0x1C, 0x1F, 0x40, covers},
	// The one-byte fields from 0x15 to 0x1B: a record of at most 4 bytes
	// that starts at one.
	{"map mode", 0x15, 0x15, 4, starts_in},
	{"cartridge type", 0x16, 0x16, 4, starts_in},
	{"ROM size", 0x17, 0x17, 4, starts_in},
	{"RAM size", 0x18, 0x18, 4, starts_in},
	{"region", 0x19, 0x19, 4, starts_in},
	{"developer", 0x1A, 0x1A, 4, starts_in},
	{"version", 0x1B, 0x1B, 4, starts_in},
	// The title, 21 bytes at 0: a record inside it.
	{"title", 0x00, 0x14, 0x15, inside},
	// The vectors: 2-byte addresses at even places from 0x24 on.
	{"vectors", 0x24, 0x3F, 2, word_in},
};

static bool written_in(const part &p, long first, long last, uint32_t len)
{
	if (len > p.longest)
		return false;
	switch (p.how) {
	case covers:
		return first <= p.first && last >= p.last;
	case starts_in:
		return first >= p.first && first <= p.last;
	case inside:
		return first >= p.first && last <= p.last;
	case word_in:
		return first >= p.first && last <= p.last && len == 2 && first % 2 == 0;
	}
	return false;
}

static unsigned byte_at(const piece &rec, uint32_t off)
{
	return rec.payload[rec.is_rle ? 0 : off - rec.off];
}

// Whether the checksum and its complement that a record writes at base
// agree: a patch that keeps the ROM valid writes a pair whose bits are
// each other's opposites, and chance or a placeholder rarely does.
static bool agrees(const piece &rec, uint32_t base)
{
	unsigned complement = byte_at(rec, base + 0x1C) | byte_at(rec, base + 0x1D) << 8;
	unsigned checksum = byte_at(rec, base + 0x1E) | byte_at(rec, base + 0x1F) << 8;
	return (complement ^ checksum) == 0xFFFF;
}

static void see(sighting &s, const piece &rec)
{
	if (s.count++ == 0)
		s.first = {rec.off, rec.off + rec.len - 1};
}

// a / 0x200, rounded down, for a of either sign.
static long shifts_below(long a)
{
	return a >= 0 ? a / long(header_size) : -((-a + long(header_size) - 1) / long(header_size));
}

static void header_writes(evidence &e, const piece &rec)
{
	if (rec.len > 0x40)
		return;
	long first = rec.off, last = first + rec.len - 1;
	// Most records are nowhere near a header's places: between the HiROM
	// header's last null shift and the ExHiROM header's first.
	const long gap_first = header_at[hirom] + most_shift * long(header_size) + 0x40,
	           gap_last = header_at[exhirom] + least_shift * long(header_size) - 1;
	if (first >= gap_first && last <= gap_last)
		return;
	for (int m = 0; m < n_maps; m++) {
		long base = header_at[m];
		// Most records are nowhere near a header's places.
		if (last < base + least_shift * long(header_size) || first > base + most_shift * long(header_size) + 0x3F)
			continue;
		// The shifts k whose place, base + k * 0x200 and 63 bytes on, the
		// record meets: base + k * 0x200 <= last, and + 63 >= first.
		long k0 = -shifts_below(base + 0x3F - first), k1 = shifts_below(last - base);
		for (long k = std::max(k0, long(least_shift)); k <= std::min(k1, long(most_shift)); k++)
			e.header_hits[m][(k - least_shift) / 64] |= uint64_t(1) << ((k - least_shift) % 64);
		for (const reading *r : readings) {
			long at = base + r->header;
			if (last < at || first >= at + 0x40)
				continue;
			for (int k = 0; k < n_parts; k++)
				if (written_in(parts[k], first - long(at), last - long(at), rec.len)) {
					bool counts = k != checksum_part || agrees(rec, at);
					see(of(counts ? e.parts[k][m] : e.disagreeing[m], *r), rec);
					break;
				}
		}
	}
}

// ---- Gathering: facts only ----

evidence::~evidence()
{
	free(bits);
}

// The room for the sets, in one allocation: calloc's pages stay untouched
// (and out of the resident size) until a bit in them is set.
static bool make_room(evidence &e)
{
	if (e.bits)
		return true;
	// Each large set starts a page of 4 KiB, so that the ends of one set
	// (or of a bank in the long addresses, 2 pages each) share no page
	// with the next: a page stays untouched until its own bits are set.
	const size_t page = 4096 / sizeof *e.bits;
	const size_t sets = 3 + (n_kinds - 1) * 3;
	size_t n = cell_words + region_words + written_words + address_words + sets * page;
	for (uint32_t size : map_size)
		n += (n_kinds - 1) * size / 64;
	// The words kept, at most a run for each new byte while the patch is
	// small and those of the last 64-byte word that makes it large.
	const size_t most_kept = (word_most + 64) * (run_head + 1 + 2);
	const size_t ends_words = ((residues + 1) * 4 + ends_most * 2) / sizeof *e.bits + 1;
	n += most_kept / sizeof *e.bits + 1 + ends_words + listed_most + 2 * page;
	// A bit for each page of the block, where a set's bit was set.
	const size_t touched_words = (n / page + 4) / 64 + 1;
	n += touched_words;
	if (!(e.bits = static_cast<uint64_t *>(calloc(n, sizeof *e.bits))))
		return false;
	uint64_t *p = e.bits;
	e.cells = p, p += cell_words;
	e.regions = p, p += region_words;
	e.touched = p, p += touched_words;
	auto take = [&](size_t words) {
		p += (page - uintptr_t(p) / sizeof *p % page) % page;
		uint64_t *set = p;
		p += words;
		return set;
	};
	e.written = take(written_words);
	e.addresses = take(address_words);
	// (past holds the 4 MiB that ExHiROM has past HiROM's 4 MiB.)
	for (int kind = 0; kind < n_kinds; kind++)
		if (kind != long_addresses)
			e.pointers[kind] = {take(map_size[lorom] / 64), take(map_size[exhirom] / 64),
			                    take((map_size[exhirom] - map_size[hirom]) / 64)};
	e.kept = reinterpret_cast<unsigned char *>(take(most_kept / sizeof *e.bits + 1));
	uint64_t *ends = take(ends_words);
	e.ends_at = reinterpret_cast<uint32_t *>(ends);
	e.ends = reinterpret_cast<uint16_t *>(e.ends_at + residues + 1);
	e.listed = take(listed_most);
	return true;
}

static void gather(evidence &e, const piece &rec)
{
	e.records++;
	if (rec.len == 0)
		return;
	if (!rec.is_rle && rec.len >= 2 && rec.len <= hook_most)
		e.hooks++;
	uint32_t first = rec.off, end = rec.off + rec.len;
	if (end > e.end) {
		e.end = end;
		e.end_first = first;
	}
	e.first = std::min(e.first, first);
	for (uint32_t r = first / region; r <= (end - 1) / region; r++)
		if (!bit(e.regions, r)) {
			set_bit(e.regions, r);
			// Its bytes' bits are all clear: a write of one of them makes
			// the first touch of their page one fault, where a read would
			// make it two (a page of zeros to read, then one to write).
			e.written[r * (region / 64)] = 0;
		}
	for (uint32_t i = first; i < end && i < header_size; i++) {
		uint64_t b = uint64_t(1) << (i & 63);
		e.low_nonzero[i >> 6] = byte_at(rec, i) ? e.low_nonzero[i >> 6] | b : e.low_nonzero[i >> 6] & ~b;
	}
	// A copier header holds the ROM's size at 0 and 1, flags at 2 and its
	// id AA BB 04 at 8 to 10.
	if (first <= 8 && end > 10 && byte_at(rec, 8) == 0xAA && byte_at(rec, 9) == 0xBB && byte_at(rec, 10) == 0x04)
		see(e.copier_id, rec);
	// A NES ROM's header, 16 bytes: "NES" and 1A.
	if (first == 0 && rec.len >= 4 && byte_at(rec, 0) == 'N' && byte_at(rec, 1) == 'E' && byte_at(rec, 2) == 'S' &&
	    byte_at(rec, 3) == 0x1A)
		see(e.ines, rec);
	header_writes(e, rec);
	if (rec.is_rle) {
		e.fresh += rec.len;
		mark(e, first, end);
	} else {
		scan_fresh(e, rec);
	}
}

bool gather(evidence &e, const ips_record &rec)
{
	if (!make_room(e))
		return false;
	gather(e, piece{rec.off, rec.len, rec.is_rle != 0, rec.payload});
	set_waiting();
	return true;
}

// Small plain records wait in a queue for a few records more before they
// are gathered, in order, so that the bits they read are fetched meanwhile:
// a patch of millions of small records at random places would otherwise
// wait on memory once a record. (A run's bits are only set, and nothing
// waits on them.)
struct queue {
	static constexpr unsigned depth = 16, longest = 64;
	struct slot {
		piece p;
		unsigned char bytes[longest];
	} slots[depth];
	unsigned head = 0, size = 0;
};

static void gather_oldest(evidence &e, queue &q)
{
	gather(e, q.slots[q.head].p);
	q.head = (q.head + 1) % queue::depth;
	q.size--;
}

static void gather_queued(evidence &e, queue &q, const ips_record &rec)
{
	if (rec.is_rle || rec.len > queue::longest) {
		while (q.size)
			gather_oldest(e, q);
		gather(e, piece{rec.off, rec.len, rec.is_rle != 0, rec.payload});
		return;
	}
	if (q.size == queue::depth)
		gather_oldest(e, q);
	queue::slot &s = q.slots[(q.head + q.size++) % queue::depth];
	// All 64 bytes, whatever the record's size: one copy of a fixed size
	// costs less than one of the right size, and the buffers that a
	// payload can be in have that much room past it.
	memcpy(s.bytes, rec.payload, queue::longest);
	s.p = {rec.off, rec.len, rec.is_rle != 0, s.bytes};
	__builtin_prefetch(&e.written[rec.off >> 6], 1);
	__builtin_prefetch(&e.written[(rec.off + rec.len - 1) >> 6], 1);
}

static int gather_from(reader &r, evidence &e);

int gather_patch(int fd, evidence &e)
{
	// Room for a queued copy of 64 bytes past a payload at the buffer's end
	// (rec.data has it, a 65535-byte array that holds such a record whole).
	static unsigned char buf[(1 << 16) + queue::longest];
	reader r = make_reader(fd, buf, 1 << 16);
	return gather_from(r, e);
}

int gather_bytes(const unsigned char *p, size_t n, evidence &e)
{
	// A copy, for the same room past its end.
	std::vector<unsigned char> held(n + queue::longest);
	if (n)
		memcpy(held.data(), p, n);
	reader r = make_reader(-1, held.data(), n);
	r.end = n;
	r.eof = true;
	return gather_from(r, e);
}

static int gather_from(reader &r, evidence &e)
{
	static ips_record rec;
	static queue q;
	if (!make_room(e)) {
		errno = ENOMEM;
		return -1;
	}
	bool is_patch = ips_read_magic(r);
	int got = ips_end;
	q.size = 0;
	e.keeping = true;
	if (is_patch)
		while ((got = read_record(r, rec)) == ips_read)
			gather_queued(e, q, rec);
	while (q.size)
		gather_oldest(e, q);
	sets_kept(e);
	set_waiting();
	if (r.failed) {
		errno = r.err;
		return -1;
	}
	if (!is_patch)
		return 1;
	if (got == ips_cut || got == ips_cut_offset) {
		e.cut = got;
		if (got == ips_cut)
			e.claimed = {rec.off, rec.off + (rec.len ? rec.len : 1) - 1};
	}
	return 0;
}

// ---- Counting what the facts add up to ----

static bool applies(const evidence &e, int kind, int m)
{
	// ExHiROM differs from HiROM only past 4 MiB.
	return e.bits && e.pointed[kind] && !(kind == words && e.fresh > word_most) &&
	       !(kind == hook_words && e.hooks > hooks_most) && !(m == exhirom && e.end <= 0x400000);
}

// The words that hold starts and ends of blocks, in order, each with its
// starts and ends, listed once for the many shifts that go over them.
struct target_list {
	uint32_t *word = nullptr;
	uint64_t *targets = nullptr;
	size_t n = 0;
	~target_list()
	{
		free(word);
		free(targets);
	}
};

// The landings of a kind of pointer under a map at shift k: the targets
// of words j, against the pointers of words j - 8 * k (a shift of k * 0x200
// bytes is one of 8 * k words).
// Calls f(j, t) for each word j from first to last of the list (where it
// could be had; else of every word of the regions written in), with its
// starts and ends of blocks t.
template <typename F>
static void for_listed(const evidence &e, const target_list *list, uint32_t first, uint32_t last, F f)
{
	if (!list || !list->word) {
		for_targets(e, first, last, f);
		return;
	}
	for (size_t i = size_t(std::lower_bound(list->word, list->word + list->n, first) - list->word);
	     i < list->n && list->word[i] <= last; i++)
		f(list->word[i], list->targets[i]);
}

// The landings of a kind under a map at shift k, over the listed words.
static unsigned landings_listed(const evidence &e, const target_list *listed, int kind, int m, int k)
{
	long from = std::max(long(e.first >> 6), 8L * k), to = std::min(long(e.end >> 6), long(map_size[m] / 64) - 1 + 8L * k);
	unsigned n = 0;
	if (from <= to)
		for_listed(e, listed, uint32_t(from), uint32_t(to),
		           [&](uint32_t j, uint64_t t) { n += ones(t & pointer_word(e, kind, m, uint32_t(j - 8 * k))); });
	return n;
}

bool count_landings(const evidence &e, pointer_kind kind, snes_map m, unsigned n[n_shifts])
{
	std::fill(n, n + n_shifts, 0u);
	if (!applies(e, kind, m))
		return false;
	for (int k = least_shift; k <= most_shift; k++)
		n[k - least_shift] = landings_listed(e, nullptr, kind, m, k);
	return true;
}

// The blocks that the landings of a kind under a map at shift k are on (a
// block's start and end are one place), and the start of the first.
static uint64_t landed_blocks(const evidence &e, int kind, int m, int k, uint32_t &first)
{
	long rom_words = long(map_size[m] / 64), last = -1;
	uint64_t blocks = 0;
	for_targets(e, e.first >> 6, e.end >> 6, [&](uint32_t j, uint64_t t) {
		long r = long(j) - 8 * k;
		if (r < 0 || r >= rom_words)
			return;
		for (uint64_t hits = t & pointer_word(e, kind, m, uint32_t(r)); hits; hits &= hits - 1) {
			uint32_t at = j * 64 + uint32_t(__builtin_ctzll(hits));
			long block = is_written(e, at) ? at : block_of(e, at - 1);
			if (block != last && blocks++ == 0)
				first = uint32_t(block);
			last = block;
		}
	});
	return blocks;
}

unsigned count_bank_starts(const evidence &e, int k)
{
	const uint32_t bank = 0x8000;
	unsigned n = 0;
	if (!e.bits)
		return 0;
	for (uint32_t b = 1; b < space / bank; b++) {
		long at = long(b * bank) + long(k) * long(header_size);
		if (at > 0 && at < long(space) && is_written(e, uint32_t(at)) && !is_written(e, uint32_t(at - 1)))
			n++;
	}
	return n;
}

// The landings of one kind under one map at the two readings, and whether
// one of them passes, against the other and the best null shift.
struct landing {
	both<unsigned> n = {0, 0};
	both<bool> passes = {false, false};
	both<bool> decisive = {false, false}; // passes, and chance gives so many less than once in a million
	unsigned null = 0;
};

// What judge counts once from the facts, for the rules to read.
struct measures {
	const evidence &e;
	// The bytes written below 0x200, and those of them past 10 not zero.
	uint64_t low = 0, low_code = 0;
	span low_span = {0, 0};
	uint32_t low_code_first = 0;
	both<unsigned> bank_starts = {0, 0};
	landing landed[n_kinds][n_maps] = {};
};

static void measure_landings(const evidence &e, landing (&landed)[n_kinds][n_maps]);

static void measure(measures &m)
{
	const evidence &e = m.e;
	if (!e.bits || e.end == 0)
		return;
	for (uint32_t i = 0; i < header_size; i++)
		if (is_written(e, i)) {
			if (m.low++ == 0)
				m.low_span.first = i;
			m.low_span.last = i;
			if (i > 10 && (e.low_nonzero[i >> 6] >> (i & 63) & 1) && m.low_code++ == 0)
				m.low_code_first = i;
		}
	m.bank_starts.with = count_bank_starts(e, with_header.shift);
	m.bank_starts.without = count_bank_starts(e, without_header.shift);
	measure_landings(e, m.landed);
}

// ---- The rules ----

// What a rule found under one reading: its words, and the places it rests
// on (distinct blocks of written bytes), the first of them by a byte in it.
struct finding {
	std::string text;
	uint64_t places;
	uint32_t at;
};
typedef std::vector<finding> findings;

static void ends_at_bank(const measures &m, const reading &r, findings &out)
{
	// 256 KiB: the smallest SNES ROM sizes are rare, and a patch's last
	// record reaches a smaller bank's end often enough by chance; 8 MiB:
	// no map reaches further (ExHiROM's), so that no ROM is larger.
	const uint32_t least_rom = 0x40000, most_rom = 0x800000, bank = 0x8000;
	uint32_t end = m.e.end;
	if (end < least_rom + r.header || end > most_rom + r.header || (end - r.header) % bank != 0)
		return;
	std::string text = "ends at " + hex(end) + ": ";
	if (r.header)
		text += "a " + size_words(end - r.header) + " ROM plus a 512-byte header";
	else
		text += "a bank's end, the size of a " + size_words(end) + " ROM without a header";
	out.push_back({text, 1, m.e.end_first});
}

static void writes_ines(const measures &m, const reading &r, findings &out)
{
	if (&r == &without_header && m.e.ines.count)
		out.push_back({"writes an iNES header at 0x0-0x3: a patch for a NES ROM, whose header is 16 bytes, "
		               "not 512; do not convert it" + times(m.e.ines.count),
		               1, 0});
}

static void writes_copier_id(const measures &m, const reading &r, findings &out)
{
	if (&r == &with_header && m.e.copier_id.count)
		out.push_back({"writes the copier header's id AA BB 04 at 0x8-0xA" + times(m.e.copier_id.count), 1, 8});
}

static void writes_low_code(const measures &m, const reading &r, findings &out)
{
	if (&r == &without_header && m.low_code)
		out.push_back({"writes " + std::to_string(m.low_code) +
		                   " bytes past 0xA below 0x200, where a copier header holds only zeros",
		               1, m.low_code_first});
}

static void drops_low(const measures &m, const reading &r, findings &out)
{
	if (&r == &with_header && m.low)
		out.push_back({"writes " + std::to_string(m.low) + " bytes below 0x200 (" + range(m.low_span) +
		                   "): converting the patch drops them",
		               1, m.low_span.first});
}

static std::string header_place(int map, int k, const sighting &s, const reading &r)
{
	return "writes " + range(s.first) + ", the " + map_names[map] + " internal header's " + parts[k].name + " " +
	       place(s.first.first, r) + times(s.count);
}

// How many of the null shifts' header places small records write into.
static unsigned header_chance(const evidence &e, int map)
{
	unsigned n = 0;
	for (int k = least_shift; k <= most_shift; k++)
		if (k != with_header.shift && k != without_header.shift)
			n += e.header_hits[map][(k - least_shift) / 64] >> ((k - least_shift) % 64) & 1;
	return n;
}

// The writes of the parts from first to last, each part under each map
// once, however many records write it.
template <int first, int last> static void writes_parts(const measures &m, const reading &r, findings &out)
{
	for (int map = 0; map < n_maps; map++) {
		const bool by_chance = header_chance(m.e, map) > 0;
		for (int k = first; k <= last; k++) {
			if (k != checksum_part && by_chance)
				continue;
			const sighting &s = of(m.e.parts[k][map], r);
			if (s.count)
				out.push_back({header_place(map, k, s, r) +
				                   (k == checksum_part ? ", checksum and complement agreeing" : ""),
				               1, s.first.first});
		}
	}
}

static void disagreeing_checksum(const measures &m, const reading &r, findings &out)
{
	for (int map = 0; map < n_maps; map++) {
		const sighting &s = of(m.e.disagreeing[map], r);
		if (s.count)
			out.push_back({header_place(map, checksum_part, s, r) +
			                   ", but checksum and complement do not agree: no evidence",
			               1, s.first.first});
	}
}

static void starts_at_banks(const measures &m, const reading &r, findings &out)
{
	unsigned n = of(m.bank_starts, r), against = of(m.bank_starts, other(r));
	if (n < 3 || n < 3 * against)
		return;
	std::string text = std::to_string(n) + " blocks of its writes start ";
	text += r.header ? "0x200 past a 32 KiB bank, " + std::to_string(against) + " at one"
	                 : "at a 32 KiB bank, " + std::to_string(against) + " 0x200 past one";
	out.push_back({text, n, 0});
}

// The landings: where the patch's pointers point, read as ROM offsets, in
// a file with the header and without it, against the starts and ends of
// the blocks it writes. New code is a block of the patch, and the hooks
// that call it, and its jumps back, are blocks too; under the patch's own
// reading its pointers land on them, under the other one only by chance,
// and at 80 other shifts by chance alone. Each kind of pointer under each
// map is one statistic, and the clue is the best of those that pass.
// Measured with tools/verdict-calibrate on the 127 labelled patches (39 in
// real-patches, 88 in extra): 19,812 null frames (two neighbouring null
// shifts taken for the readings, against the best of the other nulls),
// and 19,812 chance frames (the patch moved by 42 to 121 times 0x200, so
// that its own reading is not among the shifts judge counts):
//   - at least 2 landings: alone, that passes in 60% of null frames; with
//     the other two tests but 1 landing allowed, 0.21%.
//   - at least twice the best null shift, plus one: the best of 80 chance
//     shifts is this patch's own level of chance (structure echoes at some
//     shifts), and the real readings beat it by far (banka 11 against 3).
//     Without the third test, once the null plus one lets 3.3% of null
//     frames pass and 8 labelled patches the wrong way, twice 0.045% and
//     1; with it, once lets 1.3%, three times 0.020% but gives up 13 of
//     the 36 right ones.
//   - at least 3 times the other reading: the readings are 0x200 apart,
//     and that takes the last wrong-way patch out (0.035% of null frames).
//   - weight 3 only where so many landings come by chance less than once
//     in a million (landings_decisive), else 2: the old bar, 3 landings,
//     passed in 14 chance frames of 19,812, and fired in 14 of 20,000
//     patches of random hooks (tools/calibrate's bed), this one in none;
//     it costs 2 of the 39 real patches their verdict from the bytes alone
//     (3 landings against a null sum of 3, 4 against 6).
const unsigned least_landings = 2, strong_landings = 3, over_null = 2, over_other = 3;

static unsigned best_null(const unsigned n[n_shifts], int k, int against)
{
	unsigned null = 0;
	for (int i = least_shift; i <= most_shift; i++)
		if (i != with_header.shift && i != without_header.shift && i != k && i != against)
			null = std::max(null, n[i - least_shift]);
	return null;
}

static bool beats(unsigned mine, unsigned against, unsigned null)
{
	return mine >= least_landings && mine >= over_null * null + 1 && mine >= over_other * against;
}

bool lands_at(const unsigned n[n_shifts], int k, int against)
{
	return beats(n[k - least_shift], n[against - least_shift], best_null(n, k, against));
}

// Whether mine landings at a reading are more than chance gives once in a
// million, against a Poisson count at the null shifts' mean (sum over 80
// of them), never taken below one landing in all 80: on patches of random
// hooks, 3 landings against at most 1 at every null shift, the old bar of
// the strong rule, came by chance 7 times in 10,000. Shared by the 24
// statistics (kinds, maps, readings), so each at a 24th of that.
static bool landings_decisive(unsigned mine, unsigned sum)
{
	const double least_null = 1, nulls = n_shifts - 2, chance = 1e-6 / (2 * n_kinds * n_maps);
	double lambda = std::max(double(sum), least_null) / nulls, above = 0;
	// The tail summed from mine up, where 1 less the rest would be lost to
	// rounding.
	double term = std::exp(-lambda + double(mine) * std::log(lambda) - std::lgamma(double(mine) + 1));
	for (unsigned i = mine + 1; term > above * 1e-17 && i < mine + 1000; i++) {
		above += term;
		term *= lambda / i;
	}
	return mine >= strong_landings && above < chance;
}

// The landings at the two readings, every kind under every map in one
// pass, which lists the words that hold starts and ends of blocks; then the
// null shifts one by one over those words, only where a reading could
// pass, up to the first null that is too many: on a patch of chance the
// other reading is as good, and no null shift is counted, and on a real
// one a pass costs what its blocks are, not what it spans.
static void measure_landings(const evidence &e, landing (&landed)[n_kinds][n_maps])
{
	struct pair {
		int kind, map;
		uint32_t words;
		landing *l;
	} pairs[n_kinds * n_maps];
	unsigned n = 0;
	for (int kind = 0; kind < n_kinds; kind++)
		for (int map = 0; map < n_maps; map++)
			if (applies(e, kind, map))
				pairs[n++] = {kind, map, map_size[map] / 64, &landed[kind][map]};
	if (!n)
		return;
	// Room for every word that for_targets can visit: those of the regions
	// written in, and the first of the region after each. Only the part
	// that is listed in is touched. Without the room, every shift goes over
	// the regions written in.
	size_t most = 0;
	for (size_t w = 0; w < region_words; w++)
		most += ones(e.regions[w]) * (region / 64 + 1);
	target_list listed;
	listed.word = static_cast<uint32_t *>(malloc(most * sizeof *listed.word));
	listed.targets = static_cast<uint64_t *>(malloc(most * sizeof *listed.targets));
	if (!listed.word || !listed.targets) {
		free(listed.word), free(listed.targets);
		listed.word = nullptr, listed.targets = nullptr;
	}
	// Shift 0 (without) against the pointers of word j, shift 1 (with)
	// against those of word j - 8.
	for_targets(e, e.first >> 6, e.end >> 6, [&](uint32_t j, uint64_t t) {
		if (listed.word)
			listed.word[listed.n] = j, listed.targets[listed.n++] = t;
		for (unsigned i = 0; i < n; i++) {
			const pair &p = pairs[i];
			if (j < p.words)
				p.l->n.without += ones(t & pointer_word(e, p.kind, p.map, j));
			if (j >= 8 && j - 8 < p.words)
				p.l->n.with += ones(t & pointer_word(e, p.kind, p.map, j - 8));
		}
	});
	for (int kind = 0; kind < n_kinds; kind++)
		for (int map = 0; map < n_maps; map++) {
			landing &l = landed[kind][map];
			for (const reading *r : readings) {
				unsigned mine = of(l.n, *r), null = 0;
				if (!applies(e, kind, map) || !beats(mine, of(l.n, other(*r)), 0))
					continue;
				unsigned sum = 0;
				for (int k = least_shift; k <= most_shift && beats(mine, 0, null); k++)
					if (k != with_header.shift && k != without_header.shift) {
						unsigned c = landings_listed(e, &listed, kind, map, k);
						null = std::max(null, c);
						sum += c;
					}
				of(l.passes, *r) = beats(mine, of(l.n, other(*r)), null);
				// Where it passes, every null shift was counted.
				of(l.decisive, *r) = of(l.passes, *r) && landings_decisive(mine, sum);
				l.null = null;
			}
		}
}

static const char *const kind_names[n_kinds] = {"long addresses", "jumps within a bank", "hooks' words", "words"};

template <bool decisive> static void lands_on_blocks(const measures &m, const reading &r, findings &out)
{
	const landing *best = nullptr;
	int best_kind = 0, best_map = 0;
	for (int kind = 0; kind < n_kinds; kind++)
		for (int map = 0; map < n_maps; map++) {
			const landing &l = m.landed[kind][map];
			if (of(l.passes, r) && (!best || of(l.n, r) > of(best->n, r)))
				best = &l, best_kind = kind, best_map = map;
		}
	if (!best || of(best->decisive, r) != decisive)
		return;
	uint32_t at = 0;
	uint64_t blocks = landed_blocks(m.e, best_kind, best_map, r.shift, at);
	out.push_back({std::string("its ") + kind_names[best_kind] + " land on " + std::to_string(of(best->n, r)) +
	                   " starts and ends of its blocks " + r.file + " (" + map_names[best_map] + "), on " +
	                   std::to_string(of(best->n, other(r))) + " " + other(r).file + ", on at most " +
	                   std::to_string(best->null) + " at 80 other shifts",
	               blocks, at});
}

typedef void (*finder)(const measures &, const reading &, findings &);

struct rule {
	rule_row row;
	bool veto; // what it finds rules out the other reading
	finder find;
};

// Each rule with its weight, the reason above it; each is tried under both
// readings, and each finding is one clue. The numbers: how many of the 127
// labelled patches a rule points the labelled way, the other way, and how
// many of the 19,812 chance frames it fires in (see the landings above).
static const rule rules[] = {
	// A ROM is a whole number of 32 KiB banks, 0x200 more with the header;
	// a patch that grows the ROM, or writes its last bank, ends there.
	// 61, 0, 0.08%.
	{{"end at a ROM's size", 3}, false, ends_at_bank},
	// A NES ROM's 16-byte header: whatever else the patch writes, it is
	// not for a SNES file with a 512-byte one; the one rule that rules out
	// the other reading.
	{{"iNES header", 3}, true, writes_ines},
	// Copiers write their id at 8 to 10 of their header, and a SNES game
	// has no reason to put AA BB 04 at its very start. 2, 0, 0%.
	{{"copier id", 3}, false, writes_copier_id},
	// Past byte 10 a copier header holds only zeros: what a patch writes
	// there other than zeros is code or data of a file without one; a
	// patch that writes a whole copier header (its id and zeros) does not
	// count. 9, 0, and 4.4% of the
	// chance frames (moved down, a patch writes there), so only fair.
	{{"below 0x200", 2}, false, writes_low_code},
	// Not evidence, but the user should know what converting loses.
	{{"dropped", 0}, false, drops_low},
	// A patch that changes the ROM and keeps it valid rewrites the pair,
	// and an agreeing pair is no coincidence. 48, 0, 0%.
	{{"checksum", 3}, false, writes_parts<checksum_part, checksum_part>},
	// A disagreeing pair is a placeholder or a coincidence; say so.
	{{"disagreeing checksum", 0}, false, disagreeing_checksum},
	// A patch that grows the ROM sets its size, one that changes the chip
	// its map mode or type: one byte each, written alone. These and the
	// two below count only where no small write falls at a null shift's
	// header place: a patch of scattered small writes hits the header by
	// chance. Without that test they fire in 0.78%, 3.0% and 0.18% of the
	// chance frames (the title 4 times the wrong way), and 0.46% of the
	// frames get a verdict, against 0.09% with it, at no cost in right
	// verdicts. 5, 0, 0.025%.
	{{"one-byte field", 2}, false, writes_parts<first_field, last_field>},
	// Translations rename the game. 12, 1, 0.07%.
	{{"title", 1}, false, writes_parts<title_part, title_part>},
	// A moved interrupt or reset handler: one 2-byte word. 4, 0, 0.005%.
	{{"vector", 1}, false, writes_parts<vectors_part, vectors_part>},
	// New banks of code or data are appended whole: their blocks start at
	// the bank, and three of them at least, three times as many as at the
	// other reading, rule out a coincidence of a record or two. 22, 0,
	// 0.19%.
	{{"blocks at banks", 1}, false, starts_at_banks},
	// Pointers that land on the patch's blocks, calibrated as said above:
	// strong beyond chance, fair where they pass the null shifts only.
	{{"landings", 3}, false, lands_on_blocks<true>},
	{{"fair landings", 2}, false, lands_on_blocks<false>},
};

// The notes that close a judgement: the patch is cut short, or why the
// evidence decides nothing.
const rule_row note_cut = {"cut", 0}, note_decision = {"decision", 0};

// ---- The decision ----
// Measured as above (the weights alone, without the test of places, decide
// 87 of the 127 right and none wrong, and 0.16% of chance frames):

// A verdict needs the weight of a strong clue, or a fair and a weak one:
// with 2, a lone fair clue decides, and 4.6% of chance frames get a
// verdict; with 4, 19 of the right verdicts are lost.
const int least_weight = 3;
// Against it at most one weak clue: a fair or a strong one the other way
// is a conflict, and a conflict is "cannot tell". (With none allowed, one
// right verdict is lost to a chance title; with 2, nothing changes.)
const int most_against = 1;
// And four times that weight: one weak clue against is outweighed by a
// strong and a weak one, not by a strong one alone. (On the labelled
// patches, 2, 3, 4 and 6 decide alike.)
const int least_ratio = 4;

// The weight behind one reading, and whether it rests on two places: one
// record alone never decides, however much it writes. A place is a block
// of written bytes, and a block longer than 65535 bytes is two at least:
// no one record writes it. (Measured: that costs the 4 labelled patches
// whose only evidence is their checksum's record, and halves the chance
// frames with a verdict, to 0.09%.)
struct side {
	int weight = 0;
	bool vetoed = false;
	bool two_places = false;
	long place = -1; // the block of the single place so far
};

static void add(side &s, const evidence &e, const finding &f, int weight)
{
	s.weight += weight;
	if (f.places > 1) {
		s.two_places = true;
		return;
	}
	long block = block_of(e, f.at);
	if ((s.place >= 0 && block != s.place) || block_end(e, f.at) - uint32_t(block) > 0xFFFF)
		s.two_places = true;
	s.place = block;
}

// Whether the weights alone, and then the places too, let s decide.
static bool outweighs(const side &s, const side &against)
{
	return !s.vetoed && s.weight >= least_weight && against.weight <= most_against &&
	       s.weight >= least_ratio * against.weight;
}

static bool decides(const side &s, const side &against)
{
	return outweighs(s, against) && s.two_places;
}

judgement judge(const evidence &e)
{
	judgement j{cannot_tell, {}};
	measures m{e};
	measure(m);
	both<side> sides;
	for (const rule &r : rules)
		for (const reading *how : readings) {
			findings found;
			r.find(m, *how, found);
			for (const finding &f : found) {
				j.clues.push_back({r.row.weight ? how->way : points_neither, r.row.weight, f.text, &r.row});
				if (r.row.weight)
					add(of(sides, *how), e, f, r.row.weight);
				if (r.veto)
					of(sides, other(*how)).vetoed = true;
			}
		}

	const side &with = sides.with, &without = sides.without;
	auto note = [&](const rule_row &rule, const std::string &text) { j.clues.push_back({points_neither, 0, text, &rule}); };
	if (e.cut == ips_cut)
		note(note_cut, "the patch ends inside record " + std::to_string(e.records) + " (" + range(e.claimed) +
		                " claimed): it is cut short, and what that record claims is no evidence");
	else if (e.cut == ips_cut_offset)
		note(note_cut, "the patch ends inside the offset of record " + std::to_string(e.records) + ": it is cut short");
	else if (decides(with, without))
		j.v = made_with;
	else if (decides(without, with))
		j.v = made_without;
	else if (outweighs(with, without) || outweighs(without, with))
		note(note_decision, "all of it rests on one place, and one record alone never decides");
	else if (with.weight < least_weight && without.weight < least_weight)
		note(note_decision, "too little evidence either way");
	else
		note(note_decision, "the evidence points both ways");
	return j;
}
