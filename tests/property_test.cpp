// The conversion against an applier that shares no code with it: for random
// patches P and targets T, applying P to T and cutting the first 512 bytes
// must give what the converted P gives on T without those bytes.
#include "apply.h"
#include "patch.h"
#include "run.h"
#include "texts.h"

#include <cinttypes>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>

namespace {

const uint32_t header = 0x200;
const uint32_t clash_offset = 0x454F46 + header; // moves onto "EOF"

std::string hex_of(const std::string &bytes, size_t max = 256)
{
	std::string s;
	char b[4];
	for (size_t i = 0; i < bytes.size() && i < max; i++) {
		snprintf(b, sizeof b, "%02x ", (unsigned char)bytes[i]);
		s += b;
	}
	return bytes.size() > max ? s + "..." : s;
}

std::vector<std::string> lines_of(const std::string &s)
{
	std::vector<std::string> lines;
	std::istringstream in(s);
	for (std::string line; std::getline(in, line);)
		lines.push_back(line);
	return lines;
}

uint32_t last(uint32_t off, uint32_t len)
{
	return len ? off + len - 1 : off;
}

// Checks one row against the record it lists; kept is the record written for
// it, or null when nothing of it remains.
void check_row(const std::string &line, size_t n, const patch_record &r, const patch_record *kept)
{
	int chunk;
	unsigned b0, b1, a0, a1;
	char mark;
	ASSERT_EQ(sscanf(line.c_str(), "%d | %x - %x | %x - %x | %c", &chunk, &b0, &b1, &a0, &a1, &mark), 6)
		<< line;
	char again[80];
	snprintf(again, sizeof again, "%5i | %06x - %06x | %06x - %06x | %c", chunk, b0, b1, a0, a1, mark);
	EXPECT_EQ(line, again) << "row layout";
	EXPECT_EQ(size_t(chunk), n);
	EXPECT_EQ(b0, r.off);
	EXPECT_EQ(b1, last(r.off, r.len));
	EXPECT_EQ(mark, r.is_rle ? 'Y' : 'N');
	if (kept) {
		EXPECT_EQ(a0, kept->off) << line;
		EXPECT_EQ(a1, last(kept->off, kept->len)) << line;
		EXPECT_EQ(kept->is_rle, r.is_rle) << "a record keeps its kind";
	} else {
		uint32_t at = r.off < header ? 0 : r.off - header;
		EXPECT_EQ(a0, at) << line;
		EXPECT_EQ(a1, at) << line;
	}
}

// The record that the input cuts short, at byte at, as a reader that takes
// missing bytes as 0 sees it; a length of 0 when even its offset is cut.
patch_record cut_record(const std::string &patch, size_t at)
{
	auto byte = [&](size_t i) { return i < patch.size() ? uint32_t((unsigned char)patch[i]) : 0; };
	if (at + 3 > patch.size())
		return {0, 0, false};
	uint32_t off = byte(at) << 16 | byte(at + 1) << 8 | byte(at + 2);
	uint32_t size = byte(at + 3) << 8 | byte(at + 4);
	return size ? patch_record{off, size, false} : patch_record{off, byte(at + 5) << 8 | byte(at + 6), true};
}

// Converts patch in dir and checks everything that can be known from the
// patch alone: status, report, and what the output does to target.
void check_conversion(const std::string &dir, const std::string &patch, const std::string &target)
{
	spit(dir + "/in.ips", patch);
	unlink((dir + "/out.ips").c_str());
	result r = run(dir, {"in.ips", "out.ips"}, report_to::pipe);
	std::string output = slurp(dir + "/out.ips");
	SCOPED_TRACE("status " + std::to_string(r.status) + ", report:\n" + r.report.substr(0, 2000));
	EXPECT_EQ(r.errors, "");

	applied before = apply_patch(patch, target);
	if (before.state == applied::no_magic) {
		EXPECT_EQ(r.status, 1);
		EXPECT_EQ(r.report, invalid);
		EXPECT_EQ(output, "");
		return;
	}
	std::vector<std::string> lines = lines_of(r.report);
	ASSERT_FALSE(lines.empty());
	EXPECT_EQ(lines[0] + "\n", heading);

	// The first record that would be written at 0x454F46 stops the run.
	size_t rows = before.records.size();
	bool clashed = false;
	for (size_t i = 0; i < before.records.size() && !clashed; i++)
		if (before.records[i].off == clash_offset && before.records[i].len > 0) {
			rows = i + 1;
			clashed = true;
		}
	bool cut = !clashed && before.state == applied::cut;
	// A record cut short may itself be the one refused.
	patch_record last = cut ? cut_record(patch, before.end) : patch_record{0, 0, false};
	bool refused = clashed || (cut && last.off == clash_offset && last.len > 0);

	std::string rest = target.size() > header ? target.substr(header) : "";
	applied after = apply_patch(output, rest);
	EXPECT_EQ(r.status, refused || cut ? 1 : 0);
	if (refused) {
		EXPECT_EQ(output, "") << "a refused conversion leaves the output empty";
	} else {
		EXPECT_EQ(after.state, applied::ok) << "the output is not a complete patch";
		EXPECT_EQ(after.end, output.size()) << "bytes after the output's end marker";
		if (!cut) {
			EXPECT_TRUE(same_after_cut(before.target, after.target, header))
				<< "the output patch does something else to the target";
		}
	}

	ASSERT_GE(lines.size(), rows + 1) << r.report;
	size_t written = 0;
	for (size_t i = 0; i < rows; i++) {
		const patch_record &rec = before.records[i];
		// What is left of the record beyond the header, at its new place.
		uint32_t skip = rec.off < header ? header - rec.off : 0;
		patch_record moved{rec.off + skip - header, rec.len > skip ? rec.len - skip : 0, rec.is_rle};
		bool kept = moved.len > 0;
		check_row(lines[i + 1], i, rec, kept ? &moved : nullptr);
		if (kept && !refused) {
			if (written >= after.records.size()) {
				ADD_FAILURE() << "chunk " << i << " is missing from the output";
				return;
			}
			const patch_record &out = after.records[written++];
			EXPECT_TRUE(out.off == moved.off && out.len == moved.len && out.is_rle == moved.is_rle)
				<< "chunk " << i << " is written as another record";
		}
	}

	std::vector<std::string> tail(lines.begin() + long(rows) + 1, lines.end());
	if (clashed) {
		EXPECT_EQ(tail, std::vector<std::string>{clash_line(rows - 1)});
	} else if (cut) {
		// The record cut short gets a row, then the line that says so.
		ASSERT_FALSE(tail.empty());
		EXPECT_LE(tail.size(), 2u);
		if (refused) {
			EXPECT_EQ(tail.back(), clash_line(rows));
		} else {
			EXPECT_EQ(tail.back().compare(0, 17, "input ends inside"), 0) << tail.back();
		}
		EXPECT_LE(after.records.size() - written, 1u);
	} else {
		EXPECT_EQ(written, after.records.size()) << "the output holds records not listed";
		EXPECT_EQ(tail, before.end < patch.size() ? std::vector<std::string>{"truncate ignored"}
		                                          : std::vector<std::string>{});
	}
}

// Random valid patches, weighted toward the offsets that matter.
struct generator {
	std::mt19937_64 rng;
	explicit generator(uint64_t seed) : rng(seed) {}

	uint64_t below(uint64_t n) { return rng() % n; }
	bool chance(unsigned percent) { return below(100) < percent; }
	std::string bytes(size_t n)
	{
		std::string s(n, 0);
		for (char &c : s)
			c = char(rng());
		return s;
	}

	uint32_t offset()
	{
		uint32_t off;
		switch (below(10)) {
		case 0:
		case 1: off = uint32_t(below(0x400)); break;              // near 0, in the header
		case 2:
		case 3: off = uint32_t(0x1C0 + below(0x80)); break;       // the header's end
		case 4: off = uint32_t(clash_offset - 8 + below(16)); break; // moves onto "EOF"
		case 5: off = uint32_t(0x454F46 - 8 + below(16)); break;  // near "EOF" itself
		case 6: off = uint32_t(0xFFFFFF - below(0x100)); break;
		default: off = uint32_t(below(0x1000000)); break;
		}
		return off == 0x454F46 ? off + 1 : off; // that would be the end marker
	}

	uint32_t length()
	{
		uint64_t k = below(100);
		if (k < 70)
			return uint32_t(1 + below(16));
		if (k < 95)
			return uint32_t(1 + below(1024));
		return uint32_t(1 + below(0xFFFF));
	}

	std::string record()
	{
		uint32_t off = offset();
		if (chance(30))
			return rle(off, chance(10) ? 0 : length(), (unsigned char)rng());
		return plain(off, bytes(length()));
	}

	std::string patch(size_t records)
	{
		std::string p = magic;
		for (size_t i = 0; i < records; i++)
			p += record();
		if (chance(85)) {
			p += marker;
			if (chance(25))
				p += bytes(1 + below(4));
		}
		return p;
	}

	std::string target()
	{
		const size_t sizes[] = {0, 0x100, 0x1FF, 0x200, 0x201, 0x300, 0x1000};
		size_t k = below(std::size(sizes) + 1);
		return bytes(k < std::size(sizes) ? sizes[k] : below(0x3000));
	}
};

uint64_t setting(const char *name, uint64_t fallback)
{
	const char *v = getenv(name);
	return v && *v ? strtoull(v, nullptr, 0) : fallback;
}

TEST(property, random_patches_convert_faithfully)
{
	scratch_dir tmp;
	const uint64_t seed = setting("IPS_SEED", 20261222), count = setting("IPS_CASES", 3000);
	for (uint64_t i = 0; i < count; i++) {
		generator g(seed + i);
		std::string patch = g.patch(g.below(13)), target = g.target();
		SCOPED_TRACE("replay with IPS_SEED=" + std::to_string(seed + i) + " IPS_CASES=1; patch " +
		             hex_of(patch) + "; target of " + std::to_string(target.size()) + " bytes");
		check_conversion(tmp.path, patch, target);
		if (HasFailure())
			return;
	}
}

TEST(property, every_prefix_of_a_patch)
{
	scratch_dir tmp;
	generator g(7);
	const std::string patches[] = {
		slurp(SAMPLE_PATCH),
		magic + plain(0x1FE, "ABCD") + rle(0x455146, 0, 1) + rle(0x300, 5, 0xAB) + marker,
		magic + plain(0x210, g.bytes(40)) + plain(0x455146, "xy") + marker + "xyz",
	};
	ASSERT_GT(patches[0].size(), 5u);
	for (const std::string &patch : patches)
		for (size_t n = 0; n <= patch.size(); n++) {
			SCOPED_TRACE("prefix of " + std::to_string(n) + " bytes: " + hex_of(patch.substr(0, n)));
			check_conversion(tmp.path, patch.substr(0, n), g.target());
			if (HasFailure())
				return;
		}
}

TEST(property, largest_and_most)
{
	scratch_dir tmp;
	generator g(11);
	std::string many = magic;
	for (int i = 0; i < 5000; i++)
		many += i % 3 ? plain(uint32_t(g.below(0x800)), g.bytes(1 + g.below(8)))
		              : rle(uint32_t(g.below(0x800)), uint32_t(g.below(9)), 0x5A);
	const struct {
		const char *name;
		std::string patch;
	} cases[] = {
		{"largest plain records", magic + plain(0, g.bytes(0xFFFF)) + plain(0x100, g.bytes(0xFFFF)) +
		                              plain(0x200, g.bytes(0xFFFF)) + plain(0xFFFFFF, g.bytes(0xFFFF)) + marker},
		{"rle runs of 0 and 65535", magic + rle(0, 0xFFFF, 1) + rle(0x1FF, 0xFFFF, 2) + rle(0x200, 0, 3) +
		                                rle(0xFFFFFF, 0xFFFF, 4) + rle(0x10, 0, 5) + marker},
		{"the highest offset", magic + plain(0xFFFFFF, "z") + rle(0xFFFFFF, 1, 9) + marker},
		{"thousands of records", many + marker},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		check_conversion(tmp.path, c.patch, g.target());
	}
}

} // namespace
