// The converter's summary for the page: each record counted by its kind,
// and marked where it lay in a picture that grows to hold it.
#include "summary.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct span_ {
	uint32_t off;
	uint16_t len;
};

struct summary_case {
	const char *name;
	std::vector<span_> records;
	uint64_t moved, cut, dropped;
	uint32_t span, extent;
	// Bins that hold these bits: {bin, bits}, in the picture and its start.
	std::vector<std::pair<int, int>> bins, start;
};

const summary_case cases[] = {
	{"none", {}, 0, 0, 0, 0x400, 0, {}, {}},
	// 0x1FF is the header's last byte, 0x200 the game's first.
	{"inside the header", {{0x1F0, 0x10}}, 0, 0, 1, 0x400, 0x200, {{248, summary_dropped}}, {{31, summary_dropped}}},
	{"across its end", {{0x1FF, 2}}, 0, 1, 0, 0x400, 0x201, {{255, summary_cut}, {256, summary_cut}},
	 {{31, summary_cut}, {32, summary_cut}}},
	{"past it", {{0x200, 1}}, 1, 0, 0, 0x400, 0x201, {{256, summary_moved}}, {{32, summary_moved}}},
	// A record past the span doubles it until it fits, merging the bins.
	{"far away", {{0x200, 1}, {0x7FFFFF, 1}}, 2, 0, 0, 0x800000, 0x800000, {{0, summary_moved}, {511, summary_moved}},
	 {{32, summary_moved}}},
	// A record of no bytes covers its offset alone.
	{"empty", {{0x300, 0}}, 1, 0, 0, 0x400, 0x301, {{384, summary_moved}}, {{48, summary_moved}}},
	// The start holds the first 4 KiB only.
	{"long", {{0x100, 0x2000}}, 0, 1, 0, 0x4000, 0x2100, {{7, 0}, {8, summary_cut}, {263, summary_cut}, {264, 0}},
	 {{16, summary_cut}, {255, summary_cut}}},
};

TEST(summary, kinds_and_picture)
{
	for (const summary_case &row : cases) {
		SCOPED_TRACE(row.name);
		summary s;
		static ips_record rec;
		for (const span_ &r : row.records) {
			rec.off = r.off;
			rec.len = r.len;
			summarize(s, rec);
		}
		EXPECT_EQ(s.records, row.records.size());
		EXPECT_EQ(s.moved, row.moved);
		EXPECT_EQ(s.cut, row.cut);
		EXPECT_EQ(s.dropped, row.dropped);
		EXPECT_EQ(s.span, row.span);
		EXPECT_EQ(s.extent, row.extent);
		for (auto [bin, bits] : row.bins)
			EXPECT_EQ(s.bins[bin], bits) << "bin " << bin;
		for (auto [bin, bits] : row.start)
			EXPECT_EQ(s.start_bins[bin], bits) << "start bin " << bin;
	}
}

} // namespace
