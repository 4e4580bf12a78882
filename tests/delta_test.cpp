// BPS and UPS applied in memory: against the tests' own encoder and
// applier on random sources and targets, and every way a patch can lie.
#include "delta.h"
#include "delta_patch.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> bytes_of(const std::string &s)
{
	return {s.begin(), s.end()};
}

struct outcome {
	delta_end end = delta_lies;
	bool read = false;
	std::string target;
};

outcome patched(const std::string &patch, const std::string &source)
{
	outcome o;
	delta_info d;
	std::vector<unsigned char> p = bytes_of(patch), t;
	o.read = read_delta(p.data(), p.size(), d);
	if (!o.read)
		return o;
	o.end = apply_delta(p.data(), p.size(), d, reinterpret_cast<const unsigned char *>(source.data()), source.size(), t);
	o.target.assign(t.begin(), t.end());
	return o;
}

// A source with repeats in it, as a game's data has, and a target made
// from it as a hack is: bytes kept in place, blocks moved from before and
// after, patterns repeated, new bytes, and the file grown or cut.
struct maker {
	std::mt19937_64 rng;
	explicit maker(uint64_t seed) : rng(seed) {}
	size_t below(size_t n) { return n ? size_t(rng() % n) : 0; }
	std::string noise(size_t n)
	{
		std::string s(n, 0);
		for (char &c : s)
			c = char(rng() % (below(3) ? 256 : 4)); // some runs of few values
		return s;
	}
	std::string source(size_t n)
	{
		std::string s = noise(n);
		for (int k = 0; k < 8 && n > 64; k++) {
			size_t len = 1 + below(n / 8), from = below(n - len), to = below(n - len);
			s.replace(to, len, s.substr(from, len));
		}
		return s;
	}
	std::string target(const std::string &src)
	{
		std::string t;
		size_t want = src.size() + below(src.size() / 2 + 64) - (below(2) ? below(src.size() / 2 + 1) : 0);
		while (t.size() < want) {
			size_t len = 1 + below(400);
			switch (below(5)) {
			case 0: // in place
				if (t.size() < src.size())
					t += src.substr(t.size(), len);
				break;
			case 1: // from anywhere in the source
				if (!src.empty())
					t += src.substr(below(src.size()), len);
				break;
			case 2: // a pattern of what came before, overlapping
				if (!t.empty()) {
					size_t back = 1 + below(std::min<size_t>(t.size(), 16));
					for (size_t i = 0; i < len; i++)
						t += t[t.size() - back];
				}
				break;
			default:
				t += noise(len);
			}
		}
		t.resize(want);
		return t;
	}
};

TEST(delta, applies_what_the_tests_encoder_made_both_formats)
{
	for (uint64_t seed = 1; seed <= 300; seed++) {
		SCOPED_TRACE("seed " + std::to_string(seed));
		maker m(seed);
		std::string src = m.source(m.below(3) ? 1 + m.below(20000) : m.below(4));
		std::string tgt = m.target(src);
		std::string meta = seed % 3 ? "" : "<metadata>made by the tests</metadata>";
		std::string bps = bps_of(src, tgt, seed, meta), ups = ups_of(src, tgt);
		// The tests' own applier agrees with their encoder first.
		ASSERT_EQ(apply_bps_test(bps, src).target, tgt);
		ASSERT_TRUE(apply_ups_test(ups, src).ok);
		outcome b = patched(bps, src), u = patched(ups, src);
		EXPECT_EQ(b.end, delta_done) << delta_words(b.end);
		EXPECT_EQ(b.target, tgt);
		EXPECT_EQ(u.end, delta_done) << delta_words(u.end);
		EXPECT_EQ(u.target, tgt);
	}
}

TEST(delta, reads_sizes_and_crcs)
{
	std::string src(1000, 'a'), tgt = src + "tail";
	std::string p = bps_of(src, tgt, 1, "meta");
	delta_info d;
	std::vector<unsigned char> b = bytes_of(p);
	ASSERT_TRUE(read_delta(b.data(), b.size(), d));
	EXPECT_EQ(d.kind, delta_bps);
	EXPECT_EQ(d.source_size, 1000u);
	EXPECT_EQ(d.target_size, 1004u);
	EXPECT_EQ(d.source_crc, test_crc32(src));
	EXPECT_EQ(d.target_crc, test_crc32(tgt));
	// A number's longer forms count on from the shorter: 128 is 00 80.
	size_t at = 0;
	uint64_t v;
	const unsigned char two[] = {0x00, 0x80};
	ASSERT_TRUE(delta_number(two, 2, at, v));
	EXPECT_EQ(v, 128u);
}

TEST(delta, cut_at_every_length_is_refused)
{
	maker m(7);
	std::string src = m.source(3000), tgt = m.target(src);
	for (const std::string &p : {bps_of(src, tgt, 7, "m"), ups_of(src, tgt)}) {
		for (size_t n = 0; n < p.size(); n++) {
			SCOPED_TRACE(p.substr(0, 4) + " cut at " + std::to_string(n));
			outcome o = patched(p.substr(0, n), src);
			EXPECT_TRUE(!o.read || o.end != delta_done);
			EXPECT_TRUE(o.target.empty() || o.end == delta_bad_target);
		}
	}
}

// A patch whose bytes say what its own CRC32 does not, or that lies about
// where it reads or writes, or whose result is not its target.
TEST(delta, lies_are_refused)
{
	std::string src(4096, 0), tgt(4096, 0);
	for (size_t i = 0; i < src.size(); i++)
		src[i] = char(i * 7), tgt[i] = char(i * 7 + (i % 100 == 0));
	std::string head = "BPS1" + number(src.size()) + number(tgt.size()) + number(0);
	struct row {
		const char *name;
		std::string body; // the actions, before the CRCs
		const std::string *target; // whose CRC32 the patch names
		delta_end end;
	} const rows[] = {
		{"a SourceRead past the source's end", head + number((5000 - 1) << 2 | 0), &tgt, delta_lies},
		{"a TargetRead past the patch's end", head + number((4096 - 1) << 2 | 1) + "abc", &tgt, delta_lies},
		{"a SourceCopy before the source's start", head + number((10 - 1) << 2 | 2) + signed_step(-1), &tgt,
		 delta_lies},
		{"a SourceCopy past the source's end", head + number((10 - 1) << 2 | 2) + signed_step(4090), &tgt,
		 delta_lies},
		{"a TargetCopy of what is not yet written", head + number((10 - 1) << 2 | 3) + signed_step(0), &tgt,
		 delta_lies},
		{"a step of 63 bits", head + number((10 - 1) << 2 | 2) + signed_step(INT64_MAX / 2), &tgt, delta_lies},
		{"actions that end short of the target", head + number((100 - 1) << 2 | 0), &tgt, delta_lies},
		{"actions past the target's end", head + number((4096 - 1) << 2 | 0) + number(0), &tgt, delta_lies},
		{"a result that is not the target", head + number((4096 - 1) << 2 | 0), &tgt, delta_bad_target},
		{"a target larger than any ROM", "BPS1" + number(1) + number(delta_target_max + 1) + number(0), &tgt,
		 delta_too_large},
		{"UPS: a run past both files", "UPS1" + number(10) + number(10) + number(11) + "x" + std::string(1, '\0'),
		 &tgt, delta_lies},
		{"UPS: a run with no zero to end it", "UPS1" + number(4096) + number(4096) + number(0) + "xyz", &tgt,
		 delta_lies},
	};
	for (const row &r : rows) {
		SCOPED_TRACE(r.name);
		outcome o = patched(with_crcs(r.body, src, *r.target), src);
		ASSERT_TRUE(o.read);
		EXPECT_EQ(o.end, r.end) << delta_words(o.end);
		if (r.end != delta_bad_target) {
			EXPECT_TRUE(o.target.empty());
		}
	}
	// One byte changed anywhere but in the CRC32s: the patch's own CRC32
	// says so.
	std::string p = bps_of(src, tgt, 3);
	for (size_t i = 4; i + 12 < p.size(); i += 3) {
		std::string bad = p;
		bad[i] ^= 0x20;
		SCOPED_TRACE("byte " + std::to_string(i));
		EXPECT_EQ(patched(bad, src).end, delta_bad_patch_crc);
	}
}

TEST(delta, ups_runs_may_reach_the_longer_file)
{
	// Cut to half: the runs past the output hold the input's bytes, for
	// going back, and are no lie; nor a last run at the very end.
	std::string src(2000, 'x'), tgt(1000, 'y');
	outcome o = patched(ups_of(src, tgt), src);
	EXPECT_EQ(o.end, delta_done) << delta_words(o.end);
	EXPECT_EQ(o.target, tgt);
	std::string grown = src + "z";
	o = patched(ups_of(src, grown), src);
	EXPECT_EQ(o.end, delta_done) << delta_words(o.end);
	EXPECT_EQ(o.target, grown);
}

} // namespace
