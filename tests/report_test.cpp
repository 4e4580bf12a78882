// The report's rows, formatted with digit tables, against printf's reading
// of the same format.
#include "report.h"

#include <climits>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

ips_record in, out; // 64 KiB each: not on the stack

// The formatter against printf's reading of the row format, over the values
// where widths change: chunk numbers of 1 to 20 digits (past a signed int's
// range too), offsets of 6 hex digits and last bytes of 7, empty records,
// both kinds.
TEST(report, rows_match_the_format)
{
	const uint64_t chunknos[] = {0,       7,        10,         9999,         10000,       99999,
	                             100000,  1234567,  12345678,   INT_MAX,      1ull << 31,  1ull << 32,
	                             UINT64_MAX};
	const uint32_t offs[] = {0, 0x10, 0x1FF, 0x454F46, 0xFFFFF, 0xFFFFFF};
	const uint16_t lens[] = {0, 1, 2, 0x200, 0xFFFF};
	for (uint64_t chunkno : chunknos)
		for (uint32_t off : offs)
			for (uint16_t len : lens)
				for (int is_rle : {0, 1}) {
					in.off = off;
					in.len = len;
					in.is_rle = is_rle;
					out.off = off >> 4;
					out.len = uint16_t(len / 3);
					uint32_t in_last = len ? off + len - 1 : off, out_last = out.len ? out.off + out.len - 1 : out.off;
					char want[row_max], got[row_max];
					snprintf(want, sizeof want, row_format, chunkno, off, in_last, out.off, out_last,
					         is_rle ? "Y" : "N");
					size_t n = format_row(got, chunkno, in, out);
					ASSERT_EQ(std::string(got, n), want)
						<< "chunk " << chunkno << " off " << off << " len " << len << " rle " << is_rle;
				}
}

// Rows in order, as the conversion writes them, through every carry: the
// first thousand, and runs across each power of ten up to the last number a
// row can hold; then numbers out of order, which must not count on from the
// row before.
TEST(report, rows_in_order_carry_every_digit)
{
	std::vector<std::pair<uint64_t, uint64_t>> runs = {{0, 1000}};
	for (uint64_t ten = 10; ten <= 10000000000000000000ull; ten *= 10) {
		runs.push_back({ten - 3, ten + 3});
		if (ten > UINT64_MAX / 10)
			break;
	}
	runs.push_back({UINT64_MAX - 3, UINT64_MAX});
	const uint64_t jumps[] = {5, 5, 4, 99999, 0, 100000, 99999, 1};
	std::vector<uint64_t> order;
	for (auto run : runs)
		for (uint64_t v = run.first;; v++) {
			order.push_back(v);
			if (v == run.second)
				break;
		}
	order.insert(order.end(), std::begin(jumps), std::end(jumps));
	in = {};
	out = {};
	for (uint64_t chunkno : order) {
		char want[row_max], got[row_max];
		snprintf(want, sizeof want, row_format, chunkno, 0u, 0u, 0u, 0u, "N");
		size_t n = format_row(got, chunkno, in, out);
		ASSERT_EQ(std::string(got, n), want) << "chunk " << chunkno;
	}
}

} // namespace
