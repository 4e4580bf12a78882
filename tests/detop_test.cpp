// The move of one record past the 512-byte header: one row a case that a
// plausible fault at the header's edge would break (0x1FF against 0x200, a
// record ending exactly at the edge, a run staying a run, no stale bytes
// from a longer record before it).
#include "detop.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

ips_record in, out; // 64 KiB each: not on the stack

struct detop_case {
	const char *name;
	uint32_t off;
	bool is_rle;
	uint16_t len;
	uint32_t want_off;
	uint16_t want_len;
	int skip; // leading bytes of the payload that are cut away
};

const detop_case cases[] = {
	// beyond the header: moved down whole
	{"at 0x210", 0x210, false, 4, 0x10, 4, 0},
	{"at exactly 0x200", 0x200, false, 4, 0, 4, 0},
	{"highest offset", 0xFFFFFF, false, 1, 0xFFFDFF, 1, 0},
	{"onto 0x454F46, passed on", 0x455146, false, 2, 0x454F46, 2, 0},
	// straddling the header's end: the part beyond it is kept
	{"0x100 of 0x300", 0x100, false, 0x300, 0, 0x200, 0x100},
	{"0x1F0 of 0x20", 0x1F0, false, 0x20, 0, 0x10, 0x10},
	{"0 of 0x210", 0, false, 0x210, 0, 0x10, 0x200},
	{"0x1FF of 2", 0x1FF, false, 2, 0, 1, 1},
	{"largest record from 0x100", 0x100, false, 0xFFFF, 0, 0xFFFF - 0x100, 0x100},
	// wholly inside: nothing remains
	{"0 of exactly 0x200", 0, false, 0x200, 0, 0, 0},
	{"0x100 of 0x100", 0x100, false, 0x100, 0, 0, 0},
	{"0x1FF of 1", 0x1FF, false, 1, 0, 0, 0},
	// rle records stay rle with their fill
	{"rle straddling", 0x180, true, 0x100, 0, 0x80, 0},
	{"rle beyond", 0x300, true, 0x100, 0x100, 0x100, 0},
	{"rle inside", 0x10, true, 0x1F0, 0, 0, 0},
	{"rle of run 0 beyond", 0x300, true, 0, 0x100, 0, 0},
	{"rle of run 0 inside", 0x10, true, 0, 0, 0, 0},
};

TEST(detop, moves_clips_and_drops)
{
	for (size_t i = 0; i < sizeof in.data; i++)
		in.data[i] = (unsigned char)(i * 7 + i / 251);
	in.payload = in.data;
	for (const detop_case &c : cases) {
		SCOPED_TRACE(c.name);
		in.off = c.off;
		in.is_rle = c.is_rle;
		in.len = c.len;
		memset(&out, 0xEE, sizeof out);
		out.payload = nullptr;
		detop(in, out);
		EXPECT_EQ(out.off, c.want_off);
		EXPECT_EQ(out.len, c.want_len);
		EXPECT_EQ(out.is_rle, c.is_rle);
		size_t kept = c.is_rle ? (c.want_len ? 1 : 0) : c.want_len;
		if (kept) {
			ASSERT_TRUE(out.payload);
			EXPECT_EQ(memcmp(out.payload, in.data + c.skip, kept), 0) << "wrong payload";
		}
	}
}

// out is reused for every record: a short record after a long one must
// write only its own bytes.
TEST(detop, short_record_after_long_writes_only_its_own)
{
	char buf[256];
	FILE *fp = tmpfile();
	writer w = make_writer(fileno(fp), buf, sizeof buf);

	in.off = 0x200;
	in.is_rle = 0;
	in.len = 100;
	memset(in.data, 0xAA, 100);
	in.payload = in.data;
	detop(in, out);
	in.off = 0x1FE;
	in.len = 4;
	memcpy(in.data, "1234", 4);
	detop(in, out);

	write_record(w, out);
	EXPECT_EQ(std::string(buf, w.n), std::string("\0\0\0\0\x02" "34", 7));
	fclose(fp);
}

} // namespace
