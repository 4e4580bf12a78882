// The verdict, rule by rule and where rules conflict: small patches built
// here, each row naming the rule it proves.
#include "verdict.h"

#include "patch.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

judgement judged(const std::string &patch)
{
	int fd = memfd_create("patch", 0);
	EXPECT_EQ(write(fd, patch.data(), patch.size()), ssize_t(patch.size()));
	lseek(fd, 0, SEEK_SET);
	evidence e;
	EXPECT_EQ(gather_patch(fd, e), 0);
	close(fd);
	return judge(e);
}

std::string bytes(size_t n, char c = 'x')
{
	return std::string(n, c);
}

// A JSL to a SNES address, as the patch's payload holds it.
std::string jsl(uint32_t addr)
{
	return {char(0x22), char(addr & 0xFF), char(addr >> 8 & 0xFF), char(addr >> 16)};
}

struct verdict_case {
	const char *name;
	std::string patch;
	verdict want;
	std::string clue; // a clue's text holds this
};

const verdict_case cases[] = {
	// a patch's end: a ROM is a whole number of 32 KiB banks, 0x200 more with the header
	{"ends at 4 MiB", magic + plain(0x3FFFF0, bytes(16)) + marker, made_without, "ends at 0x400000"},
	{"ends at 4 MiB plus 0x200", magic + plain(0x4001F0, bytes(16)) + marker, made_with,
	 "a 4 MiB ROM plus a 512-byte header"},
	{"ends at 1.5 MiB plus 0x200", magic + rle(0x1801F0, 16, 0) + marker, made_with, "a 1.5 MiB ROM"},
	{"ends elsewhere: nothing", magic + plain(0x3FFF00, bytes(16)) + marker, cannot_tell, "too little"},
	{"ends at a bank too small for a ROM", magic + plain(0x7FF0, bytes(16)) + marker, cannot_tell, "too little"},

	// the internal header, at 0x7FC0 (LoROM), 0xFFC0 (HiROM), 0x40FFC0 (ExHiROM), 0x200 later with the header
	{"LoROM checksum", magic + plain(0x7FDC, bytes(4)) + marker, made_without, "LoROM internal header's checksum"},
	{"HiROM checksum, with the header", magic + plain(0x101DC, bytes(4)) + marker, made_with,
	 "HiROM internal header's checksum in a file with the header (0xFFDC without it)"},
	{"ExHiROM checksum", magic + plain(0x40FFDC, bytes(4)) + marker, made_without, "ExHiROM"},
	{"one field alone is too little", magic + plain(0x7FD7, "\x0c") + marker, cannot_tell, "ROM size"},
	{"a field and the title", magic + plain(0x7FD7, "\x0c") + plain(0x7FC0, "TITLE") + marker, made_without,
	 "title"},
	{"a vector and a field, with the header", magic + plain(0x81EA, "ab") + plain(0x81D5, "\x20") + marker,
	 made_with, "vectors"},
	{"a large block across the header is no evidence", magic + plain(0x7F00, bytes(0x200)) + marker, cannot_tell,
	 "too little"},

	// below 0x200: a copier header, or code of a file without one
	{"the copier header's id", magic + plain(8, "\xAA\xBB\x04") + marker, made_with, "id AA BB 04"},
	{"the drop is said", magic + plain(8, "\xAA\xBB\x04") + marker, made_with, "writes 3 bytes below 0x200"},
	{"code below 0x200 and a checksum", magic + plain(0x100, bytes(8)) + plain(0x7FDC, bytes(4)) + marker,
	 made_without, "8 bytes past 0xA below 0x200"},
	{"code below 0x200 alone is too little", magic + plain(0x100, bytes(8)) + marker, cannot_tell, "past 0xA"},
	{"a NES ROM's header is never a copier header",
	 magic + plain(0, "NES\x1A") + plain(8, "\xAA\xBB\x04") + plain(0x4001F0, bytes(16)) + marker, cannot_tell,
	 "iNES header"},
	{"a NES patch is used as it is", magic + plain(0, "NES\x1A\x02\x01") + marker, made_without, "16 bytes"},

	// where records start, and where their long jumps land
	{"records at banks are weak alone",
	 magic + plain(0x8000, "a") + plain(0x10000, "b") + plain(0x18000, "c") + marker, cannot_tell,
	 "3 records start at a 32 KiB bank"},
	{"hooks that call records of a file without a header",
	 magic + plain(0x1000, jsl(0x818000)) + plain(0x2000, jsl(0x829000)) + plain(0x8000, "r") +
	     plain(0x11000, "s") + plain(0x7FDC, bytes(4)) + marker,
	 made_without, "2 long jumps land"},
	{"hooks that call records of a file with the header",
	 magic + plain(0x1200, jsl(0x818000)) + plain(0x2200, jsl(0x829000)) + plain(0x3200, jsl(0x838000)) +
	     plain(0x4200, jsl(0x848000)) + plain(0x5200, jsl(0x858000)) + plain(0x8200, "r") + plain(0x11200, "s") +
	     plain(0x18200, "t") + plain(0x20200, "u") + plain(0x28200, "v") + marker,
	 made_with, "5 long jumps land"},

	// conflicts and nothing at all
	{"an end without and a checksum with", magic + plain(0x101DC, bytes(4)) + plain(0x3FFFF0, bytes(16)) + marker,
	 cannot_tell, "both ways"},
	{"no records", magic + marker, cannot_tell, "too little"},
};

TEST(verdict, rules_and_conflicts)
{
	for (const verdict_case &c : cases) {
		SCOPED_TRACE(c.name);
		judgement j = judged(c.patch);
		std::string all;
		for (const clue &k : j.clues)
			all += k.text + "\n";
		EXPECT_EQ(j.v, c.want) << all;
		EXPECT_NE(all.find(c.clue), std::string::npos) << all;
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
