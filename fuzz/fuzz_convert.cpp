// Fuzzes the whole conversion in one process: it runs on every input, and
// whatever it accepts must come out as a complete patch that does to the
// headerless target what the input did to the headered one.
#include "apply.h"
#include "convert.h"
#include "ips_record.h"
#include "patch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

static std::string in_path, out_path;

static void check(bool ok, const char *what)
{
	if (!ok) {
		fprintf(stderr, "fuzz: %s\n", what);
		abort();
	}
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	// Memory-backed where there is such a folder: the input is written anew every run.
	char shm[] = "/dev/shm/ips-fuzz-XXXXXX", tmp[] = "/tmp/ips-fuzz-XXXXXX";
	char *tmpl = access("/dev/shm", W_OK) == 0 ? shm : tmp;
	check(mkdtemp(tmpl) != nullptr, "cannot make a folder");
	in_path = std::string(tmpl) + "/in.ips";
	out_path = std::string(tmpl) + "/out.ips";
	check(freopen("/dev/null", "w", stdout) != nullptr, "cannot silence the report");
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	const std::string input((const char *)data, size);
	FILE *fp = fopen(in_path.c_str(), "wb");
	check(fp && fwrite(data, 1, size, fp) == size && fclose(fp) == 0, "cannot write the input");
	unlink(out_path.c_str());

	ips_reset_magic();
	int status = convert(in_path.c_str(), out_path.c_str());
	clearerr(stdout);
	const std::string output = slurp(out_path);

	std::string target(0x400, 0);
	for (size_t i = 0; i < target.size(); i++)
		target[i] = char(i * 13 + 5);
	applied before = apply_patch(input, target);
	applied after = apply_patch(output, target.substr(0x200));
	bool complete = after.state == applied::ok && after.end == output.size();

	check(status == 0 || status == 1, "exit status other than 0 or 1");
	if (before.state == applied::no_magic) {
		check(status == 1 && output.empty(), "an input without the magic was not refused");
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
