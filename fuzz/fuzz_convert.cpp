// Fuzzes the whole conversion in one process: it runs on every input, and
// whatever it accepts must come out as a complete patch that does to the
// headerless target what the input did to the headered one; a NES patch,
// which writes its iNES header at 0, is refused and writes nothing.
#include "apply.h"
#include "convert.h"
#include "fuzz.h"
#include "patch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <unistd.h>

static std::string in_path, out_path;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	std::string folder = fuzz_folder("ips-fuzz");
	in_path = folder + "/in.ips";
	out_path = folder + "/out.ips";
	int null = open("/dev/null", O_WRONLY);
	check(null >= 0 && dup2(null, 1) == 1, "cannot silence the report");
	return 0;
}

// Whether a record of the patch, whole or cut after its first four bytes,
// writes a NES ROM's header, "NES" and 1A, at 0.
static bool writes_ines(const std::string &patch, const applied &read)
{
	size_t at = 5;
	for (const patch_record &r : read.records) {
		if (r.off == 0 && !r.is_rle && r.len >= 4 && patch.compare(at + 5, 4, "NES\x1a") == 0)
			return true;
		at += 5 + (r.is_rle ? 3 : r.len);
	}
	// The record that the patch ends inside.
	return read.state == applied::cut && patch.size() >= at + 9 && patch.compare(at, 3, std::string(3, 0)) == 0 &&
	       (uint8_t(patch[at + 3]) << 8 | uint8_t(patch[at + 4])) >= 4 && patch.compare(at + 5, 4, "NES\x1a") == 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	const std::string input((const char *)data, size);
	FILE *fp = fopen(in_path.c_str(), "wb");
	check(fp && fwrite(data, 1, size, fp) == size && fclose(fp) == 0, "cannot write the input");
	unlink(out_path.c_str());

	std::string target(0x400, 0);
	for (size_t i = 0; i < target.size(); i++)
		target[i] = char(i * 13 + 5);
	applied before = apply_patch(input, target);

	// Buffers of every size, down to one byte, reach refills, copies that
	// cross a buffer's end and direct reads on small inputs; the last byte
	// of the input chooses one. One that the input or the output (a cut
	// record comes out whole, up to 64 KiB) would fill more than 64 times
	// gives way to the next larger: a call a byte made nine tenths of the
	// fuzzer's time, and reached nothing that 64 refills do not.
	static const size_t caps[] = {1, 2, 3, 5, 8, 64, 100, 4095, 4096, 5000, buffer_size};
	const size_t n_caps = sizeof caps / sizeof *caps;
	const size_t most = size + (before.state == applied::cut ? 0xFFFF : 0);
	size_t pick = size ? data[size - 1] % n_caps : 0;
	while (pick + 1 < n_caps && caps[pick] * 64 < most)
		pick++;
	size_t cap = caps[pick];
	int status = convert(in_path.c_str(), out_path.c_str(), cap);
	const std::string output = slurp(out_path);

	applied after = apply_patch(output, target.substr(0x200));
	bool complete = after.state == applied::ok && after.end == output.size();

	check(status == 0 || status == 1, "exit status other than 0 or 1");
	if (before.state == applied::no_magic) {
		check(status == 1 && output.empty(), "an input without the magic was not refused");
	} else if (writes_ines(input, before)) {
		check(status == 1 && output.empty(), "a NES patch was converted");
	} else if (status == 0) {
		check(before.state != applied::cut, "an input that ends inside a record passed");
		check(complete, "a finished conversion wrote an incomplete patch");
		check(same_after_cut(before.target, after.target, 0x200),
		      "the output patch does something else to the target");
	} else {
		check(output.empty() || complete, "a failed conversion left a broken patch");
	}
	return 0;
}
