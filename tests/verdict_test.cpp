// The verdict, rule by rule, where rules conflict, and against the patches
// that thin, repeated or cut evidence would fool: small patches built here,
// each row naming the rule it proves.
#include "verdict.h"

#include "patch.h"
#include "stream.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

int gathered(const std::string &patch, evidence &e)
{
	int fd = memfd_create("patch", 0);
	EXPECT_EQ(write(fd, patch.data(), patch.size()), ssize_t(patch.size()));
	lseek(fd, 0, SEEK_SET);
	int got = gather_patch(fd, e);
	close(fd);
	return got;
}

// The same records through gather(), one by one.
void gathered_by_record(const std::string &patch, evidence &e)
{
	int fd = memfd_create("patch", 0);
	EXPECT_EQ(write(fd, patch.data(), patch.size()), ssize_t(patch.size()));
	lseek(fd, 0, SEEK_SET);
	static unsigned char buf[1 << 16];
	static ips_record rec;
	reader r = make_reader(fd, buf, sizeof buf);
	EXPECT_TRUE(ips_read_magic(r));
	while (read_record(r, rec) == ips_read)
		EXPECT_TRUE(gather(e, rec));
	close(fd);
}

judgement judged(const std::string &patch)
{
	evidence e;
	EXPECT_EQ(gathered(patch, e), 0);
	return judge(e);
}

std::string bytes(size_t n, char c = 'x')
{
	return std::string(n, c);
}

std::string times(int n, const std::string &s)
{
	std::string all;
	while (n-- > 0)
		all += s;
	return all;
}

// A JSL to a SNES address, as the patch's payload holds it.
std::string jsl(uint32_t addr)
{
	return {char(0x22), char(addr & 0xFF), char(addr >> 8 & 0xFF), char(addr >> 16)};
}

// A checksum's complement and checksum that agree (0x3412 ^ 0xCBED is 0xFFFF),
// and four bytes that do not.
const std::string agreeing = hex("12 34 ED CB"), disagreeing = "abcd";

// Hooks that call three blocks of new code, at 0x8000, 0x10000 and 0x18000
// of a LoROM file without a header, moved by shift.
// n hooks (at most 5), each a JSL to a block of new code at a bank of its own.
std::string hooks_and_code(uint32_t shift, int n = 5)
{
	std::string p;
	for (int k = 1; k <= n; k++)
		p += plain(0x1000 * k + shift, jsl(0x808000 + 0x10000 * k)) + plain(0x8000 * k + shift, std::string(1, 'q' + k));
	return p;
}

struct verdict_case {
	const char *name;
	std::string patch;
	verdict want;
	const char *rule;   // a clue of this rule is given ("" for none in particular)
	std::string text;   // and a clue's text holds this
	const char *absent; // no clue of this rule is given
};

const verdict_case cases[] = {
	// the end: a ROM is a whole number of 32 KiB banks, 0x200 more with the header
	{"ends at 4 MiB", magic + plain(0x3FFFF0, bytes(16)) + plain(0x7FD7, "\x0c") + marker, made_without,
	 "end at a ROM's size", "ends at 0x400000", ""},
	{"ends at 4 MiB plus 0x200", magic + plain(0x4001F0, bytes(16)) + plain(0x81D7, "\x0c") + marker, made_with,
	 "end at a ROM's size", "a 4 MiB ROM plus a 512-byte header", ""},
	{"ends at 1.5 MiB plus 0x200, a run", magic + rle(0x1801F0, 16, 0) + plain(8, "\xAA\xBB\x04") + marker,
	 made_with, "end at a ROM's size", "a 1.5 MiB ROM", ""},
	{"an end alone is one place", magic + plain(0x3FFFF0, bytes(16)) + marker, cannot_tell, "decision",
	 "one place", ""},
	{"a block no one record writes is two places", magic + plain(0x3F0000, bytes(0xFFFF)) + plain(0x3FFFFF, "y") +
	     marker,
	 made_without, "end at a ROM's size", "0x400000", ""},
	{"ends at a bank too small for a ROM", magic + plain(0x7FF0, bytes(16)) + marker, cannot_tell, "decision",
	 "too little", "end at a ROM's size"},
	{"ends past the 8 MiB that any map reaches", magic + plain(0xFFFFF0, bytes(16)) + marker, cannot_tell,
	 "decision", "too little", "end at a ROM's size"},

	// the internal header, at 0x7FC0 (LoROM), 0xFFC0 (HiROM), 0x40FFC0 (ExHiROM), 0x200 later with the header
	{"LoROM checksum that agrees, and a field", magic + plain(0x7FDC, agreeing) + plain(0x7FD7, "\x0c") + marker,
	 made_without, "checksum", "LoROM internal header's checksum in a file without a header", ""},
	{"HiROM checksum, with the header", magic + plain(0x101DC, agreeing) + plain(0x101D5, "\x21") + marker,
	 made_with, "checksum", "HiROM internal header's checksum in a file with the header (0xFFDC without it)", ""},
	{"ExHiROM checksum", magic + plain(0x40FFDC, agreeing) + plain(0x40FFD5, "\x25") + marker, made_without,
	 "checksum", "ExHiROM", ""},
	{"a checksum and complement that disagree are no evidence",
	 magic + plain(0x7FDC, disagreeing) + plain(0x7FD7, "\x0c") + marker, cannot_tell, "disagreeing checksum",
	 "do not agree", "checksum"},
	{"one field alone is too little", magic + plain(0x7FD7, "\x0c") + marker, cannot_tell, "one-byte field",
	 "ROM size", ""},
	{"a field and the title", magic + plain(0x7FD7, "\x0c") + plain(0x7FC0, "TITLE") + marker, made_without,
	 "title", "title", ""},
	{"a vector and a field, with the header", magic + plain(0x81EA, "ab") + plain(0x81D5, "\x20") + marker,
	 made_with, "vector", "vectors", ""},
	{"small writes at a null shift's header place make the header's no evidence",
	 magic + plain(0x7FD7, "\x0c") + plain(0x7FC0, "TITLE") + plain(0x7FC0 + 5 * 0x200, "z") + marker,
	 cannot_tell, "decision", "too little", "title"},
	{"a large block across the header is no evidence", magic + plain(0x7F00, bytes(0x200)) + marker, cannot_tell,
	 "decision", "too little", "checksum"},

	// below 0x200: a copier header, or code of a file without one
	{"the copier header's id", magic + plain(8, "\xAA\xBB\x04") + plain(0x4001F0, bytes(16)) + marker, made_with,
	 "copier id", "id AA BB 04", ""},
	{"the drop is said", magic + plain(8, "\xAA\xBB\x04") + plain(0x4001F0, bytes(16)) + marker, made_with,
	 "dropped", "writes 3 bytes below 0x200 (0x8-0xA)", ""},
	{"code below 0x200 and a checksum", magic + plain(0x100, bytes(8)) + plain(0x7FDC, agreeing) + marker,
	 made_without, "below 0x200", "8 bytes past 0xA below 0x200", ""},
	{"a whole copier header, its id and zeros, is no code below 0x200",
	 magic + plain(0, std::string("\x80\0", 2) + bytes(6, '\0') + "\xAA\xBB\x04" + bytes(0x1F5, '\0')) + plain(0x4001F0, bytes(16)) +
	     marker,
	 made_with, "copier id", "id AA BB 04", "below 0x200"},
	{"zeros past 0xA by a run are no code either", magic + rle(0x20, 0x1E0, 0) + plain(0x7FDC, agreeing) + marker,
	 cannot_tell, "checksum", "checksum", "below 0x200"},
	{"only the bytes other than zero are counted", magic + plain(0x100, "ab" + bytes(6, '\0')) + plain(0x7FDC, agreeing) + marker,
	 made_without, "below 0x200", "2 bytes past 0xA below 0x200", ""},
	{"code below 0x200 alone is too little", magic + plain(0x100, bytes(8)) + marker, cannot_tell, "below 0x200",
	 "past 0xA", ""},

	// the one veto: a NES ROM's header
	{"a NES ROM's header is never a copier header",
	 magic + plain(0, "NES\x1A") + plain(8, "\xAA\xBB\x04") + plain(0x4001F0, bytes(16)) + marker, cannot_tell,
	 "iNES header", "iNES header", ""},
	{"a NES patch's header alone is one place", magic + plain(0, "NES\x1A\x02\x01") + marker, cannot_tell,
	 "iNES header", "16 bytes", ""},
	{"a NES patch with more is used as it is", magic + plain(0, "NES\x1A\x02\x01") + plain(0x20, bytes(8)) + marker,
	 made_without, "iNES header", "do not convert it", ""},

	// where blocks start, and where the patch's pointers land
	{"blocks at banks are weak alone",
	 magic + plain(0x8000, "a") + plain(0x10000, "b") + plain(0x18000, "c") + marker, cannot_tell,
	 "blocks at banks", "3 blocks of its writes start at a 32 KiB bank", ""},
	{"records merged where they touch start no block at a bank",
	 magic + plain(0x7FFF, "x") + plain(0x8000, "a") + plain(0xFFFF, "x") + plain(0x10000, "b") +
	     plain(0x17FFF, "x") + plain(0x18000, "c") + marker,
	 cannot_tell, "decision", "too little", "blocks at banks"},
	{"hooks that call new code of a file without a header", magic + hooks_and_code(0) + marker, made_without,
	 "landings", "land on 5 starts and ends of its blocks in a file without a header (LoROM)", ""},
	{"hooks that call new code of a file with the header", magic + hooks_and_code(0x200) + marker, made_with,
	 "landings", "in a file with the header (LoROM)", ""},
	// 3 landings against at most 1 at every null shift come by chance to
	// patches of random hooks 7 times in 10,000: fair, not strong.
	{"three landings are not beyond chance",
	 magic + plain(0x1000, jsl(0x818100)) + plain(0x2000, jsl(0x828100)) + plain(0x3000, jsl(0x838100)) +
	     plain(0x8100, "r") + plain(0x10100, "s") + plain(0x18100, "t") + marker,
	 cannot_tell, "fair landings", "land on 3 starts", "landings"},
	{"two landings are fair, too little alone",
	 magic + plain(0x1000, jsl(0x818000)) + plain(0x2000, jsl(0x828000)) + plain(0x8000, "r") +
	     plain(0x10000, "s") + marker,
	 cannot_tell, "fair landings", "land on 2 starts", ""},
	{"landings that a null shift matches are chance",
	 magic + hooks_and_code(0) + plain(0x8A00, "u") + plain(0x10A00, "v") + plain(0x18A00, "w") +
	     plain(0x20A00, "x") + plain(0x28A00, "y") + marker,
	 cannot_tell, "decision", "too little", "landings"},

	// attacks: thin, repeated or cut evidence that must not decide
	{"one 1-byte record at 0x401FF", magic + hex("04 01 FF 00 01 01") + marker, cannot_tell, "decision",
	 "one place", ""},
	{"one 4-byte write at 0x81DC", magic + hex("00 81 DC 00 04 12 34 ED CB") + marker, cannot_tell, "decision",
	 "one place", ""},
	{"the same title write three times", magic + times(3, plain(0x7FC0, "A")) + marker, cannot_tell, "title",
	 "3 times", ""},
	{"one JSL record five times", magic + times(5, plain(0x1200, jsl(0x818000))) + plain(0x8200, "r") + marker,
	 cannot_tell, "decision", "too little", "landings"},
	{"a cut record's claim is no evidence", magic + hex("3F 82 00 80 00") + "xxxxxxxxxx", cannot_tell, "cut",
	 "ends inside record 0 (0x3F8200-0x4001FF claimed)", "end at a ROM's size"},
	{"a cut patch is cannot tell, whatever it holds",
	 magic + plain(0x7FDC, agreeing) + plain(0x7FD7, "\x0c") + hex("3F 82 00 80 00") + "xx", cannot_tell, "cut",
	 "ends inside record 2", ""},
	{"a patch cut inside an offset", magic + plain(0x7FDC, agreeing) + plain(0x7FD7, "\x0c") + hex("3F 82"),
	 cannot_tell, "cut", "inside the offset of record 2", ""},
	{"ten thousand identical records are one clue", magic + times(10000, plain(0x7FC0, "A")) + marker, cannot_tell,
	 "title", "10000 times", ""},

	// the decision: conflicts, margins and nothing at all
	{"an end without and a checksum with", magic + plain(0x101DC, agreeing) + plain(0x3FFFF0, bytes(16)) + marker,
	 cannot_tell, "decision", "both ways", ""},
	{"a strong clue and a fair one outweigh a weak one",
	 magic + plain(0x7FDC, agreeing) + plain(0x7FD7, "\x0c") + plain(0x81C0, "T") + marker, made_without,
	 "checksum", "checksum", ""},
	{"a strong clue alone does not outweigh a weak one",
	 magic + plain(0x3F0000, bytes(0xFFFF)) + plain(0x3FFFFF, "y") + plain(0x81C0, "T") + marker, cannot_tell,
	 "decision", "both ways", ""},
	{"no records", magic + marker, cannot_tell, "decision", "too little", ""},
};

TEST(verdict, rules_and_conflicts)
{
	for (const verdict_case &c : cases) {
		SCOPED_TRACE(c.name);
		judgement j = judged(c.patch);
		std::string all;
		bool found = !*c.rule, absent = true;
		for (const clue &k : j.clues) {
			std::string rule = k.rule ? k.rule->name : "";
			all += rule + ": " + k.text + "\n";
			found |= rule == c.rule && k.text.find(c.text) != std::string::npos;
			absent &= rule != c.absent;
		}
		EXPECT_EQ(j.v, c.want) << all;
		EXPECT_TRUE(found) << all;
		EXPECT_TRUE(absent) << all;
	}
}

TEST(verdict, judged_twice_alike)
{
	evidence e;
	ASSERT_EQ(gathered(magic + hooks_and_code(0x200) + plain(0x81D7, "\x0c") + marker, e), 0);
	judgement a = judge(e), b = judge(e);
	EXPECT_EQ(a.v, b.v);
	ASSERT_EQ(a.clues.size(), b.clues.size());
	for (size_t i = 0; i < a.clues.size(); i++)
		EXPECT_EQ(a.clues[i].text, b.clues[i].text);
}

TEST(verdict, gathering)
{
	evidence none, magic_only, cut;
	EXPECT_EQ(gathered("PATC", none), 1);
	EXPECT_EQ(gathered("HELLO", none), 1);
	EXPECT_EQ(gathered(magic, magic_only), 0);
	EXPECT_EQ(magic_only.records, 0u);
	EXPECT_EQ(gathered(magic + plain(0x10, "ab") + hex("00 00 20 00 08") + "abc", cut), 0);
	EXPECT_EQ(cut.records, 1u);
	EXPECT_EQ(cut.cut, ips_cut);
}

TEST(verdict, exhirom_only_past_4_mib)
{
	evidence small, large;
	ASSERT_EQ(gathered(magic + hooks_and_code(0, 3) + marker, small), 0);
	ASSERT_EQ(gathered(magic + hooks_and_code(0, 3) + plain(0x4FFFFF, "e") + marker, large), 0);
	unsigned n[n_shifts];
	EXPECT_FALSE(count_landings(small, long_addresses, exhirom, n));
	EXPECT_TRUE(count_landings(small, long_addresses, lorom, n));
	EXPECT_EQ(n[0 - least_shift], 3u);
	EXPECT_EQ(n[1 - least_shift], 0u);
	EXPECT_TRUE(lands_at(n, 0, 1));
	EXPECT_TRUE(count_landings(large, long_addresses, exhirom, n));
}

// A long pointer lands where each map puts its address, and under a map
// that has no ROM there, nowhere: not even on a block where the bank and
// address taken apart would put it (the decoys).
TEST(verdict, long_pointers_under_each_map)
{
	struct row {
		uint32_t address;
		long at[n_maps]; // LoROM, HiROM, ExHiROM; -1 where the map has none
		long decoy[n_maps];
	} rows[] = {
	    {0x008000, {0x000000, 0x008000, 0x408000}, {-1, -1, -1}},
	    {0xC01234, {-1, 0x001234, 0x001234}, {0x001234 | 0x200000, -1, -1}},
	    {0x401234, {-1, 0x001234, 0x401234}, {0x201234, -1, -1}},
	    {0xFE8000, {0x3F0000, 0x3E8000, 0x3E8000}, {-1, -1, -1}},
	    {0x3FFFC0, {0x1FFFC0, 0x3FFFC0, 0x7FFFC0}, {-1, -1, -1}},
	    {0x7E8000, {-1, -1, -1}, {0x3F0000, 0x3E8000, 0x7E8000}}, // work RAM
	    {0x001234, {-1, -1, -1}, {0x001234, 0x001234, 0x401234}}, // a low bank's lower half
	};
	for (const row &r : rows) {
		std::string patch = magic;
		for (int m = 0; m < n_maps; m++) {
			if (r.at[m] >= 0)
				patch += plain(uint32_t(r.at[m]), "abcd");
			if (r.decoy[m] >= 0)
				patch += plain(uint32_t(r.decoy[m]), "abcd");
		}
		// The call, past 4 MiB so that ExHiROM counts, and a byte after it.
		patch += plain(0x600000, jsl(r.address) + "\x6b") + marker;
		evidence e;
		ASSERT_EQ(gathered(patch, e), 0);
		for (int m = 0; m < n_maps; m++) {
			unsigned n[n_shifts];
			ASSERT_TRUE(count_landings(e, long_addresses, snes_map(m), n));
			EXPECT_EQ(n[0 - least_shift], r.at[m] >= 0 ? 1u : 0u) << std::hex << r.address << " under map " << m;
		}
	}
}

// Pointers wait in a list in gather_patch, and once the patch has ended
// each bit is set only where a start or end of a block lies at one of the
// shifts; record by record, every bit is set. The landings of every kind
// under every map at every shift must be the same: at the outermost
// shifts and just past them, under each map and ExHiROM's second half,
// and past the most pointers and the most starts and ends that are listed.
std::string lorom_long(uint32_t off) // JSL to the LoROM address of a ROM offset
{
	uint32_t a = (off >> 15 | 0x80) << 16 | 0x8000 | (off & 0x7FFF);
	return std::string{'\x22', char(a), char(a >> 8), char(a >> 16)};
}

std::string hirom_long(uint32_t off, bool ex) // JML to HiROM (or ExHiROM's second 4 MiB)
{
	uint32_t a = ((off >> 16 & 0x3F) | (ex ? 0x40 : 0xC0)) << 16 | (off & 0xFFFF);
	return std::string{'\x5C', char(a), char(a >> 8), char(a >> 16)};
}

std::string pointers_patch(int which)
{
	std::string p = magic, code;
	const int ks[] = {-41, -40, 0, 1, 41, 42};
	switch (which) {
	case 0: // long addresses under LoROM, at the edge shifts
		for (int k : ks)
			code += lorom_long(uint32_t(0x30000 + 0x200 * k)) + "pq";
		return p + plain(0x10000, code) + plain(0x30000, "target") + marker;
	case 1: // HiROM and ExHiROM's second half, with a block past 4 MiB
		for (int k : ks)
			code += hirom_long(uint32_t(0x50000 + 0x200 * k), false) + hirom_long(uint32_t(0x50006 + 0x200 * k), true) + "z";
		return p + plain(0x20000, code) + plain(0x50000, "target") + plain(0x4A0000, "second") + marker;
	case 2: // jumps within a bank, and hooks' words
		for (int k : ks) {
			uint32_t t = uint32_t(0x18000 + 0x200 * k);
			code += std::string{'\x20', char(t), char(t >> 8)} + "w";
			p += plain(0x10100 + 16 * uint32_t(k + 50), std::string{char(t), char(t >> 8), char(t >> 16), 'h'});
		}
		return p + plain(0x10000, code) + plain(0x18000, "target") + marker;
	case 3: { // more pointers than are listed
		for (uint32_t i = 0; i < 34000; i++)
			code += lorom_long(0x30000 + 0x40 * (i % 4096) + (i % 7)) + "-";
		std::string out = p;
		for (size_t at = 0; at < code.size(); at += 60000)
			out += plain(0x100000 + uint32_t(at), code.substr(at, 60000));
		for (uint32_t b = 0; b < 64; b++)
			out += plain(0x30000 + 0x41 * b, "tt");
		return out + marker;
	}
	default: { // more starts and ends than are listed
		std::string out = p;
		for (uint32_t i = 0; i < 40000; i++)
			out += plain(0x200000 + 2 * i, "s");
		for (uint32_t i = 0; i < 200; i++)
			out += plain(0x10000 + 8 * i, lorom_long(0x200000 + 2 * i + 2 * (i % 3)));
		return out + marker;
	}
	}
}

TEST(verdict, pointers_listed_count_as_gathered)
{
	for (int which = 0; which < 5; which++) {
		SCOPED_TRACE(which);
		std::string patch = pointers_patch(which);
		evidence listed, by_record;
		ASSERT_EQ(gathered(patch, listed), 0);
		gathered_by_record(patch, by_record);
		unsigned any = 0;
		for (int kind = 0; kind < n_kinds; kind++)
			for (int m = 0; m < n_maps; m++) {
				unsigned a[n_shifts], b[n_shifts];
				bool applies = count_landings(listed, pointer_kind(kind), snes_map(m), a);
				EXPECT_EQ(applies, count_landings(by_record, pointer_kind(kind), snes_map(m), b));
				EXPECT_EQ(std::vector<unsigned>(a, a + n_shifts), std::vector<unsigned>(b, b + n_shifts))
				    << "kind " << kind << ", map " << m;
				for (unsigned x : a)
					any += x;
			}
		EXPECT_GT(any, 0u) << "no landing at all: the row proves nothing";
		EXPECT_EQ(judge(listed).v, judge(by_record).v);
	}
}

// A small patch's words wait in gather_patch until it has ended small;
// they count the same as gathered record by record. The word 00 A0 80
// lands on the block at 0x2000 under LoROM (as 0x80A000): where the
// record's new bytes run on past it, where they end at its end, where
// bytes written before follow it, and where bytes written before split
// them; and it is no word where it is split between two records that
// follow each other. The records are longer than hooks, whose words count
// apart.
TEST(verdict, words_kept_count_as_gathered)
{
	const std::string word = hex("00 A0 80"), pad = "ppppppppp";
	const struct {
		std::string records;
		unsigned lands;
	} rows[] = {
	    {plain(0x8100, pad + word + pad), 1},
	    {plain(0x8100, pad + word), 1},
	    {plain(0x810A, hex("A0 80")) + plain(0x8100, pad + word), 1},
	    {plain(0x810A, hex("A0 80")) + plain(0x8100, pad + word + pad), 1},
	    {plain(0x8100, pad + word.substr(0, 1)) + plain(0x810A, word.substr(1) + pad), 0},
	};
	for (size_t i = 0; i < std::size(rows); i++) {
		std::string patch = magic + rows[i].records + plain(0x2000, "tttt") + marker;
		evidence kept, by_record;
		ASSERT_EQ(gathered(patch, kept), 0);
		gathered_by_record(patch, by_record);
		for (int m = 0; m < n_maps; m++) {
			unsigned a[n_shifts], b[n_shifts];
			EXPECT_EQ(count_landings(kept, words, snes_map(m), a), count_landings(by_record, words, snes_map(m), b));
			EXPECT_EQ(std::vector<unsigned>(a, a + n_shifts), std::vector<unsigned>(b, b + n_shifts))
			    << "row " << i << ", map " << m;
			if (m == lorom) {
				EXPECT_EQ(a[0 - least_shift], rows[i].lands) << "row " << i;
			}
		}
	}
	// Words count in a patch of at most 64 KiB of new bytes: one byte more,
	// and those kept are let go.
	for (uint32_t more : {0u, 1u}) {
		std::string records = plain(0x8100, pad + word + pad) + plain(0x2000, "tttt");
		std::string patch = magic + records + plain(0x20000, bytes(65536 + more - (records.size() - 2 * 5))) + marker;
		evidence kept, by_record;
		ASSERT_EQ(gathered(patch, kept), 0);
		gathered_by_record(patch, by_record);
		unsigned a[n_shifts], b[n_shifts];
		EXPECT_EQ(count_landings(kept, words, lorom, a), more == 0) << more;
		EXPECT_EQ(count_landings(by_record, words, lorom, b), more == 0) << more;
		EXPECT_EQ(std::vector<unsigned>(a, a + n_shifts), std::vector<unsigned>(b, b + n_shifts)) << more;
	}
}

TEST(verdict, rom_sizes)
{
	EXPECT_EQ(header_of(0x100000), rom_without);
	EXPECT_EQ(header_of(0x100200), rom_with);
	EXPECT_EQ(header_of(0x180200), rom_with);
	EXPECT_EQ(header_of(0x100010), rom_unknown); // a NES ROM's 16-byte header
	EXPECT_EQ(size_words(0x400000), "4 MiB");
	EXPECT_EQ(size_words(0x180000), "1.5 MiB");
	EXPECT_EQ(size_words(0x80000), "512 KiB");
}

} // namespace
