// Runs ips-header-check as a user would, on patches and ROMs made in the
// test: its first line, its advice for the ROM and its exit status.
#include "bed.h"
#include "delta_patch.h"
#include "patch.h"
#include "run.h"
#include "zip.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// An agreeing checksum and a field (one record alone never decides), 0x200
// late or in their places.
const std::string with = magic + plain(0x101DC, hex("12 34 ED CB")) + plain(0x101D5, "\x21") + marker;
// Read as little-endian words, the four bytes are 0x3412 and 0xCBED, which add up to 0xFFFF: that
// is how a checksum and its complement agree. The records sit 0x200 lower than a headered patch
// would put them, which is the evidence for "without".
const std::string without = magic + plain(0x7FDC, hex("12 34 ED CB")) + plain(0x7FD7, "\x0c") + marker;
// Two bytes at a place that tells nothing, so on its own this patch gives "cannot tell" and status
// 2. Cases where a readme must decide start from it: a verdict of "without" can then only have
// come from the release.
const std::string unknown = magic + plain(0x123456, "ab") + marker;

// A generated game (tests/bed.h), a hack of it and its patch, made by
// diffing for the game without a header: the patch's bytes tell little,
// the ROM's tell it all.
const bed::rom bed_game = bed::make_rom(0x80000, false, 7);
// Constants at namespace scope are built in the order they stand in, so this must stay below
// bed_game and above bed_patch and bed_patched, which read it.
const bed::bytes bed_hack = bed::hacked(bed_game, bed::edits, 2048, false, 11);
const std::string bed_patch = bed::patch_of(bed_game.game, bed_hack, bed::differ, 0);
const std::string bed_rom(bed_game.game.begin(), bed_game.game.end());
// The ROM with the hack in it already. Run against bed_patch it must leave the verdict at "cannot
// tell", where bed_rom decides it: bytes that are already what the patch writes are reported but
// not counted.
const std::string bed_patched(bed_hack.begin(), bed_hack.end());

// A file of the case's folder besides p.ips.
struct file {
	// The name is joined to the scratch folder's path and no subfolder is made for it. The bytes
	// serve twice: they are written before the run and compared again after it, so a row that
	// lists a file also claims that the program leaves it alone.
	std::string name, bytes;
};

// Must be negative and different from -1: sizes from 0 up make a regular file, and -1 makes none.
const long fifo = -2; // rom.sfc as a FIFO that no one writes

// Rows fill this in order of the members. Those from files on have defaults, so a row may stop
// after last, and a new member without a default would have to go before them and into each row.
struct check_case {
	const char *name;
	// Written as p.ips in each case, also where the command line names another patch; an empty
	// string then leaves an empty p.ips that nothing refers to.
	std::string patch;
	std::vector<std::string> args;
	// A ROM made by size holds only zeros, which is why the BPS rows can predict its CRC32 from
	// zeros_game. A row that needs real contents puts the ROM in files and leaves this at -1.
	long rom_size; // rom.sfc's size, -1 for none, or fifo
	// 0 for with the header, 1 for without, 2 for cannot tell, 3 for trouble. An archive of
	// several patches gives 0 when each has a verdict, whichever it is, 2 when one cannot tell and
	// 3 when one cannot be read.
	int status;
	// Compared with the start of the report, so a part of the line is enough, and a row may run on
	// into the next line, as "r.zip: p.ips\nmade for a ROM without" does.
	std::string first; // the first line
	// Compared with the start of the last line only; empty means that the row makes no claim about
	// it.
	std::string last;  // the last line
	std::vector<file> files = {};
	// Has to stand at the start of a line, not just anywhere in it, so the indents of "  with:"
	// and "  note:" belong to the text. Ending it with a line feed pins the whole line: the row
	// for the ROM as it is does so to rule out any words after the CRC32.
	std::string has = "";   // a line of the report holds this
	// With report_to::input the report is appended to in.ips, so the rows that use it list a file
	// of that name.
	report_to to = report_to::pipe;
	// The start of the one line expected. When this is empty, standard error must hold no line at
	// all.
	std::string errors = ""; // standard error: this line, or none
};

// 44 bytes with its line feed, so the row that declares it as 10 bytes in the archive has an entry
// that unpacks to more than it says.
const std::string readme = "Apply this patch only to an unheadered ROM.\n";
// The length is given because the text holds NUL bytes: without it the string would end after the
// first 8 bytes. Those NULs also make it a file that is not text.
const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 20);
const std::string usage_start = "usage: ";
// The opposite claim to readme. In release_zip it belongs to the other folder, so reading the
// wrong folder's readme would turn a verdict round or make the two contradict each other.
const std::string headered_readme = "Apply it to a headered ROM.\n";
// A Word 2007 readme: a zip of XML, its sentence in two runs.
const std::string docx = zip_of(
	{{"[Content_Types].xml", "<Types/>"},
	 {"word/document.xml", "<w:document><w:body><w:p><w:r><w:t>Apply this patch only to an </w:t></w:r><w:r>"
	                       "<w:t>unheadered ROM.</w:t></w:r></w:p></w:body></w:document>", 8}});
// "ab" written at 0x123456 as p.ips, and a readme.txt that says "Apply this
// patch only to an unheadered ROM." four times, packed by 7-Zip with
// `7z a -tzip -mm=Deflate64`: the readme is method 9.
std::string from_hex(const char *s)
{
	std::string b;
	// Takes two digits a turn: "50" becomes 0x50, the letter P. The test of s[0] comes first so
	// that s[1] is not read past the terminator, and a single digit left at the end is dropped. A
	// character that is no hex digit first in a pair makes std::stoi throw.
	for (; s[0] && s[1]; s += 2)
		b += char(std::stoi(std::string(s, 2), nullptr, 16));
	return b;
}
// The patch inside is the same record as in unknown and decides nothing, so the expected "without"
// proves that the method 9 readme was really unpacked and read.
const std::string deflate64_zip = from_hex(
	"504b03040a0000000000343f9a5d6f33cc420f0000000f00000005000000702e697073504154434812345600026162454f46"
	"504b0304150000000900343f9a5d9b8d25bf3a000000b00000000a000000726561646d652e747874cdcacb0900210c05c0fb"
	"56f12ad81e2c40043b081a882031f839d8bdd885c781716675634a19309a49d0f4ba81144b852973e78c18fcffbd700f504b"
	"01023f030a0000000000343f9a5d6f33cc420f0000000f000000050024000000000000002080a48100000000702e6970730a"
	"00200000000000010018003c6148c70e95dd0100000000000000000000000000000000504b01023f03150000000900343f9a"
	"5d9b8d25bf3a000000b00000000a0024000000000000002080a48132000000726561646d652e7478740a0020000000000001"
	"001800826548c70e95dd0100000000000000000000000000000000504b05060000000002000200b3000000940000000000");

// A release as downloaded: a patch in a folder with its readme, another
// patch with a readme of its own in the folder beside it.
const std::string release_zip = zip_of({{"en/", ""},
                                        {"en/p.ips", unknown, 8},
                                        {"en/readme.txt", readme, 8},
                                        {"jp/q.ips", unknown + "x", 8},
                                        {"jp/readme.txt", headered_readme}});
// Rows compare only the start of the line with this, so a system that adds more to the message
// passes as well as one that stops here.
const std::string no_wildcards = "this program does not expand wildcards (* and ?)";

// BPS and UPS patches, made from ROMs of zeros, as rom.sfc is: from the
// zeros_game alone, from it behind a header of zeros, from another zeros_game, and to
// the zeros_game of zeros itself.
const std::string zeros_game(0x100000, '\0'), zeros_hdr(0x100200, '\0'), zeros_odd(100000, '\0');
// 0x1000 + 0xFF000 is 0x100000, the size of zeros_game: patches between the two change bytes but
// not the size.
const std::string some_hack = std::string(0x1000, 'h') + std::string(0xFF000, '\0');
// Its source is 1,048,576 zeros. A rom.sfc of 0x100000 bytes matches it as it stands, and one of
// 0x100200 matches once its first 512 bytes are off.
const std::string bps_game = bps_of(zeros_game, some_hack, 1);
// Source and target both carry 0x200 zeros in front, so the source is 1,049,088 bytes. A
// headerless rom.sfc of zeros becomes that source when 512 zeros are put before it.
const std::string bps_hdr = bps_of(zeros_hdr, std::string(0x200, '\0') + some_hack, 2);
// 100,000 is 97 KiB and 672 bytes. The rest is neither 0 nor 512, so the size gives no verdict.
const std::string ups_odd = ups_of(zeros_odd, some_hack);
// Here the zeros are the target and the hack is the source, so a rom.sfc of zeros is the finished
// result and the advice must be that there is nothing to do.
const std::string bps_to_game = bps_of(some_hack, zeros_game, 3);
// Gives the CRC32 as the program prints it: upper case and padded with zeros to eight digits.
// Lower case or a lost leading zero would fail the comparisons of text.
std::string crc_hex(const std::string &s)
{
	// Eight digits and the terminating NUL.
	char b[9];
	snprintf(b, sizeof b, "%08X", test_crc32(s));
	return b;
}
const std::string bps_without_line = "made for a ROM without the 512-byte header: use it as it is on such a ROM";
const std::string bps_with_line = "made for a ROM with the 512-byte header: use it on such a ROM, or apply it with ips-apply";

// Rows call crc_hex, bps_of's results and zip_of while the table is built, before main, so the
// constants they use must be defined above it. The rows do not depend on each other's order: each
// runs in a folder of its own.
const check_case cases[] = {
	{"made with the header", with, {"p.ips"}, -1, 0, "made for a ROM with the 512-byte header", ""},
	{"made without it", without, {"p.ips"}, -1, 1, "made for a ROM without the 512-byte header", ""},
	{"cannot tell", unknown, {"p.ips"}, -1, 2, "cannot tell", "  note: too little evidence"},
	{"with, for a headered ROM", with, {"p.ips", "rom.sfc"}, 0x100200, 0, "made for a ROM with",
	 "for this ROM: use the patch as it is"},
	{"with, for a headerless ROM", with, {"p.ips", "rom.sfc"}, 0x100000, 0, "made for a ROM with",
	 "for this ROM: apply it with ips-apply, or convert the patch with ips-headerless first"},
	{"without, for a headered ROM", without, {"p.ips", "rom.sfc"}, 0x80200, 1, "made for a ROM without",
	 "for this ROM: apply it with ips-apply, or remove its header (its first 512 bytes) first, then use the patch as "
	 "it is"},
	{"a ROM of an odd size", without, {"p.ips", "rom.sfc"}, 100000, 1, "made for a ROM without",
	 "for this ROM: its size does not tell"},
	// BPS and UPS: the source's size, and with a ROM its CRC32s
	{"BPS: a source of 1 MiB", "", {"p.bps"}, -1, 1, bps_without_line, "", {{"p.bps", bps_game}},
	 "  without: the BPS patch's source is 1,048,576 bytes: 1 MiB, no copier header"},
	{"BPS: a source of 1 MiB and 512", "", {"p.bps"}, -1, 0, bps_with_line, "", {{"p.bps", bps_hdr}},
	 "  with: the BPS patch's source is 1,049,088 bytes: 1 MiB plus a 512-byte copier header"},
	{"UPS: a source of no header's size", "", {"p.ups"}, -1, 2, "cannot tell", "", {{"p.ups", ups_odd}},
	 "  note: the UPS patch's source is 100,000 bytes, neither a whole number of KiB nor that plus 512"},
	{"BPS: the game behind the ROM's header", "", {"p.bps", "rom.sfc"}, 0x100200, 1, bps_without_line,
	 "for this ROM: apply it with ips-apply, which patches the game behind the header and keeps the header; or "
	 "remove the header (its first 512 bytes) first, then use the patch as it is",
	 {{"p.bps", bps_game}}, "rom: matches the BPS patch's source CRC32 " + crc_hex(zeros_game) +
	                            " once its 512-byte header is removed"},
	{"BPS: the ROM behind a header of zeros", "", {"p.bps", "rom.sfc"}, 0x100000, 0, bps_with_line,
	 "for this ROM: apply it with ips-apply, which puts a header of zeros in front for the patch and takes it off "
	 "again",
	 {{"p.bps", bps_hdr}}, "  with: the ROM behind a 512-byte header of zeros is the BPS patch's source"},
	{"BPS: the ROM as it is", "", {"p.bps", "rom.sfc"}, 0x100000, 1, bps_without_line,
	 "for this ROM: use the patch as it is, or apply it with ips-apply", {{"p.bps", bps_game}},
	 "rom: matches the BPS patch's source CRC32 " + crc_hex(zeros_game) + "\n"},
	{"BPS: the ROM is its result", "", {"p.bps", "rom.sfc"}, 0x100000, 1, bps_without_line,
	 "for this ROM: it is the patched game already; nothing to do", {{"p.bps", bps_to_game}},
	 "rom: matches the BPS patch's target CRC32 " + crc_hex(zeros_game) + ": the ROM is patched already"},
	{"BPS: another ROM", "", {"p.bps", "rom.sfc"}, 0x80000, 1, bps_without_line,
	 "for this ROM: find the ROM the patch was made from: 1,048,576 bytes, CRC32 " + crc_hex(zeros_game),
	 {{"p.bps", bps_game}}, "rom: does not match the BPS patch's source CRC32 " + crc_hex(zeros_game)},
	{"BPS: cut in its header", "", {"p.bps"}, -1, 3, "patch p.bps is cut short: it ends inside its header", "",
	 {{"p.bps", bps_game.substr(0, 14)}}},
	{"BPS: cut past its header", "", {"p.bps", "rom.sfc"}, 0x100000, 3,
	 "patch p.bps is damaged or cut short: its bytes are not what its own CRC32 says", "",
	 {{"p.bps", bps_game.substr(0, 40)}}},
	{"an xdelta patch", "", {"p.xdelta"}, -1, 3,
	 "patch p.xdelta is an xdelta (VCDIFF) patch, which ips-header-check does not read", "",
	 {{"p.xdelta", std::string("\xD6\xC3\xC4\0", 4)}}},
	{"an archive of one BPS", "", {"r.zip"}, -1, 1, "r.zip: p.bps", "", {{"r.zip", zip_of({{"p.bps", bps_game, 8}})}},
	 bps_without_line},
	{"not a patch", "hello", {"p.ips"}, -1, 3, "not an IPS, BPS or UPS patch: p.ips begins with none of PATCH, BPS1, UPS1", ""},
	{"no patch", "", {"none.ips"}, -1, 3, "cannot open patch none.ips: No such file or directory", ""},
	{"no ROM", with, {"p.ips", "none.sfc"}, -1, 3, "cannot open ROM none.sfc: No such file or directory", ""},
	{"no arguments", "", {}, -1, 3, usage_start, ""},
	// Windows, which allows no * or ? in a name, says no more.
	{"a pattern as the patch", with, {"*.ips"}, -1, 3, "cannot open patch *.ips: " + no_wildcards, ""},
	{"a pattern as the ROM", with, {"p.ips", "*.sfc"}, -1, 3, "cannot open ROM *.sfc: " + no_wildcards, ""},

	// the ROM: only its size, never waiting, and no advice for a file too small to be one
	{"a FIFO as the ROM", with, {"p.ips", "rom.sfc"}, fifo, 3,
	 "cannot tell the size of ROM rom.sfc: not a regular file", ""},
	{"a device as the ROM", with, {"p.ips", "/dev/null"}, -1, 3,
	 "cannot tell the size of ROM /dev/null: not a regular file", ""},
	{"an empty ROM", with, {"p.ips", "rom.sfc"}, 0, 0, "made for a ROM with",
	 "ROM rom.sfc: 0 bytes, too small for a SNES ROM"},
	{"a ROM of 512 bytes", with, {"p.ips", "rom.sfc"}, 512, 0, "made for a ROM with",
	 "ROM rom.sfc: 512 bytes, too small for a SNES ROM"},
	{"a ROM just under a bank", with, {"p.ips", "rom.sfc"}, 32767, 0, "made for a ROM with",
	 "ROM rom.sfc: 32,767 bytes, too small for a SNES ROM"},
	{"a ROM of one bank", without, {"p.ips", "rom.sfc"}, 32768, 1, "made for a ROM without",
	 "for this ROM: use the patch as it is"},
	{"a ROM past 64 MiB: its size alone", without, {"p.ips", "rom.sfc"}, (64 << 20) + 1024, 1, "made for a ROM without",
	 "for this ROM: use the patch as it is", {}, "  note: the ROM is larger than 64 MiB: only its size is used"},

	// standard output: never the patch or the ROM, and a verdict it cannot take is trouble
	{"the verdict appended to the patch", "", {"in.ips"}, -1, 3, "", "", {{"in.ips", with}}, "",
	 report_to::input, "patch and standard output are the same file: in.ips"},
	{"the verdict appended to the ROM", with, {"p.ips", "in.ips"}, -1, 3, "", "", {{"in.ips", std::string(0x8000, 0)}},
	 "", report_to::input, "ROM and standard output are the same file: in.ips"},
	{"a full device", with, {"p.ips"}, -1, 3, "", "", {}, "", report_to::full,
	 "cannot write the verdict to standard output"},

	// the options
	{"--help", "", {"--help"}, -1, 0, usage_start, ""},
	{"--version", "", {"--version"}, -1, 0, "ips-header-check " IPS_VERSION, "ips-header-check " IPS_VERSION},
	{"an unknown option", with, {"--frobnicate", "p.ips"}, -1, 3, usage_start, ""},
	{"--release with no file", with, {"p.ips", "--release"}, -1, 3, usage_start, ""},
	{"three names", with, {"p.ips", "rom.sfc", "more"}, -1, 3, usage_start, ""},
	{"-- ends the options", with, {"--", "--p.ips"}, -1, 0, "made for a ROM with", "", {{"--p.ips", with}}},
	{"--rules alone lists the release's rules", "", {"--rules"}, -1, 0, "readme statement\t3\t",
	 "readme statement of no ROM in particular\t2\t"},
	{"--rules names each line's rule", unknown, {"--rules", "--release", "readme.txt", "p.ips"}, -1, 1,
	 "made for a ROM without", "  note: the release decides", {{"readme.txt", readme}},
	 "  without: readme.txt: \"Apply this patch only to an unheadered ROM.\" [readme statement]"},

	// the release
	{"a readme decides", unknown, {"--release", "readme.txt", "p.ips"}, -1, 1, "made for a ROM without",
	 "  note: the release decides", {{"readme.txt", readme}},
	 "  without: readme.txt: \"Apply this patch only to an unheadered ROM.\""},
	{"a readme after the names", unknown, {"p.ips", "rom.sfc", "--release=readme.txt"}, 0x100200, 1,
	 "made for a ROM without", "for this ROM: apply it with ips-apply, or remove its header", {{"readme.txt", readme}}, "  without: readme.txt"},
	{"a readme against the bytes", with, {"--release", "readme.txt", "p.ips"}, -1, 2, "cannot tell",
	 "  note: the release says without, the patch's bytes with", {{"readme.txt", readme}}},
	{"a binary is a note", unknown, {"--release", "cover.png", "p.ips"}, -1, 2, "cannot tell", "",
	 {{"cover.png", png}}, "  note: cover.png: not text, nor an IPS, BPS or UPS patch: not used"},
	{"a file that is not there is a note", unknown, {"--release", "none.txt", "p.ips"}, -1, 2, "cannot tell", "",
	 {}, "  note: none.txt: cannot open it: No such file or directory: not used"},
	{"a FIFO is a note, and no wait", unknown, {"--release", "rom.sfc", "p.ips"}, fifo, 2, "cannot tell", "",
	 {}, "  note: rom.sfc: not a regular file: not used"},
	{"the name is weighed without a release", with, {"game (headerless).ips"}, -1, 2, "cannot tell",
	 "  note: the release says without, the patch's bytes with", {{"game (headerless).ips", with}},
	 "  without: the name's marker \"headerless\""},
	{"and the same beside a picture", with, {"--release", "cover.png", "game (headerless).ips"}, -1, 2,
	 "cannot tell", "  note: the release says without, the patch's bytes with",
	 {{"game (headerless).ips", with}, {"cover.png", png}}, "  without: the name's marker \"headerless\""},
	{"the verdict appended to a release file", unknown, {"--release", "in.ips", "p.ips"}, -1, 3, "", "",
	 {{"in.ips", readme}}, "", report_to::input, "release file and standard output are the same file: in.ips"},
	{"a .docx readme decides", unknown, {"--release", "readme.docx", "p.ips"}, -1, 1, "made for a ROM without",
	 "  note: the release decides", {{"readme.docx", docx}},
	 "  without: readme.docx: \"Apply this patch only to an unheadered ROM.\""},

	// a release as downloaded: each patch in a block headed by its path
	{"an archive's one patch, its readme deciding", "", {"r.zip"}, -1, 1, "r.zip: p.ips\nmade for a ROM without",
	 "  note: the release decides", {{"r.zip", zip_of({{"p.ips", unknown, 8}, {"readme.txt", readme}})}},
	 "  without: readme.txt: \"Apply this patch only to an unheadered ROM.\""},
	{"each patch with the readmes of its folder", "", {"r.zip"}, -1, 0,
	 "r.zip: en/p.ips\nmade for a ROM without", "  note: the release decides", {{"r.zip", release_zip}},
	 "\nr.zip: jp/q.ips\nmade for a ROM with"},
	{"the other folder's readme is not read", "", {"r.zip"}, -1, 0, "r.zip: en/p.ips", "", {{"r.zip", release_zip}},
	 "  note: jp/readme.txt: in the folder of other patches: not read for this one"},
	{"several, each with a verdict", "", {"r.zip"}, -1, 0, "r.zip: a.ips\nmade for a ROM with", "",
	 {{"r.zip", zip_of({{"a.ips", with}, {"b.ips", without}})}}, "\nr.zip: b.ips\nmade for a ROM without"},
	{"several, one that cannot tell", "", {"r.zip"}, -1, 2, "r.zip: a.ips\nmade for a ROM with", "",
	 {{"r.zip", zip_of({{"a.ips", with}, {"b.ips", unknown}})}}, "cannot tell whether"},
	// the ROM's own bytes
	{"the ROM decides where the patch's bytes cannot", bed_patch, {"p.ips", "rom.sfc"}, -1, 1,
	 "made for a ROM without", "for this ROM: use the patch as it is", {{"rom.sfc", bed_rom}},
	 "  note: the ROM decided: its own bytes show the patch was made for it without the header: of "},
	{"and its headered copy alike", bed_patch, {"p.ips", "rom.smc"}, -1, 1, "made for a ROM without",
	 "for this ROM: apply it with ips-apply, or remove its header", {{"rom.smc", std::string(512, '\0') + bed_rom}}, "  note: the ROM decided"},
	{"a readme that the ROM contradicts", bed_patch, {"--release", "readme.txt", "p.ips", "rom.sfc"}, -1, 2,
	 "cannot tell", "for this ROM: the patch's readme must tell", {{"rom.sfc", bed_rom}, {"readme.txt", headered_readme}},
	 "  note: the ROM's own bytes say it was made without the header (of "},
	{"a ROM already patched is only reported", bed_patch, {"p.ips", "rom.sfc"}, -1, 2, "cannot tell", "",
	 {{"rom.sfc", bed_patched}}, "  note: the ROM already holds what the patch writes for a ROM without the header"},
	{"an archive and the ROM", "", {"r.zip", "rom.sfc"}, 0x100000, 0, "r.zip: a.ips",
	 "for this ROM: apply it with ips-apply, or convert the patch with ips-headerless first",
	 {{"r.zip", zip_of({{"a.ips", with, 8}})}}},
	{"a Deflate64 readme", "", {"d.zip"}, -1, 1, "d.zip: p.ips\nmade for a ROM without", "  note: the release decides",
	 {{"d.zip", deflate64_zip}}, "  without: readme.txt: \"Apply this patch only to an unheadered ROM.\""},
	{"several, one that cannot be read", "", {"r.zip"}, -1, 3, "r.zip: a.ips\nmade for a ROM with", "",
	 {{"r.zip", zip_of({{"a.ips", with}, {"b.IPS", with, 0, 1}})}},
	 "\nr.zip: b.IPS\ncannot read patch b.IPS: it is encrypted"},
	{"an archive with no patch", "", {"r.zip"}, -1, 3, "no IPS, BPS or UPS patch in archive r.zip", "",
	 {{"r.zip", zip_of({{"readme.txt", readme}})}}},
	{"an encrypted patch", "", {"r.zip"}, -1, 3,
	 "no IPS, BPS or UPS patch in archive r.zip that could be read: p.ips: it is encrypted", "",
	 {{"r.zip", zip_of({{"p.ips", with, 0, 1}})}}},
	{"a damaged archive", "", {"r.zip"}, -1, 3,
	 "cannot read archive r.zip: it is cut short or damaged: it has no central directory", "",
	 {{"r.zip", zip_of({{"a.ips", with}}).substr(0, 60)}}},
	{"a zip bomb", "", {"r.zip"}, -1, 3,
	 "cannot read archive r.zip: its files would unpack to 300 MiB, more than the 256 MiB read of a release", "",
	 {{"r.zip", zip_of({{"a.ips", with}, {"b", "x", 8, 0, 60 << 20}, {"c", "x", 8, 0, 60 << 20},
	                    {"d", "x", 8, 0, 60 << 20}, {"e", "x", 8, 0, 60 << 20}, {"f", "x", 8, 0, 60 << 20}})}}},
	{"a file past 64 MiB is a note", "", {"r.zip"}, -1, 0, "r.zip: a.ips", "  note: b.avi: it is larger than 64 MiB (65 MiB): not used",
	 {{"r.zip", zip_of({{"a.ips", with}, {"b.avi", "x", 8, 0, 65 << 20}})}}},
	{"an entry that holds more than it says", "", {"r.zip"}, -1, 3,
	 "cannot read archive r.zip: b.txt holds more than the archive says (10 bytes): refused", "",
	 {{"r.zip", zip_of({{"a.ips", with}, {"b.txt", readme, 8, 0, 10}})}}},
	{"--release gives an archive's files, as if unpacked beside it", unknown, {"--release", "r.zip", "p.ips"}, -1, 1,
	 "made for a ROM without", "  note: the release decides", {{"r.zip", zip_of({{"docs/readme.txt", readme, 8}})}},
	 "  without: r.zip/docs/readme.txt: \"Apply this patch only to an unheadered ROM.\""},
	{"--release: the patch's own entry says where it is", unknown, {"--release", "r.zip", "p.ips"}, -1, 1,
	 "made for a ROM without", "  note: the release decides", {{"r.zip", release_zip}},
	 "  note: jp/readme.txt: in the folder of other patches: not read for this one"},
	{"--release: an archive that cannot be read is trouble", unknown, {"--release", "r.zip", "p.ips"}, -1, 3,
	 "cannot read archive r.zip: it is cut short or damaged", "", {{"r.zip", std::string("PK\x03\x04", 4)}}},
};

// Lays out the folder, runs the program once for each row and compares status, first line, last
// line, one line in between and standard error. The checks are EXPECTs, so one row can report
// several differences and the next rows still run; only a failure to make the ROM ends the whole
// test.
TEST(check, verdicts_and_advice)
{
	for (const check_case &c : cases) {
		SCOPED_TRACE(c.name);
		// The test for empty arguments comes before back(), which must not be called on an empty
		// vector: the row "no arguments" has none.
		if ((c.rom_size == fifo || (!c.args.empty() && c.args.back() == "/dev/null")) && windows_program())
			continue; // a FIFO or device of this system is no file of Windows
		// Made inside the loop, so that no file of one row is there for the next, where it could
		// be taken for a ROM or a readme.
		scratch_dir tmp;
		// Written before the row's own files, so a row that lists p.ips among them would replace
		// this one.
		spit(tmp.path + "/p.ips", c.patch);
		for (const file &f : c.files)
			spit(tmp.path + "/" + f.name, f.bytes);
		if (c.rom_size == fifo) {
			// Nobody opens the other end of it. A program that opened it for reading in the
			// ordinary way would wait for a writer, so this row also shows that it does not wait.
			ASSERT_EQ(mkfifo((tmp.path + "/rom.sfc").c_str(), 0644), 0);
		} else if (c.rom_size >= 0) {
			// truncate changes a file's size but does not create the file, so an empty one is
			// written first. This also overwrites a rom.sfc from the row's files, which is why
			// such rows keep rom_size at -1.
			spit(tmp.path + "/rom.sfc", "");
			// Growing a file this way fills it with zeros without writing them, so even the ROM of
			// 64 MiB and 1024 bytes costs little.
			ASSERT_EQ(truncate((tmp.path + "/rom.sfc").c_str(), c.rom_size), 0);
		}
		result r = run(tmp.path, c.args, c.to);
		EXPECT_EQ(r.status, c.status) << r.report << r.errors;
		// A report shorter than the expected text compares as unequal, so one that is cut off or
		// empty fails here unless the row expects nothing.
		EXPECT_EQ(r.report.compare(0, c.first.size(), c.first), 0) << r.report;
		// Drops the final line feed, so that the search below finds the start of the last line and
		// not the end of the report. For an empty report size() - 1 wraps round to the largest
		// value, and substr then gives an empty string.
		std::string body = r.report.substr(0, r.report.size() - 1);
		// With a single line rfind finds nothing and gives npos; adding 1 wraps it to 0, and the
		// whole line is the last line. So --version can have the same text as first and last.
		std::string last = body.substr(body.rfind('\n') + 1);
		if (!c.last.empty()) {
			EXPECT_EQ(last.compare(0, c.last.size(), c.last), 0) << r.report;
		}
		if (!c.has.empty()) {
			// The line feed put before the report lets its first line match too, and the one
			// before c.has ties the match to the start of a line.
			EXPECT_NE(("\n" + r.report).find("\n" + c.has), std::string::npos) << r.report;
		}
		// Standard error: nothing, or one line.
		EXPECT_EQ(r.errors.compare(0, c.errors.size(), c.errors), 0) << r.errors;
		// For a row with no errors the comparison above holds whatever was printed, so it is this
		// count of 0 that rejects a stray line. For the others it rejects a second line.
		EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), c.errors.empty() ? 0 : 1) << r.errors;
		// With the reason, where the C library gives it (Windows' does not).
		if (c.to == report_to::full && !windows_program()) {
			// Here the whole text is compared, not only its start: the reason must follow the
			// message and nothing may follow the reason.
			EXPECT_EQ(r.errors, c.errors + ": No space left on device\n");
		}
		// A file that standard output is appended to is left as it was.
		for (const file &f : c.files)
			EXPECT_EQ(slurp(tmp.path + "/" + f.name), f.bytes) << f.name;
	}
}

// --- The ROM's identity -----------------------------------------------------

std::string bytes_of(size_t n, unsigned seed)
{
	std::string s(n, 0);
	// The same size and seed give the same bytes in each run, so CRC32s worked out for the tables
	// hold for the files written later. Only bits 11 to 18 are kept: for seed 1 the first byte is
	// 40503 >> 11, which is 19. Wrapping at 32 bits does not touch those bits, so the width of
	// size_t makes no difference.
	for (size_t i = 0; i < n; i++)
		s[i] = char((i * 2654435761u + seed * 40503u) >> 11);
	return s;
}

// A LoROM game of 512 KiB whose internal header's checksum is its sum, or off by bad.
std::string lorom(unsigned bad)
{
	std::string g = bytes_of(0x80000, 3);
	// The title must be exactly 21 characters, padded with spaces: a shorter or longer one would
	// shift the rest of the game, and the fields set below would no longer belong to it. The
	// program is expected to show it without the padding.
	g.replace(0x7FC0, 21, "SUM TEST             ");
	g[0x7FD5] = 0x20;
	// Placeholders for the complement and the checksum, so that the sum can be taken before they
	// are known. They add 0xFF + 0xFF + 0 + 0 = 0x1FE. Any checksum with its complement adds the
	// same, since each byte and its inverse make 0xFF, so writing the real values below does not
	// change the sum.
	g[0x7FDC] = g[0x7FDD] = char(0xFF);
	g[0x7FDE] = g[0x7FDF] = 0;
	// Starting at bad makes the stored checksum wrong by that much, while it still agrees with its
	// complement. Only adding up the ROM's bytes can show the error.
	unsigned sum = bad;
	// Read as unsigned char because a plain char may be negative from 0x80 up and would take away
	// from the sum. 524,288 bytes of at most 255 come to less than 2^32, so the sum does not
	// overflow.
	for (unsigned char c : g)
		sum += c;
	// The header holds 16 bits, so the checksum is the sum modulo 0x10000.
	sum &= 0xFFFF;
	// Low byte first: a sum of 0xCBED puts ED CB here and its complement, 12 34, in the two bytes
	// before.
	g[0x7FDE] = char(sum & 0xFF);
	g[0x7FDF] = char(sum >> 8);
	g[0x7FDC] = char(~sum & 0xFF);
	g[0x7FDD] = char(~sum >> 8 & 0xFF);
	return g;
}

// game and other_game have the same size and differ in their bytes, so only a CRC32 tells them
// apart. game_h is game behind 512 zeros: its own CRC32 differs, and game's comes back once the
// header is removed.
const std::string game = bytes_of(0x80000, 1), game_h = std::string(512, 0) + game, other_game = bytes_of(0x80000, 2);

// p.ips is the same headerless patch in each row; what changes is the ROM and what the release
// says about it.
struct identity_case {
	const char *name;
	std::string rom;
	std::string readme;       // readme.txt, given with --release; none when empty
	// Searched for in the report as the start of a line, so the long lines may be given in part.
	std::string has;          // a line that begins with this, or
	// For rows where the program must keep silent, mostly "rom:", the start of the line that
	// compares the ROM with a named hash.
	std::string has_not = ""; // no line begins with this
	// 1 because p.ips is without, whether or not the ROM is the right one. It becomes 2 only where
	// the readme speaks of a headered ROM and so contradicts the patch's bytes.
	int status = 1;           // the header verdict's, whatever the ROM
	// Unlike check_case's files, each of these is also given to the program with a --release of
	// its own.
	std::vector<file> more = {}; // other files of the release
};

// A CRC32 counts only where the text ties it to the ROM to patch. The last rows give the ROM's
// true CRC32 as a changelog entry, as the patch's own and as the patched result, and no "rom:"
// line may come of it. Where the ROM does not match, the line must also say why, as far as its
// bytes or the other hashes show: patched already, a bad dump or another revision.
const identity_case identities[] = {
	{"named, as it is", game, "Your ROM should have CRC32: " + crc_hex(game) + "\n",
	 "rom: matches the readme's CRC32 " + crc_hex(game) + " of the ROM to patch (readme.txt: \"Your ROM should"},
	{"named, once its header is removed", game_h, "Original ROM: CRC32 " + crc_hex(game) + "\n",
	 "rom: matches the readme's CRC32 " + crc_hex(game) + " of the ROM to patch once its 512-byte header is removed"},
	{"named with its header, as it is", game_h, "Apply to a headered ROM, CRC32 " + crc_hex(game_h) + "\n",
	 "rom: matches the readme's CRC32 " + crc_hex(game_h) + " of the ROM to patch as it is, with its 512-byte header", "",
	 2}, // the readme's "headered" against the bytes' "without"
	{"another ROM", other_game, "Original ROM: CRC32 " + crc_hex(game) + "\n",
	 "rom: does not match the CRC32 " + crc_hex(game) + " of the ROM to patch (readme.txt: \"Original ROM: CRC32 " +
		 crc_hex(game) + "\"): its CRC32 is " + crc_hex(other_game) + "; another revision"},
	{"another ROM with a header: both ways", std::string(512, 0) + other_game,
	 "Original ROM: CRC32 " + crc_hex(game) + "\n",
	 "rom: does not match the CRC32 " + crc_hex(game) + " of the ROM to patch (readme.txt: \"Original ROM: CRC32 " +
		 crc_hex(game) + "\"): its CRC32 is " + crc_hex(std::string(512, 0) + other_game) + ", " +
		 crc_hex(other_game) + " without its 512-byte header"},
	{"the patched result", other_game,
	 "Original ROM: CRC32 " + crc_hex(game) + "\nAfter patching: CRC32 " + crc_hex(other_game) + "\n",
	 "rom: does not match the CRC32 " + crc_hex(game) + " of the ROM to patch (readme.txt: \"Original ROM: CRC32 " +
		 crc_hex(game) + "\"): its CRC32 is " + crc_hex(other_game) + "; it is already patched: it has the patched "
		 "result's CRC32 " + crc_hex(other_game)},
	{"a bad internal sum, no ROM named", lorom(1), "", "  note: the ROM's internal header (LoROM, \"SUM TEST\") has "
	 "checksum", "rom:"},
	{"a good internal sum, no ROM named", lorom(0), "Thanks for playing!\n", "  note: the ROM's internal header (LoROM, "
	 "\"SUM TEST\") has checksum", "rom:"},
	{"a bad dump of the named ROM", lorom(1), "Original ROM: CRC32 " + crc_hex(game) + "\n",
	 "rom: does not match the CRC32 " + crc_hex(game) + " of the ROM to patch (readme.txt: \"Original ROM: CRC32 " +
		 crc_hex(game) + "\"): its CRC32 is " + crc_hex(lorom(1)) + "; a bad dump or a changed ROM: its internal "
		 "checksum does not agree with its bytes",
	 "  note: the ROM's internal"},
	{"another revision's ROM", other_game,
	 "p.ips: apply to the original ROM, CRC32 " + crc_hex(game) + "\n\np-rev1.ips: apply to Rev 1, CRC32 " +
		 crc_hex(other_game) + "\n",
	 "rom: does not match the CRC32 " + crc_hex(game) + " of the ROM to patch (readme.txt: \"p.ips: apply to the "
	 "original ROM, CRC32 " + crc_hex(game) + "\"): its CRC32 is " + crc_hex(other_game) + "; another revision: it "
	 "has the CRC32 " + crc_hex(other_game) + " named for p-rev1.ips", "", 1, {{"p-rev1.ips", without}}},
	{"named in the release's zip", game, "",
	 "rom: matches the readme's CRC32 " + crc_hex(game) + " of the ROM to patch (readme.txt: \"Original ROM: CRC32 " +
		 crc_hex(game) + "\")", "", 1,
	 {{"r.zip", zip_of({{"p.ips", without, 8}, {"readme.txt", "Original ROM: CRC32 " + crc_hex(game) + "\n", 8}})}}},
	// what names no ROM to patch
	{"a changelog's CRC", game, "Changelog\nv1.1: CRC32 " + crc_hex(game) + "\n", "ROM rom.sfc", "rom:"},
	{"the patch's own CRC", game, "Patch CRC32: " + crc_hex(game) + "\n", "ROM rom.sfc", "rom:"},
	{"only the patched result", game, "After patching: CRC32 " + crc_hex(game) + "\n", "ROM rom.sfc", "rom:"},
};

// Builds a release around each ROM, runs the program on it and looks for the line about the ROM's
// identity. The status is checked as well, to show that a ROM that does not match leaves the
// verdict on the header alone.
TEST(check, the_rom_against_the_hashes_its_release_names)
{
	for (const identity_case &c : identities) {
		SCOPED_TRACE(c.name);
		scratch_dir tmp;
		spit(tmp.path + "/p.ips", without);
		spit(tmp.path + "/rom.sfc", c.rom);
		std::vector<std::string> args = {"p.ips", "rom.sfc"};
		if (!c.readme.empty()) {
			spit(tmp.path + "/readme.txt", c.readme);
			// Put in front, so that the patch and the ROM stay the last two names. With a further
			// file the command line becomes --release p-rev1.ips --release readme.txt p.ips
			// rom.sfc.
			args.insert(args.begin(), {"--release", "readme.txt"});
		}
		for (const file &f : c.more) {
			spit(tmp.path + "/" + f.name, f.bytes);
			args.insert(args.begin(), {"--release", f.name});
		}
		result r = run(tmp.path, args, report_to::pipe);
		// The status is the header verdict's alone.
		EXPECT_EQ(r.status, c.status) << r.report;
		EXPECT_NE(("\n" + r.report).find("\n" + c.has), std::string::npos) << r.report;
		// The guard is needed: an empty has_not would leave just a line feed to search for, which
		// is always found, and the row would fail.
		if (!c.has_not.empty()) {
			EXPECT_EQ(("\n" + r.report).find("\n" + c.has_not), std::string::npos) << r.report;
		}
	}
}

// The page's opening of an archive (IPS_HEADER_CHECK_UNPACK names the
// folder): the files numbered in the archive's order, a list of path, why
// not read and whether it is an IPS patch, each ended by a NUL; a refusal
// is the line the archive's check gives, and nothing is listed.
struct unpack_case {
	const char *name;
	std::string archive;
	int status;
	// Three fields for each file, each ended by a NUL even when it is empty: a file that was read
	// has an empty second field, and one that is not known to be an IPS patch has an empty third.
	std::string list;                 // the list's bytes, when it is written
	// The place in the vector is the file's name in the folder, so a file whose bytes were not
	// read still needs an entry, left empty, to keep the later numbers right.
	std::vector<std::string> numbered; // the files 0, 1, ... as written
	// Such a number must have no file at all. That is different from an empty file: empty.txt has
	// number 3 and is written with no bytes.
	std::vector<int> unwritten = {};   // the numbers of those whose bytes were not read
	// Compared whole with standard output: a refusal's line, or nothing on success.
	std::string said = "";             // what it printed
};

// Given by count, because a string made from the literal "\0" would be empty and the fields of the
// list would run together.
const std::string nul(1, '\0');
// In the first row the folder en/ gets no number, so p.ips is 0, readme.txt 1, secret.ips 2 and
// empty.txt 3. secret.ips is listed with its reason but not as a patch, although its name ends in
// .ips: its bytes could not be read.
const unpack_case unpack_cases[] = {
	{"a release: a patch, a readme in a folder, an encrypted file, an empty one",
	 zip_of({{"en/", ""}, {"en/p.ips", with, 8}, {"en/readme.txt", readme}, {"secret.ips", with, 0, 1}, {"empty.txt", ""}}),
	 0,
	 "en/p.ips" + nul + nul + "ips" + nul + "en/readme.txt" + nul + nul + nul + "secret.ips" + nul + "it is encrypted" + nul +
	     nul + "empty.txt" + nul + nul + nul,
	 {with, readme, "", ""}, {2}},
	{"a file that holds more than the zip says", zip_of({{"a.ips", with}, {"b.txt", readme, 8, 0, 10}}), 3, "", {}, {},
	 "cannot read archive r.zip: b.txt holds more than the archive says (10 bytes): refused\n"},
	{"not an archive", with, 3, "", {}, {}, "cannot read archive r.zip: it is not a zip, 7z or rar archive\n"},
};

// Runs the program on an archive with the switch set and compares what it leaves in the folder:
// the list, the numbered files, and the absence of both where the archive is refused.
TEST(check, unpacks_for_the_page)
{
	if (windows_program())
		GTEST_SKIP() << "the page's switch names a folder of this system";
	for (const unpack_case &c : unpack_cases) {
		SCOPED_TRACE(c.name);
		scratch_dir tmp;
		spit(tmp.path + "/r.zip", c.archive);
		std::string out = tmp.path + "/out";
		// The folder is there before the run; an ASSERT here leaves the test while the switch is
		// still unset.
		ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
		// Set in the test's own environment, from which the program gets it, and taken away right
		// after the run so that later runs give verdicts again. Nothing that can leave the test
		// may come between the two calls.
		setenv("IPS_HEADER_CHECK_UNPACK", out.c_str(), 1);
		result r = run(tmp.path, {"r.zip"}, report_to::pipe);
		unsetenv("IPS_HEADER_CHECK_UNPACK");
		EXPECT_EQ(r.status, c.status) << r.report;
		EXPECT_EQ(r.report, c.said);
		// The list must be missing after a refusal and present after a success; its contents are
		// read only in the second case.
		EXPECT_EQ(exists(out + "/list"), c.status == 0);
		if (c.status == 0) {
			EXPECT_EQ(slurp(out + "/list"), c.list);
		}
		// Rows for refused archives have no numbered files, so this loop does nothing for them.
		for (size_t i = 0; i < c.numbered.size(); i++) {
			SCOPED_TRACE(i);
			// Compared as int because unwritten holds ints. For the first row this is false at 2
			// alone, and there the file must not exist.
			bool written = std::find(c.unwritten.begin(), c.unwritten.end(), int(i)) == c.unwritten.end();
			EXPECT_EQ(exists(out + "/" + std::to_string(i)), written);
			if (written) {
				EXPECT_EQ(slurp(out + "/" + std::to_string(i)), c.numbered[i]);
			}
		}
	}
}

} // namespace

int main(int argc, char **argv)
{
	return run_tests(argc, argv);
}
