// The record format, the only code that knows the byte layout: each kind of
// record written and read back byte for byte, every prefix of a patch read
// as cut where it is cut, and the fields' widths.
#include "ips_record.h"

#include "patch.h"

#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

// A reader over bytes in a file of their own, in memory, with a buffer of
// size cap: small ones make every field cross the buffer's end.
struct input {
	int fd = memfd_create("input", 0);
	unsigned char buf[64];
	reader r;
	input(const std::string &bytes, size_t cap = 64)
	{
		EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
		lseek(fd, 0, SEEK_SET);
		r = make_reader(fd, buf, cap);
	}
	~input() { close(fd); }
	// Reads anew from the start, with the file cut after its first k bytes.
	void cut(size_t k)
	{
		ASSERT_EQ(ftruncate(fd, off_t(k)), 0);
		ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
		r = make_reader(fd, buf, sizeof buf);
	}
	std::string rest()
	{
		std::string s;
		for (int c; (c = take_byte(r)) != -1;)
			s += char(c);
		return s;
	}
};

// A writer into a file of its own, with a small buffer.
struct output {
	FILE *fp = tmpfile();
	char buf[16];
	writer w = make_writer(fileno(fp), buf, sizeof buf);
	~output() { fclose(fp); }
	std::string bytes()
	{
		flush(w);
		rewind(fp);
		return slurp_stream(fp);
	}
};

// What write_record puts out for rec.
std::string written(const ips_record &rec)
{
	output o;
	write_record(o.w, rec);
	return o.bytes();
}

ips_record rec; // 64 KiB: not on the stack

void set(ips_record &r, uint32_t off, bool is_rle, uint16_t len, const std::string &data)
{
	r.off = off;
	r.is_rle = is_rle;
	r.len = len;
	memcpy(r.data, data.data(), data.size());
	r.payload = r.data;
}

void expect_record(uint32_t off, bool is_rle, uint16_t len, const std::string &data)
{
	EXPECT_EQ(rec.off, off);
	EXPECT_EQ(rec.is_rle, is_rle);
	EXPECT_EQ(rec.len, len);
	EXPECT_EQ(std::string((const char *)rec.payload, data.size()), data);
}

std::string pattern(size_t n)
{
	std::string s(n, 0);
	for (size_t i = 0; i < n; i++)
		s[i] = char(i * 7 + i / 251);
	return s;
}

// Records and their bytes: write_record gives the bytes, read_record takes
// them back to the same record.
struct layout_case {
	const char *name;
	uint32_t off;
	bool is_rle;
	uint16_t len;
	std::string data; // payload, or the fill byte
	std::string bytes;
};

const layout_case layout_cases[] = {
	{"plain record", 0x10, false, 4, hex("01 02 03 04"), hex("00 00 10 00 04 01 02 03 04")},
	{"rle record", 0x100, true, 0x100, hex("AB"), hex("00 01 00 00 00 01 00 AB")},
	{"rle of run 0", 0x123, true, 0, hex("55"), hex("00 01 23 00 00 00 00 55")},
	{"offset FOE is an ordinary record", 0x464F45, false, 1, "Z", hex("46 4F 45 00 01 5A")},
	{"highest offset and run", 0xFFFFFF, true, 0xFFFF, hex("00"), hex("FF FF FF 00 00 FF FF 00")},
	{"largest plain record", 0x200, false, 0xFFFF, pattern(0xFFFF),
	 hex("00 02 00 FF FF") + pattern(0xFFFF)},
};

TEST(record, writes_and_reads_the_layout)
{
	for (const layout_case &c : layout_cases) {
		SCOPED_TRACE(c.name);
		set(rec, c.off, c.is_rle, c.len, c.data);
		EXPECT_EQ(written(rec), c.bytes);

		for (size_t cap : {1, 3, 7, 64}) {
			SCOPED_TRACE("buffer of " + std::to_string(cap));
			memset(&rec, 0xEE, sizeof rec);
			input in(c.bytes, cap);
			ASSERT_EQ(read_record(in.r, rec), ips_read) << "a whole record must not look cut short";
			expect_record(c.off, c.is_rle, c.len, c.data);
			EXPECT_EQ(read_record(in.r, rec), ips_end);
		}
	}
}

// Every prefix of every layout case: a record cut anywhere reads with its
// missing bytes as 0 (the fill byte as FF), says that it was cut, and is
// followed by the end.
TEST(record, reads_every_prefix_of_the_layout)
{
	for (const layout_case &c : layout_cases) {
		SCOPED_TRACE(c.name);
		input in(c.bytes);
		for (size_t k = c.bytes.size(); k-- > 0;) {
			SCOPED_TRACE("cut after " + std::to_string(k) + " bytes");
			// A field's value with the bytes past k as 0.
			auto field = [&](size_t at, int n) {
				uint32_t v = 0;
				for (size_t i = at; i < at + size_t(n); i++)
					v = v << 8 | (i < k ? (unsigned char)c.bytes[i] : 0);
				return v;
			};
			memset(&rec, 0xEE, sizeof rec);
			in.cut(k);
			int r = read_record(in.r, rec);
			if (k == 0) {
				EXPECT_EQ(r, ips_end);
				continue;
			}
			if (k < 3) {
				EXPECT_EQ(r, ips_cut_offset);
				continue;
			}
			ASSERT_EQ(r, ips_cut);
			uint16_t size = uint16_t(field(3, 2));
			if (size == 0) {
				expect_record(c.off, true, uint16_t(field(5, 2)), k > 7 ? c.bytes.substr(7, 1) : hex("FF"));
			} else {
				EXPECT_EQ(rec.off, c.off);
				EXPECT_FALSE(rec.is_rle);
				ASSERT_EQ(rec.len, size);
				size_t kept = k > 5 ? k - 5 : 0;
				EXPECT_EQ(memcmp(rec.payload, c.bytes.data() + 5, kept), 0) << "the bytes that are there";
				EXPECT_EQ(size_t(std::count(rec.payload + kept, rec.payload + size, 0)), size - kept)
					<< "zeros after them";
			}
			EXPECT_EQ(read_record(in.r, rec), ips_end);
		}
	}
}

// Inputs that end early or hold the marker. Every read starts from a record
// full of 0xEE, the bytes an earlier record could have left.
struct read_case {
	const char *name;
	std::string bytes;
	int result;
	uint32_t off = 0;
	bool is_rle = false;
	uint16_t len = 0;
	std::string data = "";
	std::string rest = ""; // what the stream still holds afterwards
};

const read_case read_cases[] = {
	{"empty input", "", ips_end},
	{"end marker", "EOF", ips_end},
	{"bytes after the marker stay unread", "EOF\x12\x34", ips_end, 0, false, 0, "", "\x12\x34"},
	{"one offset byte", hex("00"), ips_cut_offset},
	{"two offset bytes are not the marker", "EO", ips_cut_offset},
	{"offset only: rle of run 0, fill FF", hex("00 02 10"), ips_cut, 0x210, true, 0, hex("FF")},
	{"first size byte only: times 256, zero payload", hex("00 02 10 01"), ips_cut, 0x210, false,
	 256, std::string(256, 0)},
	{"payload cut short is zero-padded", hex("00 02 10 00 04 AA BB"), ips_cut, 0x210, false, 4,
	 hex("AA BB 00 00")},
	{"run length cut short", hex("00 02 10 00 00 01"), ips_cut, 0x210, true, 256, hex("FF")},
	{"fill byte missing", hex("00 02 10 00 00 00 05"), ips_cut, 0x210, true, 5, hex("FF")},
};

TEST(record, reads_cut_and_marked_inputs)
{
	for (const read_case &c : read_cases) {
		SCOPED_TRACE(c.name);
		for (size_t cap : {1, 2, 64}) {
			SCOPED_TRACE("buffer of " + std::to_string(cap));
			memset(&rec, 0xEE, sizeof rec);
			input in(c.bytes, cap);
			ASSERT_EQ(read_record(in.r, rec), c.result);
			if (c.result == ips_cut) {
				expect_record(c.off, c.is_rle, c.len, c.data);
				EXPECT_EQ(read_record(in.r, rec), ips_end);
			}
			EXPECT_EQ(in.rest(), c.rest);
		}
	}
}

TEST(record, u24_keeps_only_the_low_24_bits)
{
	const struct {
		uint32_t value;
		std::string bytes;
	} cases[] = {
		{0, hex("00 00 00")},
		{0x454F46, "EOF"},
		{0xFFFFFF, hex("FF FF FF")},
		{0x1000000, hex("00 00 00")},
		{0x12345678, hex("34 56 78")},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.value);
		output o;
		ips_write_u24(o.w, c.value);
		EXPECT_EQ(o.bytes(), c.bytes);
	}
}

} // namespace
