// The release's evidence, rule by rule: names and their markers, the
// folders a readme speaks for, BPS and UPS headers, patches lined up at a
// shift, and the weighing of votes with the bytes' verdict. Small fixtures
// built here, one row per rule and per trap.
#include "release.h"

#include "patch.h"
#include "zip.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// ---- Names ----

struct marker_case {
	const char *name;
	pointing way;
	// Compared only where a marker is expected, so the false in the points_neither rows is a
	// filler that the test never looks at.
	bool suffix;
};

// Each row pins one name on its own. The order of the rows does not matter, but both halves do:
// widening the matching to catch another spelling must leave the trap rows at points_neither, or
// an ordinary title starts to speak for a ROM.
const marker_case markers[] = {
	// long markers, as words or name parts
	{"Game (unheadered).ips", points_without, false},
	{"game_headered.ips", points_with, false},
	{"Game-UnHeadered.ips", points_without, false},  // "unheadered" holds "headered"
	{"PDP English patch (v1.0 - nonHeader).ips", points_without, false},
	{"PDP English patch (v1.0 - Header).ips", points_with, false}, // "header", last in brackets
	{"game_headerless.ips", points_without, false},
	{"game no-hdr.ips", points_without, false},
	{"game_noheader.ips", points_without, false},
	{"game without header.ips", points_without, false},
	{"game without a copier header.ips", points_without, false},
	{"game with header.ips", points_with, false},
	{"game_for_headered.ips", points_with, false},
	{"Game-header.ips", points_with, false}, // "header", the name's last word after a dash
	{"Game_header.ips", points_with, false},
	{"Game-noheader.ips", points_without, false},
	{"game_nonhdr.ips", points_without, false},
	{"game_noheadered.ips", points_without, false},
	{"game (beheaded).ips", points_without, false},
	// plain misspellings of the long markers
	{"game_noheadere.ips", points_without, false},
	{"game_unheadred.ips", points_without, false},
	{"game_headerd.ips", points_with, false},
	// short markers, only as the last part before the extension
	{"FF6-Edition_v1-13_H.ips", points_with, true},
	{"FF6-Edition_v1-13_NH.ips", points_without, true},
	{"caves_and_cliff_nh.ips", points_without, true},
	{"game (H).ips", points_with, true},
	{"game [NH].IPS", points_without, true},
	{"game_hdr.ips", points_with, true},
	{"game_UH.ips", points_without, true},
	{"game_N.ips", points_without, true},
	{"game-H", points_with, true}, // no extension
	// traps: no marker
	{"game_H_fix.ips", points_neither, false},         // _H not last
	{"caves_and_cliff_nh_ANTI.ips", points_neither, false}, // _nh not last
	{"H.ips", points_neither, false},                  // nothing before it
	{"Hack.ips", points_neither, false},
	{"GameH.ips", points_neither, false},              // no separator before it
	{"Header Fix.ips", points_neither, false},         // "header" as a title's word
	{"game-header-fix.ips", points_neither, false},    // "header" not the last word
	{"ShadowHeader.ips", points_neither, false},
	{"Sheadered.ips", points_neither, false},          // not a word of its own
	{"BH_V1.00(e).ips", points_neither, false},
	// markers both ways say nothing
	{"game_headered_unheadered.ips", points_neither, false},
	{"game unheadered_H.ips", points_neither, false},
};

TEST(release, name_markers)
{
	for (const marker_case &c : markers) {
		// Names the row in a failure's output, since every row runs through the same few checks.
		SCOPED_TRACE(c.name);
		name_marker m = marker_of(c.name);
		EXPECT_EQ(m.way, c.way);
		if (c.way != points_neither) {
			EXPECT_EQ(m.suffix, c.suffix);
		}
	}
}

struct twin_case {
	const char *name, *a, *b;
	// True needs both halves: equal bases and different ways. Two names with the same base and the
	// same marker would not be twins.
	bool twins; // the same name with the other marker
};

const twin_case twins[] = {
	{"_H and _NH", "hacking/FF3us-Info_H.ips", "hacking/FF3us-Info_NH.ips", true},
	{"Header and nonHeader", "PDP (v1.0 - Header).ips", "PDP (v1.0 - nonHeader).ips", true},
	{"headered and unheadered", "game-headered.ips", "game-unheadered.ips", true},
	{"case and separators aside", "Game_H.ips", "game nh.IPS", true},
	{"another name", "game_H.ips", "other_NH.ips", false},
	{"a longer name", "game_H.ips", "game2_NH.ips", false},
};

TEST(release, twins_by_name)
{
	for (const twin_case &c : twins) {
		SCOPED_TRACE(c.name);
		name_marker a = marker_of(c.a), b = marker_of(c.b);
		// The base is what is left of a name once its marker is taken off, with case and
		// separators levelled: "Game_H.ips" and "game nh.IPS" must give equal bases, while "game"
		// and "game2" must stay apart. Both bases are printed on failure, as the mismatch usually
		// shows there.
		EXPECT_EQ(a.base == b.base && a.way != b.way, c.twins) << a.base << " / " << b.base;
	}
}

// ---- Folders ----

struct scope_case {
	const char *name, *patch, *readme;
	bool in;
};

// The release: two patches in folders of their own, one at the top.
const std::vector<std::string> release_patches = {"main.ips", "hacking/fix_H.ips", "Music/extra/fix_nh.ips"};

// All rows share release_patches, so what changes is only which patch asks and where the readme
// lies. A readme is refused when its folder belongs to other patches, even if those lie deeper:
// Music holds a patch only in Music/extra, yet Music/docs/readme.txt does not speak for main.ips.
// A docs folder with no patch in it speaks for those beside and above it. Paths written with ./ or
// .. must give the answer of the plain path.
const scope_case scopes[] = {
	{"beside the patch", "main.ips", "readme.txt", true},
	{"above the patch", "hacking/fix_H.ips", "readme.txt", true},
	{"two folders above", "Music/extra/fix_nh.ips", "readme.txt", true},
	{"one folder above", "Music/extra/fix_nh.ips", "Music/Read Me.txt", true},
	{"a docs folder beside it", "hacking/fix_H.ips", "docs/notes.txt", true},
	{"a docs folder below it", "main.ips", "docs/en/notes.txt", true},
	{"another patch's folder", "main.ips", "hacking/readme.txt", false},
	{"below another patch's folder", "main.ips", "Music/docs/readme.txt", false},
	{"as written, with ./", "./main.ips", "readme.txt", true},
	{"with ..", "hacking/../main.ips", "readme.txt", true},
};

TEST(release, readme_scope)
{
	for (const scope_case &c : scopes) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(in_scope(c.patch, c.readme, release_patches), c.in);
	}
}

// ---- BPS and UPS ----

// BPS and UPS numbers: seven bits a byte, the last with its top bit set.
std::string varint(uint64_t v)
{
	std::string s;
	// Low bits go first. For 1000: the low seven bits are 0x68 and 7 remains, so 0x68 is written
	// and 7 becomes 6; then 6 fits and ends the number as 0x86.
	for (;;) {
		unsigned char x = v & 0x7F;
		v >>= 7;
		if (!v)
			return s + char(0x80 | x);
		s += char(x);
		// A further byte already says that the number is at least 128, so one is taken off what
		// remains and each number has just one spelling. 128 becomes 00 80, not 00 81; without
		// this step every number of two bytes or more would be read back too large.
		v--;
	}
}

// Room for the three 32-bit checksums that end both formats. They are left at zero, so the tests
// that use these fixtures expect an answer without a checksum that matches.
const std::string crcs(12, '\0');

// A BPS from source to target size: each piece a TargetRead of its bytes
// at its offset, SourceRead between them.
std::string bps(uint64_t source, uint64_t target, const std::vector<std::pair<uint64_t, std::string>> &pieces)
{
	// The third number is the length of the metadata, none here, so the actions follow at once.
	std::string s = "BPS1" + varint(source) + varint(target) + varint(0);
	// The output position reached so far. Pieces must come in ascending order and apart: a piece
	// that starts before this position gets no SourceRead and would land here instead of at its
	// own offset.
	uint64_t at = 0;
	for (const auto &p : pieces) {
		// An action stores its length less one, so a gap of zero cannot be written and has to be
		// skipped; the subtraction would wrap.
		if (p.first > at)
			s += varint((p.first - at - 1) << 2 | 0);
		// The low two bits name the action, 1 for TargetRead, and the rest is the length less one:
		// 40 bytes give 39 << 2 | 1 = 157, followed by the bytes themselves. A piece must not be
		// empty, for the same wrap.
		s += varint((p.second.size() - 1) << 2 | 1) + p.second;
		at = p.first + p.second.size();
	}
	return s + crcs;
}

// A UPS whose changed bytes are the pieces (XORed with nothing known: any
// nonzero bytes stand for a change).
std::string ups(uint64_t source, uint64_t target, const std::vector<std::pair<uint64_t, size_t>> &runs)
{
	std::string s = "UPS1" + varint(source) + varint(target);
	uint64_t at = 0;
	for (const auto &r : runs) {
		// The skip is counted from the end of the last run, and the zero byte closes this one.
		// Runs have to be ascending with at least one unchanged byte between them, or the unsigned
		// subtraction wraps.
		s += varint(r.first - at) + std::string(r.second, '\x5A') + '\0';
		// The closing zero stands for a position of the file too, hence the one more. With runs at
		// 0x8000 (40 bytes) and 0x12345, the position after the first is 0x8029 and the second
		// skip is 0xA31C.
		at = r.first + r.second + 1;
	}
	return s + crcs;
}

// The pointer is into the string and lives no longer than it does. An image's blocks point into
// the same bytes, so a patch has to stay in a named string while its image is read.
const unsigned char *bytes_of(const std::string &s)
{
	return reinterpret_cast<const unsigned char *>(s.data());
}

struct size_case {
	const char *name;
	std::string file;
	// Whether source_size can read a size at all; the two fields below matter only when it can.
	bool read;
	uint64_t size;
	rom_header header;
};

// The size wanted is the source's, not the target's, which is why one UPS row has two different
// sizes. The header is judged from that size alone: 0x100200 is 1 MiB and 512 bytes more. In the
// last two rows no byte of the number has its top bit set, so it never ends, once because the file
// stops and once after more bytes than a 64-bit number can take.
const size_case sizes[] = {
	{"BPS for 1 MiB", bps(0x100000, 0x100000, {}), true, 0x100000, rom_without},
	{"BPS for 1 MiB plus the header", bps(0x100200, 0x100200, {}), true, 0x100200, rom_with},
	{"UPS for 1.5 MiB", ups(0x180000, 0x200000, {}), true, 0x180000, rom_without},
	{"UPS for 2 MiB plus the header", ups(0x200200, 0x200200, {}), true, 0x200200, rom_with},
	{"a size of no ROM", bps(1000, 1000, {}), true, 1000, rom_unknown},
	{"a small number, one byte", bps(5, 5, {}), true, 5, rom_unknown},
	{"cut short", std::string("BPS1\x01\x02", 6), false, 0, rom_unknown},
	{"a number that never ends", "BPS1" + std::string(20, '\x01'), false, 0, rom_unknown},
};

TEST(release, source_sizes)
{
	for (const size_case &c : sizes) {
		SCOPED_TRACE(c.name);
		uint64_t size = 0;
		// An ASSERT, as the size means nothing when the read went the wrong way; it also ends the
		// test, so the rows after a failing one are not tried.
		ASSERT_EQ(source_size(bytes_of(c.file), c.file.size(), size), c.read);
		if (c.read) {
			EXPECT_EQ(size, c.size);
			EXPECT_EQ(header_of(size), c.header);
		}
	}
}

TEST(release, kinds_by_content)
{
	// The length passed is part of the test: an IPS needs all five bytes of its magic, and the
	// four of "PATC" below are not enough.
	EXPECT_EQ(kind_by_content(bytes_of(magic), 5), release_ips);
	EXPECT_EQ(kind_by_content(bytes_of("BPS1"), 4), release_bps);
	EXPECT_EQ(kind_by_content(bytes_of("UPS1"), 4), release_ups);
	// The string made from this literal stops at its NUL and holds three bytes. The fourth one
	// read is the string's own terminator, which is zero as well.
	EXPECT_EQ(kind_by_content(bytes_of("\xD6\xC3\xC4\x00"), 4), release_xdelta);
	EXPECT_EQ(kind_by_content(bytes_of("PATC"), 4), release_other);
	EXPECT_EQ(kind_by_content(bytes_of("Read me"), 7), release_other);
}

// ---- Lining up ----

// Bytes that hold no run: each differs from its neighbours.
std::string varied(size_t n, unsigned seed)
{
	std::string s;
	// From one byte to the next the sum grows by 34 to 40 before the remainder is taken, never by
	// a multiple of 251, so neighbours always differ. The 1 added keeps every byte from being
	// zero. The seed moves the whole sequence, so two seeds give different bytes at the same
	// index.
	for (size_t i = 0; i < n; i++)
		s += char((i * 37 + seed * 101 + (i * i) % 7) % 251 + 1);
	return s;
}

const std::string code_a = varied(40, 1), code_b = varied(24, 2), code_c = varied(8, 3);
// A hack for a ROM without the header, and its twin 512 bytes later.
const std::string without_twin = magic + plain(0x8000, code_a) + plain(0x12345, code_b) + marker;
// Each offset is 0x200 more than in without_twin and the bytes are the same: 0x8000 becomes 0x8200
// and 0x12345 becomes 0x12545.
const std::string with_twin = magic + plain(0x8200, code_a) + plain(0x12545, code_b) + marker;

// Returns an index into shifts, not a distance: 0 for the same offsets, 1 when b writes 512 bytes
// later than a, 2 when it writes 512 earlier, and -1 when no single shift stands out.
int shift_of(const std::string &a, const std::string &b)
{
	// The images refer to the bytes of a and b, which outlive them here because both are the
	// caller's strings.
	patch_image x = image_of(bytes_of(a), a.size()), y = image_of(bytes_of(b), b.size());
	const long shifts[3] = {0, 512, -512};
	agreement there[3], back[3];
	for (int i = 0; i < 3; i++) {
		there[i] = bytes_agree(x, y, shifts[i]);
		// The way back needs the opposite sign: if y lies 512 after x, then x lies 512 before y.
		// Asking both ways is what catches a patch whose writes are all found in a much larger
		// one.
		back[i] = bytes_agree(y, x, -shifts[i]);
	}
	int s = unique_shift(there, 0.95, 0.5, 6);
	// The test of s has to come first, as -1 would index before the array. What b writes must be
	// found in a nearly as fully as the other way round.
	return s >= 0 && back[s].share() >= 0.95 ? s : -1;
}

TEST(release, twin_bytes)
{
	EXPECT_EQ(shift_of(without_twin, with_twin), 1);  // the other writes them 512 later
	EXPECT_EQ(shift_of(with_twin, without_twin), 2);  // 512 earlier
	EXPECT_EQ(shift_of(without_twin, without_twin), 0);
	// one holds much the other lacks: no twin, whatever agrees
	EXPECT_EQ(shift_of(without_twin, magic + plain(0x8200, code_a) + plain(0x20000, varied(200, 9)) + marker), -1);
	// runs agree at any shift, and are not counted
	EXPECT_EQ(shift_of(magic + plain(0x8000, std::string(600, 'x')) + marker,
	                   magic + plain(0x8200, std::string(600, 'x')) + marker),
	          -1);
	// a later record wins where two overlap
	std::string rewritten = magic + plain(0x8000, varied(40, 7)) + plain(0x8000, code_a) + plain(0x12345, code_b) + marker;
	// Gives 1 only if the second record at 0x8000 replaced the first in the image; with the first
	// record's bytes kept, most of the patch would not match.
	EXPECT_EQ(shift_of(rewritten, with_twin), 1);
}

TEST(release, image)
{
	std::string nes = magic + plain(0, "NES\x1A\x10\x00") + marker;
	EXPECT_TRUE(image_of(bytes_of(nes), nes.size()).ines);
	patch_image img = image_of(bytes_of(without_twin), without_twin.size());
	EXPECT_FALSE(img.ines);
	EXPECT_TRUE(img.whole);
	// An ASSERT, because the lines below index the spans.
	ASSERT_EQ(img.spans.size(), 2u);
	EXPECT_EQ(img.spans[0].first, 0x8000u);
	// A span is half open: its second number is one past the last byte written.
	EXPECT_EQ(img.spans[0].second, 0x8000u + 40);
	// records that touch are one span: their edges are the patch's own
	std::string touching = magic + plain(0x8000, code_a) + plain(0x8000 + 40, code_b) + marker;
	EXPECT_EQ(image_of(bytes_of(touching), touching.size()).spans.size(), 1u);
	// a cut record is no evidence
	std::string cut = magic + plain(0x8000, code_a) + be24(0x9000) + be16(100) + "abc";
	patch_image c = image_of(bytes_of(cut), cut.size());
	// The last record claims 100 bytes and only three follow. The image has to say so through
	// whole and keep just the record before it, without a block for the part that is there.
	EXPECT_FALSE(c.whole);
	EXPECT_EQ(c.blocks.size(), 1u);
}

// Writes that overlap, each row against the file that the patch makes
// when applied record by record: every byte the image holds is the last
// one written there, blocks in order and apart, and nothing read past a
// payload (the crash was a length that wrapped past one).
struct overlap_case {
	const char *name;
	std::string patch;
};

// The first row, traced: the long write covers 100 to 695, the short one 102 and 103, and the last
// 95 to 104. What must remain is 95 to 104 from the last and 105 to 695 from the first, with
// nothing of the short one. In the chain row the last write covers 0x0FC to 0x119, and so hides
// all three before it.
const overlap_case overlaps[] = {
	{"a short write inside a long one, then one over the long one's start",
	 magic + plain(100, varied(596, 1)) + plain(102, varied(2, 2)) + plain(95, varied(10, 3)) + marker},
	{"a short write inside a long one keeps the long one's tail",
	 magic + plain(0x8000, varied(300, 4)) + plain(0x8010, varied(5, 5)) + marker},
	{"an earlier short write inside a later long one is gone",
	 magic + plain(0x8010, varied(5, 6)) + plain(0x8000, varied(300, 7)) + marker},
	{"the same offset three times", magic + plain(0x200, varied(8, 8)) + plain(0x200, varied(20, 9)) +
	                                    plain(0x200, varied(4, 10)) + marker},
	{"a run over plain bytes and plain bytes over a run",
	 magic + plain(0x1000, varied(64, 11)) + rle(0x1010, 16, 0xEA) + rle(0x2000, 64, 0) + plain(0x2008, varied(4, 12)) +
	     marker},
	{"a chain of writes each over the last's end", magic + plain(0x100, varied(10, 13)) + plain(0x108, varied(10, 14)) +
	                                                  plain(0x110, varied(10, 15)) + plain(0x0FC, varied(30, 16)) + marker},
	// writes that do not overlap are blocks as they stand, in offset order
	{"writes apart, out of offset order",
	 magic + plain(0x3000, varied(16, 17)) + rle(0x1000, 32, 0x55) + plain(0x2000, varied(8, 18)) + marker},
	{"writes that touch, in order", magic + plain(0x100, varied(10, 19)) + plain(0x10A, varied(6, 20)) +
	                                    rle(0x110, 4, 1) + marker},
};

TEST(release, overlapping_writes)
{
	for (const overlap_case &c : overlaps) {
		SCOPED_TRACE(c.name);
		// The reference is built by a plain walk that shares no code with image_of. Assigning to
		// the map lets a later record replace an earlier one, which is the rule under test.
		std::map<uint32_t, int> file; // offset: the byte written last (a run's fill too)
		// Records begin after the five bytes of the magic. The end marker is looked for only where
		// a record would start, so the same three letters inside a payload do not stop the walk.
		for (size_t at = 5; c.patch.compare(at, 3, "EOF") != 0;) {
			// The casts matter: where char is signed, a byte of 0x80 or more would otherwise
			// spread its sign over the higher bits of the offset.
			uint32_t off = uint32_t((unsigned char)c.patch[at]) << 16 | uint32_t((unsigned char)c.patch[at + 1]) << 8 |
			               (unsigned char)c.patch[at + 2];
			uint32_t len = uint32_t((unsigned char)c.patch[at + 3]) << 8 | (unsigned char)c.patch[at + 4];
			// A length of zero marks a run: two bytes of count and one of fill follow, which makes
			// the record eight bytes long in all.
			if (len == 0) {
				uint32_t run = uint32_t((unsigned char)c.patch[at + 5]) << 8 | (unsigned char)c.patch[at + 6];
				for (uint32_t i = 0; i < run; i++)
					file[off + i] = (unsigned char)c.patch[at + 7];
				at += 8;
			} else {
				for (uint32_t i = 0; i < len; i++)
					file[off + i] = (unsigned char)c.patch[at + 5 + i];
				at += 5 + len;
			}
		}
		const unsigned char *p = bytes_of(c.patch);
		patch_image img = image_of(p, c.patch.size());
		std::map<uint32_t, int> held;
		uint64_t end = 0;
		for (const patch_image::block &b : img.blocks) {
			// An equal start is allowed, since blocks may touch; a smaller one means that two
			// blocks overlap or are out of order.
			EXPECT_GE(b.off, end);
			EXPECT_GT(b.len, 0u);
			// Widened before adding, so that a block near the top of the 32-bit range cannot wrap
			// to a small end and let the next check pass.
			end = uint64_t(b.off) + b.len;
			// A run's block has no pointer, only its fill byte, so there is no payload to check.
			if (b.p) {
				ASSERT_GE(b.p, p);
				// These bounds have to hold before the loop below reads through b.p; a failure
				// ends the test instead of reading past the patch.
				ASSERT_LE(b.p + b.len, p + c.patch.size());
			}
			for (uint32_t i = 0; i < b.len; i++)
				held[b.off + i] = b.p ? b.p[i] : b.fill;
		}
		// Comparing whole maps catches both faults: an offset that the image lost and one that it
		// holds though no record wrote it.
		EXPECT_EQ(held, file);
		// and it lines up with itself, at no other shift
		EXPECT_EQ(shift_of(c.patch, c.patch), 0);
	}
}

// The sample of a patch's plain bytes: every stride-th byte that is no
// run (equal to neither neighbour in its block), in offset order, as a
// plain walk over every byte finds it. Runs at and across the edges of
// 64-byte words, blocks of every length around them, and a patch large
// enough that the stride is more than 1.
std::string with_runs(size_t n, unsigned seed)
{
	std::string s = varied(n, seed);
	// Each position that fits gets three equal bytes, chosen around the edges of the first two
	// words. A later position may overwrite part of an earlier one: with 66 bytes, 62 to 64 are
	// made equal, then 63 to 65, which leaves 62 on its own again. With 3 bytes only position 0
	// fits and the whole block is a run, giving no sample at all.
	for (size_t at : {size_t(0), size_t(62), size_t(63), size_t(64), size_t(127), size_t(128), n / 2, n - 2})
		if (at + 3 <= n)
			s[at] = s[at + 1] = s[at + 2];
	return s;
}

struct sample_case {
	const char *name;
	std::string patch;
};

const sample_case sample_cases[] = {
	{"short blocks", magic + plain(0x100, with_runs(3, 1)) + plain(0x200, with_runs(64, 2)) + plain(0x300, with_runs(65, 3)) +
	                     plain(0x400, with_runs(66, 4)) + marker},
	{"blocks across words", magic + plain(0x1000, with_runs(127, 5)) + plain(0x2000, with_runs(129, 6)) +
	                            plain(0x3000, with_runs(1000, 7)) + rle(0x4000, 100, 7) + marker},
	{"a run the length of a word", magic + plain(0x100, varied(10, 8) + std::string(64, 'z') + varied(70, 9)) + marker},
	{"a stride of 3", [] {
		 // Built by a lambda called on the spot, so that the loop can sit inside the table. 65,535
		 // is the longest payload a record's 16-bit length can hold, and offsets 0x10000 apart
		 // leave one byte between blocks, so they never join.
		 std::string p = magic;
		 for (uint32_t k = 0; k < 3; k++)
			 p += plain(0x10000 * (k + 1), with_runs(65535, 10 + k));
		 return p + marker;
	 }()},
	{"a stride of 41, past the plain bytes of a word", [] {
		 // Forty blocks make 2,621,400 plain bytes, and the test works its stride out from that
		 // count: 2,621,400 / 65,536 is 39, plus 1.
		 std::string p = magic;
		 for (uint32_t k = 0; k < 40; k++)
			 p += plain(0x10000 * (k + 1), with_runs(65535, 20 + k));
		 return p + marker;
	 }()},
};

TEST(release, samples)
{
	for (const sample_case &c : sample_cases) {
		SCOPED_TRACE(c.name);
		patch_image img = image_of(bytes_of(c.patch), c.patch.size());
		// k counts over all blocks and is not reset, so the stride carries on across a block's
		// end.
		uint64_t plain_bytes = 0, k = 0;
		for (const patch_image::block &b : img.blocks)
			plain_bytes += b.p ? b.len : 0;
		// Keeps the sample to 65,536 bytes at most. Three blocks of 65,535 make 196,605 bytes; the
		// division gives 2 and the stride is 3. The count takes in the bytes of runs too, so the
		// sample can be well below that limit.
		uint64_t stride = plain_bytes / (1 << 16) + 1;
		std::vector<std::pair<uint32_t, int>> want, got;
		for (const patch_image::block &b : img.blocks)
			for (size_t i = 0; b.p && i < b.len; i++) {
				// Neighbours count only within the block: the first byte has none before it and
				// the last none after it, whatever the next block holds.
				bool run = (i > 0 && b.p[i] == b.p[i - 1]) || (i + 1 < b.len && b.p[i] == b.p[i + 1]);
				// The order of the two tests matters: k moves on only for a byte that is no run,
				// so runs do not use up places in the stride.
				if (!run && k++ % stride == 0)
					want.push_back({b.off + uint32_t(i), b.p[i]});
			}
		for (const sample::at &x : sample_of(img).bytes)
			got.push_back({x.off, x.byte});
		EXPECT_EQ(got, want);
		// Without this a row would pass when both lists are empty and show nothing.
		EXPECT_GT(want.size(), 0u);
	}
}

struct sibling_case {
	const char *name;
	std::string sibling; // a BPS or UPS
	std::string patch;   // an IPS
	// An index into the same three shifts as shift_of: 1 means that the IPS writes 512 bytes later
	// than its sibling.
	int shift;           // unique_shift's answer
};

// The rows for a BPS compare bytes, so one with the same offsets and other bytes must give -1. A
// UPS holds only XORed differences, so its rows can rest on where the runs begin and end, and the
// last one fails on that alone.
const sibling_case siblings[] = {
	{"BPS at the same offsets", bps(0x100000, 0x100000, {{0x8000, code_a}, {0x12345, code_b}}), without_twin, 0},
	{"BPS 512 bytes before the IPS", bps(0x100000, 0x100000, {{0x8000, code_a}, {0x12345, code_b}}), with_twin, 1},
	{"BPS 512 bytes after the IPS", bps(0x100200, 0x100200, {{0x8200, code_a}, {0x12545, code_b}}), without_twin,
	 2},
	{"BPS of another hack", bps(0x100000, 0x100000, {{0x8000, varied(40, 5)}, {0x12345, varied(24, 6)}}),
	 without_twin, -1},
	{"UPS at the same offsets", ups(0x100000, 0x100000, {{0x8000, 40}, {0x12345, 24}}), without_twin, 0},
	{"UPS 512 bytes before the IPS", ups(0x100000, 0x100000, {{0x8000, 40}, {0x12345, 24}}), with_twin, 1},
	{"UPS with other edges", ups(0x100000, 0x100000, {{0x7000, 10}, {0x9000, 24}}), without_twin, -1},
};

TEST(release, siblings_lined_up)
{
	const long shifts[3] = {0, 512, -512};
	for (const sibling_case &c : siblings) {
		SCOPED_TRACE(c.name);
		patch_image img = image_of(bytes_of(c.patch), c.patch.size());
		bool is_bps = c.sibling.compare(0, 4, "BPS1") == 0;
		agreement at[3];
		for (int i = 0; i < 3; i++)
			at[i] = is_bps ? bps_agree(bytes_of(c.sibling), c.sibling.size(), img, shifts[i])
			               : ups_agree(bytes_of(c.sibling), c.sibling.size(), img, shifts[i]);
		// The limits differ because the evidence does: a BPS is weighed by the bytes it holds, a
		// UPS by its few edges.
		EXPECT_EQ(is_bps ? unique_shift(at, 0.9, 0.6, 32) : unique_shift(at, 0.9, 0.5, 4), c.shift);
	}
}

// ---- Weighing ----

vote strong_with{points_with, rule_readme, "readme.txt: \"This patch is for a headered ROM.\""};
// These votes stand before the table that copies them. Both are set up at start-up in order of
// definition, so moving them below it would fill the rows with votes not yet built.
vote strong_without{points_without, rule_readme, "readme.txt: \"Apply it to an unheadered ROM.\""};
vote twin_without{points_without, rule_twin_bytes, "x_H.ips writes the same bytes 512 bytes later"};
vote weak_with{points_with, rule_marker, "the name's marker \"_H\""};
vote weak_without{points_without, rule_marker, "the name's marker \"_NH\""};

struct combine_case {
	const char *name;
	verdict bytes;
	std::vector<vote> votes;
	bool ines;
	verdict want;
	std::string last; // the last clue, which says how it was weighed
	// Has a default, so that only the row about a cut patch needs to give it.
	bool cut = false; // the bytes say the patch is cut short
};

// Between them the rows fix the scheme: a strong vote can decide where the bytes cannot tell, a
// weak one never can, but either kind stops a verdict that it contradicts. A conflict always ends
// in cannot_tell and never in the stronger side winning. An iNES patch and a cut one stay
// undecided even with a strong vote.
const combine_case combines[] = {
	{"no release: the bytes", made_with, {}, false, made_with, "bytes"},
	{"a strong vote decides", cannot_tell, {strong_without}, false, made_without, "the release decides"},
	{"two strong votes agree", cannot_tell, {strong_without, twin_without}, false, made_without, "the release decides"},
	{"a strong vote and the bytes agree", made_with, {strong_with}, false, made_with, "agrees"},
	{"a strong vote against the bytes", made_with, {strong_without}, false, cannot_tell,
	 "the release says without, the patch's bytes with"},
	{"strong votes both ways", cannot_tell, {strong_with, strong_without}, false, cannot_tell, "points both ways"},
	{"a weak vote against a strong one", cannot_tell, {strong_without, weak_with}, false, cannot_tell,
	 "points both ways"},
	{"a weak vote alone decides nothing", cannot_tell, {weak_without}, false, cannot_tell, "too weak"},
	{"a weak vote for the bytes", made_without, {weak_without}, false, made_without, "agrees"},
	{"a weak vote against the bytes stops them", made_without, {weak_with}, false, cannot_tell,
	 "the release says with, the patch's bytes without"},
	{"an iNES header is never with", cannot_tell, {strong_with}, true, cannot_tell, "iNES"},
	{"no readme makes a cut patch whole", cannot_tell, {strong_without}, false, cannot_tell, "cut short", true},
};

TEST(release, combine)
{
	for (const combine_case &c : combines) {
		SCOPED_TRACE(c.name);
		// The bytes' judgement is made by hand, with one clue. A cut patch is known by the clue's
		// pointer to note_cut, not by its text, which is the same in every row.
		judgement bytes{c.bytes, {{points_neither, 0, "the bytes' own clue", c.cut ? &note_cut : nullptr}}};
		release_view r;
		r.votes = c.votes;
		r.ines = c.ines;
		judgement j = combine(bytes, r);
		EXPECT_EQ(j.v, c.want);
		// The bytes' clue, one for each vote, and a closing one only if there was a vote. In the
		// row without votes the last clue is therefore the bytes' own, and "bytes" is found in its
		// text.
		ASSERT_EQ(j.clues.size(), 1 + c.votes.size() + (c.votes.empty() ? 0 : 1));
		EXPECT_EQ(j.clues[0].text, "the bytes' own clue");
		// every vote is shown, with its rule's weight
		for (size_t i = 0; i < c.votes.size(); i++) {
			EXPECT_EQ(j.clues[1 + i].text, c.votes[i].text);
			// The weight shown has to come from the table of rules, as a vote carries only its
			// rule.
			EXPECT_EQ(j.clues[1 + i].weight, release_rules[c.votes[i].rule].weight);
		}
		EXPECT_NE(j.clues.back().text.find(c.last), std::string::npos) << j.clues.back().text;
	}
}

TEST(release, readmes_sizes_siblings_and_twins_are_strong_a_lone_marker_is_not)
{
	// combine treats a vote by its rule's weight against strong, so moving a weight across that
	// line changes which evidence can decide alone. These checks make such a change show up here.
	EXPECT_EQ(release_rules[rule_readme].weight, strong);
	EXPECT_EQ(release_rules[rule_readme_size].weight, strong);
	EXPECT_EQ(release_rules[rule_sibling_lined].weight, strong);
	EXPECT_EQ(release_rules[rule_twin_bytes].weight, strong);
	EXPECT_EQ(release_rules[rule_marker_twin].weight, strong);
	EXPECT_LT(release_rules[rule_marker].weight, strong);
	EXPECT_LT(release_rules[rule_sibling_named].weight, strong);
	EXPECT_LT(release_rules[rule_readme_shared].weight, strong);
}

// ---- A whole release, on files ----

struct release_file {
	// Shares its name with a type of release.h. Inside this namespace the plain name means this
	// one, and the memo test below writes ::release_file for the other.
	std::string name, bytes;
};

struct release_case {
	const char *name;
	const char *patch;
	std::vector<release_file> files; // the patch among them
	// Given by the row and not worked out from the patch, so that a row can test any verdict
	// against the same small file.
	verdict bytes;                   // what its bytes say, as judged
	verdict want;
	const char *clue; // a clue's text holds this; "" for no clue at all
};

const std::string plain_patch = magic + plain(0x123456, "ab") + marker;
// The length is given because the literal holds NULs; without it the string would end after the
// first eight bytes.
const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
const std::string readme_without = "Apply this patch only to an unheadered ROM.\n";

// A Word readme whose text, filler first, says which ROM only past what a
// plain readme's is read to, or before it.
std::string docx_with(const std::string &before, const std::string &after)
{
	std::string xml = "<?xml version=\"1.0\"?><w:document><w:body><w:p><w:r><w:t>" + before + "</w:t></w:r></w:p>";
	// The filler is 45,000 paragraphs of 24 characters, 1,080,000 in all without the paragraph
	// ends. It puts the text after it past the point where reading stops, and the text before it
	// well inside.
	for (int i = 0; i < 45000; i++)
		xml += "<w:p><w:r><w:t>Some words of the story.</w:t></w:r></w:p>";
	xml += "<w:p><w:r><w:t>" + after + "</w:t></w:r></w:p></w:body></w:document>";
	return zip_of({{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", xml, 8}});
}

// Each row gives the files, what the bytes say, the verdict wanted and a piece of one clue's text.
// The rows on twins show the main rule: where two patches are marked opposite ways, a readme line
// that names neither gives no vote, since it can be true of only one, while a line that names a
// file counts for that file. Beside patches not marked or tied the other way, the same line speaks
// for all of them.
const release_case releases[] = {
	{"a readme decides", "game.ips", {{"game.ips", plain_patch}, {"readme.txt", readme_without}}, cannot_tell,
	 made_without, "readme.txt: \"Apply this patch only to an unheadered ROM.\""},
	{"a readme in another patch's folder is not read", "game.ips",
	 {{"game.ips", plain_patch}, {"fix/fix.ips", plain_patch}, {"fix/readme.txt", readme_without}}, cannot_tell,
	 cannot_tell, "fix/readme.txt: in the folder of other patches"},
	{"twins by name and bytes: an untied statement says nothing", "game_H.ips",
	 {{"game_H.ips", with_twin}, {"game_NH.ips", without_twin}, {"readme.txt", readme_without}}, cannot_tell,
	 made_with, "the name's marker \"_H\", beside game_NH.ips"},
	{"twins by long markers: an untied statement says nothing", "game (headered).ips",
	 {{"game (headered).ips", plain_patch}, {"game (unheadered).ips", magic + plain(0x20000, "cd") + marker},
	  {"readme.txt", readme_without}},
	 cannot_tell, made_with, "the name's marker \"headered\", beside game (unheadered).ips"},
	{"twins by name: a statement tied to this patch counts", "game_H.ips",
	 {{"game_H.ips", plain_patch}, {"game_NH.ips", magic + plain(0x20000, "cd") + marker},
	  {"readme.txt", "Use game_NH.ips on an unheadered ROM.\nUse game_H.ips on a headered ROM.\n"}},
	 cannot_tell, made_with, "readme.txt: \"Use game_H.ips on a headered ROM.\""},
	{"short markers on patches not 512 bytes apart say nothing", "game_H.ips",
	 {{"game_H.ips", plain_patch}, {"game_NH.ips", magic + plain(0x20000, "cd") + marker}}, cannot_tell,
	 cannot_tell, ""},
	{"a short marker alone says nothing", "game_H.ips", {{"game_H.ips", plain_patch}}, cannot_tell, cannot_tell, ""},
	// hard and normal: one hack for one ROM, whatever the letters
	{"variants at the same offsets: their names say nothing, the readme speaks for both", "game_H.ips",
	 {{"game_H.ips", without_twin},
	  {"game_N.ips", magic + plain(0x8000, varied(40, 7)) + plain(0x12345, varied(24, 8)) + marker},
	  {"readme.txt", readme_without}},
	 cannot_tell, made_without, "game_N.ips: writes the same offsets as this patch"},
	{"the same bytes under both markers say nothing", "game (headered).ips",
	 {{"game (headered).ips", without_twin}, {"game (unheadered).ips", without_twin}}, cannot_tell, cannot_tell,
	 "writes the same offsets as this patch"},
	{"its name less a marker: an untied statement says nothing", "game.ips",
	 {{"game.ips", plain_patch}, {"game (headerless).ips", magic + plain(0x20000, "cd") + marker},
	  {"readme.txt", readme_without}},
	 cannot_tell, cannot_tell, ""},
	{"a long marker alone is weak", "game (headerless).ips", {{"game (headerless).ips", plain_patch}}, cannot_tell,
	 cannot_tell, "the name's marker \"headerless\""},
	{"twins by bytes, whatever their names", "a.ips", {{"a.ips", without_twin}, {"b.ips", with_twin}}, cannot_tell,
	 made_without, "b.ips writes the same bytes 512 bytes later"},
	{"a BPS lined up", "hack.ips",
	 {{"hack.ips", with_twin}, {"hack.bps", bps(0x100000, 0x100000, {{0x8000, code_a}, {0x12345, code_b}})}},
	 cannot_tell, made_with, "hack.bps: a BPS patch for a 1,048,576-byte ROM (1 MiB without a header)"},
	{"a BPS of the same name, not lined up: weak", "hack.ips",
	 {{"hack.ips", plain_patch}, {"hack.bps", bps(0x100000, 0x100000, {{0x8000, code_a}})}}, cannot_tell,
	 cannot_tell, "of the same name"},
	{"a binary", "game.ips", {{"game.ips", plain_patch}, {"cover.png", png}},
	 cannot_tell, cannot_tell, "cover.png: not text, nor an IPS, BPS or UPS patch: not used"},
	{"an xdelta", "game.ips", {{"game.ips", plain_patch}, {"game.xdelta", "\xD6\xC3\xC4\x00rest"}}, cannot_tell,
	 cannot_tell, "game.xdelta: an xdelta patch"},
	{"files not used, one line for each reason", "game.ips",
	 {{"game.ips", plain_patch}, {"a.png", png}, {"b.png", png}, {"c.png", png}, {"d.png", png}}, cannot_tell,
	 cannot_tell, "a.png, b.png, c.png and 1 more: not text"},
	{"a readme that says both says nothing", "game.ips",
	 {{"game.ips", plain_patch}, {"readme.txt", readme_without + "Apply this patch only to a headered ROM.\n"}},
	 made_without, made_without, "readme.txt: says both"},
	{"an untied statement speaks for several patches that agree", "game.ips",
	 {{"game.ips", plain_patch}, {"extra.ips", magic + plain(0x20000, "cd") + marker}, {"readme.txt", readme_without}},
	 cannot_tell, made_without, "readme.txt: \"Apply this patch only to an unheadered ROM.\""},
	{"an untied statement is weak beside a patch marked the other way", "game.ips",
	 {{"game.ips", plain_patch}, {"extra_headered.ips", magic + plain(0x20000, "cd") + marker},
	  {"readme.txt", readme_without}},
	 cannot_tell, cannot_tell, "readme.txt: \"Apply this patch only to an unheadered ROM.\""},
	{"an untied statement is weak beside a patch a statement ties the other way", "game.ips",
	 {{"game.ips", plain_patch}, {"extra.ips", magic + plain(0x20000, "cd") + marker},
	  {"readme.txt", readme_without + "\nextra.ips is for a headered ROM.\n"}},
	 cannot_tell, cannot_tell, "readme.txt: \"Apply this patch only to an unheadered ROM.\""},
	{"a condition ties a file to its ROM", "X-header.ips",
	 {{"X-header.ips", plain_patch}, {"X.ips", magic + plain(0x20000, "cd") + marker},
	  {"readme.txt", "If your ROM has a header (filesize 3073 KB), apply X-header.ips.\n"
	                 "If your ROM has no header, apply X.ips.\n"}},
	 cannot_tell, made_with, "readme.txt: \"If your ROM has a header (filesize 3073 KB), apply X-header.ips.\""},
	{"a statement of an IPS file that the release does not hold says nothing of this one", "game.ips",
	 {{"game.ips", plain_patch}, {"readme.txt", "If you have the Rev 1 ROM, apply fix_rev1.ips to a headered copy.\n"}},
	 cannot_tell, cannot_tell, ""},
	{"the format's name, \".ips\", names no file", "game.ips",
	 {{"game.ips", plain_patch}, {"readme.txt", "Apply the .ips file to an unheadered ROM.\n"}}, cannot_tell,
	 made_without, "readme.txt: \"Apply the .ips file to an unheadered ROM.\""},
	{"the patch as a file of its own release", "game.ips", {{"game.ips", plain_patch}, {"./game.ips", ""}},
	 cannot_tell, cannot_tell, ""},
	{"a statement of no ROM in particular does not decide", "game.ips",
	 {{"game.ips", plain_patch}, {"readme.txt", "Notes\n\n* NO header\n"}}, cannot_tell, cannot_tell,
	 "readme.txt: \"* NO header\""},
	{"... but stops a verdict the other way", "game.ips",
	 {{"game.ips", plain_patch}, {"readme.txt", "Notes\n\n* NO header\n"}}, made_with, cannot_tell,
	 "readme.txt: \"* NO header\""},
	{"a Word readme is read as far as a plain one", "game.ips",
	 {{"game.ips", plain_patch}, {"readme.docx", docx_with("", readme_without)}}, cannot_tell, cannot_tell, ""},
	{"... and up to there", "game.ips",
	 {{"game.ips", plain_patch}, {"readme.docx", docx_with(readme_without, "")}}, cannot_tell, made_without,
	 "readme.docx: \"Apply this patch only to an unheadered ROM.\""},
	{"an order before it makes it this patch's", "game.ips",
	 {{"game.ips", plain_patch}, {"readme.txt", "Apply the patch to this ROM:\n\n(exactly 1,048,576 bytes) No header.\n"}},
	 cannot_tell, made_without, "readme.txt: \"(exactly 1,048,576 bytes) No header.\""},
};

TEST(release, whole_releases)
{
	for (const release_case &c : releases) {
		SCOPED_TRACE(c.name);
		// An array and not a pointer to the literal, since mkdtemp writes the name it chose over
		// the X's.
		char tmpl[] = "/tmp/ips-release-XXXXXX";
		ASSERT_TRUE(mkdtemp(tmpl));
		std::string dir = tmpl;
		std::vector<std::string> others;
		for (const release_file &f : c.files) {
			// This entry is only a second name for the patch. Writing it out would open the patch
			// itself and empty it, so the name is passed on and no file is made.
			if (f.name == "./" + std::string(c.patch)) {
				others.push_back(f.name); // the patch itself, under another name
				continue;
			}
			std::filesystem::create_directories(std::filesystem::path(dir + "/" + f.name).parent_path());
			FILE *fp = fopen((dir + "/" + f.name).c_str(), "wb");
			ASSERT_TRUE(fp);
			fwrite(f.bytes.data(), 1, f.bytes.size(), fp);
			fclose(fp);
			if (f.name != c.patch)
				others.push_back(f.name);
		}
		char here[4096];
		ASSERT_TRUE(getcwd(here, sizeof here));
		// The names are given relative to the release's folder, as the clues must show them:
		// "fix/readme.txt", not a path under /tmp.
		ASSERT_EQ(chdir(dir.c_str()), 0);
		// The bytes' judgement has no clues of its own here, so every clue found below comes from
		// the release.
		judgement j = combine({c.bytes, {}}, read_release(c.patch, others));
		// The working directory belongs to the whole process, so it is put back before the folder
		// is removed and before any check on the result.
		ASSERT_EQ(chdir(here), 0);
		std::filesystem::remove_all(dir);
		EXPECT_EQ(j.v, c.want);
		std::string all;
		for (const clue &k : j.clues)
			all += k.text + "\n";
		// An empty string asks for the opposite check: not a single clue may be given, and the
		// text found is printed if there is one.
		if (*c.clue) {
			EXPECT_NE(all.find(c.clue), std::string::npos) << all;
		} else {
			EXPECT_EQ(all, "") << "no clue at all";
		}
	}
}

// The same releases as an archive's entries, held in memory: each patch of
// each, judged in turn with one memo of the archive's readmes (twice, so
// that the second reads only what the memo keeps), says what it says
// without one; and so with a memo that is full, which keeps no more.
TEST(release, a_memo_for_an_archive_changes_nothing)
{
	// Turns a view into text, so that two can be compared whole: way, rule and text of each vote
	// and each note, in order. A memo that only changed the order would fail too.
	auto said = [](const release_view &v) {
		std::string s = v.ines ? "ines\n" : "";
		for (const vote &x : v.votes)
			s += std::to_string(int(x.way)) + " " + std::to_string(int(x.rule)) + " " + x.text + "\n";
		for (const clue &k : v.notes)
			s += k.text + "\n";
		return s;
	};
	for (const release_case &c : releases) {
		SCOPED_TRACE(c.name);
		std::vector<std::vector<unsigned char>> held;
		// All the bytes are in place before any pointer to them is taken below; adding to the
		// outer vector later could move its elements.
		for (const release_file &f : c.files)
			held.emplace_back(f.bytes.begin(), f.bytes.end());
		// One memo serves every patch of a release for both rounds, and a new one is made for the
		// next release, whose files share names such as readme.txt with different text.
		release_memo memo, full;
		// Starts at its limit, so it has to work without keeping anything further.
		full.bytes = memo_most;
		for (int round = 0; round < 2; round++)
			for (size_t i = 0; i < c.files.size(); i++) {
				// Only the IPS files are judged; the rest still go in as the others. The
				// comparison is sound for shorter and empty files, which simply do not match.
				if (c.files[i].bytes.compare(0, 5, "PATCH") != 0)
					continue;
				SCOPED_TRACE(c.files[i].name);
				std::vector<::release_file> others;
				for (size_t k = 0; k < c.files.size(); k++)
					if (k != i)
						others.push_back({c.files[k].name, &held[k], ""});
				::release_file mine{c.files[i].name, &held[i], ""};
				// The answer without a memo is worked out anew for each patch and round and is the
				// measure for both calls below.
				std::string alone = said(read_release(mine, others));
				EXPECT_EQ(said(read_release(mine, others, memo)), alone);
				EXPECT_EQ(said(read_release(mine, others, full)), alone);
			}
	}
}

} // namespace
