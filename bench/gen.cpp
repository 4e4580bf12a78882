// Writes a large IPS patch of one shape, the same bytes every time.
// Usage: gen SHAPE SCALE OUT   (SHAPE: big mixed small rle header, and for
// the verdict's bounds bytes repeat jsl; SCALE: a multiple of the shape's
// size, 1/16 and the like allowed). gen rom SCALE OUT writes no patch but a
// ROM of SCALE MiB of random bytes, for the check with a ROM.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

uint64_t state = 0x9E3779B97F4A7C15;

uint32_t next()
{
	state ^= state << 13;
	state ^= state >> 7;
	state ^= state << 17;
	return uint32_t(state >> 16);
}

uint32_t below(uint32_t n)
{
	return next() % n;
}

char buf[1 << 20];
size_t used;
FILE *out;

void put(const void *p, size_t n)
{
	if (used + n > sizeof buf) {
		fwrite(buf, 1, used, out);
		used = 0;
	}
	memcpy(buf + used, p, n);
	used += n;
}

void head(uint32_t off, uint32_t size)
{
	// 0x454F46 is the end marker, and 0x455146 would move onto it.
	if (off == 0x454F46 || off == 0x455146)
		off++;
	unsigned char h[5] = {(unsigned char)(off >> 16), (unsigned char)(off >> 8), (unsigned char)off,
	                      (unsigned char)(size >> 8), (unsigned char)size};
	put(h, 5);
}

uint64_t written; // bytes of records so far

void plain(uint32_t off, uint32_t len)
{
	static unsigned char payload[65535];
	if (!payload[1])
		for (size_t i = 0; i < sizeof payload; i++)
			payload[i] = (unsigned char)(i * 31 + 7);
	head(off, len);
	put(payload + (len <= 65535 - 256 ? below(256) : 0), len);
	written += 5 + len;
}

void rle(uint32_t off, uint32_t run)
{
	head(off, 0);
	unsigned char r[3] = {(unsigned char)(run >> 8), (unsigned char)run, (unsigned char)next()};
	put(r, 3);
	written += 8;
}

uint32_t anywhere()
{
	return below(0xFF0000);
}

} // namespace

int main(int argc, char **argv)
{
	if (argc != 4) {
		fprintf(stderr, "usage: %s big|mixed|small|rle|header|bytes|repeat|jsl|rom SCALE OUT\n", argv[0]);
		return 2;
	}
	const std::string shape = argv[1];
	const double scale = strtod(argv[2], nullptr);
	out = fopen(argv[3], "wb");
	if (!out || scale <= 0) {
		fprintf(stderr, "gen: cannot write %s\n", argv[3]);
		return 1;
	}
	if (shape == "rom") {
		for (uint64_t n = uint64_t(1048576 * scale); n > 0;) {
			uint32_t v = next();
			size_t k = size_t(std::min<uint64_t>(n, 4));
			put(&v, k);
			n -= k;
		}
		fwrite(buf, 1, used, out);
		return fclose(out) == 0 ? 0 : 1;
	}
	put("PATCH", 5);
	const uint64_t mib64 = uint64_t(64 * 1048576.0 * scale), million = uint64_t(1000000 * scale);
	if (shape == "big") {
		while (written < mib64)
			plain(0x200 + anywhere(), 65535);
	} else if (shape == "mixed") {
		while (written < mib64) {
			uint32_t k = below(100);
			uint32_t off = k % 10 == 0 ? below(0x200) : 0x200 + anywhere();
			if (k < 55)
				plain(off, 1 + below(64));
			else if (k < 80)
				plain(off, 64 + below(4096 - 64));
			else if (k < 88)
				plain(off, 4096 + below(65535 - 4096));
			else
				rle(off, 1 + below(k < 96 ? 256 : 65535));
		}
	} else if (shape == "small") {
		for (uint64_t i = 0; i < million; i++)
			plain(anywhere(), 1 + below(8));
	} else if (shape == "rle") {
		for (uint64_t i = 0; i < million; i++)
			rle(anywhere(), 1 + below(1024));
	} else if (shape == "header") {
		for (uint64_t i = 0; i < million; i++) {
			uint32_t off = below(0x1F8);
			plain(off, 1 + below(8));
		}
	} else if (shape == "bytes") {
		// 2^24 one-byte records at random places.
		for (uint64_t i = 0; i < uint64_t((1 << 24) * scale); i++)
			plain(anywhere(), 1);
	} else if (shape == "repeat") {
		// One 4-byte record, a JSL, 10 million times: 90 MB.
		const unsigned char jsl[9] = {0x01, 0x23, 0x45, 0x00, 0x04, 0x22, 0x00, 0x80, 0x81};
		for (uint64_t i = 0; i < million * 10; i++)
			put(jsl, sizeof jsl);
	} else if (shape == "jsl") {
		// 210 MB of 0x22 after the magic: records at 0x222222 of 0x2222
		// bytes, every one of them a JSL opcode, the last one cut short.
		static unsigned char run[1 << 16];
		memset(run, 0x22, sizeof run);
		for (uint64_t n = uint64_t(210e6 * scale); n > 0; n -= std::min<uint64_t>(n, sizeof run))
			put(run, std::min<uint64_t>(n, sizeof run));
		fwrite(buf, 1, used, out);
		return fclose(out) == 0 ? 0 : 1;
	} else {
		fprintf(stderr, "gen: no shape %s\n", shape.c_str());
		return 2;
	}
	put("EOF", 3);
	fwrite(buf, 1, used, out);
	return fclose(out) == 0 ? 0 : 1;
}
