#include "verdict.h"

#include "detop.h"
#include "stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

static std::string hex(uint32_t v)
{
	char s[16];
	snprintf(s, sizeof s, "0x%X", v);
	return s;
}

static std::string range(uint32_t first, uint32_t last)
{
	return first == last ? hex(first) : hex(first) + "-" + hex(last);
}

// Which file a place is in, for each reading.
static const char *const reading[] = {"in a file with the header", "in a file without a header"};

static std::string place(uint32_t off, uint32_t header)
{
	return std::string(reading[header ? 0 : 1]) + (header ? " (" + hex(off - header) + " without it)" : "");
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

rom_header header_of(uint64_t size)
{
	if (size % 1024 == 512)
		return rom_with;
	return size % 1024 == 0 ? rom_without : rom_unknown;
}

// The SNES cartridge's internal header: 64 bytes at a fixed place of each
// map, 0x200 later in a file with a copier header. Patches that fix the
// checksum, the map mode or the ROM size, or move a vector, write exactly
// there, and small writes there are rarely anything else.
struct map_kind {
	const char *name;
	uint32_t at;
};
static const map_kind maps[] = {{"LoROM", 0x7FC0}, {"HiROM", 0xFFC0}, {"ExHiROM", 0x40FFC0}};

static const char *const field_names[] = {"map mode", "cartridge type", "ROM size", "RAM size",
                                          "region", "developer", "version"};

// What a small record written at off, len bytes long, is in the internal
// header at base, if anything.
static void header_clue(evidence &e, uint32_t off, uint32_t len, const map_kind &m, uint32_t header)
{
	uint32_t b = m.at + header, last = off + len - 1;
	pointing way = header ? points_with : points_without;
	std::string where = range(off, last) + ", the " + m.name + " internal header's ";
	// The checksum and its complement: 4 bytes at 0x1C; a patch that
	// changes the ROM and keeps it valid rewrites them.
	if (len <= 0x40 && off <= b + 0x1C && last >= b + 0x1F)
		e.fields.push_back({way, 3, "writes " + where + "checksum " + place(off, header)});
	// One-byte fields from 0x15 to 0x1B; a patch that grows the ROM sets
	// its size there.
	else if (len <= 4 && off >= b + 0x15 && off <= b + 0x1B)
		e.fields.push_back({way, 2, "writes " + where + field_names[off - b - 0x15] + " " + place(off, header)});
	// The title, 21 bytes at 0: translations rename the game.
	else if (len <= 0x20 && off >= b && last < b + 0x15)
		e.fields.push_back({way, 1, "writes " + where + "title " + place(off, header)});
	// A vector: one 2-byte address at an even place from 0x24 on.
	else if (len == 2 && off >= b + 0x24 && off < b + 0x40 && (off - b) % 2 == 0)
		e.fields.push_back({way, 1, "writes " + where + "vectors " + place(off, header)});
}

void gather(evidence &e, const ips_record &rec)
{
	e.records++;
	if (rec.len == 0)
		return;
	uint32_t len = rec.len, last = rec.off + len - 1;
	e.end = std::max(e.end, rec.off + len);
	e.starts.push_back(rec.off);
	if (rec.off >= 0x8000 && rec.off % 0x8000 == 0)
		e.bank_starts[1]++;
	if (rec.off >= 0x8000 && rec.off % 0x8000 == header_size)
		e.bank_starts[0]++;

	if (rec.off < header_size) {
		uint32_t to = std::min(last, header_size - 1);
		e.low_first = e.low ? std::min(e.low_first, rec.off) : rec.off;
		e.low_last = e.low ? std::max(e.low_last, to) : to;
		e.low += to - rec.off + 1;
		// A copier header holds the ROM's size at 0 and 1, flags at 2 and
		// the id AA BB 04 at 8 to 10; the rest is zeros. Bytes past 10
		// that a patch writes there are code or data of a file without one.
		if (to > 10)
			e.low_code += to - std::max(rec.off, 11u) + 1;
		const unsigned char *p = rec.payload;
		if (!rec.is_rle && rec.off <= 8 && last >= 10 && p[8 - rec.off] == 0xAA && p[9 - rec.off] == 0xBB &&
		    p[10 - rec.off] == 0x04)
			e.copier_id = true;
		// An iNES header: a patch for a NES ROM, whose header is 16 bytes.
		if (!rec.is_rle && rec.off == 0 && len >= 4 && p[0] == 'N' && p[1] == 'E' && p[2] == 'S' && p[3] == 0x1A)
			e.ines = true;
	}

	for (const map_kind &m : maps)
		for (uint32_t header : {0u, header_size})
			header_clue(e, rec.off, len, m, header);

	// Long jumps, JSL (22) and JML (5C) with a 24-bit address: new code is
	// called from a hook, and the routine it calls is often a record of
	// the same patch.
	if (!rec.is_rle)
		for (uint32_t i = 0; i + 3 < len; i++)
			if (rec.payload[i] == 0x22 || rec.payload[i] == 0x5C)
				e.jumps.push_back({rec.off + i, uint32_t(rec.payload[i + 1] | rec.payload[i + 2] << 8 |
				                                         rec.payload[i + 3] << 16)});
}

// The file offset of a SNES address in a file without a header, or -1
// where the address is not in the ROM.
static long lorom_file(uint32_t addr)
{
	uint32_t bank = addr >> 16 & 0x7F, a = addr & 0xFFFF;
	return a >= 0x8000 && bank < 0x7E ? long(bank * 0x8000 + a - 0x8000) : -1;
}

static long hirom_file(uint32_t addr)
{
	uint32_t bank = addr >> 16, a = addr & 0xFFFF;
	if (bank >= 0xC0 || (bank >= 0x40 && bank < 0x7E))
		return long((bank & 0x3F) * 0x10000 + a);
	return a >= 0x8000 && (bank & 0x7F) < 0x40 ? long((bank & 0x3F) * 0x10000 + a) : -1;
}

// Jumps that land exactly where a record of the patch starts (starts, in
// order), under one map, in a file without the header ([0]) and with it ([1]).
static void landings(const evidence &e, const std::vector<uint32_t> &starts, long (*file)(uint32_t), unsigned n[2])
{
	n[0] = n[1] = 0;
	for (const long_jump &j : e.jumps) {
		long f = file(j.addr);
		if (f < 0)
			continue;
		for (int h = 0; h < 2; h++) {
			uint32_t t = uint32_t(f) + (h ? header_size : 0);
			if (t != j.at && std::binary_search(starts.begin(), starts.end(), t))
				n[h]++;
		}
	}
}

// A count that points one way when it is several and three times the other.
static bool outweighs(unsigned a, unsigned b, unsigned least)
{
	return a >= least && a >= 3 * b;
}

judgement judge(const evidence &e)
{
	judgement j{cannot_tell, {}};
	std::vector<clue> &c = j.clues;

	// A patch that grows the ROM ends at its new size, and one that writes
	// its last bank ends there too: a ROM is a whole number of 32 KiB
	// banks, 0x200 more with the header.
	if (e.end >= 0x40000 && e.end % 0x8000 == 0)
		c.push_back({points_without, 3, "ends at " + hex(e.end) + ": a bank's end, the size of a " +
		                                  size_words(e.end) + " ROM without a header"});
	if (e.end >= 0x40000 + header_size && e.end % 0x8000 == header_size)
		c.push_back({points_with, 3, "ends at " + hex(e.end) + ": a " + size_words(e.end - header_size) +
		                               " ROM plus a 512-byte header"});

	if (e.ines)
		c.push_back({points_without, 3, "writes an iNES header at 0x0-0x3: a patch for a NES ROM, whose header is "
		                                "16 bytes, not 512; do not convert it"});
	if (e.copier_id)
		c.push_back({points_with, 3, "writes the copier header's id AA BB 04 at 0x8-0xA"});
	if (e.low_code && !e.ines)
		c.push_back({points_without, 2, "writes " + std::to_string(e.low_code) + " bytes past 0xA below 0x200, "
		                                "where a copier header holds only zeros"});
	if (e.low)
		c.push_back({points_neither, 0, "writes " + std::to_string(e.low) + " bytes below 0x200 (" +
		                               range(e.low_first, e.low_last) +
		                               "): converting the patch drops them"});

	c.insert(c.end(), e.fields.begin(), e.fields.end());

	if (outweighs(e.bank_starts[1], e.bank_starts[0], 3))
		c.push_back({points_without, 1, std::to_string(e.bank_starts[1]) + " records start at a 32 KiB bank, " +
		                                  std::to_string(e.bank_starts[0]) + " at 0x200 past one"});
	if (outweighs(e.bank_starts[0], e.bank_starts[1], 3))
		c.push_back({points_with, 1, std::to_string(e.bank_starts[0]) + " records start 0x200 past a 32 KiB bank, " +
		                               std::to_string(e.bank_starts[1]) + " at one"});

	// The map whose jumps land on the patch's own records more often is
	// the game's; the reading under which they land is the file's.
	std::vector<uint32_t> starts = e.starts;
	std::sort(starts.begin(), starts.end());
	unsigned lo[2], hi[2];
	landings(e, starts, lorom_file, lo);
	landings(e, starts, hirom_file, hi);
	bool is_lo = lo[0] + lo[1] >= hi[0] + hi[1];
	const unsigned *n = is_lo ? lo : hi;
	const char *map = is_lo ? "LoROM" : "HiROM";
	for (int h = 0; h < 2; h++)
		if (outweighs(n[h], n[1 - h], 2))
			c.push_back({h ? points_with : points_without, n[h] >= 5 ? 3 : 2,
			             std::to_string(n[h]) + " long jumps land on the start of one of its records " + reading[1 - h] +
			                 " (" + map + "), " + std::to_string(n[1 - h]) + " " + reading[h]});

	int with = 0, without = 0;
	for (const clue &k : c) {
		if (k.way == points_with)
			with += k.weight;
		else if (k.way == points_without)
			without += k.weight;
	}
	if (with >= 3 && without <= 1 && with >= 4 * without && !e.ines)
		j.v = made_with;
	else if (without >= 3 && with <= 1 && without >= 4 * with)
		j.v = made_without;
	else if (with + without < 3)
		c.push_back({points_neither, 0, "too little evidence either way"});
	else
		c.push_back({points_neither, 0, "the evidence points both ways"});
	return j;
}

int gather_patch(int fd, evidence &e)
{
	static unsigned char buf[1 << 16];
	static ips_record rec;
	reader r = make_reader(fd, buf, sizeof buf);
	unsigned char magic[5] = {0};
	take(r, magic, 5);
	if (!r.failed && memcmp(magic, "PATCH", 5) != 0)
		return 1;
	while (!r.failed && read_record(r, rec) > 0) {
		gather(e, rec);
		if (r.ran_out)
			break;
	}
	if (r.failed) {
		errno = r.err;
		return -1;
	}
	return 0;
}
