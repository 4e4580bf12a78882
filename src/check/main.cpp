// ips-header-check: tells from an IPS patch's own evidence whether it was
// made for a ROM with the 512-byte copier header or without it, and, given
// the ROM, what to do with the patch for it.
#include "copier.h"
#include "message.h"
#include "platform.h"
#include "release.h"
#include "verdict.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Named once: what each verdict exits with. --help and --version, asked
// for, exit 0 too.
enum { exit_with = 0, exit_without = 1, exit_unknown = 2, exit_trouble = 3, exit_asked = 0 };

static const char *const first_line[] = {
	"made for a ROM with the 512-byte header: convert it with ips-headerless for a ROM without one",
	"made for a ROM without the 512-byte header: use it as it is on such a ROM",
	"cannot tell whether it was made for a ROM with the 512-byte header or without it",
};
static const char *const ways[] = {"with", "without", "note"};

// The smallest SNES ROM is 32 KiB, one bank: a smaller file is no ROM of
// either kind, and advice for it would be advice for something else.
static const uint64_t smallest_rom = 32 * 1024;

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

static const char usage_line[] = "usage: %s [--release <file>]... <patch.ips> [<rom>]\n";

static int usage(const char *me, int status)
{
	printf(usage_line, me);
	if (status == exit_trouble)
		return status;
	puts("Tells whether an IPS patch was made for a ROM with the 512-byte copier header or\n"
	     "without it: 0 with, 1 without, 2 cannot tell, 3 trouble. Each --release file is\n"
	     "another file of the patch's release (its readme, a twin, a BPS or UPS of it),\n"
	     "whose evidence is weighed too. Given the ROM, it reads only its size, and the\n"
	     "last line says what to do for that ROM.");
	return status;
}

// The ROM's size, or a line of trouble. It is opened without waiting, as
// a FIFO with no writer would make it wait forever, and never read.
static int rom_size(const char *name, const char *shown_name, uint64_t &size)
{
	int rfd = open_for_size(name);
	if (rfd < 0)
		return say(stdout, exit_trouble, "cannot open ROM %s: %s", shown_name, open_failure(name, errno));
	bool sized = size_of(rfd, size), printed_into = same_file(rfd, 1);
	close_file(rfd);
	if (!sized)
		return say(stdout, exit_trouble, "cannot tell the size of ROM %s: not a regular file", shown_name);
	if (printed_into)
		return say(stderr, exit_trouble, "ROM and standard output are the same file: %s", shown_name);
	return 0;
}

static int check(int argc, char **argv)
{
	const char *me = argc > 0 ? argv[0] : "ips-header-check";
	std::vector<const char *> names;
	std::vector<std::string> release;
	bool options = true;
	for (int i = 1; i < argc; i++) {
		const char *a = argv[i];
		if (options && strcmp(a, "--") == 0)
			options = false;
		else if (options && strcmp(a, "--help") == 0)
			return usage(me, exit_asked);
		else if (options && strcmp(a, "--version") == 0)
			return puts("ips-header-check " IPS_VERSION), exit_asked;
		else if (options && strcmp(a, "--release") == 0 && i + 1 < argc)
			release.push_back(argv[++i]);
		else if (options && strncmp(a, "--release=", 10) == 0)
			release.push_back(a + 10);
		else if (options && strncmp(a, "--", 2) == 0)
			return usage(me, exit_trouble);
		else
			names.push_back(a);
	}
	if (names.empty() || names.size() > 2)
		return usage(me, exit_trouble);
	static char patch_name[shown_max], rom_name[shown_max];
	shown(names[0], patch_name, sizeof patch_name);

	int fd = open_input(names[0]);
	if (fd < 0)
		return say(stdout, exit_trouble, "cannot open patch %s: %s", patch_name, open_failure(names[0], errno));
	if (kind_of(fd) == kind_dir) {
		close_file(fd);
		return say(stdout, exit_trouble, "cannot open patch %s: %s", patch_name, strerror(EISDIR));
	}
	if (same_file(fd, 1)) {
		// The verdict would be written into the patch. The line goes to
		// standard error, as on standard output it would be.
		close_file(fd);
		return say(stderr, exit_trouble, "patch and standard output are the same file: %s", patch_name);
	}
	evidence e;
	int got = gather_patch(fd, e);
	int err = errno;
	close_file(fd);
	if (got < 0)
		return say(stdout, exit_trouble, "cannot read patch %s: %s", patch_name, strerror(err));
	if (got > 0)
		return say(stdout, exit_trouble, "not an IPS patch: %s does not begin with PATCH", patch_name);

	// Only the ROM's size is read, never its bytes.
	uint64_t size = 0;
	if (names.size() == 2) {
		shown(names[1], rom_name, sizeof rom_name);
		if (int status = rom_size(names[1], rom_name, size))
			return status;
	}
	for (const std::string &f : release) {
		int rfd = open_for_size(f.c_str());
		bool printed_into = rfd >= 0 && same_file(rfd, 1);
		if (rfd >= 0)
			close_file(rfd);
		static char release_name[shown_max];
		if (printed_into)
			return say(stderr, exit_trouble, "release file and standard output are the same file: %s",
			           shown(f.c_str(), release_name, sizeof release_name));
	}

	judgement j = judge(e);
	if (!release.empty())
		j = combine(j, read_release(names[0], release));
	puts(first_line[j.v]);
	for (const clue &c : j.clues) {
		static char text[shown_max];
		printf("  %s: %s\n", ways[c.way], shown(c.text.c_str(), text, sizeof text));
	}
	if (names.size() == 2) {
		rom_header h = header_of(size);
		printf("ROM %s: %s bytes, ", rom_name, grouped(size));
		if (size < smallest_rom) {
			puts("too small for a SNES ROM");
		} else {
			if (h == rom_with)
				printf("%s plus a 512-byte copier header\n", size_words(size - header_size).c_str());
			else if (h == rom_without)
				printf("%s, no copier header\n", size_words(size).c_str());
			else
				puts("neither a whole number of KiB nor that plus 512");
			puts(advice[j.v][h]);
		}
	}
	return j.v == made_with ? exit_with : j.v == made_without ? exit_without : exit_unknown;
}

int main(int argc, char **argv)
{
	if (!ready_standard_streams())
		return exit_trouble;
	argv = utf8_args(argc, argv);
	// One buffer for all that is said, written at the end: a failed
	// write is then seen with its reason.
	static char out[1 << 16];
	setvbuf(stdout, out, _IOFBF, sizeof out);
	int status = check(argc, argv);
	// Everything said is delivered, or a line on standard error and the
	// status say it was not.
	errno = 0;
	if (fflush(stdout) != 0 || ferror(stdout))
		return say(stderr, exit_trouble, "cannot write the verdict to standard output%s", reason(errno));
	return status;
}
