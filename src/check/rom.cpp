#include "rom.h"

#include "copier.h"
#include "platform.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

static const uint32_t kib = 1024;
const uint32_t snes_places[n_places] = {0x7FC0, 0xFFC0, 0x40FFC0};

// A ROM's size holds a whole number of KiB with no header, that plus 512
// with one; a .nes file begins "NES" 1A when it has its 16-byte header.
static bool begins_ines(const unsigned char *head, size_t n)
{
	return n >= 16 && head[0] == 'N' && head[1] == 'E' && head[2] == 'S' && head[3] == 0x1A;
}

static uint32_t skip_of(uint64_t size, bool is_nes, const unsigned char *head, size_t n)
{
	if (is_nes)
		return begins_ines(head, n) ? 16 : 0;
	return size % kib == header_size ? header_size : 0;
}

// The sum of n bytes, at most a KiB: eight at a time in four 16-bit lanes,
// each taking two bytes a word (a byte at a time cost an eighth of the
// instructions of hashing the ROM). 128 words fill a lane to at most 65,280.
static uint32_t byte_sum(const unsigned char *p, size_t n)
{
	const uint64_t odd = 0x00FF00FF00FF00FF;
	uint64_t lanes = 0;
	size_t i = 0;
	for (; i + 8 <= n && i < 1024; i += 8) {
		uint64_t x;
		memcpy(&x, p + i, 8);
		lanes += (x & odd) + (x >> 8 & odd);
	}
	uint32_t sum = uint32_t((lanes & 0xFFFF) + (lanes >> 16 & 0xFFFF) + (lanes >> 32 & 0xFFFF) + (lanes >> 48));
	for (; i < n; i++)
		sum += p[i];
	return sum;
}

static uint64_t largest_power(uint64_t n)
{
	uint64_t p = 1;
	while (p * 2 <= n)
		p *= 2;
	return p;
}

// The sum of blocks [from, from + n) mirrored up to the next power of two.
static uint64_t mirrored(const uint32_t *b, uint64_t from, uint64_t n)
{
	uint64_t p = largest_power(n), sum = 0;
	for (uint64_t i = from; i < from + p; i++)
		sum += b[i];
	if (p == n)
		return sum;
	uint64_t rest = n - p, rest_full = largest_power(rest) == rest ? rest : largest_power(rest) * 2;
	return sum + mirrored(b, from + p, rest) * (p / rest_full);
}

unsigned mirrored_sum(const uint32_t *block_sums, uint64_t blocks)
{
	return blocks ? unsigned(mirrored(block_sums, 0, blocks) & 0xFFFF) : 0;
}

bool is_nes_name(const char *name)
{
	size_t n = strlen(name);
	return n >= 4 && name[n - 4] == '.' && tolower((unsigned char)name[n - 3]) == 'n' &&
	       tolower((unsigned char)name[n - 2]) == 'e' && tolower((unsigned char)name[n - 1]) == 's';
}

std::string map_words(unsigned m)
{
	switch (m & 0xEF) {
	case 0x20: return "LoROM";
	case 0x21: return "HiROM";
	case 0x25: return "ExHiROM";
	}
	char s[24];
	snprintf(s, sizeof s, "map mode 0x%02X", m);
	return s;
}

int header_score(const unsigned char *h, uint32_t at)
{
	unsigned comp = h[0x1C] | h[0x1D] << 8, sum = h[0x1E] | h[0x1F] << 8;
	if ((comp ^ sum) != 0xFFFF)
		return 0;
	int s = 4;
	unsigned mode = h[0x15] & 0xEF;
	bool lo = mode == 0x20 || mode == 0x22 || mode == 0x23;
	if ((at == 0x7FC0 && lo) || (at == 0xFFC0 && mode == 0x21) || (at == 0x40FFC0 && mode == 0x25))
		s += 2;
	int printable = 0;
	for (int i = 0; i < 21; i++)
		printable += h[i] >= 0x20 && h[i] < 0x7F;
	return s + (printable == 21);
}

bool read_rom(int fd, uint64_t size, bool is_nes, rom_identity &id, std::vector<unsigned char> *bytes)
{
	id = rom_identity();
	id.size = size;
	if (bytes)
		bytes->clear();
	if (size > rom_hash_max)
		return true;
	if (bytes)
		bytes->reserve(size_t(size));
	static unsigned char buf[1 << 16];
	unsigned char places[n_places][snes_header_len] = {};
	digest whole, bare;
	digest_start(whole);
	digest_start(bare);
	// A sum a KiB: 256 KiB for the largest ROM hashed, and any mirroring of
	// the game is a matter of adding them.
	std::vector<uint32_t> block_sums;
	uint64_t at = 0;
	bool first = true;
	while (at < size) {
		long got = read_file(fd, buf, sizeof buf);
		if (got < 0)
			return false;
		if (got == 0 || at + uint64_t(got) > size) {
			errno = EIO; // it shrank or grew while read
			return false;
		}
		if (first) {
			id.skip = skip_of(size, is_nes, buf, size_t(got));
			id.ines = begins_ines(buf, size_t(got));
		}
		first = false;
		digest_add(whole, buf, size_t(got));
		if (bytes)
			bytes->insert(bytes->end(), buf, buf + got);
		uint64_t from = at < id.skip ? id.skip - at : 0;
		if (from < uint64_t(got)) {
			const unsigned char *p = buf + from;
			size_t n = size_t(got) - size_t(from);
			if (id.skip)
				digest_add(bare, p, n);
			uint64_t game = at + from - id.skip; // offset in the game of p[0]
			for (size_t i = 0; i < n;) {
				uint64_t g = game + i;
				size_t k = size_t(kib - g % kib);
				if (k > n - i)
					k = n - i;
				if (g % kib == 0)
					block_sums.push_back(0);
				block_sums.back() += byte_sum(p + i, k);
				i += k;
			}
			for (int k = 0; k < n_places; k++) {
				uint64_t lo = std::max<uint64_t>(game, snes_places[k]),
				         hi = std::min<uint64_t>(game + n, snes_places[k] + snes_header_len);
				if (lo < hi)
					memcpy(places[k] + (lo - snes_places[k]), p + (lo - game), size_t(hi - lo));
			}
		}
		at += uint64_t(got);
	}
	id.hashed = true;
	id.whole = digest_end(whole);
	id.bare = id.skip ? digest_end(bare) : id.whole;
	uint64_t game_size = size - id.skip;
	if (is_nes)
		return true;
	int best = 0, which = -1;
	for (int k = 0; k < n_places; k++)
		if (snes_places[k] + snes_header_len <= game_size) {
			int s = header_score(places[k], snes_places[k]);
			if (s > best)
				best = s, which = k;
		}
	if (which < 0)
		return true;
	const unsigned char *h = places[which];
	snes_header &s = id.snes;
	s.found = true;
	s.at = snes_places[which];
	for (int i = 0; i < 21; i++)
		s.title += h[i] >= 0x20 && h[i] < 0x7F ? char(h[i]) : '?';
	while (!s.title.empty() && s.title.back() == ' ')
		s.title.pop_back();
	s.map_mode = h[0x15];
	s.rom_size = h[0x17];
	s.complement = h[0x1C] | h[0x1D] << 8;
	s.checksum = h[0x1E] | h[0x1F] << 8;
	// The sum is over whole KiB; a game of another size is no cartridge's.
	if (game_size % kib == 0) {
		s.sum = mirrored_sum(block_sums.data(), block_sums.size());
		s.sum_known = true;
	}
	return true;
}
