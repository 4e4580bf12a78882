/*
 * Reports no SHA-1 instructions, whatever the CPU.
 */
#include "sha1_cpu.h"

bool sha1_cpu_has()
{
	return false;
}

// Leaves h unchanged: calling it would drop the blocks silently.
void sha1_cpu_blocks(uint32_t *, const unsigned char *, size_t) {}
