// MD5 (RFC 1321) and SHA-1 (FIPS 180-4) are written here by hand: no library
// that Debian packages builds for all three of Linux, Windows (MinGW) and the
// page (Emscripten) -- nettle and OpenSSL have no MinGW package, libgcrypt has
// one but no Emscripten build -- and both fit in a page each. They are not
// used for security, only to name a file, and the tests hold them to the test
// vectors of their standards. CRC32 is zlib's. Where the CPU has SHA-1's own
// instructions, sha1_cpu.h's code takes SHA-1's blocks.
#include "digest.h"

#include "sha1_cpu.h"

#include <cstring>

#include <zlib.h>

uint32_t crc32_add(uint32_t crc, const unsigned char *p, size_t n)
{
	// zlib takes at most a uInt at a time.
	while (n) {
		uInt k = n > (1u << 30) ? (1u << 30) : uInt(n);
		crc = uint32_t(crc32(crc, p, k));
		p += k;
		n -= k;
	}
	return crc;
}

static uint32_t rol(uint32_t x, int s)
{
	return x << s | x >> (32 - s);
}

// RFC 1321, 3.4: four rounds of sixteen steps, T[i] = floor(2^32 abs(sin(i+1))).
static const uint32_t md5_t[64] = {
	0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
	0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
	0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
	0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
	0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
	0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
	0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
	0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
static const int md5_s[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

static void md5_block(uint32_t h[4], const unsigned char *b)
{
	uint32_t x[16];
	for (int i = 0; i < 16; i++)
		x[i] = uint32_t(b[4 * i]) | uint32_t(b[4 * i + 1]) << 8 | uint32_t(b[4 * i + 2]) << 16 |
		       uint32_t(b[4 * i + 3]) << 24;
	uint32_t a = h[0], bb = h[1], c = h[2], d = h[3];
	// One loop a round, each with its own function and message order, so
	// that the compiler unrolls them without a branch a step.
#define MD5_STEP(f, k)                                                                                               \
	do {                                                                                                         \
		uint32_t t = d, f_ = (f);                                                                            \
		d = c;                                                                                               \
		c = bb;                                                                                              \
		bb = bb + rol(a + f_ + x[k] + md5_t[i], md5_s[i / 16][i % 4]);                                       \
		a = t;                                                                                               \
	} while (0)
#pragma GCC unroll 16
	for (int i = 0; i < 16; i++)
		MD5_STEP(d ^ (bb & (c ^ d)), i);
	// G, (b AND d) OR (c AND NOT d), as a sum of its two parts, which share
	// no bit: c AND NOT d does not wait for b, and MD5 runs a tenth faster.
#pragma GCC unroll 16
	for (int i = 16; i < 32; i++)
		MD5_STEP((c & ~d) + (bb & d), (5 * i + 1) % 16);
#pragma GCC unroll 16
	for (int i = 32; i < 48; i++)
		MD5_STEP(bb ^ c ^ d, (3 * i + 5) % 16);
#pragma GCC unroll 16
	for (int i = 48; i < 64; i++)
		MD5_STEP(c ^ (bb | ~d), (7 * i) % 16);
#undef MD5_STEP
	h[0] += a;
	h[1] += bb;
	h[2] += c;
	h[3] += d;
}

// FIPS 180-4, 6.1.2.
static void sha1_block(uint32_t h[5], const unsigned char *b)
{
	uint32_t w[80];
	for (int i = 0; i < 16; i++)
		w[i] = uint32_t(b[4 * i]) << 24 | uint32_t(b[4 * i + 1]) << 16 | uint32_t(b[4 * i + 2]) << 8 |
		       uint32_t(b[4 * i + 3]);
#pragma GCC unroll 64
	for (int i = 16; i < 80; i++)
		w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
	uint32_t a = h[0], bb = h[1], c = h[2], d = h[3], e = h[4];
#define SHA1_STEP(f, k)                                                                                              \
	do {                                                                                                         \
		uint32_t t = rol(a, 5) + (f) + e + (k) + w[i];                                                       \
		e = d;                                                                                               \
		d = c;                                                                                               \
		c = rol(bb, 30);                                                                                     \
		bb = a;                                                                                              \
		a = t;                                                                                               \
	} while (0)
#pragma GCC unroll 20
	for (int i = 0; i < 20; i++)
		SHA1_STEP(d ^ (bb & (c ^ d)), 0x5a827999u);
#pragma GCC unroll 20
	for (int i = 20; i < 40; i++)
		SHA1_STEP(bb ^ c ^ d, 0x6ed9eba1u);
#pragma GCC unroll 20
	for (int i = 40; i < 60; i++)
		SHA1_STEP((bb & c) | (d & (bb | c)), 0x8f1bbcdcu);
#pragma GCC unroll 20
	for (int i = 60; i < 80; i++)
		SHA1_STEP(bb ^ c ^ d, 0xca62c1d6u);
#undef SHA1_STEP
	h[0] += a;
	h[1] += bb;
	h[2] += c;
	h[3] += d;
	h[4] += e;
}

uint32_t crc32_join(uint32_t a, uint32_t b, uint64_t len_b)
{
	return uint32_t(crc32_combine(a, b, z_off_t(len_b)));
}

void digest_start(digest &d)
{
	static const uint32_t md5_iv[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
	static const uint32_t sha1_iv[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
	d.crc = 0;
	memcpy(d.md5, md5_iv, sizeof d.md5);
	memcpy(d.sha1, sha1_iv, sizeof d.sha1);
	d.bytes = 0;
	d.held = 0;
}

static bool cpu_sha1_on = sha1_cpu_has();

bool cpu_sha1()
{
	return cpu_sha1_on;
}

void use_cpu_sha1(bool on)
{
	cpu_sha1_on = on && sha1_cpu_has();
}

// MD5 and SHA-1 over n whole blocks at p.
static void blocks(digest &d, const unsigned char *p, size_t n)
{
	if (cpu_sha1_on)
		sha1_cpu_blocks(d.sha1, p, n);
	for (size_t i = 0; i < n; i++) {
		md5_block(d.md5, p + 64 * i);
		if (!cpu_sha1_on)
			sha1_block(d.sha1, p + 64 * i);
	}
}

// The three sums go over the bytes a slice at a time, a slice small enough to
// stay in the CPU's nearest cache between them: the bytes come from memory
// once, not three times.
const size_t slice = 8192;

void digest_add(digest &d, const unsigned char *p, size_t n)
{
	d.bytes += n;
	if (d.held) {
		size_t k = n < 64 - d.held ? n : 64 - d.held;
		d.crc = crc32_add(d.crc, p, k);
		memcpy(d.block + d.held, p, k);
		d.held += k;
		p += k;
		n -= k;
		if (d.held < 64)
			return;
		blocks(d, d.block, 1);
		d.held = 0;
	}
	while (n >= 64) {
		size_t k = n < slice ? n & ~size_t(63) : slice;
		d.crc = crc32_add(d.crc, p, k);
		blocks(d, p, k / 64);
		p += k;
		n -= k;
	}
	d.crc = crc32_add(d.crc, p, n);
	memcpy(d.block, p, n);
	d.held = n;
}

hashes digest_end(digest &d)
{
	// Both pad alike: a one bit, zeros, and the length in bits in the last
	// 8 bytes of a block; MD5 writes it little-endian, SHA-1 big-endian.
	uint64_t bits = d.bytes * 8;
	unsigned char pad[128] = {0x80};
	size_t n = (d.held < 56 ? 64 : 128) - d.held;
	unsigned char md5_tail[128], sha1_tail[128];
	memcpy(md5_tail, d.block, d.held);
	memcpy(md5_tail + d.held, pad, n);
	memcpy(sha1_tail, md5_tail, d.held + n);
	size_t end = d.held + n;
	for (int i = 0; i < 8; i++) {
		md5_tail[end - 8 + i] = (unsigned char)(bits >> (8 * i));
		sha1_tail[end - 1 - i] = (unsigned char)(bits >> (8 * i));
	}
	for (size_t at = 0; at < end; at += 64) {
		md5_block(d.md5, md5_tail + at);
		if (cpu_sha1_on)
			sha1_cpu_blocks(d.sha1, sha1_tail + at, 1);
		else
			sha1_block(d.sha1, sha1_tail + at);
	}
	hashes h;
	h.crc32 = d.crc;
	for (int i = 0; i < 16; i++)
		h.md5[i] = (unsigned char)(d.md5[i / 4] >> (8 * (i % 4)));
	for (int i = 0; i < 20; i++)
		h.sha1[i] = (unsigned char)(d.sha1[i / 4] >> (24 - 8 * (i % 4)));
	return h;
}

std::string hex_of(const unsigned char *p, size_t n)
{
	static const char digits[] = "0123456789ABCDEF";
	std::string s;
	for (size_t i = 0; i < n; i++) {
		s += digits[p[i] >> 4];
		s += digits[p[i] & 15];
	}
	return s;
}

std::string crc32_hex(uint32_t crc)
{
	unsigned char b[4] = {(unsigned char)(crc >> 24), (unsigned char)(crc >> 16), (unsigned char)(crc >> 8),
	                      (unsigned char)crc};
	return hex_of(b, 4);
}
