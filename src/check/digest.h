// A file's CRC32, MD5 and SHA-1, taken in one pass over its bytes in pieces
// of any size, so that a ROM of 64 MiB is hashed in a buffer of a few KiB.
#ifndef DIGEST_H
#define DIGEST_H

#include <cstddef>
#include <cstdint>
#include <string>

// The three sums as the releases print them.
struct hashes {
	uint32_t crc32 = 0;
	unsigned char md5[16] = {};
	unsigned char sha1[20] = {};
};

// What the three hold between pieces.
struct digest {
	uint32_t crc;
	uint32_t md5[4], sha1[5];
	uint64_t bytes;          // taken so far
	unsigned char block[64]; // a block that is not yet whole
	size_t held;             // its bytes
};

// CRC32 as zip and the releases take it (the reflected 0xEDB88320 one),
// carried from crc over n more bytes: crc32_add(0, p, n) for a whole file.
uint32_t crc32_add(uint32_t crc, const unsigned char *p, size_t n);
// The CRC32 of two pieces as one, from a, the first's, and b, that of the
// second's len_b bytes.
uint32_t crc32_join(uint32_t a, uint32_t b, uint64_t len_b);

void digest_start(digest &d);
// Adds n bytes; their three sums are taken a slice at a time.
void digest_add(digest &d, const unsigned char *p, size_t n);
hashes digest_end(digest &d);

// Whether SHA-1 runs on the CPU's own instructions: where the build's target
// and the CPU have them, unless use_cpu_sha1(false) (for the tests, which
// hold the two to each other) said otherwise.
bool cpu_sha1();
void use_cpu_sha1(bool on);

// "8 hex digits", 32, 40: upper case, as the releases mostly write them.
std::string hex_of(const unsigned char *p, size_t n);
std::string crc32_hex(uint32_t crc);

#endif
