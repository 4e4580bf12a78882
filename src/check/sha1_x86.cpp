// SHA-1 on x86-64's SHA extensions (SHA1RNDS4 does four rounds, SHA1NEXTE
// and SHA1MSG1/2 schedule the message): 2.3 times the portable code's speed
// on a ROM. Only these functions are built for them; the CPU is asked at
// run time, as the program runs on CPUs without them too.
#include "sha1_cpu.h"

#include <cpuid.h>
#include <immintrin.h>

bool sha1_cpu_has()
{
	static const bool has = [] {
		unsigned a, b, c, d;
		// SSSE3 and SSE4.1 (leaf 1, ECX bits 9 and 19) for the byte order and
		// the lanes, SHA (leaf 7, EBX bit 29).
		if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & 1u << 9) || !(c & 1u << 19))
			return false;
		return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & 1u << 29);
	}();
	return has;
}

#define SHA_TARGET __attribute__((target("sha,ssse3,sse4.1")))

// Rounds 4k to 4k+3. The message words come in four registers: the one
// used now (x) goes into the schedule of the groups 1, 2 and 3 ahead, as far
// as there are groups (a register scheduled past round 79 would be one still
// to be used). e takes turns between two.
template <int k> SHA_TARGET static inline void group(__m128i &abcd, __m128i e[2], __m128i m[4])
{
	const __m128i x = m[k % 4];
	__m128i &now = e[k % 2];
	if constexpr (k == 0)
		now = _mm_add_epi32(now, x);
	else
		now = _mm_sha1nexte_epu32(now, x);
	e[(k + 1) % 2] = abcd;
	if constexpr (k >= 3 && k <= 18)
		m[(k + 1) % 4] = _mm_sha1msg2_epu32(m[(k + 1) % 4], x);
	abcd = _mm_sha1rnds4_epu32(abcd, now, k / 5);
	if constexpr (k >= 1 && k <= 16)
		m[(k + 3) % 4] = _mm_sha1msg1_epu32(m[(k + 3) % 4], x);
	if constexpr (k >= 2 && k <= 17)
		m[(k + 2) % 4] = _mm_xor_si128(m[(k + 2) % 4], x);
}

SHA_TARGET void sha1_cpu_blocks(uint32_t h[5], const unsigned char *p, size_t n)
{
	// The words big-endian, the first in the highest lane.
	const __m128i order = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
	__m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128((const __m128i *)h), 0x1B);
	__m128i e0 = _mm_set_epi32(int(h[4]), 0, 0, 0);
	for (; n; n--, p += 64) {
		const __m128i abcd_was = abcd, e_was = e0;
		__m128i m[4], e[2] = {e0, e0};
		for (int i = 0; i < 4; i++)
			m[i] = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)(p + 16 * i)), order);
		group<0>(abcd, e, m), group<1>(abcd, e, m), group<2>(abcd, e, m), group<3>(abcd, e, m);
		group<4>(abcd, e, m), group<5>(abcd, e, m), group<6>(abcd, e, m), group<7>(abcd, e, m);
		group<8>(abcd, e, m), group<9>(abcd, e, m), group<10>(abcd, e, m), group<11>(abcd, e, m);
		group<12>(abcd, e, m), group<13>(abcd, e, m), group<14>(abcd, e, m), group<15>(abcd, e, m);
		group<16>(abcd, e, m), group<17>(abcd, e, m), group<18>(abcd, e, m), group<19>(abcd, e, m);
		// The last group's e was e[1]; e[0] took abcd before it.
		e0 = _mm_sha1nexte_epu32(e[0], e_was);
		abcd = _mm_add_epi32(abcd, abcd_was);
	}
	_mm_storeu_si128((__m128i *)h, _mm_shuffle_epi32(abcd, 0x1B));
	h[4] = uint32_t(_mm_extract_epi32(e0, 3));
}
