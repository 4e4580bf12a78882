// SHA-1's compression on the CPU's own instructions, where the build's
// target has them (sha1_x86.cpp: x86-64, the SHA extensions) and the CPU
// that runs it does; elsewhere (sha1_none.cpp) never. The build chooses the
// file.
#ifndef SHA1_CPU_H
#define SHA1_CPU_H

#include <cstddef>
#include <cstdint>

// Whether sha1_cpu_blocks may be called: asked of the CPU once.
bool sha1_cpu_has();

// Compresses n whole blocks of 64 bytes at p into h, as FIPS 180-4, 6.1.2
// does one block at a time.
void sha1_cpu_blocks(uint32_t h[5], const unsigned char *p, size_t n);

#endif
