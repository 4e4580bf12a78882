#include "fit.h"

#include "copier.h"
#include "ips_record.h"
#include "release.h"
#include "rom.h"
#include "stream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// ---- Chance ----

// The binomial's terms in logs, from the term at k outwards, until they no
// longer add to the sum: the tails that decide are far from the mean, where
// a few dozen terms hold all of it.
static double log_term(uint64_t i, uint64_t n, double lp, double lq)
{
	return std::lgamma(double(n) + 1) - std::lgamma(double(i) + 1) - std::lgamma(double(n - i) + 1) +
	       double(i) * lp + double(n - i) * lq;
}

static double tail(uint64_t k, uint64_t n, double p, int step)
{
	if (p <= 0)
		return step < 0 ? 1 : (k == 0 ? 1 : 0);
	if (p >= 1)
		return step > 0 ? 1 : (k >= n ? 1 : 0);
	double lp = std::log(p), lq = std::log1p(-p), first = log_term(k, n, lp, lq), sum = 0;
	for (uint64_t i = k;; i += uint64_t(step)) {
		double t = std::exp(log_term(i, n, lp, lq) - first);
		sum += t;
		if (t < sum * 1e-17 || (step < 0 && i == 0) || (step > 0 && i == n))
			break;
	}
	return std::min(1.0, std::exp(first + std::log(sum)));
}

double tail_below(uint64_t k, uint64_t n, double p)
{
	return tail(std::min(k, n), n, p, -1);
}

double tail_above(uint64_t k, uint64_t n, double p)
{
	return k == 0 ? 1 : k > n ? 0 : tail(k, n, p, +1);
}

// ---- The rules ----

const rule_row fit_rules[n_fit_rules] = {
	// A patch made by diffing writes only bytes that differ from its ROM's
	// (but for a few merged into a record): at its own reading they equal
	// the ROM's far less often than at any unrelated shift, where chance
	// makes 5 to 10% of them equal on real ROMs. The exact binomial tail
	// against the fewest at 60 null shifts, under one in a million, while
	// the other reading looks like the null.
	{"rom bytes", 3, "the bytes it writes differ from the ROM's far more often than chance has them differ"},
	// Such makers start and end each record with a changed byte.
	{"rom edges", 3, "its records begin and end where the ROM's bytes differ, far more often than chance"},
	// Assemblers and block-writers write whole blocks, unchanged bytes with
	// the changed: far more equal the ROM's at their reading than at any
	// null shift, against the most of them (never taken below 1 in 256).
	{"rom blocks", 3, "far more of its bytes equal the ROM's than chance gives: a patch of whole blocks"},
	// The patched ROM adds up to the checksum the patch writes at one
	// reading and not at the other: chance gives that once in 65,536, and
	// only to a patch that writes an agreeing pair exactly there.
	{"rom checksum", 3, "the patched ROM's own sum is the checksum that the patch writes"},
	// A reading that leaves a whole internal header broken (its checksum
	// and complement no longer agree) is unlikely the patch's own; but a
	// patch of large blocks breaks it by chance, so only weak.
	{"rom header broken", 1, "at the other reading the patch breaks the ROM's internal header"},
	// A hash the release names for the patched ROM, reached at one reading.
	{"rom result", 3, "the patched ROM has the hash the release names for the result"},
	// A ROM that holds every byte the patch writes is patched already:
	// what its bytes say of the header is no evidence.
	{"rom already patched", 0, "the ROM already holds the patch's bytes"},
	// What the ROM's evidence comes to, each its own row, so that the
	// page's words follow from the results as data.
	{"rom both ways", 0, "the ROM's evidence points both ways"},
	{"rom decided", 0, "the ROM's evidence decided, where nothing else said the other way"},
	{"rom agrees", 0, "the ROM's evidence agrees with the verdict"},
	{"rom against", 0, "the ROM's evidence says the other way: cannot tell"},
};
static_assert(sizeof fit_rules / sizeof fit_rules[0] == n_fit_rules, "a row for each rule");

// One in a million: a rule that decides alone fires by chance less often.
const double decisive = 1e-6;
// The other reading looks like the null when it is not outside the null
// shifts' band at one in a thousand.
const double looks_null = 1e-3;
// A chance rate above the null never taken below this (random bytes).
const double least_rate = 1.0 / 256;
// A ROM already patched holds every byte compared, of 16 at least: a
// patch of whole blocks with few changes in them has nearly all of them
// too, and a byte that differs says the patch would still change it.
const uint64_t least_already = 16;
// The bytes compared: a large patch's sampled down to about this many,
// evenly, which decides as surely and costs a fixed amount.
const uint64_t sample_most = 1 << 14;
// A run of this many equal bytes in the ROM is fill (free space, a table
// of zeros): a byte that lands there says nothing of where it was meant
// to land, and is compared at no shift.
const uint32_t fill_run = 16;

// The shifts in the game's offsets: 0, the patch made for a ROM without
// the header; -512, made for one with it; and the null, unrelated shifts
// near them, none a multiple of 512 from either reading (those are the
// readings' own confusions) nor of a bank (whose code may repeat).
static const int readings_shift[2] = {-int(header_size), 0}; // with, without
static const int null_shifts[] = {
	1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,   16,
	24,   40,   72,   136,  264,  300,  700,  777,  1000, 1300, 1700, 2000, 2100, 2300,
	-1,   -2,   -3,   -4,   -5,   -6,   -7,   -8,   -9,   -10,  -11,  -12,  -13,  -14,  -15,  -16,
	-24,  -40,  -72,  -136, -264, -300, -700, -777, -1000, -1300, -1700, -2000, -2100, -2300,
};
const int n_null = int(sizeof null_shifts / sizeof null_shifts[0]);
const int n_all = n_null + 2;

// ---- The patch's records ----

struct laid {
	uint32_t off, len;
	bool is_rle;
	const unsigned char *bytes; // the payload, or the fill byte
};

// Calls f(x) for each record of the patch that writes a byte, in order:
// read afresh each time, so that a patch of millions of records is never
// held as a list of them. False where it is no patch.
template <typename F> static bool each_record(const unsigned char *patch, size_t n, F f)
{
	static ips_record rec;
	reader r = make_reader(-1, const_cast<unsigned char *>(patch), n);
	r.end = n;
	r.eof = true;
	if (!ips_read_magic(r))
		return false;
	while (read_record(r, rec) == ips_read)
		if (rec.len)
			f(laid{rec.off, rec.len, rec.is_rle != 0, rec.payload});
	return true;
}

static unsigned char byte_of(const laid &x, uint32_t i)
{
	return x.bytes[x.is_rle ? 0 : i];
}

// ---- Laying the bytes on the ROM ----

// A compared byte's place, and whether it equals the ROM's at each reading
// (bit 0 with the header, bit 1 without), kept so that the readings can be
// tested part by part.
struct laid_byte {
	uint32_t off;
	uint8_t equal;
};

struct lay {
	const unsigned char *game;
	uint64_t size;
	std::vector<uint64_t> fill; // a bit a byte of the game: in a run of fill
	uint64_t equal[n_all] = {}, edges_equal[n_all] = {};
	uint64_t compared = 0, edges = 0;
	std::vector<laid_byte> bytes, edge_bytes;
};

static bool is_fill(const lay &l, uint64_t t)
{
	return l.fill[t >> 6] >> (t & 63) & 1;
}

// A run of fill_run (16) equal bytes holds an aligned 8 of them: only such
// words are looked at closer, and the rest of the ROM is passed 8 bytes at
// a time.
static_assert(fill_run >= 15, "a run holds an aligned word of 8");
static void mark_fill(lay &l)
{
	l.fill.assign(size_t(l.size / 64 + 1), 0);
	const unsigned char *g = l.game;
	for (uint64_t w = 0; w + 8 <= l.size;) {
		uint64_t x;
		memcpy(&x, g + w, 8);
		if (x != uint64_t(g[w]) * 0x0101010101010101u) {
			w += 8;
			continue;
		}
		uint64_t i = w, j = w + 8;
		while (i > 0 && g[i - 1] == g[w])
			i--;
		while (j < l.size && g[j] == g[w])
			j++;
		if (j - i >= fill_run)
			for (uint64_t t = i; t < j; t++)
				l.fill[t >> 6] |= uint64_t(1) << (t & 63);
		w = (j + 7) & ~uint64_t(7);
	}
}

static long shift_of(int s)
{
	return s < 2 ? readings_shift[s] : null_shifts[s - 2];
}

// Compares the patch's byte v, written at off, with the ROM's at every
// shift; false where it lands past the ROM or in fill at any of them, as
// then the shifts would not compare the same bytes.
static bool compare(lay &l, uint32_t off, unsigned char v, uint64_t *equal)
{
	for (int s = 0; s < n_all; s++) {
		long t = long(off) + shift_of(s);
		if (t < 0 || uint64_t(t) >= l.size || is_fill(l, uint64_t(t)))
			return false;
	}
	for (int s = 0; s < n_all; s++)
		equal[s] += l.game[long(off) + shift_of(s)] == v;
	return true;
}

static void compare_kept(lay &l, uint32_t off, unsigned char v, bool edge)
{
	uint64_t *equal = edge ? l.edges_equal : l.equal;
	uint64_t was[2] = {equal[0], equal[1]};
	if (!compare(l, off, v, equal))
		return;
	(edge ? l.edges : l.compared)++;
	(edge ? l.edge_bytes : l.bytes).push_back({off, uint8_t((equal[0] != was[0]) | (equal[1] != was[1]) << 1)});
}

// The patch's size in records and in bytes written, for the samples.
struct extent {
	uint64_t records = 0, bytes = 0;
};

static void lay_bytes(lay &l, const unsigned char *patch, size_t n, extent all)
{
	uint64_t stride = std::max<uint64_t>(1, (all.bytes + sample_most - 1) / sample_most), next = 0, at = 0, k = 0;
	uint64_t edge_stride = std::max<uint64_t>(1, (all.records + sample_most / 2 - 1) / (sample_most / 2));
	each_record(patch, n, [&](const laid &x) {
		for (; next < at + x.len; next += stride) {
			uint32_t i = uint32_t(next - at);
			compare_kept(l, x.off + i, byte_of(x, i), false);
		}
		at += x.len;
		if (x.is_rle || k++ % edge_stride)
			return;
		compare_kept(l, x.off, x.bytes[0], true);
		if (x.len > 1)
			compare_kept(l, x.off + x.len - 1, x.bytes[x.len - 1], true);
	});
}

// Whether reading s's few equal bytes hold in every part of the patch: the
// samples in order of place, cut into parts each large enough that chance
// (at rate p) would rarely leave one without an equal byte; each part must
// be below chance too. A ROM of another revision, with bytes put in or
// taken out, has the patch right before the change and at another shift
// after it: only part of it is below chance at either reading.
static bool below_throughout(std::vector<laid_byte> v, double p, int s)
{
	const double part_chance = 0.05, expected = 3; // e^-3: a part of chance rarely has no equal byte
	size_t parts = std::min<size_t>(8, size_t(double(v.size()) * p / expected));
	if (parts < 2)
		return true;
	std::sort(v.begin(), v.end(), [](const laid_byte &a, const laid_byte &b) { return a.off < b.off; });
	for (size_t k = 0; k < parts; k++) {
		size_t from = v.size() * k / parts, to = v.size() * (k + 1) / parts;
		uint64_t equal = 0;
		for (size_t i = from; i < to; i++)
			equal += v[i].equal >> s & 1;
		if (tail_below(equal, to - from, p) >= part_chance)
			return false;
	}
	return true;
}

// ---- Applying, to sum and hash the result ----

static unsigned u16(const unsigned char *p)
{
	return p[0] | p[1] << 8;
}

// The patch applied to the game in place under reading s: the first byte
// it overwrites at each place kept in undo (a bit for each place says it
// is kept), what it writes past the game's end in tail; the places before
// the game (a copier header's) are left out. The sums of each KiB follow
// the bytes as they change, and touched says whether it wrote any byte
// from first to last (a differ writes only the bytes of the checksum pair
// that change). False, and the game as it was, where the result would be
// larger than fit_result_max.
struct applied {
	std::vector<unsigned char> undo, tail;
	std::vector<uint64_t> kept;
	std::vector<uint32_t> sums;
	bool touched = false;
};

static bool apply(unsigned char *game, uint64_t size, const unsigned char *patch, size_t n, uint64_t written, int s,
                  const std::vector<uint32_t> &sums, uint64_t first, uint64_t last, applied &a)
{
	long d = readings_shift[s];
	uint64_t end = size;
	each_record(patch, n, [&](const laid &x) {
		end = std::max<uint64_t>(end, uint64_t(std::max(0L, long(x.off) + long(x.len) + d)));
	});
	a.undo.clear();
	a.tail.clear();
	a.touched = false;
	if (end > fit_result_max)
		return false;
	a.tail.resize(size_t(end - size), 0);
	a.undo.reserve(size_t(std::min<uint64_t>(written, size)));
	a.kept.assign(size_t(size / 64 + 1), 0);
	a.sums = sums;
	a.sums.resize(size_t((end + 1023) / 1024), 0);
	each_record(patch, n, [&](const laid &x) {
		long from = long(x.off) + d, to = from + long(x.len) - 1;
		a.touched = a.touched || (from <= long(last) && to >= long(first));
		for (long t = std::max(0L, from); t <= to; t++) {
			unsigned char v = byte_of(x, uint32_t(t - from));
			unsigned char &at = uint64_t(t) < size ? game[t] : a.tail[size_t(uint64_t(t) - size)];
			if (uint64_t(t) < size && !(a.kept[size_t(t) >> 6] >> (t & 63) & 1)) {
				a.kept[size_t(t) >> 6] |= uint64_t(1) << (t & 63);
				a.undo.push_back(at);
			}
			a.sums[size_t(t) / 1024] += uint32_t(v) - at;
			at = v;
		}
	});
	return true;
}

// Puts back what apply() overwrote: each place's first overwritten byte, in
// the order they were kept.
static void undo(unsigned char *game, uint64_t size, const unsigned char *patch, size_t n, int s, applied &a)
{
	long d = readings_shift[s];
	size_t k = 0;
	each_record(patch, n, [&](const laid &x) {
		long from = long(x.off) + d;
		for (long t = std::max(0L, from); t < from + long(x.len) && uint64_t(t) < size; t++)
			if (a.kept[size_t(t) >> 6] >> (t & 63) & 1) {
				a.kept[size_t(t) >> 6] &= ~(uint64_t(1) << (t & 63));
				game[t] = a.undo[k++];
			}
	});
}

static bool names_results(const std::vector<named_hash> &named)
{
	for (const named_hash &h : named)
		if (h.role == role_result && h.file.empty())
			return true;
	return false;
}

static hashes hashed(const unsigned char *head, size_t n_head, const unsigned char *game, uint64_t size,
                     const std::vector<unsigned char> &tail)
{
	digest d;
	digest_start(d);
	// (No part that is empty, as an empty vector's bytes have no address.)
	if (n_head)
		digest_add(d, head, n_head);
	digest_add(d, game, size_t(size));
	if (!tail.empty())
		digest_add(d, tail.data(), tail.size());
	return digest_end(d);
}

// ---- Words ----

static std::string pct(uint64_t k, uint64_t n)
{
	char s[32];
	double r = n ? 100.0 * double(k) / double(n) : 0;
	snprintf(s, sizeof s, r < 1 && k ? "%.2f%%" : "%.1f%%", r);
	return s;
}

static std::string chance(double p)
{
	char s[32];
	if (p < 1e-300)
		return "under 1e-300";
	snprintf(s, sizeof s, "%.0e", p);
	return s;
}

static const char *const reading_words[2] = {"with the header", "without it"};
static const char *const made_for[2] = {"for a ROM with the header", "for a ROM without the header"};

static std::string hex4(unsigned v)
{
	char s[16];
	snprintf(s, sizeof s, "0x%04X", v);
	return s;
}

// ---- Weighing ----

template <typename T> static T &side_of(both<T> &b, int s)
{
	return s == 0 ? b.with : b.without;
}

static bool null_like(uint64_t k, uint64_t n, double least, double most)
{
	return tail_below(k, n, least) >= looks_null && tail_above(k, n, most) >= looks_null;
}

rom_fit fit_rom(const unsigned char *patch, size_t n, unsigned char *rom, uint64_t size,
                const std::vector<named_hash> &named)
{
	rom_fit f;
	extent all;
	bool is_patch = each_record(patch, n, [&](const laid &x) { all.records++, all.bytes += x.len; });
	uint32_t skip = header_of(size) == rom_with ? header_size : 0;
	bool ines = size >= 4 && rom[0] == 'N' && rom[1] == 'E' && rom[2] == 'S' && rom[3] == 0x1A;
	if (!is_patch || !all.records || ines || size > fit_rom_max || size < rom_smallest)
		return f;
	f.weighed = true;
	lay l;
	l.game = rom + skip;
	l.size = size - skip;
	mark_fill(l);
	lay_bytes(l, patch, n, all);
	f.compared = l.compared, f.edges = l.edges, f.nulls = n_null;
	f.least = f.edges_least = UINT64_MAX;
	for (int s = 2; s < n_all; s++) {
		f.least = std::min(f.least, l.equal[s]), f.most = std::max(f.most, l.equal[s]);
		f.edges_least = std::min(f.edges_least, l.edges_equal[s]);
		f.edges_most = std::max(f.edges_most, l.edges_equal[s]);
	}
	uint64_t c = f.compared, e = f.edges;
	double least = c ? double(f.least) / double(c) : 0;
	double most = c ? std::max(least_rate, double(f.most + 1) / double(c + 1)) : 1;
	double edges_least = e ? double(f.edges_least) / double(e) : 0;
	double edges_most = e ? std::max(least_rate, double(f.edges_most + 1) / double(e + 1)) : 1;

	// The internal header the ROM has, where it has one.
	int place = -1, best = 0;
	for (int k = 0; k < n_places; k++)
		if (snes_places[k] + snes_header_len <= l.size) {
			int sc = header_score(l.game + snes_places[k], snes_places[k]);
			if (sc > best)
				best = sc, place = k;
		}
	bool results = names_results(named);
	unsigned char *game = rom + skip;
	std::vector<uint32_t> sums;
	if (place >= 0)
		for (uint64_t i = 0; i < l.size; i += 1024) {
			uint32_t sum = 0;
			for (uint64_t j = i; j < std::min(l.size, i + 1024); j++)
				sum += game[j];
			sums.push_back(sum);
		}
	applied a;
	for (int s = 0; s < 2; s++) {
		fit_side &x = side_of(f.at, s);
		x.equal = l.equal[s], x.edges_equal = l.edges_equal[s];
		x.low = c && f.least ? tail_below(x.equal, c, least) : 1;
		x.high = c ? tail_above(x.equal, c, most) : 1;
		x.edges_low = e && f.edges_least ? tail_below(x.edges_equal, e, edges_least) : 1;
		x.already = c >= least_already && x.equal == c;
		if (place < 0 && !results)
			continue;
		uint32_t at = place >= 0 ? snes_places[place] : 0;
		if (!apply(game, l.size, patch, n, all.bytes, s, sums, at + 0x1C, at + 0x1F, a))
			continue;
		uint64_t end = l.size + a.tail.size();
		if (place >= 0) {
			x.writes_sum = a.touched;
			const unsigned char *h = game + at;
			x.checksum = u16(h + 0x1E);
			x.broken = header_score(h, at) == 0;
			if (end % 1024 == 0) {
				x.sum_known = true;
				x.sum = mirrored_sum(a.sums.data(), a.sums.size());
				x.sum_good = !x.broken && x.sum == x.checksum;
			}
		}
		if (results) {
			x.result = result_matches(hashed(nullptr, 0, game, l.size, a.tail), named, &x.hit);
			if (x.result == 0 && skip)
				x.result = result_matches(hashed(rom, skip, game, l.size, a.tail), named, &x.hit);
		}
		undo(game, l.size, patch, n, s, a);
	}

	// The rules, each under each reading against the other.
	both<int> weight = {0, 0};
	auto found = [&](int s, fit_rule_id id, const std::string &text) {
		const rule_row &r = fit_rules[id];
		f.clues.push_back({s == 0 ? points_with : points_without, r.weight, text, &r});
		side_of(weight, s) += r.weight;
	};
	auto note = [&](fit_rule_id id, const std::string &text) {
		f.clues.push_back({points_neither, 0, text, &fit_rules[id]});
	};
	for (int s = 0; s < 2; s++)
		if (side_of(f.at, s).already) {
			f.already = true;
			note(fit_already, "the ROM already holds what the patch writes " + std::string(made_for[s]) + ": " +
			                      "all " + grouped(c) + " bytes compared are there already; "
			                      "it is patched, and its bytes say nothing of the header");
		}
	if (f.already)
		return f;
	for (int s = 0; s < 2; s++) {
		const fit_side &x = side_of(f.at, s), &o = side_of(f.at, 1 - s);
		std::string counts = grouped(x.equal) + " (" + pct(x.equal, c) + ") read " + made_for[s] + ", " +
		                     grouped(o.equal) + " (" + pct(o.equal, c) + ") read " + made_for[1 - s] + ", " +
		                     grouped(f.least) + " to " + grouped(f.most) + " at " + std::to_string(n_null) +
		                     " unrelated shifts";
		if (x.low < decisive && null_like(o.equal, c, least, most) && below_throughout(l.bytes, least, s))
			found(s, fit_bytes, "of " + grouped(c) + " bytes it writes, the ROM has the same byte at " + counts +
			                        ": so few by chance " + chance(x.low));
		if (x.high < decisive && null_like(o.equal, c, least, most))
			found(s, fit_blocks, "of " + grouped(c) + " bytes it writes, the ROM has the same byte at " + counts +
			                         ": so many by chance " + chance(x.high) + ", a patch of whole blocks");
		if (x.edges_low < decisive && null_like(o.edges_equal, e, edges_least, edges_most) &&
		    below_throughout(l.edge_bytes, edges_least, s))
			found(s, fit_edges, "of " + grouped(e) + " first and last bytes of its records, the ROM has the same at " +
			                        grouped(x.edges_equal) + " read " + made_for[s] + ", " + grouped(o.edges_equal) +
			                        " read " + made_for[1 - s] + ", " + grouped(f.edges_least) + " to " +
			                        grouped(f.edges_most) + " at " + std::to_string(n_null) +
			                        " unrelated shifts: so few by chance " + chance(x.edges_low));
		if (x.writes_sum && x.sum_good && !o.sum_good)
			found(s, fit_checksum, std::string("applied ") + reading_words[s] + ", the patched ROM's own sum is " +
			                           hex4(x.sum) + ", the checksum the patch writes; applied " +
			                           reading_words[1 - s] + ", " +
			                           (o.sum_known ? hex4(o.sum) + " against " + hex4(o.checksum) : "it cannot be summed"));
		if (o.broken && !x.broken)
			found(s, fit_broken, std::string("applied ") + reading_words[1 - s] +
			                         ", the patch leaves the ROM's internal header with a checksum and complement "
			                         "that do not agree; " + reading_words[s] + ", whole");
		if (x.result == 1 && o.result != 1)
			found(s, fit_result, std::string("applied ") + reading_words[s] + ", the patched ROM has " +
			                         kind_name(x.hit->kind) + " " + x.hit->hex + ", which " + x.hit->where +
			                         " names for the result (\"" + x.hit->quote + "\"); applied " +
			                         reading_words[1 - s] + ", it has not");
	}
	if (weight.with >= 3 && weight.without == 0)
		f.way = points_with;
	else if (weight.without >= 3 && weight.with == 0)
		f.way = points_without;
	else if (weight.with && weight.without)
		note(fit_note, "the ROM's evidence points both ways");
	return f;
}

// ---- Joined to the verdict ----

judgement with_rom(const judgement &j0, const rom_fit &f)
{
	judgement j = j0;
	j.clues.insert(j.clues.end(), f.clues.begin(), f.clues.end());
	if (f.way == points_neither)
		return j;
	verdict mine = f.way == points_with ? made_with : made_without;
	const char *said = f.way == points_with ? "with the header" : "without the header";
	auto note = [&](fit_rule_id id, const std::string &text) {
		j.clues.push_back({points_neither, 0, text, &fit_rules[id]});
	};
	if (j.v == mine) {
		note(fit_agrees, std::string("the ROM's own bytes agree: made for it ") + said);
		return j;
	}
	// What says the other way: a fair or strong rule of the bytes', any
	// vote of the release's; and a patch cut short is never used.
	const clue *against = nullptr;
	bool cut = false;
	pointing other = f.way == points_with ? points_without : points_with;
	for (const clue &c : j0.clues) {
		bool vote = c.rule >= release_rules && c.rule < release_rules + n_release_rules;
		if (c.way == other && (c.weight >= 2 || vote) && (!against || c.weight > against->weight))
			against = &c;
		cut = cut || c.rule == &note_cut;
	}
	std::string how;
	for (const clue &c : f.clues)
		if (c.way == f.way && c.weight > 0) {
			how = c.text;
			break;
		}
	if (cut) {
		j.v = cannot_tell;
		note(fit_against, "the patch is cut short: whatever the ROM says, it is not the patch that was made");
	} else if (j.v != cannot_tell || against) {
		j.v = cannot_tell;
		note(fit_against, std::string("the ROM's own bytes say it was made ") + said + " (" + how + "), but " +
		     (against ? "\"" + against->text + "\" says the other way" : "the patch and its release say the other way"));
	} else {
		j.v = mine;
		note(fit_decided, std::string("the ROM decided: its own bytes show the patch was made for it ") + said + ": " + how);
	}
	return j;
}
