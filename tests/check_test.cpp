// Runs ips-header-check as a user would, on patches and ROMs made in the
// test: its first line, its advice for the ROM and its exit status.
#include "patch.h"
#include "run.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// An agreeing checksum and a field (one record alone never decides), 0x200
// late or in their places.
const std::string with = magic + plain(0x101DC, hex("12 34 ED CB")) + plain(0x101D5, "\x21") + marker;
const std::string without = magic + plain(0x7FDC, hex("12 34 ED CB")) + plain(0x7FD7, "\x0c") + marker;
const std::string unknown = magic + plain(0x123456, "ab") + marker;

struct check_case {
	const char *name;
	std::string patch;
	std::vector<std::string> args;
	long rom_size; // rom.sfc's size, or -1 for none
	int status;
	std::string first; // the first line
	std::string last;  // the last line
};

const check_case cases[] = {
	{"made with the header", with, {"p.ips"}, -1, 0, "made for a ROM with the 512-byte header", ""},
	{"made without it", without, {"p.ips"}, -1, 1, "made for a ROM without the 512-byte header", ""},
	{"cannot tell", unknown, {"p.ips"}, -1, 2, "cannot tell", "  note: too little evidence"},
	{"with, for a headered ROM", with, {"p.ips", "rom.sfc"}, 0x100200, 0, "made for a ROM with",
	 "for this ROM: use the patch as it is"},
	{"with, for a headerless ROM", with, {"p.ips", "rom.sfc"}, 0x100000, 0, "made for a ROM with",
	 "for this ROM: convert the patch with ips-headerless first"},
	{"without, for a headered ROM", without, {"p.ips", "rom.sfc"}, 0x80200, 1, "made for a ROM without",
	 "for this ROM: remove its header"},
	{"a ROM of an odd size", without, {"p.ips", "rom.sfc"}, 1000, 1, "made for a ROM without",
	 "for this ROM: its size does not tell"},
	{"not a patch", "hello", {"p.ips"}, -1, 3, "not an IPS patch: p.ips does not begin with PATCH", ""},
	{"no patch", "", {"none.ips"}, -1, 3, "cannot open patch none.ips: No such file or directory", ""},
	{"no ROM", with, {"p.ips", "none.sfc"}, -1, 3, "cannot open ROM none.sfc: No such file or directory", ""},
	{"no arguments", "", {}, -1, 3, "usage: ", ""},
};

TEST(check, verdicts_and_advice)
{
	for (const check_case &c : cases) {
		SCOPED_TRACE(c.name);
		scratch_dir tmp;
		spit(tmp.path + "/p.ips", c.patch);
		if (c.rom_size >= 0) {
			spit(tmp.path + "/rom.sfc", "");
			ASSERT_EQ(truncate((tmp.path + "/rom.sfc").c_str(), c.rom_size), 0);
		}
		result r = run(tmp.path, c.args, report_to::pipe);
		EXPECT_EQ(r.status, c.status) << r.report;
		EXPECT_EQ(r.report.compare(0, c.first.size(), c.first), 0) << r.report;
		std::string body = r.report.substr(0, r.report.size() - 1);
		std::string last = body.substr(body.rfind('\n') + 1);
		if (!c.last.empty()) {
			EXPECT_EQ(last.compare(0, c.last.size(), c.last), 0) << r.report;
		}
		EXPECT_EQ(r.errors, "");
	}
}

} // namespace

int main(int argc, char **argv)
{
	return run_tests(argc, argv);
}
