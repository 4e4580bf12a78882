// A ROM's identity: the hashes against their standards' test vectors, the
// cartridge's internal header and its sum, and the hashes a readme names
// with the ROM each one names.
#include "digest.h"
#include "hashes.h"
#include "rom.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// --- Hashes ----------------------------------------------------------------

struct vector_case {
	const char *name;
	std::string input;
	const char *crc32, *md5, *sha1; // null where the standard gives none
};

const std::string million_a(1000000, 'a');

const vector_case vectors[] = {
	// RFC 1321, A.5 (MD5), and FIPS 180 (SHA-1) where they give the same input
	{"empty", "", "00000000", "D41D8CD98F00B204E9800998ECF8427E", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
	{"a", "a", nullptr, "0CC175B9C0F1B6A831C399E269772661", nullptr},
	{"abc", "abc", "352441C2", "900150983CD24FB0D6963F7D28E17F72", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
	{"message digest", "message digest", nullptr, "F96B697D7CB7938D525A2F31AAF161D0", nullptr},
	{"the alphabet", "abcdefghijklmnopqrstuvwxyz", nullptr, "C3FCD3D76192E4007DFB496CCA67E13B", nullptr},
	{"62 letters and digits", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", nullptr,
	 "D174AB98D277D9F5A5611C2C9F419D9F", nullptr},
	{"80 digits", "12345678901234567890123456789012345678901234567890123456789012345678901234567890", nullptr,
	 "57EDF4A22BE3C955AC49DA2E2107B67A", nullptr},
	// FIPS 180: two blocks once padded, and a million bytes
	{"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", nullptr, nullptr,
	 "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
	{"a million a", million_a, nullptr, "7707D6AE4E027C70EEA2A935C2296F21", "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
	// the check value of CRC-32 as zip takes it
	{"123456789", "123456789", "CBF43926", nullptr, nullptr},
	// where the padding needs a block of its own: 55, 56 and 64 bytes
	{"55 bytes", std::string(55, 'x'), nullptr, nullptr, nullptr},
};

hashes hashed(const std::string &s, size_t piece)
{
	digest d;
	digest_start(d);
	for (size_t at = 0; at < s.size(); at += piece)
		digest_add(d, (const unsigned char *)s.data() + at, std::min(piece, s.size() - at));
	return digest_end(d);
}

// Both ways of taking SHA-1, where the CPU has its instructions: on them,
// and on the portable code.
std::vector<bool> sha1_ways()
{
	use_cpu_sha1(true);
	std::vector<bool> ways = {false};
	if (cpu_sha1())
		ways.push_back(true);
	return ways;
}

TEST(digest, test_vectors_in_pieces_of_any_size)
{
	for (bool cpu : sha1_ways()) {
		for (const vector_case &v : vectors) {
			use_cpu_sha1(cpu);
			SCOPED_TRACE(std::string(v.name) + (cpu ? ", SHA-1 on the CPU's instructions" : ""));
			hashes whole = hashed(v.input, v.input.size() + 1);
			if (v.crc32) {
				EXPECT_EQ(crc32_hex(whole.crc32), v.crc32);
			}
			if (v.md5) {
				EXPECT_EQ(hex_of(whole.md5, 16), v.md5);
			}
			if (v.sha1) {
				EXPECT_EQ(hex_of(whole.sha1, 20), v.sha1);
			}
			// The same in pieces that cut blocks anywhere.
			for (size_t piece : {1, 3, 63, 64, 65, 4097}) {
				hashes h = hashed(v.input, piece);
				EXPECT_EQ(h.crc32, whole.crc32) << piece;
				EXPECT_EQ(hex_of(h.md5, 16), hex_of(whole.md5, 16)) << piece;
				EXPECT_EQ(hex_of(h.sha1, 20), hex_of(whole.sha1, 20)) << piece;
			}
		}
	}
}

// The CPU's SHA-1 against the portable code on random bytes of every length
// up to 200 (the padding's every case, a block or two whole or cut) and on
// large ones that cross the slices the sums go over, whole and in pieces.
TEST(digest, cpu_sha1_matches_the_portable_code)
{
	use_cpu_sha1(true);
	if (!cpu_sha1())
		GTEST_SKIP() << "this CPU has no SHA instructions (or the build's target none)";
	std::vector<size_t> sizes;
	for (size_t n = 0; n <= 200; n++)
		sizes.push_back(n);
	for (size_t n : {8191, 8192, 8193, 65536 + 13, (1 << 20) + 7})
		sizes.push_back(n);
	uint32_t seed = 1;
	std::string bytes((1 << 20) + 7, 0);
	for (char &b : bytes) {
		seed = seed * 1103515245 + 12345;
		b = char(seed >> 23);
	}
	for (size_t n : sizes)
		for (size_t piece : {n + 1, size_t(7), size_t(100)}) {
			if (n > 100000 && piece == 7)
				continue;
			SCOPED_TRACE("length " + std::to_string(n) + " in pieces of " + std::to_string(piece));
			std::string s = bytes.substr(0, n);
			use_cpu_sha1(false);
			hashes slow = hashed(s, piece);
			use_cpu_sha1(true);
			hashes fast = hashed(s, piece);
			ASSERT_EQ(hex_of(fast.sha1, 20), hex_of(slow.sha1, 20));
			ASSERT_EQ(hex_of(fast.md5, 16), hex_of(slow.md5, 16));
			ASSERT_EQ(fast.crc32, slow.crc32);
		}
}

TEST(digest, padding_at_the_block_edges)
{
	// Lengths where the length field does or does not fit the last block,
	// against the sums of one byte more, less, and a known one.
	hashes h55 = hashed(std::string(55, 'a'), 7), h56 = hashed(std::string(56, 'a'), 7),
	       h64 = hashed(std::string(64, 'a'), 7);
	EXPECT_EQ(hex_of(h55.md5, 16), "EF1772B6DFF9A122358552954AD0DF65");
	EXPECT_EQ(hex_of(h56.md5, 16), "3B0C8AC703F828B04C6C197006D17218");
	EXPECT_EQ(hex_of(h64.md5, 16), "014842D480B571495A4A0363793F7367");
	EXPECT_EQ(hex_of(h55.sha1, 20), "C1C8BBDC22796E28C0E15163D20899B65621D65A");
	EXPECT_EQ(hex_of(h56.sha1, 20), "C2DB330F6083854C99D4B5BFB6E8F29F201BE699");
	EXPECT_EQ(hex_of(h64.sha1, 20), "0098BA824B5C16427BD7A1122A5A442A25EC644D");
}

// --- The ROM ---------------------------------------------------------------

// A ROM file in /tmp, removed afterwards.
struct rom_file {
	std::string path;
	explicit rom_file(const std::string &bytes, const char *ext = ".sfc")
	{
		char tmpl[] = "/tmp/ips-rom-XXXXXX";
		int fd = mkstemp(tmpl);
		close(fd);
		path = std::string(tmpl) + ext;
		rename(tmpl, path.c_str());
		FILE *fp = fopen(path.c_str(), "wb");
		fwrite(bytes.data(), 1, bytes.size(), fp);
		fclose(fp);
	}
	~rom_file() { unlink(path.c_str()); }
};

rom_identity identity(const std::string &bytes, const char *ext = ".sfc")
{
	rom_file f(bytes, ext);
	FILE *fp = fopen(f.path.c_str(), "rb");
	rom_identity id;
	EXPECT_TRUE(read_rom(fileno(fp), bytes.size(), is_nes_name(f.path.c_str()), id));
	fclose(fp);
	return id;
}

// Where a cartridge of size bytes answers for addr past its end: the high
// address bits drop one at a time, as its chips decode them (the way SNES
// emulators map a ROM whose size is no power of two).
size_t mirror(size_t addr, size_t size)
{
	size_t base = 0, mask = size_t(1) << 23;
	while (addr >= size) {
		while (!(addr & mask))
			mask >>= 1;
		addr -= mask;
		if (size > mask) {
			size -= mask;
			base += mask;
		}
		mask >>= 1;
	}
	return base + addr;
}

// The cartridge's sum: every address up to the next power of two, byte by byte.
unsigned sum_by_hand(const std::string &game)
{
	size_t full = 1;
	while (full < game.size())
		full *= 2;
	unsigned sum = 0;
	for (size_t a = 0; a < full; a++)
		sum += (unsigned char)game[mirror(a, game.size())];
	return sum & 0xFFFF;
}

// A game of size bytes with an internal header at at whose checksum is the
// game's own sum (or that plus bad); its bytes varied, or all fill.
std::string game(size_t size, uint32_t at, unsigned char mode, unsigned bad = 0, unsigned seed = 1, int fill = -1)
{
	std::string g(size, 0);
	for (size_t i = 0; i < size; i++)
		g[i] = fill < 0 ? char((i * 2654435761u + seed) >> 13) : char(fill);
	std::string title = "TEST GAME            ";
	g.replace(at, 21, title);
	g[at + 0x15] = char(mode);
	g[at + 0x17] = 0x0B;
	// A complement and checksum that add to 0xFFFF add 0x1FE to the sum
	// whatever they are: set them to 0xFFFF, 0, take the sum, then fix.
	g[at + 0x1C] = g[at + 0x1D] = char(0xFF);
	g[at + 0x1E] = g[at + 0x1F] = 0;
	unsigned sum = (sum_by_hand(g) + bad) & 0xFFFF;
	g[at + 0x1E] = char(sum & 0xFF);
	g[at + 0x1F] = char(sum >> 8);
	g[at + 0x1C] = char(~sum & 0xFF);
	g[at + 0x1D] = char((~sum >> 8) & 0xFF);
	return g;
}

struct rom_case {
	const char *name;
	std::string bytes;
	const char *ext;
	uint32_t skip;
	bool found;
	uint32_t at;
	bool good;
};

const std::string header(512, 0);

const rom_case roms[] = {
	{"LoROM, no header", game(0x80000, 0x7FC0, 0x20), ".sfc", 0, true, 0x7FC0, true},
	{"HiROM, no header", game(0x100000, 0xFFC0, 0x21), ".sfc", 0, true, 0xFFC0, true},
	{"HiROM with a copier header", header + game(0x100000, 0xFFC0, 0x31), ".smc", 512, true, 0xFFC0, true},
	{"a bad sum", game(0x80000, 0x7FC0, 0x20, 1), ".sfc", 0, true, 0x7FC0, false},
	{"every byte FF, the largest sum a KiB has", game(0x80000, 0x7FC0, 0x20, 0, 1, 0xFF), ".sfc", 0, true, 0x7FC0,
	 true},
	// sizes that are no power of two: the rest is mirrored
	{"1.5 MiB, mirrored twice", game(0x180000, 0xFFC0, 0x21), ".sfc", 0, true, 0xFFC0, true},
	{"3 MiB", game(0x300000, 0xFFC0, 0x21, 0, 7), ".sfc", 0, true, 0xFFC0, true},
	{"2.5 MiB, mirrored four times", game(0x280000, 0x7FC0, 0x20), ".sfc", 0, true, 0x7FC0, true},
	{"3.5 MiB, mirrored in two steps", game(0x380000, 0x7FC0, 0x20), ".sfc", 0, true, 0x7FC0, true},
	{"ExHiROM, 6 MiB", game(0x600000, 0x40FFC0, 0x25), ".sfc", 0, true, 0x40FFC0, true},
	{"no internal header: zeros", std::string(0x80000, 0), ".sfc", 0, false, 0, false},
	{"a NES ROM: its 16 bytes", std::string("NES\x1a", 4) + std::string(0x8000 + 12, 'n'), ".nes", 16, false, 0,
	 false},
	{"a .nes without iNES", std::string(0x8000, 'n'), ".NES", 0, false, 0, false},
};

TEST(rom, internal_header_and_hashes_both_ways)
{
	for (const rom_case &c : roms) {
		SCOPED_TRACE(c.name);
		rom_identity id = identity(c.bytes, c.ext);
		ASSERT_TRUE(id.hashed);
		EXPECT_EQ(id.skip, c.skip);
		hashes whole = hashed(c.bytes, 1 << 20), bare = hashed(c.bytes.substr(c.skip), 1 << 20);
		EXPECT_EQ(id.whole.crc32, whole.crc32);
		EXPECT_EQ(hex_of(id.whole.sha1, 20), hex_of(whole.sha1, 20));
		EXPECT_EQ(id.bare.crc32, bare.crc32);
		EXPECT_EQ(hex_of(id.bare.md5, 16), hex_of(bare.md5, 16));
		EXPECT_EQ(id.snes.found, c.found);
		if (c.found) {
			EXPECT_EQ(id.snes.at, c.at);
			EXPECT_EQ(id.snes.title, "TEST GAME");
			EXPECT_EQ(id.snes.good(), c.good) << std::hex << id.snes.sum << " " << id.snes.checksum;
		}
	}
}

TEST(rom, a_file_that_changes_size_while_read_is_an_error)
{
	rom_file f(std::string(0x8000, 1));
	FILE *fp = fopen(f.path.c_str(), "rb");
	rom_identity id;
	EXPECT_FALSE(read_rom(fileno(fp), 0x8000 + 1, false, id));
	fclose(fp);
}

// --- What a readme names ---------------------------------------------------

struct text_case {
	const char *name;
	std::string text;
	std::vector<std::string> expect; // "KIND HEX role state [file]" for each hash found, in order
};

const char *const role_names[] = {"base", "prepatched", "result", "none"};
const char *const state_names[] = {"unsaid", "with", "without"};

const std::string md5 = "C8FD6FB87F202DB2B3DBBCCFE1FDAA24", sha1 = "B0BD7E46C98C1CCF042BE0EA3401445C461B76BD";

const text_case texts[] = {
	// labelled by word, in the forms readmes write them
	{"a sentence names the ROM to patch", "Your ROM should have a CRC32 of 7E5929E8.\n",
	 {"CRC32 7E5929E8 base unsaid"}},
	{"a dash and 0x", "Apply to the original ROM.\nCRC-32: 0x7e5929e8\n", {"CRC32 7E5929E8 base unsaid"}},
	{"a block by labels", "Apply this patch only to an unheadered ROM with these.\n Hashes: CRC32 - EDE4B627\n"
	                      "   MD5 - " + md5 + "\n  SHA1 - " + sha1 + "\n",
	 {"CRC32 EDE4B627 base without", "MD5 " + md5 + " base without", "SHA-1 " + sha1 + " base without"}},
	{"a block by length", "Original ROM:\nCRC32: EDE4B627\n" + md5 + "\n" + sha1 + "\n",
	 {"CRC32 EDE4B627 base unsaid", "MD5 " + md5 + " base unsaid", "SHA-1 " + sha1 + " base unsaid"}},
	{"a ROM's details with no other word", "ROM: Game (Japan).sfc\nFile/ROM SHA-1: " + sha1 + "\n",
	 {"SHA-1 " + sha1 + " base unsaid"}},
	{"headered, said", "Apply it to a headered ROM (CRC32: 12345678).\n", {"CRC32 12345678 base with"}},
	{"no header, across a line", "apply onto a ROM with NO\nHeader (Rom checksum: E2B1, CRC32: 89276C88).\n",
	 {"CRC32 89276C88 base without"}},
	// the patched result
	{"after patching", "Original: CRC32 11111111\nAfter patching, your ROM's checksum should be: MD5 " + md5 + "\n",
	 {"CRC32 11111111 base unsaid", "MD5 " + md5 + " result unsaid"}},
	{"patched ROM, and unpatched", "Unpatched ROM CRC32: 11111111\nPatched ROM CRC32: 22222222\n",
	 {"CRC32 11111111 base unsaid", "CRC32 22222222 result unsaid"}},
	{"a ROM first patched by something else", "Apply over a ROM pre-patched with the translation v1.01:\n"
	                                          "CRC32: 33333333\n",
	 {"CRC32 33333333 prepatched unsaid"}},
	// no ROM's hash
	{"a changelog's versions", "Changelog\nv1.1: CRC32 44444444\nv1.0: CRC32 55555555\n",
	 {"CRC32 44444444 none unsaid", "CRC32 55555555 none unsaid"}},
	{"the patch file's own CRC", "Patch CRC32: 66666666\n", {"CRC32 66666666 none unsaid"}},
	{"a hash with no words about a ROM", "Thanks to everyone!\nCRC32: 77777777\n", {"CRC32 77777777 none unsaid"}},
	// not hashes at all
	{"the internal checksum's 4 digits", "Checksum: Good 0xBCEA\nInternal CRC 4EE9\n", {}},
	{"a label of another length", "MD5: 12345678\nCRC32: " + md5 + "\n", {}},
	{"32 digits alone", "Thanks\n" + md5 + "\n", {}},
	{"a word, not a hash", "The CRC32 is deadbeefcafe and abc12345x.\n", {}},
	// the shapes of real readmes
	{"lines ended in CR LF, the cue far above", "Unpatched ROM Checksum Info\r\n" + std::string(20, '\r') +
	                                             std::string("-----\r\nCRC-32: 11111111\r\n"),
	 {"CRC32 11111111 base unsaid"}},
	{"a size's field is no cue", "Information pertaining to the ROM:\nSize before patching: 1.50 MB\n"
	                             "Size after patching: 1.50 MB\n Header: None\n CRC32: 11111111\n",
	 {"CRC32 11111111 base without"}},
	{"a sum of another kind", "Original ROM:\nCRC-32: 11111111\n   MD4: " + md5 + "\n   MD5: " + md5 + "\n",
	 {"CRC32 11111111 base unsaid", "MD5 " + md5 + " base unsaid"}},
	{"a block headed as a patch's sums", "Unpatched ROM Checksum Info\nCRC-32: 11111111\n\n"
	                                     "Version 1.07 Patch Checksum Info\nCRC-32: 22222222\n",
	 {"CRC32 11111111 base unsaid", "CRC32 22222222 none unsaid"}},
	{"the header said after the hash", "- 1.5MB, CRC: 11111111, NO HEADER.\n", {"CRC32 11111111 none without"}},
	{"... on a ROM's line", "ROM: 1.5MB, CRC: 11111111, NO HEADER.\n", {"CRC32 11111111 base without"}},
	{"a word that merely holds a cue", "Helpful input from players is welcome.\nCRC32: 11111111\n",
	 {"CRC32 11111111 none unsaid"}},
	// the sentence that holds the hash, read in its language
	{"a revision that does not work", "Does NOT work with the Rev A ROM (CRC32 12345678).\n",
	 {"CRC32 12345678 none unsaid"}},
	{"Spanish: no funciona con", "No funciona con la ROM Rev A (CRC32 12345678).\n", {"CRC32 12345678 none unsaid"}},
	{"French: ne fonctionne pas", "Ne fonctionne pas avec la ROM Rev A (CRC32 12345678).\n",
	 {"CRC32 12345678 none unsaid"}},
	{"German: funktioniert nicht", "Funktioniert nicht mit dem Rev-A-ROM (CRC32 12345678).\n",
	 {"CRC32 12345678 none unsaid"}},
	{"Italian: non funziona", "Non funziona con la ROM Rev A (CRC32 12345678).\n", {"CRC32 12345678 none unsaid"}},
	{"Portuguese: não funciona", "Não funciona com a ROM Rev A (CRC32 12345678).\n", {"CRC32 12345678 none unsaid"}},
	{"Japanese: 動きません", "Rev A の ROM (CRC32 12345678) では動きません。\n", {"CRC32 12345678 none unsaid"}},
	{"a bad dump, not to use", "Bad dump: CRC32 12345678 (do not use)\n", {"CRC32 12345678 none unsaid"}},
	{"the translated ROM", "Translated ROM CRC32: 12345678\n", {"CRC32 12345678 result unsaid"}},
	{"Spanish: ROM traducida", "ROM traducida: CRC32 12345678\n", {"CRC32 12345678 result unsaid"}},
	{"French: ROM traduite", "ROM traduite : CRC32 12345678\n", {"CRC32 12345678 result unsaid"}},
	{"German: ROM übersetzt", "ROM übersetzt: CRC32 12345678\n", {"CRC32 12345678 result unsaid"}},
	{"Italian: ROM tradotta", "ROM tradotta: CRC32 12345678\n", {"CRC32 12345678 result unsaid"}},
	{"Portuguese: ROM traduzida", "ROM traduzida: CRC32 12345678\n", {"CRC32 12345678 result unsaid"}},
	{"Japanese: 翻訳後", "翻訳後のROM CRC32: 12345678\n", {"CRC32 12345678 result unsaid"}},
	{"Japanese: 元の", "元のROM CRC32: 12345678\n", {"CRC32 12345678 base unsaid"}},
	{"the result's words on the line above", "Translated ROM\nCRC32: 12345678\n", {"CRC32 12345678 result unsaid"}},
	{"the original English ROM is the ROM to patch", "Original English ROM CRC32: 12345678\n",
	 {"CRC32 12345678 base unsaid"}},
	{"an order to patch the English ROM", "Apply this patch to the English ROM, CRC32 12345678.\n",
	 {"CRC32 12345678 base unsaid"}},
	{"another group's ROM, in a thanks", "Thanks to Foo Group for their translated ROM (CRC32 12345678).\n",
	 {"CRC32 12345678 none unsaid"}},
	{"the zip's", "The zip's SHA-1: " + sha1 + "\n", {"SHA-1 " + sha1 + " none unsaid"}},
	{"the archive's", "MD5 of the archive: " + md5 + "\n", {"MD5 " + md5 + " none unsaid"}},
	{"a changelog's version", "v1.1 (CRC32 12345678): fixed typos\n", {"CRC32 12345678 none unsaid"}},
	{"a patch file's, by its name", "CRC32 of Game.ips: 12345678\n", {"CRC32 12345678 none unsaid"}},
	{"an MSU-1 pack's", "The MSU-1 pack's CRC32: 12345678\n", {"CRC32 12345678 none unsaid"}},
	{"the image the project is based off", "The image file that the project has been based off of is known as "
	                                        "Game (J), with a CRC32 checksum value of 12345678.\n",
	 {"CRC32 12345678 base unsaid"}},
	// a hash split from its words by a line break
	{"its label at the end of the line above", "Please use the ROM whose CRC32 is\n12345678\n",
	 {"CRC32 12345678 base unsaid"}},
	{"the result's words and label above", "The translated ROM should have the CRC32\n12345678\n",
	 {"CRC32 12345678 result unsaid"}},
	{"a blank line between", "Your ROM must match this CRC32:\n\n12345678\n", {"CRC32 12345678 base unsaid"}},
	{"a ROM named far above, with no words for the hash", "About the ROM hack\n" +
	     [] {
		     std::string s;
		     for (int i = 0; i < 15; i++)
			     s += "The story goes on in the castle, where the heroes meet.\n";
		     return s;
	     }() + "CRC32: 12345678\n",
	 {"CRC32 12345678 none unsaid"}},
	// several revisions' rows, and the one that works
	{"only Rev 1 works", "ROM (Rev 0) CRC32: AAAAAAAA\nROM (Rev 1) CRC32: BBBBBBBB\nOnly Rev 1 works.\n",
	 {"CRC32 AAAAAAAA none unsaid", "CRC32 BBBBBBBB base unsaid"}},
	{"works only with v1.1", "Original ROM:\nv1.0 CRC32: AAAAAAAA\nv1.1 CRC32: BBBBBBBB\nThe patch works only with v1.1.\n",
	 {"CRC32 AAAAAAAA none unsaid", "CRC32 BBBBBBBB base unsaid"}},
	{"Spanish: solo funciona con", "ROM Rev A CRC32: AAAAAAAA\nROM Rev B CRC32: BBBBBBBB\nSolo funciona con la Rev B.\n",
	 {"CRC32 AAAAAAAA none unsaid", "CRC32 BBBBBBBB base unsaid"}},
	{"two revisions and no word of which", "ROM (Rev 0) CRC32: AAAAAAAA\nROM (Rev 1) CRC32: BBBBBBBB\n",
	 {"CRC32 AAAAAAAA base unsaid", "CRC32 BBBBBBBB base unsaid"}},
	// tied to a file of the release
	{"another revision's file", "game-rev1.ips: apply to Rev 1, CRC32 88888888\n",
	 {"CRC32 88888888 base unsaid game-rev1.ips"}},
	{"this patch's own file", "game redux.ips: apply to the original, CRC32 99999999\n", {"CRC32 99999999 base unsaid"}},
	{"a heading with the name less its extension", "Do not apply game-rev1.ips over it.\n* Game Redux:\n"
	                                               "  Apply to this ROM: CRC32: 99999999\n",
	 {"CRC32 99999999 base unsaid"}},
	{"another file by its name less its extension", "* Game-rev1 section:\n  Apply to this ROM: CRC32: 99999999\n",
	 {"CRC32 99999999 base unsaid game-rev1.ips"}},
	// A hash far into a long line is looked at in the window around it:
	// its file name is the one just before it, not one at its offset in
	// the whole line (which once read past the window's end).
	{"a patch's file name far into a long line", std::string(500, 'x') + " Patch.ips CRC32: 88888888\n",
	 {"CRC32 88888888 none unsaid"}},
};

TEST(hashes, which_rom_each_names)
{
	const std::vector<std::string> names = {"game redux.ips", "game-rev1.ips"};
	for (const text_case &c : texts) {
		SCOPED_TRACE(c.name);
		std::vector<std::string> got;
		for (const named_hash &h : hashes_in_text(c.text, names, "readme.txt")) {
			std::string s = std::string(kind_name(h.kind)) + " " + h.hex + " " + role_names[h.role] + " " +
			                state_names[h.state];
			if (!h.file.empty())
				s += " " + h.file;
			got.push_back(s);
			EXPECT_EQ(h.where, "readme.txt");
		}
		EXPECT_EQ(got, c.expect);
	}
}

// A hash whose role its own sentence gave is quoted with that sentence,
// not with the words above it that named another ROM.
TEST(hashes, quoted_with_the_words_that_gave_their_role)
{
	std::vector<named_hash> h = hashes_in_text("Apply to the original ROM, CRC32 11111111.\nTranslated ROM\n"
	                                           "CRC32: 22222222\n",
	                                           {"game.ips"}, "readme.txt");
	ASSERT_EQ(h.size(), 2u);
	EXPECT_EQ(h[1].role, role_result);
	EXPECT_EQ(h[1].quote, "Translated ROM CRC32: 22222222");
}

TEST(hashes, a_bps_names_its_source_and_target)
{
	// "BPS1", source size 0x100000 (varint), target size, metadata size 0,
	// then the three CRC32s little-endian.
	std::string bps = std::string("BPS1") + "\x80\xbf\x3f" + "\x80\xbf\x3f" + "\x80" +
	                  std::string("\x78\x56\x34\x12" "\x21\x43\x65\x87" "\0\0\0\0", 12);
	std::vector<named_hash> h = sibling_hashes((const unsigned char *)bps.data(), bps.size(), "game.bps");
	ASSERT_EQ(h.size(), 2u);
	EXPECT_EQ(h[0].hex, "12345678");
	EXPECT_EQ(h[0].role, role_base);
	EXPECT_EQ(h[1].hex, "87654321");
	EXPECT_EQ(h[1].role, role_result);
}

} // namespace
