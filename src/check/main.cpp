// ips-header-check: tells from an IPS patch's own evidence whether it was
// made for a ROM with the 512-byte copier header or without it, and, given
// the ROM, what to do with the patch for it. A BPS or UPS patch says it
// itself, by the size and CRC32 of its source.
#include "copier.h"
#include "delta.h"
#include "fit.h"
#include "hashes.h"
#include "message.h"
#include "platform.h"
#include "release.h"
#include "releases.h"
#include "rom.h"
#include "unpack.h"
#include "verdict.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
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

// The page asks for its results as data too (IPS_HEADER_CHECK_RESULTS names
// the file), so that it never reads the words: one line for each line
// printed, in the same order, its fields split by tabs: "verdict WAY",
// "clue WAY WEIGHT RULE", "identity ..." for the rom: line (hashes.h says
// its fields), "rom SIZE HEADER", "advice WAY HEADER", or "failure KIND"
// for the line of trouble, wherever that went; for an
// archive, "patch PATH" for the line that heads a patch's block (its path
// shown as printed) and "gap" for the empty line between blocks. A WAY is
// with, without or unknown (note for a clue that points neither way), a
// HEADER with, without, unknown or small, a RULE the rule's name or "-".
static FILE *results;
static const char *const data_ways[] = {"with", "without", "unknown"};
static const char *const data_headers[] = {"with", "without", "unknown"};

static void tell(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
static void tell(const char *fmt, ...)
{
	if (!results)
		return;
	va_list ap;
	va_start(ap, fmt);
	vfprintf(results, fmt, ap);
	va_end(ap);
	fputc('\n', results);
}

// The line of trouble already said, told as data too.
static int trouble(const char *kind, int status)
{
	tell("failure\t%s", kind);
	return status;
}

// The last line, for the ROM at hand: [verdict][what its size says].
static const char *const advice[3][3] = {
	{"for this ROM: use the patch as it is",
	 "for this ROM: apply it with ips-apply, or convert the patch with ips-headerless first",
	 "for this ROM: its size does not tell whether it has a header"},
	{"for this ROM: apply it with ips-apply, or remove its header (its first 512 bytes) first, then use the "
	 "patch as it is",
	 "for this ROM: use the patch as it is", "for this ROM: its size does not tell whether it has a header"},
	{"for this ROM: the patch's readme must tell; the ROM has a header",
	 "for this ROM: the patch's readme must tell; the ROM has no header",
	 "for this ROM: neither the patch nor the ROM's size tells"},
};

static const char usage_line[] = "usage: %s [--rules] [--release <file>]... <patch.ips|.bps|.ups | release.zip> [<rom>]\n";

static int usage(const char *me, int status)
{
	printf(usage_line, me);
	if (status == exit_trouble)
		return status;
	puts("Tells whether an IPS patch was made for a ROM with the 512-byte copier header or\n"
	     "without it: 0 with, 1 without, 2 cannot tell, 3 trouble. Each --release file is\n"
	     "another file of the patch's release (its readme, a twin, a BPS or UPS of it),\n"
	     "whose evidence is weighed too; a .zip, .7z or .rar gives its files. Given a\n"
	     "release's archive in place of the patch, it tells of each IPS patch inside,\n"
	     "with the other files as its release. Given the ROM, its own bytes are weighed\n"
	     "too, the last line says what to do for it, and a rom: line whether it is the\n"
	     "ROM the release names. A BPS or UPS patch is judged by the size and CRC32 it\n"
	     "names for its source. With --rules, each line of evidence ends with the name\n"
	     "of its rule; alone, --rules lists the release's rules: name, weight and reason.");
	return status;
}

// The ROM's size and what its bytes say, or a line of trouble. It is
// opened without waiting, as a FIFO with no writer would make it wait
// forever, and read only once it is known to be a regular file.
static int rom_of(const char *name, const char *shown_name, uint64_t &size, rom_identity &id,
                  std::vector<unsigned char> &bytes)
{
	int rfd = open_for_size(name);
	if (rfd < 0)
		return say(stdout, exit_trouble, "cannot open ROM %s: %s", shown_name, open_failure(name, errno));
	bool sized = size_of(rfd, size), printed_into = same_file(rfd, 1);
	if (!sized || printed_into) {
		close_file(rfd);
		if (!sized)
			return say(stdout, exit_trouble, "cannot tell the size of ROM %s: not a regular file", shown_name);
		return say(stderr, exit_trouble, "ROM and standard output are the same file: %s", shown_name);
	}
	bool read = read_rom(rfd, size, is_nes_name(name), id, &bytes);
	int err = errno;
	close_file(rfd);
	if (!read)
		return say(stdout, exit_trouble, "cannot read ROM %s: %s", shown_name, strerror(err));
	return 0;
}

// The ROM as read, for the verdict's lines: its size, its identity, and the
// hashes its release names.
struct rom_seen {
	const char *name = nullptr; // as shown; null: no ROM given
	uint64_t size = 0;
	rom_identity id;
	std::vector<unsigned char> bytes; // where it was hashed
};

// The ROM's own evidence joined to the verdict, where there is a ROM whose
// bytes were read.
static judgement with_rom_of(const judgement &j, rom_seen &rom, const unsigned char *patch, size_t n,
                             const std::vector<named_hash> &named)
{
	// A NES ROM has no copier header to judge, whatever its bytes say.
	if (!rom.name || rom.bytes.empty() || !patch || is_nes_name(rom.name))
		return j;
	return with_rom(j, fit_rom(patch, n, rom.bytes.data(), rom.bytes.size(), named));
}

// A patch file's bytes, read again for the ROM's evidence: none where it is
// not a regular file (a pipe is read once), or larger than any SNES patch.
static std::vector<unsigned char> patch_bytes(const char *name)
{
	const uint64_t most = 16u << 20;
	std::vector<unsigned char> p;
	int fd = open_input(name);
	uint64_t size = 0;
	if (fd < 0)
		return p;
	if (kind_of(fd) == kind_regular && size_of(fd, size) && size <= most) {
		p.resize(size_t(size));
		size_t at = 0;
		long got = 0;
		while (at < p.size() && (got = read_file(fd, p.data() + at, p.size() - at)) > 0)
			at += size_t(got);
		p.resize(got < 0 ? 0 : at);
	}
	close_file(fd);
	return p;
}

// The ROM's identity against the hashes the release names: a note on its
// size or its internal sum, or the rom: line. A match is no evidence of
// the header: a headerless hash matches a headered ROM too, once its
// header is removed.
static void say_identity(const rom_seen &rom, const std::vector<named_hash> &named)
{
	static char text[shown_max];
	rom_match m = match_rom(rom.id, named);
	if (!rom.id.hashed) {
		printf("  note: the ROM is larger than %s: only its size is used\n", size_words(rom_hash_max).c_str());
		tell("clue\tnote\t0\trom too large");
	} else if (!m.named && !internal_sum_note(rom.id).empty()) {
		printf("  note: %s\n", shown(internal_sum_note(rom.id).c_str(), text, sizeof text));
		tell("clue\tnote\t0\tinternal sum %s", rom.id.snes.good() ? "good" : "bad");
	}
	if (m.named) {
		printf("%s\n", shown(rom_line(rom.id, m, named).c_str(), text, sizeof text));
		tell("%s", identity_data(rom.id, m).c_str());
	}
}

// With --rules: each line of evidence names its rule.
static bool rules_named = false;

// The verdict's first line and its evidence, a line each.
static void say_clues(const judgement &j, const char *first)
{
	puts(first);
	tell("verdict\t%s", data_ways[j.v]);
	for (const clue &c : j.clues) {
		static char text[shown_max];
		printf("  %s: %s", ways[c.way], shown(c.text.c_str(), text, sizeof text));
		if (rules_named && c.rule)
			printf(" [%s]", c.rule->name);
		putchar('\n');
		tell("clue\t%s\t%d\t%s", ways[c.way], c.weight, c.rule ? c.rule->name : "-");
	}
}

// The ROM's size and what it says of a header; false for a ROM too small
// to be a SNES ROM, for which no advice follows.
static bool say_rom_size(const char *rom_name, uint64_t size)
{
	rom_header h = header_of(size);
	printf("ROM %s: %s bytes, ", rom_name, grouped(size).c_str());
	if (size < rom_smallest) {
		puts("too small for a SNES ROM");
		tell("rom\t%llu\tsmall", (unsigned long long)size);
		return false;
	}
	tell("rom\t%llu\t%s", (unsigned long long)size, data_headers[h]);
	if (h == rom_with)
		printf("%s plus a 512-byte copier header\n", size_words(size - header_size).c_str());
	else if (h == rom_without)
		printf("%s, no copier header\n", size_words(size).c_str());
	else
		puts("neither a whole number of KiB nor that plus 512");
	return true;
}

// The verdict's lines, and with a ROM (rom_name not null), the ROM's; the
// status that the verdict exits with.
static int say_verdict(const judgement &j, const rom_seen &rom, const std::vector<named_hash> &named)
{
	const char *rom_name = rom.name;
	uint64_t size = rom.size;
	say_clues(j, first_line[j.v]);
	if (rom_name)
		say_identity(rom, named);
	if (rom_name && say_rom_size(rom_name, size)) {
		rom_header h = header_of(size);
		puts(advice[j.v][h]);
		tell("advice\t%s\t%s", data_ways[j.v], data_headers[h]);
	}
	return j.v == made_with ? exit_with : j.v == made_without ? exit_without : exit_unknown;
}

// A BPS or UPS patch names its source by size and CRC32: its size tells
// the header, and a ROM's CRC32s tell exactly which form of it is that
// source. Its first line, [verdict], and the last, [the ROM's form].
static const char *const delta_first_line[] = {
	"made for a ROM with the 512-byte header: use it on such a ROM, or apply it with ips-apply",
	"made for a ROM without the 512-byte header: use it as it is on such a ROM",
	"cannot tell whether it was made for a ROM with the 512-byte header or without it",
};
static int check_delta(const char *patch_name, const unsigned char *p, size_t n, const rom_seen &rom)
{
	delta_info d;
	if (!read_delta(p, n, d))
		return trouble("not-ips", say(stdout, exit_trouble, "patch %s is cut short: it ends inside its header",
		                              patch_name));
	// A cut or damaged patch says nothing true of its source: its last
	// bytes are then no CRC32s.
	if (crc32_add(0, p, n - 4) != d.patch_crc)
		return trouble("not-ips", say(stdout, exit_trouble, "patch %s is damaged or cut short: its bytes are not "
		                                                     "what its own CRC32 says", patch_name));
	const char *kind = delta_name(d);
	delta_fit fit;
	bool fitted = rom.name && rom.id.hashed;
	if (fitted)
		fit = fit_delta(d, rom.size, rom.id.whole.crc32, rom.id.skip == header_size, rom.id.bare.crc32);
	judgement j = judge_delta(d, fitted ? &fit : nullptr);
	say_clues(j, delta_first_line[j.v]);
	if (rom.name && !rom.id.hashed) {
		printf("  note: the ROM is larger than %s: only its size is used\n", size_words(rom_hash_max).c_str());
		tell("clue\tnote\t0\trom too large");
	}
	std::string bare = fit.has[form_bare] ? crc32_hex(fit.crc[form_bare]) : "-";
	if (fitted && fit.source != form_none) {
		printf("rom: matches the %s patch's source CRC32 %s%s\n", kind, crc32_hex(d.source_crc).c_str(),
		       delta_forms[fit.source].matched);
		tell("identity\tmatch\tcrc32\t%s\tbase\t%s", crc32_hex(d.source_crc).c_str(), delta_forms[fit.source].name);
	} else if (fitted && fit.target != form_none) {
		printf("rom: matches the %s patch's target CRC32 %s: the ROM is patched already\n", kind,
		       crc32_hex(d.target_crc).c_str());
		tell("identity\tmismatch\t%s\t%s\tpatched", crc32_hex(fit.crc[form_as_is]).c_str(), bare.c_str());
	} else if (fitted) {
		printf("rom: does not match the %s patch's source CRC32 %s: the ROM has CRC32 %s", kind,
		       crc32_hex(d.source_crc).c_str(), crc32_hex(fit.crc[form_as_is]).c_str());
		if (fit.has[form_bare])
			printf(", %s without its header", bare.c_str());
		puts("; not the ROM the patch was made from");
		tell("identity\tmismatch\t%s\t%s\tunknown", crc32_hex(fit.crc[form_as_is]).c_str(), bare.c_str());
	}
	if (rom.name && say_rom_size(rom.name, rom.size)) {
		rom_header h = header_of(rom.size);
		if (fitted && fit.source != form_none)
			printf("for this ROM: %s\n", delta_forms[fit.source].advice);
		else if (fitted && fit.target != form_none)
			puts("for this ROM: it is the patched game already; nothing to do");
		else if (fitted)
			printf("for this ROM: find the ROM the patch was made from: %s bytes, CRC32 %s\n",
			       grouped(d.source_size).c_str(), crc32_hex(d.source_crc).c_str());
		else
			puts("for this ROM: apply it with ips-apply, which fits the patch to the ROM by its CRC32s");
		tell("advice\t%s\t%s", data_ways[j.v], data_headers[h]);
	}
	return j.v == made_with ? exit_with : j.v == made_without ? exit_without : exit_unknown;
}

// The line for an archive of the release that cannot be read.
static int unread_archive(const std::string &failed, const std::string &why)
{
	static char name[shown_max], text[shown_max];
	return trouble("archive", say(stdout, exit_trouble, "cannot read archive %s: %s",
	                              shown(failed.c_str(), name, sizeof name), shown(why.c_str(), text, sizeof text)));
}

// A release as downloaded: each IPS patch in the archive, judged with the
// other files as its release, in a block headed by its path there. One
// patch exits with its verdict's status; several with 0 when each got a
// verdict, 2 when any could not be told, 3 when any could not be read.
static int check_archive(const char *name, const char *shown_name, const std::vector<std::string> &release,
                         rom_seen &rom)
{
	std::vector<archive_file> inside;
	std::string why;
	static char text[shown_max];
	if (!unpack_file(name, inside, why))
		return trouble("archive", say(stdout, exit_trouble, "cannot read archive %s: %s", shown_name,
		                              shown(why.c_str(), text, sizeof text)));
	if (is_document(inside))
		return trouble("not-ips",
		               say(stdout, exit_trouble, "not an IPS patch: %s does not begin with PATCH", shown_name));
	std::vector<release_file> extra;
	std::vector<std::vector<archive_file>> unpacked;
	std::string unused, failed;
	if (!release_files(release, nullptr, extra, unpacked, unused, failed, why))
		return unread_archive(failed, why);
	// The patches, by their first bytes; and those whose bytes could not be
	// had (encrypted, say) by their name, so that none goes unsaid.
	std::vector<size_t> patches;
	bool any_read = false;
	for (size_t i = 0; i < inside.size(); i++) {
		const archive_file &a = inside[i];
		release_kind k = kind_by_content(a.bytes.data(), a.bytes.size());
		bool read = k == release_ips || k == release_bps || k == release_ups;
		size_t n = a.path.size();
		bool named = n > 4 && a.path[n - 4] == '.' && tolower(a.path[n - 3]) == 'i' && tolower(a.path[n - 2]) == 'p' &&
		             tolower(a.path[n - 1]) == 's';
		if (read || (!a.unread.empty() && named))
			patches.push_back(i);
		any_read = any_read || read;
	}
	if (!any_read) {
		// An encrypted patch is still a patch the user has: say which.
		for (const archive_file &a : inside)
			if (!a.unread.empty())
				return trouble("no-patch", say(stdout, exit_trouble, "no IPS, BPS or UPS patch in archive %s that could be "
				                                                     "read: %s: %s",
				                               shown_name, shown(a.path.c_str(), text, sizeof text), a.unread.c_str()));
		return trouble("no-patch", say(stdout, exit_trouble, "no IPS, BPS or UPS patch in archive %s", shown_name));
	}
	int worst = -1;
	// What the archive's readmes say whichever patch is judged, read once.
	release_memo memo;
	for (size_t k = 0; k < patches.size(); k++) {
		const archive_file &me = inside[patches[k]];
		if (k) {
			putchar('\n');
			tell("gap");
		}
		printf("%s: %s\n", shown_name, shown(me.path.c_str(), text, sizeof text));
		tell("patch\t%s", text);
		evidence e;
		int status;
		if (!me.unread.empty()) {
			status = trouble("patch-unreadable",
			                 say(stdout, exit_trouble, "cannot read patch %s: %s", text, me.unread.c_str()));
		} else if (kind_by_content(me.bytes.data(), me.bytes.size()) != release_ips) {
			status = check_delta(text, me.bytes.data(), me.bytes.size(), rom);
		} else if (gather_bytes(me.bytes.data(), me.bytes.size(), e) < 0) {
			status = trouble("patch-unreadable",
			                 say(stdout, exit_trouble, "cannot read patch %s: %s", text, strerror(errno)));
		} else {
			std::vector<release_file> files = extra;
			for (const archive_file &a : inside)
				if (&a != &me)
					files.push_back({a.path, &a.bytes, a.unread});
			release_file mine{me.path, &me.bytes, ""};
			std::vector<named_hash> named;
			if (rom.name)
				named = release_hashes(mine, files);
			release_view view = read_release(mine, files, memo);
			view.ines = view.ines || e.ines.count;
			status = say_verdict(with_rom_of(combine(judge(e), view), rom, me.bytes.data(), me.bytes.size(), named),
			                     rom, named);
		}
		if (patches.size() == 1)
			return status;
		// Trouble over "cannot tell" over a verdict either way.
		int rank = status == exit_trouble ? 2 : status == exit_unknown ? 1 : 0;
		worst = std::max(worst, rank);
	}
	return worst == 2 ? exit_trouble : worst == 1 ? exit_unknown : 0;
}

// The page's own opening of a release (IPS_HEADER_CHECK_UNPACK names a
// folder that exists): the archive's files, by the same reader and within
// the same bounds as an archive given to be checked, written into that
// folder as files named 0, 1, ... and a file "list" of one record per file:
// its path, why its bytes were not read (or nothing), and "ips", "bps" or
// "ups" when it is a patch of that format (or nothing), each field ended by
// a NUL, as a path may hold
// any other byte. The page then judges each patch with the others, as the
// checker judges an archive; a refusal is the checker's one line.
static int unpack_into(const char *dir, int argc, char **argv)
{
	if (argc != 2)
		return trouble("usage", usage(argc > 0 ? argv[0] : "ips-header-check", exit_trouble));
	static char name[shown_max], text[shown_max];
	shown(argv[1], name, sizeof name);
	std::vector<archive_file> inside;
	std::string why;
	if (!unpack_file(argv[1], inside, why))
		return trouble("archive", say(stdout, exit_trouble, "cannot read archive %s: %s", name,
		                              shown(why.c_str(), text, sizeof text)));
	std::string at = std::string(dir) + "/";
	FILE *list = fopen((at + "list").c_str(), "wb");
	bool ok = list != nullptr;
	for (size_t i = 0; ok && i < inside.size(); i++) {
		archive_file &a = inside[i];
		release_kind k = kind_by_content(a.bytes.data(), a.bytes.size());
		const char *format = k == release_ips ? "ips" : k == release_bps ? "bps" : k == release_ups ? "ups" : "";
		ok = fprintf(list, "%s%c%s%c%s%c", a.path.c_str(), 0, a.unread.c_str(), 0, format, 0) > 0;
		if (ok && a.unread.empty()) {
			FILE *f = fopen((at + std::to_string(i)).c_str(), "wb");
			// An empty file's bytes have no address, which fwrite may not be given.
			ok = f && (a.bytes.empty() || fwrite(a.bytes.data(), 1, a.bytes.size(), f) == a.bytes.size());
			ok = f && fclose(f) == 0 && ok;
		}
		// What is written is let go at once, so that the release is held
		// about once, not twice.
		std::vector<unsigned char>().swap(a.bytes);
	}
	if (list)
		ok = fclose(list) == 0 && ok;
	if (!ok)
		return trouble("unpack-write", say(stdout, exit_trouble, "cannot write the files of archive %s: %s", name,
		                                   strerror(errno)));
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
		else if (options && strcmp(a, "--rules") == 0)
			rules_named = true;
		else if (options && strncmp(a, "--", 2) == 0)
			return trouble("usage", usage(me, exit_trouble));
		else
			names.push_back(a);
	}
	if (rules_named && names.empty() && release.empty()) {
		// For tools that count the rules' verdicts by name, and for the
		// curious: each weight's reason in words.
		for (const rule_row &r : release_rules)
			printf("%s\t%d\t%s\n", r.name, r.weight, r.reason);
		return exit_asked;
	}
	if (names.empty() || names.size() > 2)
		return trouble("usage", usage(me, exit_trouble));
	static char patch_name[shown_max], rom_name[shown_max];
	shown(names[0], patch_name, sizeof patch_name);

	int fd = open_input(names[0]);
	if (fd < 0)
		return trouble("patch-unopened", say(stdout, exit_trouble, "cannot open patch %s: %s", patch_name,
		                                     open_failure(names[0], errno)));
	if (kind_of(fd) == kind_dir) {
		close_file(fd);
		return trouble("patch-unopened",
		               say(stdout, exit_trouble, "cannot open patch %s: %s", patch_name, strerror(EISDIR)));
	}
	if (same_file(fd, 1)) {
		// The verdict would be written into the patch. The line goes to
		// standard error, as on standard output it would be.
		close_file(fd);
		return trouble("same-file",
		               say(stderr, exit_trouble, "patch and standard output are the same file: %s", patch_name));
	}
	// The bytes' evidence is let go of once judged, before the release's
	// files are read: the two are never held at once.
	judgement j{cannot_tell, {}};
	bool ines = false;
	std::vector<unsigned char> delta_bytes; // a BPS or UPS patch, held whole
	int got;
	{
		evidence e;
		got = gather_patch(fd, e);
		int err = errno;
		close_file(fd);
		if (got < 0)
			return trouble("patch-unreadable",
			               say(stdout, exit_trouble, "cannot read patch %s: %s", patch_name, strerror(err)));
		if (got > 0 && !is_archive(names[0])) {
			if (!load_patch_file(names[0], delta_bytes))
				return trouble("patch-unreadable",
				               say(stdout, exit_trouble, "cannot read patch %s: %s", patch_name,
				                   errno == EFBIG ? "larger than 256 MiB: no patch of a ROM is" : strerror(errno)));
			if (is_vcdiff(delta_bytes))
				return trouble("not-ips", say(stdout, exit_trouble, "patch %s is an xdelta (VCDIFF) patch, which "
				                                                     "ips-header-check does not read", patch_name));
			if (!is_delta(delta_bytes))
				return trouble("not-ips", say(stdout, exit_trouble, "not an IPS, BPS or UPS patch: %s begins with "
				                                                     "none of PATCH, BPS1, UPS1", patch_name));
		}
		if (got == 0) {
			j = judge(e);
			ines = e.ines.count > 0;
		}
	}

	static rom_seen rom; // large: the identity's sums
	if (names.size() == 2) {
		shown(names[1], rom_name, sizeof rom_name);
		rom.name = rom_name;
		if (int status = rom_of(names[1], rom_name, rom.size, rom.id, rom.bytes))
			return trouble("rom", status);
	}
	for (const std::string &f : release) {
		int rfd = open_for_size(f.c_str());
		bool printed_into = rfd >= 0 && same_file(rfd, 1);
		if (rfd >= 0)
			close_file(rfd);
		static char release_name[shown_max];
		if (printed_into)
			return trouble("same-file",
			               say(stderr, exit_trouble, "release file and standard output are the same file: %s",
			                   shown(f.c_str(), release_name, sizeof release_name)));
	}
	if (!delta_bytes.empty())
		return check_delta(patch_name, delta_bytes.data(), delta_bytes.size(), rom);
	if (got > 0)
		return check_archive(names[0], patch_name, release, rom);

	// The patch's own name is evidence too, with a release or without.
	patch_release pr;
	std::string failed, why;
	if (!read_patch_release(names[0], release, pr, failed, why))
		return unread_archive(failed, why);
	release_view view = read_release(pr.patch, pr.files);
	std::vector<named_hash> named;
	if (rom.name && !release.empty())
		named = release_hashes(pr.patch, pr.files);
	view.ines = view.ines || ines;
	j = combine(j, view);
	if (rom.name && !rom.bytes.empty()) {
		std::vector<unsigned char> p = patch_bytes(names[0]);
		j = with_rom_of(j, rom, p.empty() ? nullptr : p.data(), p.size(), named);
	}
	int status = say_verdict(j, rom, named);
	return status;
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
	const char *data = getenv("IPS_HEADER_CHECK_RESULTS");
	results = data ? fopen(data, "w") : nullptr;
	const char *unpack_dir = getenv("IPS_HEADER_CHECK_UNPACK");
	int status = unpack_dir ? unpack_into(unpack_dir, argc, argv) : check(argc, argv);
	if (results)
		fclose(results);
	// Everything said is delivered, or a line on standard error and the
	// status say it was not.
	errno = 0;
	if (fflush(stdout) != 0 || ferror(stdout))
		return say(stderr, exit_trouble, "cannot write the verdict to standard output%s", reason(errno));
	return status;
}
