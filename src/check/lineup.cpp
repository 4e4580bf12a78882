#include "lineup.h"

#include "copier.h"
#include "delta.h"
#include "ips_record.h"

#include <algorithm>
#include <cstring>

const long lineup_shifts[3] = {0, long(header_size), -long(header_size)};

// Bytes compared for one agreement, at most: a sample spread over the
// whole patch says as much as every byte, and bounds the time.
static const uint64_t samples = 1 << 16;

// Past any file an IPS patch can write, whatever the shift.
static const uint64_t beyond_ips = uint64_t(1) << 32;

// ---- BPS and UPS headers ----

bool source_size(const unsigned char *p, size_t n, uint64_t &size)
{
	size_t at = 4;
	return n >= 4 + 12 && (memcmp(p, "BPS1", 4) == 0 || memcmp(p, "UPS1", 4) == 0) && delta_number(p, n, at, size);
}

// ---- Images ----

// A record's write, and its place in the patch.
struct raw {
	patch_image::block b;
	size_t seq;
};

// Where writes overlap, the later one wins, byte for byte: between any two
// neighbouring edges of the writes, the latest write that covers that
// stretch holds it. One sweep over the edges, with the writes that cover
// the stretch in a heap by their place in the patch; all is in offset order.
static void sweep(const std::vector<raw> &all, patch_image &img)
{
	std::vector<uint32_t> edges;
	edges.reserve(2 * all.size());
	for (const raw &x : all) {
		edges.push_back(x.b.off);
		edges.push_back(x.b.off + x.b.len);
	}
	std::sort(edges.begin(), edges.end());
	edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
	auto earlier = [&all](size_t a, size_t b) { return all[a].seq < all[b].seq; };
	std::vector<size_t> open; // indices into all, a heap with the latest on top
	size_t next = 0, last_win = SIZE_MAX;
	for (size_t k = 0; k + 1 < edges.size(); k++) {
		uint32_t from = edges[k], to = edges[k + 1];
		while (next < all.size() && all[next].b.off == from) {
			open.push_back(next++);
			std::push_heap(open.begin(), open.end(), earlier);
		}
		while (!open.empty() && all[open.front()].b.off + all[open.front()].b.len <= from) {
			std::pop_heap(open.begin(), open.end(), earlier);
			open.pop_back();
		}
		if (open.empty())
			continue;
		size_t win = open.front();
		const patch_image::block &w = all[win].b;
		if (win == last_win && img.blocks.back().off + img.blocks.back().len == from)
			img.blocks.back().len += to - from;
		else
			img.blocks.push_back({from, to - from, w.p ? w.p + (from - w.off) : nullptr, w.fill});
		last_win = win;
	}
}

patch_image image_of(const unsigned char *p, size_t n)
{
	patch_image img;
	static ips_record rec;
	reader r = make_reader(-1, const_cast<unsigned char *>(p), n);
	r.end = n;
	r.eof = true;
	if (!ips_read_magic(r))
		return img;
	std::vector<raw> all;
	int got;
	while ((got = read_record(r, rec)) > 0) {
		if (got == ips_cut)
			break; // a cut record's claimed length is no evidence
		if (rec.len == 0)
			continue;
		if (all.size() == lineup_records) {
			img.too_many = true;
			return img;
		}
		if (!rec.is_rle && rec.off == 0 && rec.len >= 4 && memcmp(rec.payload, "NES\x1A", 4) == 0)
			img.ines = true;
		// The payload is in p: the reader's buffer is the file itself.
		all.push_back({{rec.off, rec.len, rec.is_rle ? nullptr : rec.payload, rec.payload[0]}, all.size()});
	}
	img.whole = got == ips_end;
	auto by_offset = [](const raw &a, const raw &b) { return a.b.off < b.b.off; };
	if (!std::is_sorted(all.begin(), all.end(), by_offset))
		std::sort(all.begin(), all.end(), by_offset);
	// Most patches write each byte once: then each record is a block as it
	// stands, and there is nothing to sweep.
	bool apart = true;
	for (size_t i = 1; i < all.size() && apart; i++)
		apart = all[i - 1].b.off + all[i - 1].b.len <= all[i].b.off;
	if (apart) {
		img.blocks.reserve(all.size());
		for (const raw &x : all)
			img.blocks.push_back(x.b);
	} else {
		sweep(all, img);
	}
	for (const patch_image::block &b : img.blocks) {
		if (!img.spans.empty() && img.spans.back().second == b.off)
			img.spans.back().second = b.off + b.len;
		else
			img.spans.push_back({b.off, b.off + b.len});
	}
	return img;
}

// The byte the image writes at t (a run's fill too, with runs), or -1;
// t never decreases between calls with the same cursor.
static int byte_at(const patch_image &img, int64_t t, size_t &cursor, bool runs)
{
	if (t < 0)
		return -1;
	const std::vector<patch_image::block> &b = img.blocks;
	while (cursor < b.size() && int64_t(b[cursor].off) + int64_t(b[cursor].len) <= t)
		cursor++;
	if (cursor == b.size() || int64_t(b[cursor].off) > t)
		return -1;
	if (!b[cursor].p)
		return runs ? b[cursor].fill : -1;
	return b[cursor].p[t - int64_t(b[cursor].off)];
}

// A byte equal to a neighbour is part of a run: zeros, a fill, padding.
static bool in_run(const unsigned char *p, size_t len, size_t i)
{
	return (i > 0 && p[i] == p[i - 1]) || (i + 1 < len && p[i] == p[i + 1]);
}

// ---- Samples and agreement ----

// A bit for each of the 8 bytes of z that is zero (byte b, bit b): the high
// bit of each byte set exactly where the byte is zero, then gathered.
static uint64_t zero_bytes(uint64_t z)
{
	const uint64_t low7 = 0x7F7F7F7F7F7F7F7F;
	uint64_t t = ~(((z & low7) + low7) | z | low7);
	return (t >> 7) * 0x0102040810204080 >> 56;
}
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "bytes read 8 at a time, the first lowest");

// The running counts of v's set bits, byte by byte: byte b holds how many
// of bits 0 to 8b + 7 are set, the top byte all of them.
static uint64_t bit_sums(uint64_t v)
{
	uint64_t c = v - (v >> 1 & 0x5555555555555555);
	c = (c & 0x3333333333333333) + (c >> 2 & 0x3333333333333333);
	c = (c + (c >> 4)) & 0x0F0F0F0F0F0F0F0F;
	return c * 0x0101010101010101;
}

// The place of set bit k of v (counted from 0, below the count of them);
// sums is bit_sums(v).
static size_t select_bit(uint64_t v, uint64_t sums, uint64_t k)
{
	unsigned byte = 0;
	while ((sums >> (8 * byte) & 0xFF) <= k)
		byte++;
	if (byte)
		k -= sums >> (8 * byte - 8) & 0xFF;
	uint64_t b = v >> (8 * byte) & 0xFF;
	for (; k; k--)
		b &= b - 1;
	return 8 * byte + size_t(__builtin_ctzll(b));
}

// Calls f(i) for every stride-th byte i of p[0, len) that is no run, left
// counting the bytes that are no run down to the next one, from one call
// to the next. A sample walks every byte, so 64 at a time where it can:
// the bytes equal to the next as bits, and a run is a byte equal to the
// one before it or after it.
template <typename F> static void each_sampled(const unsigned char *p, size_t len, uint64_t stride, uint64_t &left, F f)
{
	size_t i = 0;
	uint64_t before = 0; // byte i equals byte i - 1
	for (; i + 65 <= len; i += 64) {
		uint64_t next = 0;
		for (unsigned k = 0; k < 64; k += 8) {
			uint64_t x, y;
			memcpy(&x, p + i + k, 8);
			memcpy(&y, p + i + k + 1, 8);
			next |= zero_bytes(x ^ y) << k;
		}
		uint64_t plain = ~(next | next << 1 | before);
		before = next >> 63;
		uint64_t sums = bit_sums(plain), n = sums >> 56;
		if (left >= n) {
			left -= n;
			continue;
		}
		// The sampled bytes are the plain ones left, left + stride, ... of
		// the 64: found by their count, not by walking every plain byte.
		uint64_t k = left;
		for (; k < n; k += stride)
			f(i + select_bit(plain, sums, k));
		left = k - n;
	}
	for (; i < len; i++)
		if (!in_run(p, len, i) && left-- == 0) {
			f(i);
			left = stride - 1;
		}
}

sample sample_of(const patch_image &a)
{
	sample s;
	uint64_t plain = 0, left = 0; // left: bytes that are no run until the next one sampled
	for (const patch_image::block &x : a.blocks)
		plain += x.p ? x.len : 0;
	uint64_t stride = plain / samples + 1;
	s.bytes.reserve(size_t(std::min(plain, samples + 1)));
	for (const patch_image::block &x : a.blocks) {
		if (!x.p)
			continue;
		each_sampled(x.p, x.len, stride, left, [&](size_t i) { s.bytes.push_back({uint32_t(x.off + i), x.p[i]}); });
	}
	return s;
}

agreement bytes_agree(const sample &a, const patch_image &b, long shift)
{
	agreement g;
	size_t cursor = 0;
	for (const sample::at &x : a.bytes) {
		g.compared++;
		g.equal += byte_at(b, int64_t(x.off) + shift, cursor, true) == x.byte;
	}
	return g;
}

agreement bytes_agree(const patch_image &a, const patch_image &b, long shift)
{
	return bytes_agree(sample_of(a), b, shift);
}

// Every byte of the sample is compared, so the share's denominator is
// known from the start: the walk stops once the equal bytes so far settle
// the answer (above), or the unequal ones do (at least, above). The share
// is tested as share() tests it, so that the answer is the same as after
// the whole walk.
static bool share_ok(uint64_t equal, uint64_t all, double least)
{
	return double(equal) / double(all) >= least;
}

static bool share_above(uint64_t equal, uint64_t all, double most)
{
	return double(equal) / double(all) > most;
}

bool agree_at_least(const sample &a, const patch_image &b, long shift, double least, uint64_t fewest)
{
	uint64_t all = a.bytes.size(), unequal = 0;
	if (all == 0 || all < fewest)
		return false;
	size_t cursor = 0, i = 0;
	for (const sample::at &x : a.bytes) {
		unequal += byte_at(b, int64_t(x.off) + shift, cursor, true) != x.byte;
		if (++i % 64 == 0 && !share_ok(all - unequal, all, least))
			return false;
	}
	return share_ok(all - unequal, all, least);
}

bool agree_above(const sample &a, const patch_image &b, long shift, double most, uint64_t fewest)
{
	uint64_t all = a.bytes.size(), equal = 0;
	if (all == 0 || all < fewest)
		return false;
	size_t cursor = 0, i = 0;
	for (const sample::at &x : a.bytes) {
		equal += byte_at(b, int64_t(x.off) + shift, cursor, true) == x.byte;
		if (++i % 64 == 0 && (share_above(equal, all, most) || !share_above(equal + (all - i), all, most)))
			return share_above(equal, all, most);
	}
	return share_above(equal, all, most);
}

bool writes_same_offsets(const sample &a, const patch_image &b, double least, uint64_t fewest)
{
	uint64_t all = a.bytes.size(), held = 0;
	if (all == 0 || all < fewest)
		return false;
	size_t cursor = 0;
	for (const sample::at &x : a.bytes)
		held += byte_at(b, x.off, cursor, true) >= 0;
	return share_ok(held, all, least);
}

// BPS, after its magic and the sizes of source and target: the metadata's
// length and the metadata, then actions to the last 12 bytes (three CRCs).
// An action is a number: its low 2 bits the kind, the rest the length
// less one. SourceRead (0) keeps the source's bytes; TargetRead (1) is
// followed by its bytes; SourceCopy (2) and TargetCopy (3) by a signed
// offset. Only TargetRead's bytes are known without the source.
sample sample_of_bps(const unsigned char *p, size_t n)
{
	sample s;
	size_t at = 4;
	uint64_t v, meta, out = 0, left = 0, stride = n / samples + 1;
	if (n < 4 + 12 || !delta_number(p, n, at, v) || !delta_number(p, n, at, v) || !delta_number(p, n, at, meta) ||
	    meta > n - at)
		return s;
	at += size_t(meta);
	size_t end = n - 12;
	while (at < end) {
		uint64_t action;
		if (!delta_number(p, end, at, action))
			break;
		uint64_t len = (action >> 2) + 1;
		if (len > beyond_ips)
			break;
		switch (action & 3) {
		case 1:
			if (len > end - at)
				return s;
			each_sampled(p + at, size_t(len), stride, left, [&](size_t i) {
				if (out + i < beyond_ips)
					s.bytes.push_back({uint32_t(out + i), p[at + i]});
			});
			at += size_t(len);
			break;
		case 2:
		case 3:
			if (!delta_number(p, end, at, v))
				return s;
			break;
		}
		out += len;
		if (out > beyond_ips)
			break;
	}
	return s;
}

agreement bps_agree(const sample &bps, const patch_image &a, long shift)
{
	agreement g;
	size_t cursor = 0;
	for (const sample::at &x : bps.bytes) {
		int mine = byte_at(a, int64_t(x.off) + shift, cursor, false);
		if (mine < 0)
			continue;
		g.compared++;
		g.equal += mine == x.byte;
	}
	return g;
}

agreement bps_agree(const unsigned char *p, size_t n, const patch_image &a, long shift)
{
	return bps_agree(sample_of_bps(p, n), a, shift);
}

// UPS, after its magic and the two sizes: until the last 12 bytes (three
// CRCs), a number of bytes to skip, then the changed bytes XORed with the
// source's up to a zero byte, which stands for one unchanged byte.
agreement ups_agree(const unsigned char *p, size_t n, const patch_image &a, long shift)
{
	agreement g;
	size_t at = 4;
	uint64_t v, out = 0;
	if (n < 4 + 12 || !delta_number(p, n, at, v) || !delta_number(p, n, at, v))
		return g;
	// The runs of changed bytes come in offset order, as do the spans'
	// edges: one walk over both, and nothing kept.
	const std::vector<std::pair<uint32_t, uint32_t>> &e = a.spans;
	size_t starts = 0, ends = 0, end = n - 12;
	while (at < end) {
		uint64_t skip;
		if (!delta_number(p, end, at, skip))
			break;
		if (skip > beyond_ips || (out += skip) > beyond_ips)
			break;
		int64_t from = int64_t(out);
		// A UPS of a translation holds megabytes of changed bytes: the zero
		// that ends them is searched for, not walked to.
		const void *zero = memchr(p + at, 0, end - at);
		size_t stop = zero ? size_t((const unsigned char *)zero - p) : end;
		out += stop - at;
		at = stop;
		int64_t to = int64_t(out);
		at++;
		out++;
		if (to == from)
			continue;
		while (starts < e.size() && int64_t(e[starts].first) - shift < from)
			starts++;
		if (starts < e.size() && int64_t(e[starts].first) - shift == from)
			g.equal++, starts++;
		while (ends < e.size() && int64_t(e[ends].second) - shift < to)
			ends++;
		if (ends < e.size() && int64_t(e[ends].second) - shift == to)
			g.equal++, ends++;
	}
	g.compared = 2 * e.size();
	return g;
}

int unique_shift(const agreement at[3], double least, double others, uint64_t fewest)
{
	for (int i = 0; i < 3; i++) {
		if (at[i].compared < fewest || at[i].share() < least)
			continue;
		bool alone = true;
		for (int j = 0; j < 3; j++)
			if (j != i && at[j].compared >= fewest && at[j].share() > others)
				alone = false;
		if (alone)
			return i;
	}
	return -1;
}

