// The tests' own BPS and UPS: a small encoder that makes a patch from a
// source and a target, with every kind of action, and an applier of
// their own, written from the formats and sharing no code with the
// program's.
#ifndef DELTA_PATCH_H
#define DELTA_PATCH_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>

// CRC32 as zip takes it, a bit at a time.
inline uint32_t test_crc32(const std::string &s)
{
	uint32_t c = 0xFFFFFFFF;
	for (unsigned char b : s) {
		c ^= b;
		for (int k = 0; k < 8; k++)
			c = c & 1 ? 0xEDB88320 ^ (c >> 1) : c >> 1;
	}
	return ~c;
}

inline std::string u32_le(uint32_t v)
{
	return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// A number: seven bits a byte, the last one's top bit set, each longer
// form counting on from the shorter.
inline std::string number(uint64_t v)
{
	std::string s;
	for (;;) {
		unsigned char x = v & 0x7F;
		v >>= 7;
		if (v == 0) {
			s += char(x | 0x80);
			return s;
		}
		s += char(x);
		v--;
	}
}

inline std::string signed_step(int64_t d)
{
	return number(uint64_t(d < 0 ? -d : d) << 1 | (d < 0));
}

// The three CRC32s that end both formats: of the source, the target and
// the patch before the last.
inline std::string with_crcs(std::string p, const std::string &source, const std::string &target)
{
	p += u32_le(test_crc32(source)) + u32_le(test_crc32(target));
	return p + u32_le(test_crc32(p));
}

// Greedy, with a table of 4-byte sequences: at each place of the target,
// the source's byte where it is the same (SourceRead), else the longest of
// a copy from where that sequence was last seen in the source (SourceCopy)
// or in the target so far (TargetCopy), else literal bytes (TargetRead).
// Runs are cut at random lengths, so that every action comes in many sizes
// and the cursors step both ways.
inline std::string bps_of(const std::string &source, const std::string &target, uint64_t seed,
                          const std::string &meta = "")
{
	std::mt19937_64 rng(seed);
	auto key = [](const std::string &s, size_t i) { return s.substr(i, 4); };
	std::unordered_map<std::string, size_t> in_source, in_target;
	for (size_t i = 0; i + 4 <= source.size(); i++)
		in_source[key(source, i)] = i;
	std::string p = "BPS1" + number(source.size()) + number(target.size()) + number(meta.size()) + meta;
	int64_t src_at = 0, out_at = 0;
	std::string literal;
	auto flush = [&] {
		if (!literal.empty())
			p += number((literal.size() - 1) << 2 | 1) + literal;
		literal.clear();
	};
	auto same_run = [&](const std::string &from, size_t at, size_t o) {
		size_t n = 0;
		while (o + n < target.size() && at + n < from.size() && from[at + n] == target[o + n] && n < 300)
			n++;
		return n;
	};
	size_t o = 0;
	while (o < target.size()) {
		size_t cap = 1 + rng() % 200;
		size_t read = o < source.size() ? same_run(source, o, o) : 0;
		size_t src_len = 0, out_len = 0, s_from = 0, t_from = 0;
		if (o + 4 <= target.size()) {
			auto s = in_source.find(key(target, o));
			if (s != in_source.end())
				s_from = s->second, src_len = same_run(source, s_from, o);
			auto t = in_target.find(key(target, o));
			if (t != in_target.end() && t->second < o) {
				t_from = t->second;
				// A copy may overlap what it writes.
				while (o + out_len < target.size() && target[t_from + out_len] == target[o + out_len] && out_len < 300)
					out_len++;
			}
		}
		size_t best = std::max({read, src_len, out_len});
		size_t len = 0;
		if (best >= 4 || (best > 0 && read == best)) {
			len = std::min(best, cap);
			flush();
			if (read == best) {
				p += number((len - 1) << 2 | 0);
			} else if (src_len == best) {
				p += number((len - 1) << 2 | 2) + signed_step(int64_t(s_from) - src_at);
				src_at = int64_t(s_from + len);
			} else {
				p += number((len - 1) << 2 | 3) + signed_step(int64_t(t_from) - out_at);
				out_at = int64_t(t_from + len);
			}
		} else {
			len = 1;
			literal += target[o];
			if (literal.size() >= cap)
				flush();
		}
		for (size_t i = o; i < o + len; i++)
			if (i + 4 <= target.size())
				in_target[key(target, i)] = i;
		o += len;
	}
	flush();
	return with_crcs(p, source, target);
}

// UPS: the XOR of the two over the longer, as runs between unchanged bytes.
inline std::string ups_of(const std::string &source, const std::string &target)
{
	std::string p = "UPS1" + number(source.size()) + number(target.size());
	size_t n = std::max(source.size(), target.size()), last = 0;
	auto at = [](const std::string &s, size_t i) { return i < s.size() ? (unsigned char)s[i] : 0; };
	for (size_t i = 0; i < n;) {
		if (at(source, i) == at(target, i)) {
			i++;
			continue;
		}
		p += number(i - last);
		while (i < n && at(source, i) != at(target, i)) {
			p += char(at(source, i) ^ at(target, i));
			i++;
		}
		p += '\0';
		last = ++i;
	}
	return with_crcs(p, source, target);
}

// The tests' applier: the target, or "" with ok false for a patch it
// cannot apply (it checks only what keeps it in bounds).
struct delta_applied {
	bool ok = false;
	std::string target;
};

inline uint32_t read_le32(const std::string &p, size_t at)
{
	uint32_t v = 0;
	for (int k = 3; k >= 0; k--)
		v = v << 8 | (unsigned char)p[at + size_t(k)];
	return v;
}

inline bool read_number(const std::string &p, size_t &at, size_t end, uint64_t &v)
{
	v = 0;
	for (uint64_t shift = 1; at < end; shift <<= 7) {
		unsigned char x = (unsigned char)p[at++];
		v += (x & 0x7F) * shift;
		if (x & 0x80)
			return true;
		v += shift << 7;
	}
	return false;
}

inline delta_applied apply_bps_test(const std::string &p, const std::string &source)
{
	delta_applied r;
	size_t at = 4, end = p.size() - 12;
	uint64_t ss, ts, ms;
	if (p.size() < 16 || p.compare(0, 4, "BPS1") || !read_number(p, at, end, ss) || !read_number(p, at, end, ts) ||
	    !read_number(p, at, end, ms) || ts > (64u << 20))
		return r;
	at += ms;
	std::string t;
	int64_t src_at = 0, out_at = 0;
	while (at < end) {
		uint64_t a, d;
		if (!read_number(p, at, end, a))
			return r;
		size_t len = (a >> 2) + 1;
		if (len > ts - t.size())
			return r;
		switch (a & 3) {
		case 0:
			if (t.size() + len > source.size())
				return r;
			t += source.substr(t.size(), len);
			break;
		case 1:
			if (at + len > end)
				return r;
			t += p.substr(at, len);
			at += len;
			break;
		default: {
			// A step past any file is refused before it is added.
			if (!read_number(p, at, end, d) || (d >> 1) > (uint64_t(1) << 40))
				return r;
			int64_t &c = (a & 3) == 2 ? src_at : out_at;
			c += d & 1 ? -int64_t(d >> 1) : int64_t(d >> 1);
			for (size_t i = 0; i < len; i++, c++) {
				const std::string &from = (a & 3) == 2 ? source : t;
				if (c < 0 || size_t(c) >= from.size())
					return r;
				t += from[size_t(c)];
			}
		}
		}
	}
	r.ok = t.size() == ts && test_crc32(t) == read_le32(p, p.size() - 8);
	r.target = t;
	return r;
}

inline delta_applied apply_ups_test(const std::string &p, const std::string &source)
{
	delta_applied r;
	size_t at = 4, end = p.size() - 12;
	uint64_t is, os;
	if (p.size() < 16 || p.compare(0, 4, "UPS1") || !read_number(p, at, end, is) || !read_number(p, at, end, os) ||
	    os > (64u << 20) || is > (64u << 20))
		return r;
	std::string t = source;
	t.resize(std::max<size_t>(std::max(is, os), t.size()), '\0');
	size_t o = 0;
	while (at < end) {
		uint64_t skip;
		if (!read_number(p, at, end, skip))
			return r;
		o += skip;
		while (at < end && p[at] != 0) {
			if (o >= t.size())
				return r;
			t[o++] ^= p[at++];
		}
		at++, o++;
	}
	t.resize(os);
	r.ok = test_crc32(t) == read_le32(p, p.size() - 8);
	r.target = t;
	return r;
}

#endif
