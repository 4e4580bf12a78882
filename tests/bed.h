// A test bed of generated SNES ROMs and of patches made for them the ways
// real makers make them, with no commercial ROM anywhere: a ROM of code,
// tables, text and graphics in blocks with free space between them and a
// valid internal header; a hack of it (edits, new code in free space with
// hooks to it, swapped text, whole banks appended); and its patch as a
// differ, a merging differ, a block-writer or an expander writes it.
#ifndef TESTS_BED_H
#define TESTS_BED_H

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace bed {

typedef std::vector<unsigned char> bytes;

// The 16-bit sum of a game as the cartridge adds it: a size that is not a
// power of two is its largest power of two and the rest mirrored to fill it.
inline uint64_t mirrored_from(const bytes &g, size_t from, size_t n)
{
	size_t p = 1;
	while (p * 2 <= n)
		p *= 2;
	uint64_t sum = 0;
	for (size_t i = from; i < from + p; i++)
		sum += g[i];
	if (p == n)
		return sum;
	size_t rest = n - p, full = 1;
	while (full < rest)
		full *= 2;
	return sum + mirrored_from(g, from + p, rest) * (p / full);
}

inline unsigned game_sum(const bytes &g)
{
	return unsigned(mirrored_from(g, 0, g.size()) & 0xFFFF);
}

// The internal header's place: LoROM's or HiROM's.
inline uint32_t header_place(bool hirom)
{
	return hirom ? 0xFFC0 : 0x7FC0;
}

// Writes the checksum and complement that make the game's own sum agree.
inline void fix_checksum(bytes &g, bool hirom)
{
	uint32_t at = header_place(hirom);
	// The pair adds 0x1FE to the sum whatever it holds: set it first.
	g[at + 0x1C] = 0xFF, g[at + 0x1D] = 0xFF, g[at + 0x1E] = 0, g[at + 0x1F] = 0;
	unsigned sum = game_sum(g);
	g[at + 0x1E] = sum & 0xFF, g[at + 0x1F] = sum >> 8;
	g[at + 0x1C] = ~sum & 0xFF, g[at + 0x1D] = (~sum >> 8) & 0xFF;
}

// Bytes like a 65816 program's: a few opcodes and small operands common.
inline unsigned char code_byte(std::mt19937 &r)
{
	// Chance makes 5 to 10% of such bytes equal, as it does on real ROMs.
	static const unsigned char common[] = {0xA9, 0x8D, 0xAD, 0x20, 0x00, 0x60, 0x85, 0xA5, 0x01, 0x7E};
	unsigned k = r() % 100;
	if (k < 70)
		return common[r() % sizeof common];
	if (k < 85)
		return (unsigned char)(r() % 16);
	return (unsigned char)r();
}

// Text of a game's script: letters and spaces in a table's encoding.
inline unsigned char text_byte(std::mt19937 &r)
{
	static const char letters[] = "eeeettaaoinshrdlcumwfgypbvk    .,";
	return (unsigned char)(letters[r() % (sizeof letters - 1)] - 0x20);
}

enum region_kind { code, table, text, graphics, fill };

struct region {
	uint32_t at, len;
	region_kind kind;
};

struct rom {
	bytes game;
	bool hirom = false;
	std::vector<region> regions;
};

// A generated game of size bytes: regions of 1 to 16 KiB of each kind, a
// tenth of them fill (0x00 or 0xFF), and the internal header with its sum.
inline rom make_rom(uint32_t size, bool hirom, unsigned seed)
{
	std::mt19937 r(seed);
	rom g;
	g.hirom = hirom;
	g.game.resize(size);
	for (uint32_t at = 0; at < size;) {
		uint32_t len = std::min<uint32_t>(size - at, 1024 * (1 + r() % 16));
		region_kind k = r() % 10 == 0 ? fill : region_kind(r() % 4);
		unsigned char f = r() % 2 ? 0xFF : 0x00;
		for (uint32_t i = 0; i < len; i++) {
			unsigned char &b = g.game[at + i];
			switch (k) {
			case code: b = code_byte(r); break;
			case table: b = (unsigned char)(i % 4 < 2 ? r() % 32 : i / 4 % 256); break;
			case text: b = text_byte(r); break;
			case graphics: b = r() % 3 ? 0 : (unsigned char)r(); break;
			case fill: b = f; break;
			}
		}
		g.regions.push_back({at, len, k});
		at += len;
	}
	// The last 64 KiB are free space, as a ROM's end often is.
	uint32_t free_at = size - std::min<uint32_t>(size / 4, 0x10000);
	std::fill(g.game.begin() + free_at, g.game.end(), 0xFF);
	g.regions.push_back({free_at, size - free_at, fill});
	uint32_t h = header_place(hirom);
	const char title[] = "BED GAME TEST ROM    ";
	std::copy(title, title + 21, g.game.begin() + h);
	g.game[h + 0x15] = hirom ? 0x21 : 0x20;
	unsigned kib = 1;
	while ((1024u << kib) < size)
		kib++;
	g.game[h + 0x17] = (unsigned char)kib;
	fix_checksum(g.game, hirom);
	return g;
}

// How a maker writes a patch from the game and its hack.
enum maker {
	differ,       // each run of changed bytes a record
	merger,       // runs closer than 6 bytes merged, the bytes between them too
	block_writer, // each 1 KiB that changed, whole
};

// The hack: what changes in the game.
enum hack {
	edits,      // runs of 1 to 24 changed bytes in code and tables
	hooks,      // new code in free space, and 4-byte jumps to it from code
	text_swap,  // stretches of text rewritten in the same letters
	past_end,   // banks appended past the game's end, and its size byte
	into_fill,  // new code in free space only
	random_hooks, // 2- to 8-byte records of random bytes at random places
};

// The hacked game: amount is about how many bytes change.
inline bytes hacked(const rom &g, hack h, uint32_t amount, bool fix_sum, unsigned seed)
{
	std::mt19937 r(seed);
	bytes m = g.game;
	auto pick = [&](region_kind k) -> const region * {
		std::vector<const region *> of;
		for (const region &x : g.regions)
			if (x.kind == k && x.len >= 64 && !(x.at <= header_place(g.hirom) + 0x40 && x.at + x.len > header_place(g.hirom)))
				of.push_back(&x);
		return of.empty() ? nullptr : of[r() % of.size()];
	};
	auto change = [&](uint32_t at, unsigned char b) {
		if (at < m.size())
			m[at] = b == g.game[at] ? (unsigned char)(b ^ 0x5A) : b;
	};
	switch (h) {
	case edits:
		for (uint32_t done = 0; done < amount;) {
			const region *x = pick(r() % 2 ? code : table);
			uint32_t len = 1 + r() % 24, at = x->at + r() % (x->len - len);
			for (uint32_t i = 0; i < len; i++)
				change(at + i, code_byte(r));
			done += len;
		}
		break;
	case hooks:
	case into_fill: {
		const region *f = pick(fill);
		if (!f)
			f = &g.regions.back();
		uint32_t at = f->at + 16, len = std::min(amount, f->len - 32);
		for (uint32_t i = 0; i < len; i++)
			m[at + i] = code_byte(r);
		for (uint32_t k = 0; h == hooks && k < std::max(1u, amount / 200); k++) {
			const region *c = pick(code);
			uint32_t p = c->at + r() % (c->len - 4), target = at + r() % len;
			change(p, 0x22);
			change(p + 1, target & 0xFF), change(p + 2, 0x80 | (target >> 8 & 0x7F)), change(p + 3, target >> 15);
		}
		break;
	}
	case text_swap:
		for (uint32_t done = 0; done < amount;) {
			const region *x = pick(text);
			uint32_t len = std::min<uint32_t>(x->len, 16 + r() % 200), at = x->at + r() % (x->len - len + 1);
			for (uint32_t i = 0; i < len; i++)
				m[at + i] = text_byte(r);
			done += len;
		}
		break;
	case past_end: {
		uint32_t grown = std::max<uint32_t>(0x8000, (amount + 0x7FFF) / 0x8000 * 0x8000);
		size_t old = m.size();
		m.resize(old + grown, 0xFF);
		for (uint32_t i = 0; i < std::min(amount, grown); i++)
			m[old + i] = code_byte(r);
		m[header_place(g.hirom) + 0x17]++;
		break;
	}
	case random_hooks:
		for (uint32_t done = 0; done < amount;) {
			uint32_t len = 2 + r() % 7, at = r() % uint32_t(m.size() - len);
			for (uint32_t i = 0; i < len; i++)
				m[at + i] = (unsigned char)r();
			done += len;
		}
		break;
	}
	if (fix_sum && m.size() % 1024 == 0)
		fix_checksum(m, g.hirom);
	return m;
}

inline void put24(std::string &p, uint32_t v)
{
	p += char(v >> 16), p += char(v >> 8), p += char(v);
}

inline void record(std::string &p, uint32_t off, const unsigned char *b, uint32_t len)
{
	put24(p, off);
	p += char(len >> 8), p += char(len);
	p.append(reinterpret_cast<const char *>(b), len);
}

// The patch from the game to its hack, as the maker writes it, with every
// offset shifted by shift (512 where it is made for a ROM with the header).
inline std::string patch_of(const bytes &game, const bytes &m, maker how, uint32_t shift)
{
	std::string p = "PATCH";
	auto differs = [&](size_t i) { return i >= game.size() || game[i] != m[i]; };
	const uint32_t most = 0xFFFF;
	if (how == block_writer) {
		const uint32_t block = 1024;
		for (size_t at = 0; at < m.size(); at += block) {
			uint32_t len = uint32_t(std::min<size_t>(block, m.size() - at));
			bool any = false;
			for (uint32_t i = 0; i < len && !any; i++)
				any = differs(at + i);
			if (any)
				record(p, uint32_t(at) + shift, m.data() + at, len);
		}
	} else {
		const size_t gap = how == merger ? 6 : 1;
		for (size_t i = 0; i < m.size();) {
			if (!differs(i)) {
				i++;
				continue;
			}
			size_t end = i + 1, last = i;
			while (end < m.size() && end - i < most) {
				if (differs(end))
					last = end;
				else if (end - last >= gap)
					break;
				end++;
			}
			record(p, uint32_t(i) + shift, m.data() + i, uint32_t(last + 1 - i));
			i = last + 1;
		}
	}
	return p + "EOF";
}

// A copier header for a game of size bytes: its size in 8 KiB units, and
// zeros.
inline bytes with_header(const bytes &game)
{
	bytes f(512 + game.size(), 0);
	f[0] = (unsigned char)(game.size() / 8192), f[1] = (unsigned char)(game.size() / 8192 >> 8);
	std::copy(game.begin(), game.end(), f.begin() + 512);
	return f;
}

} // namespace bed

#endif
