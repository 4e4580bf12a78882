// An IPS applier for the tests, written from the file format alone: it
// shares nothing with the program, so that the two can check each other.
#ifndef TESTS_APPLY_H
#define TESTS_APPLY_H

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A target file after patching, held sparsely: a patch may reach 16 MiB
// while touching a few bytes, so only the pages it writes are stored.
struct image {
	static constexpr uint64_t page = 4096;
	std::string base;                       // the file before patching
	uint64_t size = 0;                      // its size after patching
	std::map<uint64_t, std::string> pages; // page number: its bytes after patching

	// The n bytes from off, as the file holds them after patching.
	std::string bytes(uint64_t off, uint64_t n) const
	{
		std::string s;
		for (uint64_t i = off; i < off + n;) {
			uint64_t len = std::min(page - i % page, off + n - i);
			auto p = pages.find(i / page);
			if (p != pages.end()) {
				s.append(p->second, i % page, len);
			} else {
				uint64_t known = i < base.size() ? std::min<uint64_t>(len, base.size() - i) : 0;
				if (known)
					s.append(base, i, known);
				s.append(len - known, 0); // zeros past the end
			}
			i += len;
		}
		return s;
	}

	// A record of no bytes reaches nothing, so it does not extend the file.
	void put(uint64_t off, const std::string &data)
	{
		if (data.empty())
			return;
		for (uint64_t i = 0; i < data.size();) {
			uint64_t n = (off + i) / page, in = (off + i) % page;
			auto p = pages.find(n);
			if (p == pages.end())
				p = pages.emplace(n, bytes(n * page, page)).first;
			uint64_t len = std::min<uint64_t>(page - in, data.size() - i);
			p->second.replace(in, len, data, i, len);
			i += len;
		}
		size = std::max<uint64_t>(size, off + data.size());
	}
};

struct patch_record {
	uint32_t off;
	uint32_t len; // payload or run length
	bool is_rle;
};

struct applied {
	enum { ok, no_magic, no_marker, cut } state = no_magic;
	image target;
	std::vector<patch_record> records;
	size_t end = 0; // bytes of the patch read, end marker included
};

inline applied apply_patch(const std::string &patch, const std::string &target)
{
	applied a;
	a.target.base = target;
	a.target.size = target.size();
	if (patch.compare(0, 5, "PATCH") != 0)
		return a;
	auto byte = [&](size_t i) { return uint32_t((unsigned char)patch[i]); };
	size_t at = 5;
	for (;;) {
		a.end = at;
		if (at == patch.size()) {
			a.state = applied::no_marker;
			return a;
		}
		if (at + 3 > patch.size()) {
			a.state = applied::cut;
			return a;
		}
		uint32_t off = byte(at) << 16 | byte(at + 1) << 8 | byte(at + 2);
		if (off == 0x454F46) {
			a.end = at + 3;
			a.state = applied::ok;
			return a;
		}
		if (at + 5 > patch.size()) {
			a.state = applied::cut;
			return a;
		}
		uint32_t size = byte(at + 3) << 8 | byte(at + 4);
		at += 5;
		std::string bytes;
		if (size) {
			if (at + size > patch.size()) {
				a.state = applied::cut;
				return a;
			}
			bytes = patch.substr(at, size);
			at += size;
		} else {
			if (at + 3 > patch.size()) {
				a.state = applied::cut;
				return a;
			}
			bytes.assign(byte(at) << 8 | byte(at + 1), char(patch[at + 2]));
			at += 3;
		}
		a.records.push_back({off, uint32_t(bytes.size()), size == 0});
		a.target.put(off, bytes);
	}
}

// Whether a with its first cut bytes removed is the same file as b.
// b.base must be a.base without those bytes; bytes that neither patch
// touched are then equal by construction.
inline bool same_after_cut(const image &a, const image &b, uint64_t cut)
{
	if ((a.size > cut ? a.size - cut : 0) != b.size)
		return false;
	auto same_page = [&](uint64_t first) {
		uint64_t n = first < b.size ? std::min(image::page, b.size - first) : 0;
		return a.bytes(first + cut, n) == b.bytes(first, n);
	};
	for (const auto &p : a.pages) {
		uint64_t first = p.first * image::page;
		if (first + image::page > cut && !same_page(first > cut ? first - cut : 0))
			return false;
	}
	for (const auto &p : b.pages)
		if (!same_page(p.first * image::page))
			return false;
	return true;
}

#endif
