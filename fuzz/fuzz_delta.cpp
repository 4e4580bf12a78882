// Fuzzes BPS and UPS applied in memory: the input is a source (its length
// in the first two bytes, in 16-byte steps) and a patch, whose own CRC32 is
// set right before it is applied, so that every action is reached, and
// whose target's CRC32 is set to what the tests' applier makes of it, so
// that whole applications are reached too. The promises: nothing is read
// or written out of bounds (the sanitizers'), and a patch applied gives
// the tests' applier's bytes, of the size it names.
#include "delta.h"
#include "delta_patch.h"
#include "digest.h"
#include "fuzz.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

static void set_u32(std::string &p, size_t at, uint32_t v)
{
	for (int k = 0; k < 4; k++)
		p[at + size_t(k)] = char(v >> (8 * k));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t n)
{
	if (n < 2)
		return 0;
	size_t source_n = std::min<size_t>((size_t(data[0]) | size_t(data[1]) << 8) * 16, n - 2);
	std::string source((const char *)data + 2, source_n), patch((const char *)data + 2 + source_n, n - 2 - source_n);
	if (patch.size() < 16)
		return 0;
	// Only the magic's first letter is the input's: B or anything else, U.
	patch.replace(0, 4, patch[0] == 'B' ? "BPS1" : "UPS1");
	// Large sizes are only allocations, and slow every run down.
	delta_info d;
	if (!read_delta((const unsigned char *)patch.data(), patch.size(), d) || d.source_size > (1 << 20) ||
	    d.target_size > (1 << 20))
		return 0;
	delta_applied theirs = patch[0] == 'B' ? apply_bps_test(patch, source) : apply_ups_test(patch, source);
	if (!theirs.target.empty() || theirs.ok)
		set_u32(patch, patch.size() - 8, test_crc32(theirs.target));
	set_u32(patch, patch.size() - 4, crc32_add(0, (const unsigned char *)patch.data(), patch.size() - 4));

	const unsigned char *p = (const unsigned char *)patch.data();
	check(read_delta(p, patch.size(), d), "a patch read once, not again");
	std::vector<unsigned char> target;
	delta_end e = apply_delta(p, patch.size(), d, (const unsigned char *)source.data(), source.size(), target);
	check(e != delta_bad_patch_crc, "the patch's own CRC32, set right, refused");
	if (e == delta_done) {
		check(target.size() == d.target_size, "a target of another size than the patch names");
		check(std::string(target.begin(), target.end()) == theirs.target, "a target other than the tests' applier's");
	}
	return 0;
}
