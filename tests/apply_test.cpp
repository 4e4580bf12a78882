// Runs ips-apply as a user would: on every row of its table against the
// tests' own applier with the header fitted by hand, on random patches and
// ROMs; its refusals; patches cut at every length; and failures injected
// where strace is there. Every case checks that OUT is whole or absent, and
// that no temporary file is left.
#include "apply.h"
#include "bed.h"
#include "delta_patch.h"
#include "patch.h"
#include "run.h"
#include "zip.h"

#include <algorithm>
#include <dirent.h>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// 512 serves both as a length and as a distance: this many bytes are put before a game or cut off
// it, and a record aimed at a headered ROM lies this much later. The record at 0x101DC in one
// patch below and the one at 0xFFDC in its twin thus reach the same byte of the game.
const uint32_t header = 0x200;

// Prints the checksum as eight upper-case digits with leading zeros, since the rows compare it as
// text with the program's report and also write it into readmes. A value of 0x1F2E comes out as
// 00001F2E.
std::string crc_hex(const std::string &s)
{
	// Eight digits and the closing NUL: a 32-bit value cannot need more under this format.
	char b[9];
	snprintf(b, sizeof b, "%08X", test_crc32(s));
	return b;
}

// Fills n bytes from a generator with a fixed seed, so each run of the tests gets the same ROM for
// the same seed, and two seeds give ROMs with different bytes and hashes. Each byte is the low
// eight bits of one draw.
std::string noise(size_t n, unsigned seed)
{
	std::mt19937 rng(seed);
	std::string s(n, 0);
	for (char &c : s)
		c = char(rng());
	return s;
}

// The patched ROM as the tests' applier gives it, for each row: the patch
// applied to the ROM with a header fitted where the patch wants one and the
// ROM lacks it (then cut away), or to the game behind the ROM's header
// (which is then put back).
std::string expected(const std::string &patch, const std::string &rom, bool made_with, bool rom_with)
{
	// Where the two flags agree, the ROM is patched as it stands and both conversions below are
	// passed over. Where they differ, exactly one of them runs here and its counterpart runs at
	// the end, so the result has a header just when the ROM had one.
	std::string fitted = rom;
	if (made_with && !rom_with)
		fitted = std::string(header, 0) + rom;
	if (!made_with && rom_with)
		fitted = rom.substr(header);
	// The applier is given the patch's offsets unchanged; it is the file that was shifted to suit
	// them. This reaches the answer by another road than moving each record, which is what the
	// program reports doing, so a mistake in the shifting would show as a difference.
	applied a = apply_patch(patch, fitted);
	std::string out = a.target.bytes(0, a.target.size);
	// Three bytes after the marker: the result's size.
	if (a.state == applied::ok && patch.size() - a.end == 3) {
		// The size is big-endian and counts bytes of the fitted file, so it has to be used before
		// a header is cut away or put back. With 0x80200 after the marker and a bare ROM, 0x80200
		// bytes are taken here and the cut below leaves 0x80000, or 524,288, the number the table
		// expects.
		uint64_t size = uint64_t((unsigned char)patch[a.end]) << 16 | (unsigned char)patch[a.end + 1] << 8 |
		                (unsigned char)patch[a.end + 2];
		// Reading to the given size does both jobs: a smaller size drops the tail, and a larger
		// one is filled with zeros, because the sparse image reads as zeros past its end.
		out = a.target.bytes(0, size);
	}
	// A size after the marker may leave less than a header's worth of bytes. substr would throw
	// for a start past the end, so such a result becomes an empty file instead.
	if (made_with && !rom_with)
		out = out.size() > header ? out.substr(header) : "";
	// The header comes from the ROM itself and not from zeros, so a program that lost or altered
	// it would fail the comparison.
	if (!made_with && rom_with)
		out = rom.substr(0, header) + out;
	return out;
}

// The names in a folder other than the case's own inputs and OUT.
std::vector<std::string> leftovers(const std::string &dir, const std::vector<std::string> &known)
{
	// Collects each name that the caller did not list; stderr.txt is passed over, so callers need
	// not name it. The order is whatever readdir gives, which does not matter because the callers
	// compare the list with an empty one, and a failure prints the stray names.
	std::vector<std::string> left;
	if (DIR *d = opendir(dir.c_str())) {
		while (dirent *e = readdir(d)) {
			std::string n = e->d_name;
			if (n != "." && n != ".." && n != "stderr.txt" && std::find(known.begin(), known.end(), n) == known.end())
				left.push_back(n);
		}
		closedir(d);
	}
	return left;
}

// Patches that the checker judges confidently either way, and one it cannot
// tell about: an agreeing checksum and a map mode, 0x200 late or in place.
const std::string with = magic + plain(0x101DC, hex("12 34 ED CB")) + plain(0x101D5, "\x21") + marker;
// The four bytes are two little-endian words, 0x3412 and 0xCBED, which add up to 0xFFFF: that is
// what makes the checksum and its complement agree. The twin above holds the same bytes 0x200
// later, so only the position tells the two patches apart.
const std::string without = magic + plain(0xFFDC, hex("12 34 ED CB")) + plain(0xFFD5, "\x21") + marker;
// The run covers 0x100 to 0x2FF and so crosses 0x200. Read as made for a headered ROM, its first
// half falls into the header; read the other way, all of it falls into the game. A row that uses
// this patch therefore gets different output for each reading, and a wrong choice cannot pass
// unnoticed.
const std::string unknown = magic + plain(0x2345, "ab") + rle(0x100, 0x200, 0x7E) + marker;

// One MiB exactly, a whole number of KiB, so its size says that it has no header. The constants
// from here to the tables are initialized in the order they are written, so each must stay below
// those it is built from.
const std::string rom_bare = noise(0x100000, 1);
// The header is filled with 0x11 and not with zeros, so that a header kept from the ROM can be
// told from one that the program made up itself.
const std::string rom_hdr = std::string(header, '\x11') + rom_bare;
// The same size as the bare ROM but other bytes: a refusal of it can rest on the contents and
// hashes, not on the length.
const std::string other = noise(0x100000, 2);
// Four bytes of id and twelve of noise make the 16-byte header, and 0x8000 bytes of game follow:
// 32,784 bytes in all, the number one of the rows expects in the report.
const std::string nes_rom = std::string("NES\x1a", 4) + noise(0x8000 + 12, 3);
// Writes a NES ROM's 16-byte header at 0, and a byte of its game.
const std::string nes_patch = magic + plain(0, std::string("NES\x1a\x02\x01", 6) + std::string(10, 0)) +
                              plain(0x4010, "\xea") + marker;

// Used for regular files and for symbolic links alike; for a link, bytes holds the path it points
// to, read relative to the case's folder unless it is absolute.
struct file {
	std::string name, bytes;
};

// What must be true of OUT afterwards. With absent, nothing may exist under that name, unless it
// names an input; with written, its bytes are compared with the expected result; with kept,
// something was there beforehand, and the checks on the inputs and links prove it unchanged.
enum class out_is { absent, written, kept };

// Rows fill these fields by position, so a new field belongs at the end with a default value; put
// in the middle, it would shift the values of the existing rows. Rows that need a late field spell
// out the ones before it with empty values.
struct apply_case {
	const char *name;
	// For a row that is to write something the last argument must be OUT, because run_case takes
	// it from there.
	std::vector<std::string> args;
	std::vector<file> files;
	// The exit status, as the rows use it: 0 for success, 2 when the choice is left open or the
	// evidence contradicts --made-for, 3 for bad usage, unusable input or a failed write, and 4
	// when the ROM is not one to patch. A program ended by a signal gives 128 plus the signal's
	// number.
	int status;
	std::string has;     // a line of the output begins with this
	out_is out;
	bool made_with = false, rom_with = false; // the row, when written
	std::string patch = "";  // p.ips, when written: the one applied
	std::string rom = "";
	// Words put before the program's own command, as for strace. A row that has them is also
	// excused from the check on standard error.
	std::vector<std::string> wrapper = {};
	std::string has_on_windows = ""; // where Windows says it otherwise
	std::vector<file> links = {};    // symbolic links: each name and where it points
	std::string out_bytes = "";      // OUT, where the tests' IPS applier does not give it
};

// Whether the program is the WebAssembly build, run by node: its runner
// copies the folder's files in and out, and knows no links.
bool wasm_program()
{
	// The last word of the command is looked at because node comes first there and the script it
	// runs comes after it.
	return command.back().ends_with(".js");
}

// Makes one readme line that names a ROM by its CRC32. The words before the hash tell the program
// what the hash belongs to: the rows pass others to name the original ROM or the patched result,
// and join two such lines to name both.
std::string readme_naming(const std::string &rom, const char *before = "Your ROM should have CRC32: ")
{
	return std::string(before) + crc_hex(rom) + "\n";
}

// Paired with the patch that tells nothing by its own bytes, this sentence is what tips the
// verdict to without, so a row that succeeds shows that the readme was found and read.
const std::string unheadered_readme = "Apply this patch only to an unheadered ROM.\n";
// A Word 2007 readme: a zip of XML, its sentence in two runs.
const std::string docx = zip_of(
	{{"[Content_Types].xml", "<Types/>"},
	 {"word/document.xml", "<w:document><w:body><w:p><w:r><w:t>Apply this patch only to an </w:t></w:r><w:r>"
	                       "<w:t>unheadered ROM.</w:t></w:r></w:p></w:body></w:document>", 8}});


// BPS and UPS: a hack of rom_bare, made from each form of the ROM the
// patches of releases are made from.
std::string hacked(const std::string &rom)
{
	// The three changes differ in kind: a text replaced, a block altered throughout, and a tail
	// added. From the 1 MiB ROM they make a target of 0x108000 bytes.
	std::string t = rom;
	// The new title is 21 characters long, padded with spaces to the length it replaces. A shorter
	// or longer one would move the rest of the game.
	t.replace(0x7FC0, 21, "A HACK OF THE TESTS  ");
	// XOR with a value other than zero changes every byte it touches, so all 2,048 bytes of this
	// block differ from the source whatever the noise held.
	for (size_t i = 0x10000; i < 0x10800; i++)
		t[i] = char(t[i] ^ 0x5A);
	return t + noise(0x8000, 9); // grown by 32 KiB
}
const std::string zeros(header, '\0');
const std::string hack = hacked(rom_bare);
const std::string bps_bare = bps_of(rom_bare, hack, 1, "<made>by the tests</made>");
const std::string ups_bare = ups_of(rom_bare, hack);
// Its source is the game behind 512 zeros, which is neither the bare ROM nor the one with 0x11 in
// its header. The program can match the source's CRC32 only by trying a header of zeros, which the
// rows check from both forms of the ROM.
const std::string bps_zeros = bps_of(zeros + rom_bare, zeros + hack, 2);
// Here the source includes the ROM's own 0x11 header. A bare ROM cannot be turned into that source
// by adding zeros, so the table expects a refusal for it, and success only on the headered ROM.
const std::string bps_hdr = bps_of(rom_hdr, rom_hdr.substr(0, header) + hack, 3);
// Returns a copy with one bit changed, so the intact patch stays usable for other rows. A CRC32
// detects any single-bit change, so the damage is sure to disagree with the checksum that the
// patch carries. The position must lie inside the patch.
std::string flipped(std::string p, size_t at)
{
	p[at] ^= 1;
	return p;
}

// A generated game (tests/bed.h), a hack of it and its patch, made by
// diffing for the game without a header: the patch's bytes tell little,
// the ROM's tell it all.
const bed::rom bed_game = bed::make_rom(0x80000, false, 7);
// Made from the bare game, and used again below as a ROM in its own right: a file that holds the
// patch's bytes already, which the program must refuse to patch a second time.
const bed::bytes bed_hack = bed::hacked(bed_game, bed::edits, 2048, false, 11);
const std::string bed_patch = bed::patch_of(bed_game.game, bed_hack, bed::differ, 0);
const std::string bed_rom(bed_game.game.begin(), bed_game.game.end());
// The patch was made for the bare game, so on this headered copy the right result has each record
// moved 512 bytes later. Its size tells that it has a header, while its game bytes tell which
// reading of the patch fits.
const std::string bed_rom_hdr = std::string(header, '\0') + bed_rom;
const std::string bed_patched(bed_hack.begin(), bed_hack.end());

const char *const made_for_line = "made for a ROM";

// In each row the arguments, the input files, the status, a line's beginning and the state of OUT
// come first. For a written row the two flags and the patch and ROM follow, from which expected()
// works out the bytes. BPS and UPS rows leave patch and ROM empty and give the whole result in the
// last field. When adding a row, its patch and ROM fields must match the files it lists, since
// nothing else ties them together.
const std::vector<apply_case> cases = {
	// every row of the table
	{"with, on a ROM with", {"p.ips", "rom.smc", "out.smc"}, {{"p.ips", with}, {"rom.smc", rom_hdr}}, 0,
	 "applying: the patch as it is", out_is::written, true, true, with, rom_hdr},
	{"with, on a ROM without", {"p.ips", "rom.sfc", "out.sfc"}, {{"p.ips", with}, {"rom.sfc", rom_bare}}, 0,
	 "applying: every record moved 512 bytes toward the start", out_is::written, true, false, with, rom_bare},
	{"without, on a ROM without", {"p.ips", "rom.sfc", "out.sfc"}, {{"p.ips", without}, {"rom.sfc", rom_bare}}, 0,
	 "applying: the patch as it is", out_is::written, false, false, without, rom_bare},
	{"without, on a ROM with", {"p.ips", "rom.smc", "out.smc"}, {{"p.ips", without}, {"rom.smc", rom_hdr}}, 0,
	 "applying: every record moved 512 bytes later", out_is::written, false, true, without, rom_hdr},

	// --made-for, where the evidence cannot tell, and against it
	{"cannot tell: nothing written", {"p.ips", "rom.sfc", "out.sfc"}, {{"p.ips", unknown}, {"rom.sfc", rom_bare}}, 2,
	 "nothing written: the patch's readme must tell", out_is::absent},
	{"--made-for with", {"--made-for", "with", "p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", unknown}, {"rom.sfc", rom_bare}}, 0, "made for a ROM with the 512-byte header, as --made-for says",
	 out_is::written, true, false, unknown, rom_bare},
	{"--made-for=without", {"--made-for=without", "p.ips", "rom.smc", "out.smc"},
	 {{"p.ips", unknown}, {"rom.smc", rom_hdr}}, 0, "made for a ROM without the 512-byte header, as --made-for says",
	 out_is::written, false, true, unknown, rom_hdr},
	{"--made-for against the evidence", {"--made-for", "without", "p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", with}, {"rom.sfc", rom_bare}}, 2,
	 "refused: --made-for without, but the evidence says made for a ROM with the 512-byte header (", out_is::absent},
	{"--made-for agreeing", {"--made-for", "with", "p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", with}, {"rom.sfc", rom_bare}}, 0, "applying:", out_is::written, true, false, with, rom_bare},
	{"--made-for something else", {"--made-for", "maybe", "p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", with}, {"rom.sfc", rom_bare}}, 3, "usage: ", out_is::absent},
	{"--made-for twice, differing", {"--made-for", "with", "--made-for=without", "p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", unknown}, {"rom.sfc", rom_bare}}, 3, "usage: ", out_is::absent},
	{"--made-for twice, agreeing", {"--made-for", "with", "--made-for=with", "p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", unknown}, {"rom.sfc", rom_bare}}, 0, "made for a ROM with the 512-byte header, as --made-for says",
	 out_is::written, true, false, unknown, rom_bare},
	{"a ROM of no header size", {"p.ips", "rom.sfc", "out.sfc"}, {{"p.ips", with}, {"rom.sfc", rom_bare + "x"}}, 2,
	 "nothing written: the ROM's size does not tell whether it has a header; where it is the ROM the patch was made "
	 "for, --made-for with applies the patch as it is",
	 out_is::absent},
	{"a ROM of no header size, --made-for", {"--made-for", "with", "p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", with}, {"rom.sfc", rom_bare + "x"}}, 0,
	 "warning: the ROM's size does not tell whether it has a header: the patch is applied as it is", out_is::written,
	 true, true, with, rom_bare + "x"},
	{"a release file that is not there", {"--release", "readme.txtt", "p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", without}, {"rom.sfc", rom_bare}, {"readme.txt", readme_naming(rom_bare)}}, 3,
	 "cannot open release file readme.txtt: No such file or directory", out_is::absent},

	// the ROM's own bytes, weighed as the checker weighs them
	{"the ROM decides where the patch's bytes cannot", {"p.ips", "rom.smc", "out.smc"},
	 {{"p.ips", bed_patch}, {"rom.smc", bed_rom_hdr}}, 0, "  note: the ROM decided", out_is::written, false, true,
	 bed_patch, bed_rom_hdr},
	{"--made-for against the ROM's bytes", {"--made-for", "with", "p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", bed_patch}, {"rom.sfc", bed_rom}}, 2,
	 "refused: --made-for with, but the evidence says made for a ROM without the 512-byte header", out_is::absent},
	{"a ROM that holds the patch already", {"--made-for", "without", "p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", bed_patch}, {"rom.sfc", bed_patched}}, 4,
	 "nothing written: ROM rom.sfc holds this patch already: it is patched; --force writes it all the same",
	 out_is::absent},

	// the ROM the release names
	{"the named ROM", {"--release", "readme.txt", "p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", without}, {"rom.sfc", rom_bare}, {"readme.txt", readme_naming(rom_bare)}}, 0,
	 "rom: matches the readme's CRC32 " + crc_hex(rom_bare) + " of the ROM to patch (readme.txt:", out_is::written,
	 false, false, without, rom_bare},
	{"the named ROM with a header", {"--release", "readme.txt", "p.ips", "rom.smc", "out.smc"},
	 {{"p.ips", without}, {"rom.smc", rom_hdr}, {"readme.txt", readme_naming(rom_bare)}}, 0,
	 "rom: matches the readme's CRC32 " + crc_hex(rom_bare) + " of the ROM to patch once its 512-byte header is removed",
	 out_is::written, false, true, without, rom_hdr},
	{"not the named ROM", {"--release", "readme.txt", "p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", without}, {"rom.sfc", other}, {"readme.txt", readme_naming(rom_bare)}}, 4,
	 "rom: does not match the CRC32 " + crc_hex(rom_bare) + " of the ROM to patch", out_is::absent},
	{"not the named ROM, forced", {"--force", "--release", "readme.txt", "p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", without}, {"rom.sfc", other}, {"readme.txt", readme_naming(rom_bare)}}, 0, "rom: does not match",
	 out_is::written, false, false, without, other},
	{"already patched", {"--release", "readme.txt", "p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", without}, {"rom.sfc", other},
	  {"readme.txt", readme_naming(rom_bare, "Original ROM: CRC32 ") + readme_naming(other, "Patched ROM: CRC32 ")}},
	 4, "rom: does not match the CRC32 " + crc_hex(rom_bare) + " of the ROM to patch", out_is::absent},
	{"already patched, and no --force offered", {"--release", "readme.txt", "p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", without}, {"rom.sfc", other},
	  {"readme.txt", readme_naming(rom_bare, "Original ROM: CRC32 ") + readme_naming(other, "Patched ROM: CRC32 ")}},
	 4, "nothing written: ROM rom.sfc is patched already: it has the hash the release names for the patched result\n",
	 out_is::absent},
	{"the patched result named", {"--release", "readme.txt", "p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", without}, {"rom.sfc", rom_bare},
	  {"readme.txt", readme_naming(apply_patch(without, rom_bare).target.bytes(0, rom_bare.size()),
	                               "After patching: CRC32 ")}},
	 0, "result: matches the readme's CRC32", out_is::written, false, false, without, rom_bare},
	{"another patched result named", {"--release", "readme.txt", "p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", without}, {"rom.sfc", rom_bare}, {"readme.txt", "After patching: CRC32 01234567\n"}}, 0,
	 "warning: the result has none of the hashes", out_is::written, false, false, without, rom_bare},

	// a release's archive and a document, read as ips-header-check reads them
	{"a release's zip names another ROM", {"--release", "r.zip", "p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", without}, {"rom.sfc", other}, {"r.zip", zip_of({{"p.ips", without}, {"readme.txt", readme_naming(rom_bare), 8}})}},
	 4, "rom: does not match the CRC32 " + crc_hex(rom_bare) + " of the ROM to patch (readme.txt:", out_is::absent},
	{"a release's zip whose readme tells", {"--release", "r.zip", "p.ips", "rom.smc", "out.smc"},
	 {{"p.ips", unknown}, {"rom.smc", rom_hdr}, {"r.zip", zip_of({{"docs/readme.txt", unheadered_readme, 8}})}}, 0,
	 "  without: r.zip/docs/readme.txt: \"Apply this patch only to an unheadered ROM.\"", out_is::written, false, true,
	 unknown, rom_hdr},
	{"a Word readme", {"--release", "readme.docx", "p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", unknown}, {"rom.sfc", rom_bare}, {"readme.docx", docx}}, 0,
	 "made for a ROM without the 512-byte header", out_is::written, false, false, unknown, rom_bare},
	{"a release's zip that cannot be read", {"--release", "r.zip", "p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", without}, {"rom.sfc", rom_bare}, {"r.zip", std::string("PK\x03\x04", 4)}}, 3,
	 "cannot read archive r.zip: it is cut short or damaged", out_is::absent},
	// The patch's name is evidence without a release too: here it stops
	// the bytes' verdict, and nothing is written.
	{"the patch's name against its bytes", {"p [headerless].ips", "rom.sfc", "out.sfc"},
	 {{"p [headerless].ips", with}, {"rom.sfc", rom_bare}}, 2, "  without: the name's marker \"headerless\"",
	 out_is::absent},

	// the IPS truncation extension, and other bytes after the marker
	{"a size after the marker", {"p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", without + be24(0x80000)}, {"rom.sfc", rom_bare}}, 0, "the patch sets the result's size: 524,288",
	 out_is::written, false, false, without + be24(0x80000), rom_bare},
	{"a size after the marker, moved for the header", {"p.ips", "rom.smc", "out.smc"},
	 {{"p.ips", without + be24(0x80000)}, {"rom.smc", rom_hdr}}, 0, "the patch sets the result's size: 524,800",
	 out_is::written, false, true, without + be24(0x80000), rom_hdr},
	{"a size after the marker, for a header the ROM lacks", {"p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", with + be24(0x80200)}, {"rom.sfc", rom_bare}}, 0, "the patch sets the result's size: 524,288",
	 out_is::written, true, false, with + be24(0x80200), rom_bare},
	{"a size after the marker, under half the ROM", {"p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", without + be24(0x7FFFF)}, {"rom.sfc", rom_bare}}, 0,
	 "warning: that is less than half the ROM's 1,048,576 bytes; the file is written as the patch says",
	 out_is::written, false, false, without + be24(0x7FFFF), rom_bare},
	{"one record", {"--made-for", "without", "p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", magic + plain(0x2345, "ab") + marker}, {"rom.sfc", rom_bare}}, 0,
	 "wrote out.sfc: 1,048,576 bytes, 1 record applied\n", out_is::written, false, false,
	 magic + plain(0x2345, "ab") + marker, rom_bare},
	{"other bytes after the marker", {"p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", without + "junk"}, {"rom.sfc", rom_bare}}, 0, "note: 4 bytes after the patch's end marker",
	 out_is::written, false, false, without, rom_bare},

	// OUT: never an input, never replaced without --force
	{"OUT exists", {"p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", without}, {"rom.sfc", rom_bare}, {"out.sfc", "mine"}}, 3,
	 "output out.sfc exists: not replaced without --force", out_is::kept},
	{"OUT exists, --force", {"--force", "p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", without}, {"rom.sfc", rom_bare}, {"out.sfc", "mine"}}, 0, "wrote out.sfc", out_is::written, false,
	 false, without, rom_bare},
	{"OUT is the ROM", {"--force", "p.ips", "rom.sfc", "rom.sfc"}, {{"p.ips", without}, {"rom.sfc", rom_bare}}, 3,
	 "output rom.sfc is the patch, the ROM or a release file", out_is::absent},
	{"OUT is the ROM by another path", {"--force", "p.ips", "rom.sfc", "./rom.sfc"},
	 {{"p.ips", without}, {"rom.sfc", rom_bare}}, 3, "output ./rom.sfc is the patch, the ROM or a release file",
	 out_is::absent},
	{"OUT is the patch", {"--force", "p.ips", "rom.sfc", "p.ips"}, {{"p.ips", without}, {"rom.sfc", rom_bare}}, 3,
	 "output p.ips is the patch", out_is::absent},
	{"OUT is a release file", {"--force", "--release", "readme.txt", "p.ips", "rom.sfc", "readme.txt"},
	 {{"p.ips", without}, {"rom.sfc", rom_bare}, {"readme.txt", "hello\n"}}, 3, "output readme.txt is the patch",
	 out_is::absent},
	{"OUT is a folder", {"--force", "p.ips", "rom.sfc", "."}, {{"p.ips", without}, {"rom.sfc", rom_bare}}, 3,
	 "output . exists and is not a regular file", out_is::absent, false, false, "", "", {},
	 "cannot use output .: Permission denied"}, // a folder cannot be opened there
	// A link as OUT is neither replaced nor written through, with --force or
	// without, dangling or not.
	{"OUT a link to a file, --force", {"--force", "p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", without}, {"rom.sfc", rom_bare}, {"mine.sfc", "mine"}}, 3,
	 "output out.sfc is a symbolic link: not written, nor what it points to", out_is::kept, false, false, "", "", {},
	 "", {{"out.sfc", "mine.sfc"}}},
	{"OUT a link to a device, --force", {"--force", "p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", without}, {"rom.sfc", rom_bare}}, 3,
	 "output out.sfc is a symbolic link: not written, nor what it points to", out_is::kept, false, false, "", "", {},
	 "", {{"out.sfc", "/dev/null"}}},
	{"OUT a dangling link", {"p.ips", "rom.sfc", "out.sfc"}, {{"p.ips", without}, {"rom.sfc", rom_bare}}, 3,
	 "output out.sfc is a symbolic link: not written, nor what it points to", out_is::kept, false, false, "", "", {},
	 "", {{"out.sfc", "none.sfc"}}},
	{"OUT in a folder that is not there", {"p.ips", "rom.sfc", "none/out.sfc"},
	 {{"p.ips", without}, {"rom.sfc", rom_bare}}, 3, "cannot create a file beside output none/out.sfc", out_is::absent},


	// BPS and UPS: the form of the ROM that is the patch's source, by its CRC32
	{"BPS for a ROM without, on a ROM without", {"p.bps", "rom.sfc", "out.sfc"},
	 {{"p.bps", bps_bare}, {"rom.sfc", rom_bare}}, 0, "applying: the patch to the ROM as it is", out_is::written,
	 false, false, "", "", {}, "", {}, hack},
	{"BPS for a ROM without, on a ROM with", {"p.bps", "rom.smc", "out.smc"},
	 {{"p.bps", bps_bare}, {"rom.smc", rom_hdr}}, 0,
	 "applying: the patch to the game behind the ROM's header, which is kept", out_is::written, false, true, "", "",
	 {}, "", {}, rom_hdr.substr(0, header) + hack},
	{"BPS: the source named", {"p.bps", "rom.smc", "out.smc"}, {{"p.bps", bps_bare}, {"rom.smc", rom_hdr}}, 0,
	 "  without: the game behind the ROM's 512-byte header is the BPS patch's source: 1,048,576 bytes, CRC32 " +
	     crc_hex(rom_bare),
	 out_is::written, false, true, "", "", {}, "", {}, rom_hdr.substr(0, header) + hack},
	{"BPS: the target reached", {"p.bps", "rom.sfc", "out.sfc"}, {{"p.bps", bps_bare}, {"rom.sfc", rom_bare}}, 0,
	 "result: matches the BPS patch's target CRC32 " + crc_hex(hack), out_is::written, false, false, "", "", {}, "",
	 {}, hack},
	{"BPS for a header of zeros, on a ROM without", {"p.bps", "rom.sfc", "out.sfc"},
	 {{"p.bps", bps_zeros}, {"rom.sfc", rom_bare}}, 0,
	 "applying: the patch to the ROM behind a header of zeros, which is taken off again", out_is::written, true,
	 false, "", "", {}, "", {}, hack},
	{"BPS for a ROM with, on that ROM", {"p.bps", "rom.smc", "out.smc"}, {{"p.bps", bps_hdr}, {"rom.smc", rom_hdr}},
	 0, "made for a ROM with the 512-byte header", out_is::written, true, true, "", "", {}, "", {},
	 rom_hdr.substr(0, header) + hack},
	{"BPS for a header of zeros, on a ROM with another header", {"p.bps", "rom.smc", "out.smc"},
	 {{"p.bps", bps_zeros}, {"rom.smc", rom_hdr}}, 0,
	 "applying: the patch to the game behind a header of zeros in place of the ROM's, which is put back",
	 out_is::written, true, true, "", "", {}, "", {}, rom_hdr.substr(0, header) + hack},
	{"UPS for a ROM without, on a ROM with", {"p.ups", "rom.smc", "out.smc"},
	 {{"p.ups", ups_bare}, {"rom.smc", rom_hdr}}, 0,
	 "applying: the patch to the game behind the ROM's header, which is kept", out_is::written, false, true, "", "",
	 {}, "", {}, rom_hdr.substr(0, header) + hack},
	{"UPS for a ROM without, on a ROM without", {"p.ups", "rom.sfc", "out.sfc"},
	 {{"p.ups", ups_bare}, {"rom.sfc", rom_bare}}, 0, "result: matches the UPS patch's target CRC32 " + crc_hex(hack),
	 out_is::written, false, false, "", "", {}, "", {}, hack},
	// and its refusals
	{"BPS: another ROM", {"p.bps", "rom.sfc", "out.sfc"}, {{"p.bps", bps_bare}, {"rom.sfc", other}}, 4,
	 "nothing written: not the ROM this patch was made from: the BPS patch's source is 1,048,576 bytes with CRC32 " +
	     crc_hex(rom_bare) + "; ROM rom.sfc is 1,048,576 bytes with CRC32 " + crc_hex(other) +
	     "; --force applies it all the same",
	 out_is::absent},
	{"BPS: another ROM with a header", {"p.bps", "rom.smc", "out.smc"},
	 {{"p.bps", bps_bare}, {"rom.smc", rom_hdr.substr(0, header) + other}}, 4,
	 "nothing written: not the ROM this patch was made from: the BPS patch's source is 1,048,576 bytes with CRC32 " +
	     crc_hex(rom_bare) + "; ROM rom.smc is 1,049,088 bytes with CRC32 " +
	     crc_hex(rom_hdr.substr(0, header) + other) + ", " + crc_hex(other) + " without its header",
	 out_is::absent},
	{"BPS: another ROM, forced", {"--force", "p.bps", "rom.sfc", "out.sfc"}, {{"p.bps", bps_bare}, {"rom.sfc", other}},
	 0, "warning: the result is not the patch's target (CRC32 " + crc_hex(hack) + "); written as --force says",
	 out_is::written, false, false, "", "", {}, "", {}, apply_bps_test(bps_bare, other).target},
	{"BPS: a ROM of another size, forced", {"--force", "p.bps", "rom.sfc", "out.sfc"},
	 {{"p.bps", bps_bare}, {"rom.sfc", other + "x"}}, 4, "nothing written: not the ROM this patch was made from",
	 out_is::absent},
	{"BPS: a headered source, on a ROM without", {"p.bps", "rom.sfc", "out.sfc"},
	 {{"p.bps", bps_hdr}, {"rom.sfc", rom_bare}}, 4, "nothing written: not the ROM this patch was made from",
	 out_is::absent},
	{"BPS: the ROM already patched", {"p.bps", "rom.sfc", "out.sfc"}, {{"p.bps", bps_bare}, {"rom.sfc", hack}}, 4,
	 "nothing written: ROM rom.sfc is already this patch's result (CRC32 " + crc_hex(hack) + ")", out_is::absent},
	{"BPS: damaged", {"p.bps", "rom.sfc", "out.sfc"}, {{"p.bps", flipped(bps_bare, 40)}, {"rom.sfc", rom_bare}}, 3,
	 "patch p.bps: its bytes are not what its own CRC32 says: damaged or cut; nothing written", out_is::absent},
	{"UPS: damaged, with --force", {"--force", "p.ups", "rom.sfc", "out.sfc"},
	 {{"p.ups", flipped(ups_bare, 20)}, {"rom.sfc", rom_bare}}, 3,
	 "patch p.ups: its bytes are not what its own CRC32 says", out_is::absent},
	{"BPS: --made-for against its source", {"--made-for", "with", "p.bps", "rom.sfc", "out.sfc"},
	 {{"p.bps", bps_bare}, {"rom.sfc", rom_bare}}, 2,
	 "refused: --made-for with, but the BPS patch's source is the ROM as it is", out_is::absent},
	{"BPS: cut inside its header", {"p.bps", "rom.sfc", "out.sfc"}, {{"p.bps", bps_bare.substr(0, 12)}, {"rom.sfc", rom_bare}},
	 3, "patch p.bps is cut short: it ends inside its header; nothing written", out_is::absent},
	{"an xdelta patch", {"p.xdelta", "rom.sfc", "out.sfc"},
	 {{"p.xdelta", std::string("\xD6\xC3\xC4\x00\x00", 5)}, {"rom.sfc", rom_bare}}, 3,
	 "patch p.xdelta is an xdelta (VCDIFF) patch, which ips-apply does not apply: apply it with xdelta3",
	 out_is::absent},
	// a release's archive as the patch: its one patch, or the one --patch names
	{"a release's zip of one patch", {"r.zip", "rom.smc", "out.smc"},
	 {{"r.zip", zip_of({{"Game.ips", unknown, 8}, {"docs/readme.txt", unheadered_readme}})}, {"rom.smc", rom_hdr}}, 0,
	 "  without: docs/readme.txt: \"Apply this patch only to an unheadered ROM.\"", out_is::written, false, true,
	 unknown, rom_hdr},
	{"a release's zip of two patches", {"r.zip", "rom.sfc", "out.sfc"},
	 {{"r.zip", zip_of({{"Game (v1.1).ips", without, 8}, {"readme.txt", unheadered_readme}, {"extra/b.bps", bps_bare}})},
	  {"rom.sfc", rom_bare}},
	 2,
	 "nothing written: r.zip holds 2 patches: give the one to apply with --patch; its patches: Game (v1.1).ips, "
	 "extra/b.bps",
	 out_is::absent},
	{"one hack as IPS and BPS: the BPS", {"r.zip", "rom.smc", "out.smc"},
	 {{"r.zip", zip_of({{"Hack v1.ips", without, 8}, {"Hack v1.bps", bps_bare}})}, {"rom.smc", rom_hdr}}, 0,
	 "note: r.zip holds one hack in 2 forms (Hack v1.ips, Hack v1.bps); the BPS is applied, as its CRC32s check the "
	 "ROM and the result",
	 out_is::written, false, true, "", "", {}, "", {}, rom_hdr.substr(0, header) + hack},
	{"--patch names one by its file name", {"--patch", "b.bps", "r.zip", "rom.smc", "out.smc"},
	 {{"r.zip", zip_of({{"Game (v1.1).ips", without, 8}, {"extra/b.bps", bps_bare}})}, {"rom.smc", rom_hdr}}, 0,
	 "applying: the patch to the game behind the ROM's header, which is kept", out_is::written, false, true, "", "",
	 {}, "", {}, rom_hdr.substr(0, header) + hack},
	{"--patch names one by its path", {"--patch=Game (v1.1).ips", "r.zip", "rom.sfc", "out.sfc"},
	 {{"r.zip", zip_of({{"Game (v1.1).ips", without, 8}, {"extra/b.bps", bps_bare}})}, {"rom.sfc", rom_bare}}, 0,
	 "applying: the patch as it is", out_is::written, false, false, without, rom_bare},
	{"--patch names none of them", {"--patch", "c.ips", "r.zip", "rom.sfc", "out.sfc"},
	 {{"r.zip", zip_of({{"a.ips", without, 8}, {"b.ips", with, 8}})}, {"rom.sfc", rom_bare}}, 3,
	 "nothing written: no patch c.ips in r.zip: give the one to apply with --patch; its patches: a.ips, b.ips",
	 out_is::absent},
	{"--patch without a release's archive", {"--patch", "c.ips", "p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", without}, {"rom.sfc", rom_bare}}, 3,
	 "--patch names a patch in a release's archive, and p.ips is none", out_is::absent},
	{"a cut patch in a release's zip", {"r.zip", "rom.sfc", "out.sfc"},
	 {{"r.zip", zip_of({{"a.ips", without.substr(0, without.size() - 3), 8}})}, {"rom.sfc", rom_bare}}, 3,
	 "patch r.zip: a.ips is cut short", out_is::absent},
	// inputs
	{"not a patch", {"rom.sfc", "p.ips", "out.sfc"}, {{"p.ips", without}, {"rom.sfc", rom_bare}}, 3,
	 "not an IPS, BPS or UPS patch: rom.sfc begins with none of PATCH, BPS1, UPS1", out_is::absent},
	{"no ROM", {"p.ips", "none.sfc", "out.sfc"}, {{"p.ips", without}}, 3,
	 "cannot open ROM none.sfc: No such file or directory", out_is::absent},
	{"a device as the ROM", {"p.ips", "/dev/null", "out.sfc"}, {{"p.ips", without}}, 3,
	 "cannot use ROM /dev/null: not a regular file", out_is::absent},
	{"a patch without its end marker", {"p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", without.substr(0, without.size() - 3)}, {"rom.sfc", rom_bare}}, 3, "patch p.ips is cut short",
	 out_is::absent},

	{"a NES ROM: as it is, whatever the verdict", {"p.ips", "rom.nes", "out.nes"},
	 {{"p.ips", unknown}, {"rom.nes", nes_rom}}, 0, "a NES patch or ROM: the 512-byte header is not its matter",
	 out_is::written, false, false, unknown, nes_rom},
	{"a NES ROM's size, said once", {"p.ips", "rom.nes", "out.nes"}, {{"p.ips", unknown}, {"rom.nes", nes_rom}}, 0,
	 "ROM rom.nes: 32,784 bytes, with an iNES header\n", out_is::written, false, false, unknown, nes_rom},
	{"a NES patch on a ROM with an iNES header", {"p.ips", "rom.nes", "out.nes"},
	 {{"p.ips", nes_patch}, {"rom.nes", nes_rom}}, 0, "applying: the patch as it is", out_is::written, false, false,
	 nes_patch, nes_rom},
	{"a NES patch on a SNES ROM", {"p.ips", "rom.sfc", "out.sfc"}, {{"p.ips", nes_patch}, {"rom.sfc", rom_bare}}, 4,
	 "nothing written: the patch writes a NES ROM's iNES header, and ROM rom.sfc begins with none: not the ROM the "
	 "patch is for",
	 out_is::absent},
	{"a NES patch on a SNES ROM, forced", {"--force", "p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", nes_patch}, {"rom.sfc", rom_bare}}, 0, "warning: the patch writes a NES ROM's iNES header",
	 out_is::written, false, false, nes_patch, rom_bare},

	// the smallest SNES ROM is 32 KiB, as ips-header-check says
	{"a ROM under 32 KiB", {"--made-for", "without", "p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", unknown}, {"rom.sfc", rom_bare.substr(0, 0x7C00)}}, 3,
	 "ROM rom.sfc is smaller than 32 KiB: too small for a SNES ROM", out_is::absent},
	{"a ROM under 32 KiB with a header", {"--made-for", "without", "p.ips", "rom.smc", "out.smc"},
	 {{"p.ips", unknown}, {"rom.smc", rom_hdr.substr(0, 0x7E00)}}, 3,
	 "ROM rom.smc is smaller than 32 KiB: too small for a SNES ROM", out_is::absent},
	{"a ROM of 32 KiB", {"--made-for", "without", "p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", unknown}, {"rom.sfc", rom_bare.substr(0, 0x8000)}}, 0, "applying: the patch as it is",
	 out_is::written, false, false, unknown, rom_bare.substr(0, 0x8000)},
	{"a small NES ROM with its header", {"p.ips", "rom.nes", "out.nes"},
	 {{"p.ips", unknown}, {"rom.nes", nes_rom.substr(0, 16 + 0x6000)}}, 0, "applying: the patch as it is",
	 out_is::written, false, false, unknown, nes_rom.substr(0, 16 + 0x6000)},
	{"a small ROM that begins as a NES ROM, not named one", {"p.ips", "rom.sfc", "out.sfc"},
	 {{"p.ips", nes_patch}, {"rom.sfc", nes_rom.substr(0, 16 + 0x6000)}}, 3,
	 "ROM rom.sfc is smaller than 32 KiB: too small for a SNES ROM", out_is::absent},

	// the options
	{"--help", {"--help"}, {}, 0, "usage: ", out_is::absent},
	{"--version", {"--version"}, {}, 0, "ips-apply " IPS_VERSION, out_is::absent},
	{"two names", {"p.ips", "rom.sfc"}, {{"p.ips", without}, {"rom.sfc", rom_bare}}, 3, "usage: ", out_is::absent},
	{"an unknown option", {"--frob", "p.ips", "rom.sfc", "out.sfc"}, {{"p.ips", without}, {"rom.sfc", rom_bare}}, 3,
	 "usage: ", out_is::absent},
};

// strace makes the nth call of a kind fail on the temporary file, or sends
// the program a termination request there.
std::vector<std::string> traced(const char *call, const char *inject)
{
	// The trace itself goes to /dev/null, so it does not mix with the program's output, and -f
	// follows child processes. With write and error=ENOSPC the last word becomes
	// inject=write:error=ENOSPC:when=1, which makes the first write fail. The rows thus rely on
	// OUT's data being written before the report.
	return {"strace", "-o", "/dev/null", "-f", "-e", std::string("trace=") + call,
	        "-e", std::string("inject=") + call + ":" + inject + ":when=1"};
}

// Kept apart from the main table because these rows need strace; a test of their own runs them, so
// they can be selected or left out by name. The signal row expects 128 + 15 = 143 and no line of a
// report. In the last row link is the call that fails, at the point where the finished file gets
// its final name.
const std::vector<apply_case> injected = {
	{"a full disk", {"p.ips", "rom.sfc", "out.sfc"}, {{"p.ips", without}, {"rom.sfc", rom_bare}}, 3,
	 "cannot write output out.sfc: No space left on device", out_is::absent, false, false, "", "",
	 traced("write", "error=ENOSPC")},
	{"a sync that fails", {"p.ips", "rom.sfc", "out.sfc"}, {{"p.ips", without}, {"rom.sfc", rom_bare}}, 3,
	 "cannot write output out.sfc: Input/output error", out_is::absent, false, false, "", "",
	 traced("fsync", "error=EIO")},
	{"a termination request", {"p.ips", "rom.sfc", "out.sfc"}, {{"p.ips", without}, {"rom.sfc", rom_bare}},
	 128 + SIGTERM, "", out_is::absent, false, false, "", "", traced("write", "signal=SIGTERM")},
	{"the move fails", {"p.ips", "rom.sfc", "out.sfc"}, {{"p.ips", without}, {"rom.sfc", rom_bare}}, 3,
	 "cannot put output out.sfc in place", out_is::absent, false, false, "", "", traced("link", "error=EIO")},
};

// Runs one row from start to end in a folder of its own: puts the inputs in place, runs the
// program, then checks the status, the report, OUT, the inputs and the folder's names. Most checks
// are of the kind that goes on after a failure, so one bad row shows all that is wrong with it.
void run_case(const apply_case &c)
{
	// Names the row in each failure message below; without it, a failure in the loop over the
	// table would not tell which case it came from.
	SCOPED_TRACE(c.name);
	for (const std::string &a : c.args)
		if (a.compare(0, 5, "/dev/") == 0 && windows_program())
			return; // a device of this system is no file of Windows
	if (!c.links.empty() && (windows_program() || wasm_program()))
		return; // links of this system, which Wine and the page's runner follow
	// A new folder for each row lets the rows reuse names such as out.sfc without seeing what an
	// earlier one left.
	scratch_dir tmp;
	std::vector<std::string> known;
	for (const file &f : c.files) {
		spit(tmp.path + "/" + f.name, f.bytes);
		known.push_back(f.name);
	}
	for (const file &l : c.links) {
		// Without its link the row would test something else, so a failure here leaves run_case at
		// once. The caller's loop still goes on with the next row.
		ASSERT_EQ(symlink(l.bytes.c_str(), (tmp.path + "/" + l.name).c_str()), 0) << l.name;
		known.push_back(l.name);
	}
	result r = run(tmp.path, c.args, report_to::pipe, c.wrapper);
	EXPECT_EQ(r.status, c.status) << r.report << r.errors;
	// Windows reports some refusals in other words; a row gives that text only where it differs,
	// and otherwise the common one is used.
	const std::string &has = windows_program() && !c.has_on_windows.empty() ? c.has_on_windows : c.has;
	if (!has.empty()) {
		// The newline added on both sides ties the text to the start of a line, the first line
		// included. What follows the text is left open, unless the row ends it with a newline, as
		// "1 record applied" does, and so fixes the line's end too.
		EXPECT_NE(("\n" + r.report).find("\n" + has), std::string::npos) << r.report;
	}
	// For rows such as --help this is no output file at all; the condition on the number of
	// arguments further down keeps them out of the check for absence.
	std::string out = c.args.empty() ? "" : c.args.back();
	std::string out_path = tmp.path + "/" + out;
	struct stat st;
	// When OUT names an input, also in the form ./rom.sfc, it exists for good reason and absence
	// cannot be asked for. The comparison of the inputs' bytes below then proves that the refused
	// run left it alone.
	bool out_is_input = false;
	for (const file &f : c.files)
		out_is_input = out_is_input || out == f.name || out == "./" + f.name;
	if (c.out == out_is::written) {
		// The comparison is of all the bytes, so a wrong length, a lost header or a partly written
		// file fails here as well.
		EXPECT_EQ(slurp(out_path), c.out_bytes.empty() ? expected(c.patch, c.rom, c.made_with, c.rom_with) : c.out_bytes);
		// Its hashes, as said.
		EXPECT_NE(r.report.find("  CRC32 " + crc_hex(slurp(out_path)) + ", MD5 "), std::string::npos) << r.report;
	} else if (c.out == out_is::absent && !out_is_input && out != "." && c.args.size() >= 3) {
		// lstat and not stat: a dangling link left under OUT's name would look absent to stat,
		// which follows it, but is still something written.
		EXPECT_NE(lstat(out_path.c_str(), &st), 0) << "OUT was written";
	}
	// Nothing of the user's changes, and no temporary file stays.
	for (const file &f : c.files) {
		// The one input that may change is an existing OUT that a row replaces with --force. In a
		// row marked kept, the same file goes through this check and must still hold its old
		// bytes.
		if (!(c.out == out_is::written && f.name == out)) {
			EXPECT_EQ(slurp(tmp.path + "/" + f.name), f.bytes) << f.name;
		}
	}
	for (const file &l : c.links) {
		// The link is read and not what it points to, because reading through it could not show
		// that the link had been replaced by a plain file. Such a file makes readlink return -1,
		// which becomes the text "not a link" and fails the comparison. readlink adds no NUL,
		// hence the explicit length.
		char to[4096];
		ssize_t n = readlink((tmp.path + "/" + l.name).c_str(), to, sizeof to);
		EXPECT_EQ(n < 0 ? "not a link" : std::string(to, size_t(n)), l.bytes) << l.name;
	}
	// OUT is an expected name only when the row says it was written. After a refusal it would
	// count as a leftover, as would a folder created on the way to it.
	if (c.out == out_is::written)
		known.push_back(out);
	EXPECT_EQ(leftovers(tmp.path, known), std::vector<std::string>{});
	// Every failure is one line; standard error holds nothing.
	EXPECT_EQ(r.errors.find("\n") == std::string::npos || !c.wrapper.empty(), true) << r.errors;
}

TEST(apply, rows_refusals_and_options)
{
	// Each row is run by a function of its own, so a fatal assertion in one ends that row and not
	// the table.
	for (const apply_case &c : cases)
		run_case(c);
}

TEST(apply, cut_at_every_length_writes_nothing)
{
	// A patch with plain and RLE records and a size after its marker, cut
	// after each of its bytes but the last: none is written.
	const std::string patch = magic + plain(0x300, "abcdef") + rle(0x1000, 40, 0x55) + plain(0x1FFF0, "xy") +
	                          marker;
	// Starts with an empty file and ends one byte short of the whole. Cuts at 5, 16, 24 and 31
	// bytes fall exactly between records, where what is left is well formed and only the end
	// marker is missing; the others fall inside the magic, a record or the marker. All must give
	// the same status.
	for (size_t n = 0; n < patch.size(); n++) {
		SCOPED_TRACE("cut at " + std::to_string(n));
		scratch_dir tmp;
		spit(tmp.path + "/p.ips", patch.substr(0, n));
		spit(tmp.path + "/rom.sfc", rom_bare);
		// With --made-for given, an undecided verdict cannot be what stops the run, so status 3
		// has to come from the cut itself.
		result r = run(tmp.path, {"--made-for", "without", "p.ips", "rom.sfc", "out.sfc"}, report_to::pipe);
		EXPECT_EQ(r.status, 3) << r.report;
		// Only the inputs are listed as known, so this one check catches OUT as well as a
		// temporary file.
		EXPECT_EQ(leftovers(tmp.path, {"p.ips", "rom.sfc"}), std::vector<std::string>{}) << r.report;
	}
}

// Checks the order of the last two steps from outside: the file gets its name first and the report
// is delivered after it. A lost report must therefore change the exit status but must neither undo
// the file nor pass in silence.
TEST(apply, a_lost_report_leaves_out_whole)
{
	// OUT is in place before the report is delivered: it stays, whole, and
	// the status and one line on standard error say the report was lost.
	struct {
		const char *name;
		report_to to;
		bool unix_only;
	} const rows[] = {{"a full device", report_to::full, false}, {"standard output closed", report_to::closed, true}};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.name);
		if (wasm_program() || (row.unix_only && windows_program()))
			continue; // node, or Wine, holds the program's standard output
		scratch_dir tmp;
		spit(tmp.path + "/p.ips", without);
		spit(tmp.path + "/rom.sfc", rom_bare);
		result r = run(tmp.path, {"p.ips", "rom.sfc", "out.sfc"}, row.to);
		// The status is a failure although the file is good, so a script that looks only at the
		// status learns that the report did not arrive; the message on standard error is what
		// tells it that OUT can be used.
		EXPECT_EQ(r.status, 3);
		// 31 is the length of the text compared, so the system's own reason may follow it. The
		// next two checks fix how the line ends and that it is the only one.
		EXPECT_EQ(r.errors.compare(0, 31, "cannot write to standard output"), 0) << r.errors;
		EXPECT_NE(r.errors.find("; output out.sfc is written whole\n"), std::string::npos) << r.errors;
		EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
		EXPECT_EQ(slurp(tmp.path + "/out.sfc"), expected(without, rom_bare, false, false));
		EXPECT_EQ(leftovers(tmp.path, {"p.ips", "rom.sfc", "out.sfc"}), std::vector<std::string>{});
	}
}

// Random patches and ROMs: every row, against the tests' applier.
struct gen {
	// Draws come straight from the engine, whose sequence for a given seed is fixed by the C++
	// standard, and not through a library distribution, which may differ between libraries. Each
	// draw moves the state on, so adding or reordering draws changes every case that a seed stood
	// for.
	std::mt19937_64 rng;
	explicit gen(uint64_t seed) : rng(seed) {}
	// Gives 0 to n - 1; n must not be zero, as the remainder would be undefined. The slight
	// unevenness of a remainder does not matter for 64-bit draws and ranges this small.
	uint64_t below(uint64_t n) { return rng() % n; }
	std::string bytes(size_t n)
	{
		std::string s(n, 0);
		for (char &c : s)
			c = char(rng());
		return s;
	}
	// Half of the draws go to the three places where a shift of 512 bytes is easiest to get wrong,
	// and half are spread over the file and a little beyond. The ROM must have at least 0x100
	// bytes, or the subtraction would wrap. At the sizes used here the largest offset is 0x109FF,
	// far below 0x454F46, which would be read as the end marker.
	uint32_t offset(uint32_t rom)
	{
		switch (below(6)) {
		case 0: return uint32_t(below(0x400));          // in and near the header
		case 1: return uint32_t(0x1C0 + below(0x80));   // across the header's end
		case 2: return uint32_t(rom - 0x100 + below(0x400)); // across the ROM's end
		default: return uint32_t(below(rom + 0x800));
		}
	}
	std::string patch(uint32_t rom)
	{
		std::string p = magic;
		// Zero to seven records, about one in four of them a run. Lengths go from 1 to 0x300 and
		// are never zero, because a plain record with size zero would be read as a run. Records
		// may overlap, so their order counts too: the later one must win.
		for (uint64_t n = below(8); n > 0; n--) {
			uint32_t off = offset(rom);
			if (below(4) == 0)
				p += rle(off, uint32_t(1 + below(0x300)), (unsigned char)rng());
			else
				p += plain(off, bytes(size_t(1 + below(0x300))));
		}
		p += marker;
		// One patch in eight carries a size, drawn from zero to somewhat past the ROM's end. That
		// covers cutting, growing, and sizes smaller than a header, which leave nothing once a
		// fitted header is removed.
		if (below(8) == 0)
			p += be24(uint32_t(below(rom + 0x400))); // a size
		return p;
	}
};

TEST(apply, property_every_row_against_the_tests_applier)
{
	// Both variables are read as decimal numbers. IPS_CASES sets how long the test runs, and
	// IPS_SEED where it starts; unset, they give 2,000 cases from the seed 0x25.
	const char *env = getenv("IPS_CASES");
	uint64_t cases_n = env ? strtoull(env, nullptr, 10) : 2000;
	const char *seed_env = getenv("IPS_SEED");
	uint64_t seed0 = seed_env ? strtoull(seed_env, nullptr, 10) : 0x25;
	scratch_dir tmp;
	uint64_t written = 0;
	for (uint64_t k = 0; k < cases_n; k++) {
		// Each case has a generator of its own, seeded by its number, so a failing one can be run
		// again alone with the two values in its trace, without the cases before it.
		uint64_t seed = seed0 + k;
		gen g(seed);
		bool made_with = g.below(2), rom_with = g.below(2);
		// 32 to 64 whole KiB. The size then says truly whether the ROM has a header, since the
		// header adds 512 bytes that no whole number of KiB leaves over.
		uint32_t game = uint32_t(32 + g.below(33)) * 1024; // a SNES ROM's sizes, from the smallest
		std::string rom = (rom_with ? g.bytes(header) : "") + g.bytes(game);
		std::string patch = g.patch(uint32_t(rom.size()));
		SCOPED_TRACE("IPS_SEED=" + std::to_string(seed) + " IPS_CASES=1");
		spit(tmp.path + "/p.ips", patch);
		spit(tmp.path + "/rom.sfc", rom);
		// The folder is shared by all the cases, and an OUT left from the one before would be
		// refused without --force. Removing it also makes sure that the bytes compared below come
		// from this run.
		unlink((tmp.path + "/out.sfc").c_str());
		result r = run(tmp.path, {"--made-for", made_with ? "with" : "without", "p.ips", "rom.sfc", "out.sfc"},
		               report_to::pipe);
		if (r.status == 2) {
			// The checker was sure, the other way: a refusal, and nothing written.
			EXPECT_NE(r.report.find("\nrefused: --made-for "), std::string::npos) << r.report;
			// The refusal must have come before anything was put in place. The case then ends
			// without being counted as written.
			EXPECT_FALSE(exists(tmp.path + "/out.sfc"));
			continue;
		}
		// These two stop the whole test at the first failure, so the trace names one seed to
		// repeat and is not buried under thousands of others.
		ASSERT_EQ(r.status, 0) << r.report << r.errors;
		// Counted so that refusals cannot hide the test's purpose: with the default 2,000 cases at
		// least 1,801 must be written and compared, or the check after the loop fails.
		written++;
		ASSERT_EQ(slurp(tmp.path + "/out.sfc"), expected(patch, rom, made_with, rom_with)) << r.report;
	}
	// Nearly every random patch leaves the checker unsure, so --made-for
	// decides and the row is written.
	EXPECT_GT(written * 10, cases_n * 9);
	// One look after the loop is enough, as a temporary file left by any of the cases would still
	// be in the shared folder.
	EXPECT_EQ(leftovers(tmp.path, {"p.ips", "rom.sfc", "out.sfc"}), std::vector<std::string>{});
}

// Random BPS and UPS patches, made by the tests' encoder from random
// sources and targets, each applied to its source with a header and
// without: OUT is the target, behind the ROM's own header where it has one.
TEST(apply, property_bps_and_ups_in_both_forms)
{
	const char *env = getenv("IPS_CASES");
	// A tenth of the other test's number and one more: 201 cases by default, and at least one
	// however small IPS_CASES is.
	uint64_t cases_n = (env ? strtoull(env, nullptr, 10) : 2000) / 10 + 1;
	scratch_dir tmp;
	for (uint64_t seed = 1; seed <= cases_n; seed++) {
		gen g(seed);
		std::string game = g.bytes(size_t(32 + g.below(33)) * 1024), hack = game;
		for (uint64_t n = g.below(20); n > 0; n--) {
			// The game has at least 32 KiB and a piece at most 1 KiB, so the range for the
			// position is above zero and the piece ends inside the game. The position is drawn
			// from the length, so the length must come first.
			size_t len = size_t(1 + g.below(0x400)), at = size_t(g.below(game.size() - len));
			// Half of the edits are new bytes and half are pieces of the original game moved
			// elsewhere, so that the patches have both fresh data and copied data to describe.
			// Each replaces as many bytes as it brings, and the size stays as it was.
			hack.replace(at, len, g.below(2) ? g.bytes(len) : game.substr(size_t(g.below(game.size() - len)), len));
		}
		// About one hack in three is drawn to grow, by 0 to 63 KiB of zeros; the rest keep the
		// game's size. No target here is shorter than its source.
		hack.resize(hack.size() + size_t(g.below(3) ? 0 : 1024 * g.below(64)));
		bool ups = g.below(2), rom_with = g.below(2);
		std::string patch = ups ? ups_of(game, hack) : bps_of(game, hack, seed);
		std::string head = rom_with ? g.bytes(header) : "";
		SCOPED_TRACE("seed " + std::to_string(seed) + (ups ? " UPS" : " BPS") + (rom_with ? ", with" : ", without"));
		// The name ends in .bps for UPS patches too, so a program that went by the extension and
		// not by the patch's first bytes would fail here.
		spit(tmp.path + "/p.bps", patch);
		spit(tmp.path + "/rom.sfc", head + game);
		unlink((tmp.path + "/out.sfc").c_str());
		// No --made-for is given: the CRC32 of the source must be enough to find the right form of
		// the ROM. The random header differs from case to case, so it has to be recognised by the
		// ROM's size and then left out of the source.
		result r = run(tmp.path, {"p.bps", "rom.sfc", "out.sfc"}, report_to::pipe);
		ASSERT_EQ(r.status, 0) << r.report << r.errors;
		// The patch was made from the bare game in every case, so the expected file is the ROM's
		// own header, if there is one, followed by the hack.
		ASSERT_EQ(slurp(tmp.path + "/out.sfc"), head + hack) << r.report;
	}
	EXPECT_EQ(leftovers(tmp.path, {"p.bps", "rom.sfc", "out.sfc"}), std::vector<std::string>{});
}

TEST(apply_strace, injected_failures_leave_nothing)
{
	for (const apply_case &c : injected)
		run_case(c);
}

} // namespace

int main(int argc, char **argv)
{
	return run_tests(argc, argv);
}
