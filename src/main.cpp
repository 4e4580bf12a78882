// ips-headerless: converts an IPS patch made for a file that carries a
// 512-byte header into a patch for the same file without that header.
#include "convert.h"
#include "platform.h"
#include "summary.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// A line that is all the run does: printed, or the run failed.
static int said(void)
{
	return fflush(stdout) == 0 && !ferror(stdout) ? exit_ok : exit_fail;
}

static int usage(const char *prog)
{
	printf("usage: %s <input.ips> <output.ips>\n", prog);
	return said();
}

int main(int argc, char **argv)
{
	if (!ready_standard_streams())
		return exit_fail;
	argv = utf8_args(argc, argv);
	const char *prog = argc > 0 ? argv[0] : "ips-headerless";
	// An option in either place is one, never the name of a file to write.
	for (int i = 1; i < argc && i < 3; i++) {
		if (strcmp(argv[i], "--help") == 0)
			return usage(prog);
		if (strcmp(argv[i], "--version") == 0) {
			puts("ips-headerless " IPS_VERSION);
			return said();
		}
	}
	if (argc < 3)
		return usage(prog);
	// The page asks for what it shows as data too: see summary.h.
	const char *data = getenv("IPS_HEADERLESS_RESULTS");
	static summary told;
	told = summary();
	summarize_into(data ? &told : nullptr);
	int status = convert(argv[1], argv[2]);
	if (FILE *fp = data ? fopen(data, "w") : nullptr) {
		write_summary(fp, told);
		fclose(fp);
	}
	return status;
}
