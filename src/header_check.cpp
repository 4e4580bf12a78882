// ips-header-check: tells from an IPS patch's own evidence whether it was
// made for a ROM with the 512-byte copier header or without it, and, given
// the ROM, what to do with the patch for it.
#include "convert.h"
#include "platform.h"
#include "verdict.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// Named once: what each verdict exits with.
enum { exit_with = 0, exit_without = 1, exit_unknown = 2, exit_trouble = 3 };

// Trouble is one line, and status 3.
static int trouble(const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	vprintf(fmt, ap);
	va_end(ap);
	putchar('\n');
	return exit_trouble;
}

static const char *const first_line[] = {
	"made for a ROM with the 512-byte header: convert it with ips-headerless for a ROM without one",
	"made for a ROM without the 512-byte header: use it as it is on such a ROM",
	"cannot tell whether it was made for a ROM with the 512-byte header or without it",
};
static const char *const ways[] = {"with", "without", "note"};

// The last line, for the ROM at hand: [verdict][what its size says].
static const char *const advice[3][3] = {
	{"for this ROM: use the patch as it is", "for this ROM: convert the patch with ips-headerless first",
	 "for this ROM: its size does not tell whether it has a header"},
	{"for this ROM: remove its header (its first 512 bytes) first, then use the patch as it is",
	 "for this ROM: use the patch as it is", "for this ROM: its size does not tell whether it has a header"},
	{"for this ROM: the patch's readme must tell; the ROM has a header",
	 "for this ROM: the patch's readme must tell; the ROM has no header",
	 "for this ROM: neither the patch nor the ROM's size tells"},
};

// "1,049,088"
static const char *grouped(uint64_t n)
{
	static char s[40];
	char digits[24];
	int len = snprintf(digits, sizeof digits, "%llu", (unsigned long long)n), k = 0;
	for (int i = 0; i < len; i++) {
		if (i && (len - i) % 3 == 0)
			s[k++] = ',';
		s[k++] = digits[i];
	}
	s[k] = 0;
	return s;
}

static int check(int argc, char **argv)
{
	if (argc < 2 || argc > 3) {
		printf("usage: %s <patch.ips> [<rom>]\n", argc > 0 ? argv[0] : "ips-header-check");
		return exit_trouble;
	}
	static char patch_name[1 << 13], rom_name[1 << 13];
	shown(argv[1], patch_name, sizeof patch_name);

	int fd = open_input(argv[1]);
	if (fd < 0)
		return trouble("cannot open patch %s: %s", patch_name, strerror(errno));
	if (kind_of(fd) == kind_dir) {
		close_file(fd);
		return trouble("cannot open patch %s: %s", patch_name, strerror(EISDIR));
	}
	evidence e;
	int got = gather_patch(fd, e);
	int err = errno;
	close_file(fd);
	if (got < 0)
		return trouble("cannot read patch %s: %s", patch_name, strerror(err));
	if (got > 0)
		return trouble("not an IPS patch: %s does not begin with PATCH", patch_name);

	// Only the ROM's size is read, never its bytes.
	uint64_t size = 0;
	if (argc == 3) {
		shown(argv[2], rom_name, sizeof rom_name);
		int rfd = open_input(argv[2]);
		if (rfd < 0)
			return trouble("cannot open ROM %s: %s", rom_name, strerror(errno));
		bool sized = size_of(rfd, size);
		close_file(rfd);
		if (!sized)
			return trouble("cannot tell the size of ROM %s: not a regular file", rom_name);
	}

	judgement j = judge(e);
	puts(first_line[j.v]);
	for (const clue &c : j.clues)
		printf("  %s: %s\n", ways[c.way], c.text.c_str());
	if (argc == 3) {
		rom_header h = header_of(size);
		printf("ROM %s: %s bytes, ", rom_name, grouped(size));
		if (h == rom_with)
			printf("%s plus a 512-byte copier header\n", size_words(size - 512).c_str());
		else if (h == rom_without)
			printf("%s, no copier header\n", size_words(size).c_str());
		else
			puts("neither a whole number of KiB nor that plus 512");
		puts(advice[j.v][h]);
	}
	return j.v == made_with ? exit_with : j.v == made_without ? exit_without : exit_unknown;
}

int main(int argc, char **argv)
{
	if (!ready_standard_streams())
		return exit_trouble;
	argv = utf8_args(argc, argv);
	int status = check(argc, argv);
	// Everything said is delivered, or the status says it was not.
	if (fflush(stdout) != 0 || ferror(stdout))
		return exit_trouble;
	return status;
}
