// Runs the program as a user would: each case in a fresh folder, with its
// input, its command line, and what standard output, the exit status and the
// output file must be afterwards.
#include "patch.h"
#include "run.h"
#include "texts.h"

#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <string>

namespace {

// in.ips a folder, a link of out.ips, or a FIFO: an input FIFO is fed from
// in.bytes by the case's wrapper, an output FIFO is read by it.
enum class setup { none, no_input, input_dir, hard_link, sym_link, fifo_input, fifo_output };

struct headerless_case {
	const char *name;
	std::string input;                 // in.ips
	std::string report;                // standard output; "{prog}" is the program
	int status;
	std::optional<std::string> output; // out.ips afterwards; none: it does not exist
	std::vector<std::string> args = {"in.ips", "out.ips"};
	std::optional<std::string> before = std::nullopt; // out.ips before the run
	setup how = setup::none;
	report_to to = report_to::pipe;
	// Where the Windows program says something else.
	std::optional<std::string> windows_report = std::nullopt;
	// For what Wine cannot show: it has no full device, hands the program
	// standard streams of its own for closed ones, and tells nothing of the
	// file behind a redirected standard output; strace follows Unix calls.
	bool unix_only = false;
	std::string in_name = "in.ips", out_name = "out.ips";
	bool report_tail = false;              // report is only how standard output ends
	std::vector<std::string> wrapper = {}; // runs the program, as strace does
	std::string errors = "";               // standard error
};

const std::string two_records = magic + plain(0x210, hex("01 02 03 04")) + rle(0x300, 0x100, 0xAB);
const std::string two_rows = heading + "    0 | 000210 - 000213 | 000010 - 000013 | N\n" +
                             "    1 | 000300 - 0003ff | 000100 - 0001ff | Y\n";
const std::string two_moved =
	hex("50 41 54 43 48  00 00 10 00 04 01 02 03 04  00 01 00 00 00 01 00 AB  45 4F 46");
const std::string empty_patch = magic + marker;
// A ROM: neither the magic nor the mark that holds its place in a cut output.
const std::string rom = hex("78 18 FB 5C 00 80 C0") + std::string(0x400, char(0xFF));
// What a pattern that names no file gets; Windows allows no * or ? in a name.
const std::string no_such_pattern =
	"this program does not expand wildcards (* and ?), and no file has this name: name each file";
const std::string no_wildcards = "this program does not expand wildcards (* and ?): name each file";
// What holds the magic's place until the end of a run.
const std::string held = hex("7F 49 50 53 48");
// A NES ROM's 16-byte header, as a NES patch writes it at 0.
const std::string ines_header = "NES\x1a" + hex("10 00 40 00 00 00 00 00 00 00 00 00");
std::string ines_line(size_t chunk)
{
	return "chunk " + std::to_string(chunk) +
	       " writes an iNES header at 000000: a patch for a NES ROM, which has no 512-byte copier header, is not "
	       "converted";
}

// More report than a pipe holds, and its conversion.
std::string many_records(uint32_t at, size_t n)
{
	std::string p;
	for (size_t i = 0; i < n; i++)
		p += plain(at + uint32_t(i) * 4, "ab");
	return p;
}
const std::string long_report_in = magic + many_records(0x1000, 5000) + marker;
const std::string long_report_out = magic + many_records(0xE00, 5000) + marker;
const std::string long_report = [] {
	std::string r = heading;
	char row[80];
	for (uint32_t i = 0; i < 5000; i++) {
		snprintf(row, sizeof row, "%5u | %06x - %06x | %06x - %06x | N\n", i, 0x1000 + 4 * i, 0x1001 + 4 * i,
		         0xE00 + 4 * i, 0xE01 + 4 * i);
		r += row;
	}
	return r;
}();

// Large enough for several reads and writes of the program's buffers.
const std::string big_patch = [] {
	std::string p = magic;
	for (uint32_t i = 0; i < 10; i++)
		p += plain(0x1000 + i * 0x10000, std::string(0xFFFF, char('a' + i)));
	return p + marker;
}();
// A shell runs the program in the background (with job control, so that an
// interrupt is not ignored), feeding in.ips from in.bytes, and ends it with
// sig once it waits for more; two seconds later it is killed outright. The
// shell's own notices of its jobs go nowhere.
std::vector<std::string> cut_by(const char *sig)
{
	return {"bash", "-c",
	        std::string("set -m; exec 3<>in.ips 4>&2 2>/dev/null; cat in.bytes >&3 & \"$@\" 2>&4 3>&- & pid=$!; sleep 1; kill -") + sig +
	                " $pid; (sleep 2; kill -KILL $pid 2>/dev/null) > /dev/null & wait $pid",
	        "sh"};
}

// A patch that the program waits in the middle of, fed through a FIFO.
const std::string waiting_input = big_patch.substr(0, big_patch.size() - 100);

// The program ended by a signal while it waits for more input: the output
// it had started is empty.
headerless_case signalled(const char *name, const char *sig, int number)
{
	return {.name = name,
	        .input = waiting_input,
	        .report = "",
	        .status = 128 + number,
	        .output = "",
	        .how = setup::fifo_input,
	        .unix_only = true,
	        .report_tail = true,
	        .wrapper = cut_by(sig)};
}

// The program under a file-size limit of 100 blocks of 512 bytes.
const std::vector<std::string> size_limit = {"sh", "-c", "ulimit -f 100 && exec \"$@\"", "sh"};

// A reader of out.ips, a FIFO, that reads it to its end.
const std::vector<std::string> fifo_reader = {"sh", "-c", "cat out.ips > /dev/null & exec \"$@\"", "sh"};

// strace fails the nth call of one kind on a file of the case's folder: on
// its descriptors, such as a read or a write, or on its name as the program
// gives it, such as an open. A sanitized build's leak check cannot run under
// it, and is turned off.
std::vector<std::string> failing(const char *call, const char *file, int nth, const char *error)
{
	return {"strace", "-o", "/dev/null", "--quiet=path-resolution", "-E", "ASAN_OPTIONS=detect_leaks=0",
	        "-P", std::string("{dir}/") + file, "-P", file,
	        "-e", std::string("trace=") + call,
	        "-e", std::string("inject=") + call + ":error=" + error + ":when=" + std::to_string(nth)};
}

const headerless_case cases[] = {
	// conversions
	{.name = "two records, moved down",
	 .input = two_records + marker,
	 .report = two_rows,
	 .status = 0,
	 .output = two_moved},
	{.name = "only the end marker",
	 .input = magic + marker,
	 .report = heading,
	 .status = 0,
	 .output = empty_patch},
	{.name = "magic alone", .input = magic, .report = heading, .status = 0, .output = empty_patch},
	{.name = "no end marker: finished all the same",
	 .input = two_records,
	 .report = two_rows,
	 .status = 0,
	 .output = two_moved},
	{.name = "record inside the header is dropped",
	 .input = magic + plain(0x100, std::string(16, 'h')) + marker,
	 .report = heading + "    0 | 000100 - 00010f | 000000 - 000000 | N\n",
	 .status = 0,
	 .output = empty_patch},
	{.name = "record straddling the header is clipped",
	 .input = magic + plain(0x1FE, "ABCD") + rle(0x1F0, 0x20, 0x77) + marker,
	 .report = heading + "    0 | 0001fe - 000201 | 000000 - 000001 | N\n" +
	           "    1 | 0001f0 - 00020f | 000000 - 00000f | Y\n",
	 .status = 0,
	 .output = magic + plain(0, "CD") + rle(0, 0x10, 0x77) + marker},
	{.name = "rle of run 0 is listed, not written",
	 .input = magic + rle(0x300, 0, 0x11) + marker,
	 .report = heading + "    0 | 000300 - 000300 | 000100 - 000100 | Y\n",
	 .status = 0,
	 .output = empty_patch},
	{.name = "last byte past 0xFFFFFF takes seven digits",
	 .input = magic + plain(0xFFFFFF, "ab") + marker,
	 .report = heading + "    0 | ffffff - 1000000 | fffdff - fffe00 | N\n",
	 .status = 0,
	 .output = magic + plain(0xFFFDFF, "ab") + marker},
	{.name = "bytes after the end marker",
	 .input = magic + plain(0x200, "x") + marker + hex("12 34 56"),
	 .report = heading + "    0 | 000200 - 000200 | 000000 - 000000 | N\ntruncate ignored",
	 .status = 0,
	 .output = magic + plain(0, "x") + marker},
	{.name = "extra arguments are ignored",
	 .input = two_records + marker,
	 .report = two_rows,
	 .status = 0,
	 .output = two_moved,
	 .args = {"in.ips", "out.ips", "more.ips"}},

	// an existing output: only what is a patch, or can hold nothing else, is replaced
	{.name = "an existing patch is replaced",
	 .input = two_records + marker,
	 .report = two_rows,
	 .status = 0,
	 .output = two_moved,
	 .before = magic + plain(0x20, std::string(100, 'o')) + marker},
	{.name = "an empty output is replaced",
	 .input = two_records + marker,
	 .report = two_rows,
	 .status = 0,
	 .output = two_moved,
	 .before = ""},
	{.name = "what a cut run left, its mark in the magic's place, is replaced",
	 .input = two_records + marker,
	 .report = two_rows,
	 .status = 0,
	 .output = two_moved,
	 .before = held + plain(0x20, std::string(100, 'o'))},
	{.name = "what a cut run left before its first record is replaced",
	 .input = two_records + marker,
	 .report = two_rows,
	 .status = 0,
	 .output = two_moved,
	 .before = held},
	{.name = "a headered ROM whose copier header is zeros is kept",
	 .input = two_records + marker,
	 .report = "output exists and is not an IPS patch: out.ips\n",
	 .status = 1,
	 .output = std::string(0x200, 0) + rom,
	 .before = std::string(0x200, 0) + rom},
	{.name = "a blank save file is kept",
	 .input = two_records + marker,
	 .report = "output exists and is not an IPS patch: out.ips\n",
	 .status = 1,
	 .output = std::string(0x2000, 0),
	 .before = std::string(0x2000, 0)},
	{.name = "five zero bytes alone are kept",
	 .input = two_records + marker,
	 .report = "output exists and is not an IPS patch: out.ips\n",
	 .status = 1,
	 .output = std::string(5, 0),
	 .before = std::string(5, 0)},
	{.name = "a ROM named as the output is kept",
	 .input = two_records + marker,
	 .report = "output exists and is not an IPS patch: out.ips\n",
	 .status = 1,
	 .output = rom,
	 .before = rom},
	{.name = "an output shorter than the magic is kept",
	 .input = two_records + marker,
	 .report = "output exists and is not an IPS patch: out.ips\n",
	 .status = 1,
	 .output = "PATC",
	 .before = "PATC"},
	{.name = "a device as the output takes the patch",
	 .input = two_records + marker,
	 .report = two_rows,
	 .status = 0,
	 .output = std::nullopt,
	 .args = {"in.ips", "/dev/null"},
	 .unix_only = true},

	// the command line and the magic
	{.name = "no arguments",
	 .input = "",
	 .report = "usage: {prog} <input.ips> <output.ips>\n",
	 .status = 0,
	 .output = std::nullopt,
	 .args = {}},
	{.name = "one argument",
	 .input = two_records,
	 .report = "usage: {prog} <input.ips> <output.ips>\n",
	 .status = 0,
	 .output = std::nullopt,
	 .args = {"in.ips"}},
	{.name = "wrong magic", .input = "PATCX" + marker, .report = invalid, .status = 1, .output = std::nullopt},
	{.name = "input of 3 bytes", .input = "PAT", .report = invalid, .status = 1, .output = std::nullopt},
	{.name = "empty input", .input = "", .report = invalid, .status = 1, .output = std::nullopt},
	{.name = "arguments swapped: the input is judged first, the patch kept",
	 .input = rom,
	 .report = invalid,
	 .status = 1,
	 .output = two_records + marker,
	 .before = two_records + marker},
	{.name = "--help in the first place",
	 .input = two_records,
	 .report = "usage: {prog} <input.ips> <output.ips>\n",
	 .status = 0,
	 .output = std::nullopt,
	 .args = {"--help", "out.ips"}},
	{.name = "--help in the second place: no file of that name",
	 .input = two_records,
	 .report = "usage: {prog} <input.ips> <output.ips>\n",
	 .status = 0,
	 .output = std::nullopt,
	 .args = {"in.ips", "--help"},
	 .out_name = "--help"},
	{.name = "--version alone",
	 .input = two_records,
	 .report = "ips-headerless " IPS_VERSION "\n",
	 .status = 0,
	 .output = std::nullopt,
	 .args = {"--version"}},
	{.name = "--version in the second place: no file of that name",
	 .input = two_records,
	 .report = "ips-headerless " IPS_VERSION "\n",
	 .status = 0,
	 .output = std::nullopt,
	 .args = {"in.ips", "--version"},
	 .out_name = "--version"},
	{.name = "usage to a full device: a failure",
	 .input = two_records,
	 .report = "",
	 .status = 1,
	 .output = std::nullopt,
	 .args = {"--help"},
	 .to = report_to::full,
	 .unix_only = true},
	{.name = "version to a full device: a failure",
	 .input = two_records,
	 .report = "",
	 .status = 1,
	 .output = std::nullopt,
	 .args = {"--version"},
	 .to = report_to::full,
	 .unix_only = true},
	{.name = "a pattern is a name, never a list of files",
	 .input = two_records + marker,
	 .report = "usage: {prog} <input.ips> <output.ips>\n",
	 .status = 0,
	 .output = empty_patch,
	 .args = {"*.ips"},
	 .before = empty_patch},
	{.name = "a pattern names no file",
	 .input = two_records + marker,
	 .report = "cannot open input *.ips: " + no_such_pattern + "\n",
	 .status = 1,
	 .output = empty_patch,
	 .args = {"*.ips", "out.ips"},
	 .before = empty_patch,
	 .windows_report = "cannot open input *.ips: " + no_wildcards + "\n"},
	{.name = "a ? in a name that names no file",
	 .input = two_records + marker,
	 .report = "cannot open input in?.ips: " + no_such_pattern + "\n",
	 .status = 1,
	 .output = std::nullopt,
	 .args = {"in?.ips", "out.ips"},
	 .windows_report = "cannot open input in?.ips: " + no_wildcards + "\n"},

	// an offset that would read as the end marker
	{.name = "record moved onto 0x454F46 is refused",
	 .input = magic + plain(0x210, "ab") + plain(0x455146, "xy") + plain(0x300, "z") + marker,
	 .report = heading + "    0 | 000210 - 000211 | 000010 - 000011 | N\n" +
	           "    1 | 455146 - 455147 | 454f46 - 454f47 | N\n" +
	           "chunk 1 cannot be moved to 454f46: its offset would read as the end marker\n",
	 .status = 1,
	 .output = ""},
	{.name = "empty record moved onto 0x454F46 is just dropped",
	 .input = magic + rle(0x455146, 0, 0x11) + plain(0x300, "z") + marker,
	 .report = heading + "    0 | 455146 - 455146 | 454f46 - 454f46 | Y\n" +
	           "    1 | 000300 - 000300 | 000100 - 000100 | N\n",
	 .status = 0,
	 .output = magic + plain(0x100, "z") + marker},

	// a NES patch: its ROM has no copier header, and the output stays as it was
	{.name = "a NES patch is refused, no output made",
	 .input = magic + plain(0, ines_header) + plain(0x8010, "ab") + marker,
	 .report = ines_line(0) + "\n",
	 .status = 1,
	 .output = std::nullopt},
	{.name = "a NES patch is refused, the existing output kept",
	 .input = magic + plain(0, ines_header) + plain(0x8010, "ab") + marker,
	 .report = ines_line(0) + "\n",
	 .status = 1,
	 .output = two_moved,
	 .before = two_moved},
	{.name = "a NES patch whose header comes last is refused before anything is written",
	 .input = magic + plain(0x8010, "ab") + rle(0x9000, 0x10, 0xEA) + plain(0, ines_header) + marker,
	 .report = ines_line(2) + "\n",
	 .status = 1,
	 .output = two_moved,
	 .before = two_moved},
	{.name = "a NES patch cut inside its header record is refused",
	 .input = magic + plain(0, ines_header).substr(0, 9),
	 .report = ines_line(0) + "\n",
	 .status = 1,
	 .output = std::nullopt},
	// The input's buffer is read before the output is opened; a header past
	// it is met while the output is written, which is then taken back.
	{.name = "a NES header past what the input's buffer holds: output emptied",
	 .input = big_patch.substr(0, big_patch.size() - 3) + plain(0, ines_header) + marker,
	 .report = "    9 | 091000 - 0a0ffe | 090e00 - 0a0dfe | N\n" + ines_line(10) + "\n",
	 .status = 1,
	 .output = "",
	 .before = two_moved,
	 .report_tail = true},
	{.name = "no iNES header: not at 0, too short, or a run",
	 .input = magic + plain(1, ines_header) + plain(0, "NES") + rle(0, 4, 'N') + marker,
	 .report = heading + "    0 | 000001 - 000010 | 000000 - 000000 | N\n" +
	           "    1 | 000000 - 000002 | 000000 - 000000 | N\n" + "    2 | 000000 - 000003 | 000000 - 000000 | Y\n",
	 .status = 0,
	 .output = empty_patch},

	// inputs that end inside a record
	{.name = "payload cut short after a longer record",
	 .input = magic + plain(0x210, "ABCDEFGH") + hex("00 03 00 00 04") + "xy",
	 .report = heading + "    0 | 000210 - 000217 | 000010 - 000017 | N\n" +
	           "    1 | 000300 - 000303 | 000100 - 000103 | N\n" + "input ends inside chunk 1\n",
	 .status = 1,
	 .output = magic + plain(0x10, "ABCDEFGH") + plain(0x100, hex("78 79 00 00")) + marker},
	{.name = "input ends after an offset",
	 .input = magic + hex("00 03 00"),
	 .report = heading + "    0 | 000300 - 000300 | 000100 - 000100 | Y\n" +
	           "input ends inside chunk 0\n",
	 .status = 1,
	 .output = empty_patch},
	{.name = "input ends inside a size",
	 .input = magic + hex("00 03 00 01"),
	 .report = heading + "    0 | 000300 - 0003ff | 000100 - 0001ff | N\n" +
	           "input ends inside chunk 0\n",
	 .status = 1,
	 .output = magic + plain(0x100, std::string(256, 0)) + marker},
	{.name = "input ends before the fill byte",
	 .input = magic + hex("00 03 00 00 00 00 05"),
	 .report = heading + "    0 | 000300 - 000304 | 000100 - 000104 | Y\n" +
	           "input ends inside chunk 0\n",
	 .status = 1,
	 .output = magic + rle(0x100, 5, 0xFF) + marker},
	{.name = "input ends inside an offset",
	 .input = magic + plain(0x210, "ab") + hex("00 03"),
	 .report = heading + "    0 | 000210 - 000211 | 000010 - 000011 | N\n" +
	           "input ends inside the offset of chunk 1\n",
	 .status = 1,
	 .output = magic + plain(0x10, "ab") + marker},

	// files that cannot be used
	{.name = "input does not exist",
	 .input = "",
	 .report = "cannot open input in.ips: No such file or directory\n",
	 .status = 1,
	 .output = std::nullopt,
	 .how = setup::no_input},
	{.name = "input does not exist: output untouched",
	 .input = "",
	 .report = "cannot open input in.ips: No such file or directory\n",
	 .status = 1,
	 .output = "old",
	 .before = "old",
	 .how = setup::no_input},
	{.name = "input is a folder",
	 .input = "",
	 .report = "cannot open input in.ips: Is a directory\n",
	 .status = 1,
	 .output = "old",
	 .before = "old",
	 .how = setup::input_dir,
	 .windows_report = "cannot open input in.ips: Permission denied\n"},
	{.name = "output folder does not exist",
	 .input = two_records + marker,
	 .report = "cannot create output nodir/out.ips: No such file or directory\n",
	 .status = 1,
	 .output = std::nullopt,
	 .args = {"in.ips", "nodir/out.ips"}},
	{.name = "output is the input",
	 .input = two_records + marker,
	 .report = "input and output are the same file: in.ips\n",
	 .status = 1,
	 .output = std::nullopt,
	 .args = {"in.ips", "in.ips"}},
	{.name = "output is a hard link to the input",
	 .input = two_records + marker,
	 .report = "input and output are the same file: out.ips\n",
	 .status = 1,
	 .output = two_records + marker,
	 .how = setup::hard_link},
	{.name = "output is a symbolic link to the input",
	 .input = two_records + marker,
	 .report = "input and output are the same file: out.ips\n",
	 .status = 1,
	 .output = two_records + marker,
	 .how = setup::sym_link},
	{.name = "output device is full",
	 .input = two_records + marker,
	 .report = two_rows + "cannot write output /dev/full: No space left on device\n",
	 .status = 1,
	 .output = std::nullopt,
	 .args = {"in.ips", "/dev/full"},
	 .unix_only = true},
	{.name = "report to a full device",
	 .input = two_records + marker,
	 .report = "",
	 .status = 1,
	 .output = two_moved,
	 .to = report_to::full},
	{.name = "standard input and output closed: the patch alone in the output",
	 .input = long_report_in,
	 .report = "",
	 .status = 1,
	 .output = long_report_out,
	 .to = report_to::closed,
	 .unix_only = true},
	{.name = "reader of the report goes away: the output is whole",
	 .input = long_report_in,
	 .report = "",
	 .status = 1,
	 .output = long_report_out,
	 .to = report_to::gone},
	{.name = "output is standard output",
	 .input = two_records + marker,
	 .report = "",
	 .status = 1,
	 .output = "output and standard output are the same file: out.ips\n",
	 .to = report_to::output},
	{.name = "report appended to a ROM named as the output: refused, the ROM untouched",
	 .input = two_records + marker,
	 .report = "",
	 .status = 1,
	 .output = rom,
	 .before = rom,
	 .to = report_to::output_appended,
	 .errors = "output and standard output are the same file: out.ips\n"},
	// Text after a patch without its end marker would read as a record.
	{.name = "report appended to an existing patch: refused, the patch untouched",
	 .input = two_records + marker,
	 .report = "",
	 .status = 1,
	 .output = magic + plain(0x20, "old"),
	 .before = magic + plain(0x20, "old"),
	 .to = report_to::output_appended,
	 .errors = "output and standard output are the same file: out.ips\n"},
	{.name = "report and errors appended to an existing output: nothing said, the output untouched",
	 .input = two_records + marker,
	 .report = "",
	 .status = 1,
	 .output = rom,
	 .before = rom,
	 .to = report_to::output_with_errors},
	{.name = "read error: stop, output emptied",
	 .input = big_patch,
	 .report = "cannot read input in.ips: Input/output error\n",
	 .status = 1,
	 .output = "",
	 .unix_only = true,
	 .report_tail = true,
	 .wrapper = failing("read", "in.ips", 2, "EIO")},
	{.name = "write error: stop, output emptied",
	 .input = big_patch,
	 .report = "cannot write output out.ips: No space left on device\n",
	 .status = 1,
	 .output = "",
	 .unix_only = true,
	 .report_tail = true,
	 .wrapper = failing("write", "out.ips", 2, "ENOSPC")},
	{.name = "the patch cannot be put on the disk: output emptied",
	 .input = big_patch,
	 .report = "cannot write output out.ips: Input/output error\n",
	 .status = 1,
	 .output = "",
	 .unix_only = true,
	 .report_tail = true,
	 .wrapper = failing("fsync", "out.ips", 1, "EIO")},
	{.name = "an output that cannot be read to tell what it is is kept",
	 .input = two_records + marker,
	 .report = "cannot read output out.ips: Permission denied\n",
	 .status = 1,
	 .output = empty_patch,
	 .before = empty_patch,
	 .unix_only = true,
	 .wrapper = failing("openat", "out.ips", 2, "EACCES")},
	{.name = "closing the output fails: output emptied",
	 .input = two_records + marker,
	 .report = two_rows + "cannot write output out.ips: Input/output error\n",
	 .status = 1,
	 .output = "",
	 .unix_only = true,
	 .wrapper = failing("close", "out.ips", 1, "EIO")},

	{.name = "closing the output fails after bytes past the end marker: the failure alone",
	 .input = two_records + marker + hex("12 34 56"),
	 .report = two_rows + "cannot write output out.ips: Input/output error\n",
	 .status = 1,
	 .output = "",
	 .unix_only = true,
	 .wrapper = failing("close", "out.ips", 1, "EIO")},
	// runs that are cut short leave no patch that reads as whole
	{.name = "file-size limit: a write error, output emptied",
	 .input = big_patch,
	 .report = "cannot write output out.ips: File too large\n",
	 .status = 1,
	 .output = "",
	 .unix_only = true,
	 .report_tail = true,
	 .wrapper = size_limit},
	signalled("terminated while it waits for input: output emptied", "TERM", SIGTERM),
	signalled("interrupted while it waits for input: output emptied", "INT", SIGINT),
	signalled("hung up while it waits for input: output emptied", "HUP", SIGHUP),
	{.name = "output is a FIFO: a failure says that what went cannot be taken back",
	 .input = big_patch.substr(0, big_patch.size() - 3) + plain(0x455146, "xy") + marker,
	 .report = "    9 | 091000 - 0a0ffe | 090e00 - 0a0dfe | N\n"
	           "   10 | 455146 - 455147 | 454f46 - 454f47 | N\n" +
	           clash_line(10) + "; what went to out.ips cannot be taken back\n",
	 .status = 1,
	 .output = std::nullopt,
	 .how = setup::fifo_output,
	 .unix_only = true,
	 .report_tail = true,
	 .wrapper = fifo_reader},
	{.name = "slow reader of a non-blocking report: all of it, in time",
	 .input = long_report_in,
	 .report = long_report,
	 .status = 0,
	 .output = long_report_out,
	 .to = report_to::slow,
	 .unix_only = true},
	{.name = "report appended to the input: refused, the input untouched",
	 .input = two_records,
	 .report = "",
	 .status = 1,
	 .output = std::nullopt,
	 .to = report_to::input,
	 .errors = "input and standard output are the same file: in.ips\n"},
	{.name = "report and errors appended to the input: nothing said, the input untouched",
	 .input = two_records,
	 .report = "",
	 .status = 1,
	 .output = std::nullopt,
	 .to = report_to::input_with_errors},
	{.name = "a line feed in a name is shown as an escape",
	 .input = two_records,
	 .report = "cannot create output no\\ndir/out.ips: No such file or directory\n",
	 .status = 1,
	 .output = std::nullopt,
	 .args = {"in.ips", "no\ndir/out.ips"},
	 .windows_report = "cannot create output no\\ndir/out.ips: Invalid argument\n"},
	{.name = "C1 controls in a name are shown as escapes",
	 .input = "",
	 .report = "cannot open input a\\xc2\\x85b\\xc2\\x9b.ips: No such file or directory\n",
	 .status = 1,
	 .output = std::nullopt,
	 .args = {"a\xc2\x85" "b\xc2\x9b.ips", "out.ips"},
	 .how = setup::no_input},
	{.name = "line and paragraph separators in a name are shown as escapes",
	 .input = "",
	 .report = "cannot open input a\\xe2\\x80\\xa8" "b\\xe2\\x80\\xa9ü.ips: No such file or directory\n",
	 .status = 1,
	 .output = std::nullopt,
	 .args = {"a\u2028b\u2029ü.ips", "out.ips"},
	 .how = setup::no_input},
	// Wine makes a name that is not UTF-8 into another before the program sees it.
	{.name = "bytes that are not UTF-8 in a name are shown as escapes",
	 .input = "",
	 .report = "cannot open input \\x85\\xff\\xc0\\xaf\\xed\\xa0\\x80ü\\xe2\\x80: No such file or directory\n",
	 .status = 1,
	 .output = std::nullopt,
	 .args = {"\x85\xff\xc0\xaf\xed\xa0\x80ü\xe2\x80", "out.ips"},
	 .how = setup::no_input,
	 .unix_only = true},

	// names beyond ASCII, as ROM images often have
	{.name = "names beyond ASCII",
	 .input = two_records + marker,
	 .report = two_rows,
	 .status = 0,
	 .output = two_moved,
	 .args = {"ロム (日本).ips", "出力 ü.ips"},
	 .in_name = "ロム (日本).ips",
	 .out_name = "出力 ü.ips"},
	{.name = "names beyond ASCII, the same file",
	 .input = two_records + marker,
	 .report = "input and output are the same file: ロム.ips\n",
	 .status = 1,
	 .output = two_records + marker,
	 .args = {"ロム.ips", "ロム.ips"},
	 .in_name = "ロム.ips",
	 .out_name = "ロム.ips"},
};

std::string replaced(std::string s, const std::string &from, const std::string &to)
{
	for (size_t at; (at = s.find(from)) != std::string::npos;)
		s.replace(at, from.size(), to);
	return s;
}

// One case; a failed ASSERT ends only this case.
void check(const headerless_case &c)
{
	scratch_dir tmp;
	ASSERT_FALSE(tmp.path.empty());
	const std::string dir = tmp.path, in = dir + "/" + c.in_name, out = dir + "/" + c.out_name;

	if (c.how == setup::input_dir) {
		mkdir(in.c_str(), 0755);
	} else if (c.how == setup::fifo_input) {
		ASSERT_EQ(mkfifo(in.c_str(), 0644), 0);
		spit(dir + "/in.bytes", c.input);
	} else if (c.how != setup::no_input) {
		spit(in, c.input);
	}
	if (c.how == setup::fifo_output) {
		ASSERT_EQ(mkfifo(out.c_str(), 0644), 0);
	}
	if (c.before)
		spit(out, *c.before);
	if (c.how == setup::hard_link) {
		ASSERT_EQ(link(in.c_str(), out.c_str()), 0);
	}
	if (c.how == setup::sym_link) {
		ASSERT_EQ(symlink("in.ips", out.c_str()), 0);
	}

	std::vector<std::string> wrapper = c.wrapper;
	for (std::string &a : wrapper)
		a = replaced(a, "{dir}", dir);
	result r = run(dir, c.args, c.to, wrapper);
	EXPECT_EQ(r.status, c.status);
	if (c.to == report_to::pipe || c.to == report_to::slow) {
		const std::string &want = windows_program() && c.windows_report ? *c.windows_report : c.report;
		if (c.report_tail)
			EXPECT_TRUE(r.report.ends_with(want)) << r.report.substr(r.report.size() > 500 ? r.report.size() - 500 : 0);
		else
			EXPECT_EQ(r.report, replaced(want, "{prog}", invoked_name()));
	}
	EXPECT_EQ(r.errors, c.errors) << "standard error";
	if (c.how == setup::fifo_output) {
		// What went into it is gone.
	} else if (c.output) {
		ASSERT_TRUE(exists(out)) << "out.ips is missing";
		std::string got = slurp(out);
		if (got.size() + c.output->size() < 4096)
			EXPECT_EQ(got, *c.output);
		else
			EXPECT_TRUE(got == *c.output) << "out.ips differs: " << got.size() << " bytes, not " << c.output->size();
	} else {
		EXPECT_FALSE(exists(out)) << "out.ips should not exist";
	}
	if ((c.how == setup::none && in != out) || c.how == setup::hard_link || c.how == setup::sym_link) {
		EXPECT_EQ(slurp(in), c.input) << "the input was changed";
	}
}

// The rows that need strace are a test of their own, which CTest lists as
// skipped where strace is missing.
void check_all(bool traced)
{
	for (const headerless_case &c : cases) {
		SCOPED_TRACE(c.name);
		bool strace = !c.wrapper.empty() && c.wrapper[0] == "strace";
		if (strace == traced && !(c.unix_only && windows_program()))
			check(c);
	}
}

TEST(headerless, cases)
{
	check_all(false);
}

TEST(headerless_strace, injected_errors)
{
	check_all(true);
}

// Killed outright, the program leaves what it wrote, but the magic is
// written last: what is there never reads as a patch.
TEST(headerless, killed_outright_leaves_no_patch)
{
	if (windows_program())
		GTEST_SKIP() << "Wine has no FIFO input";
	scratch_dir tmp;
	ASSERT_EQ(mkfifo((tmp.path + "/in.ips").c_str(), 0644), 0);
	spit(tmp.path + "/in.bytes", waiting_input);
	result r = run(tmp.path, {"in.ips", "out.ips"}, report_to::pipe, cut_by("KILL"));
	EXPECT_EQ(r.status, 128 + SIGKILL);
	std::string out = slurp(tmp.path + "/out.ips");
	ASSERT_GT(out.size(), 5u) << "nothing was written before the end";
	EXPECT_EQ(out.substr(0, 5), held);
}

} // namespace

int main(int argc, char **argv)
{
	return run_tests(argc, argv);
}
