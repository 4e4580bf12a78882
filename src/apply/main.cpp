// ips-apply: applies an IPS, BPS or UPS patch to a ROM, into a new file,
// with the 512-byte copier header fitted: the patch's records go where they
// fall in this ROM's form of the game, whichever form the patch was made
// for, and the new file keeps the ROM's form. It decides which form an IPS
// patch was made for as ips-header-check does, and refuses a ROM that is
// not the one the release names; a BPS or UPS patch names its source by
// its CRC32, and the ROM's form that has it is the one patched.
#include "apply.h"
#include "delta.h"
#include "fit.h"
#include "copier.h"
#include "hashes.h"
#include "message.h"
#include "platform.h"
#include "release.h"
#include "releases.h"
#include "rom.h"
#include "unpack.h"
#include "verdict.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

// Named once: what each ending exits with.
enum { exit_written = 0, exit_unknown = 2, exit_trouble = 3, exit_not_named = 4, exit_asked = 0 };

static const char usage_line[] =
	"usage: %s [--release <file>]... [--patch <name>] [--made-for with|without] [--force]\n"
	"       <patch.ips|.bps|.ups | release.zip> <rom> <out>\n";

static int usage(const char *me, int status)
{
	printf(usage_line, me);
	if (status == exit_trouble)
		return status;
	puts("Applies an IPS patch to a ROM into a new file <out>, with the 512-byte copier\n"
	     "header fitted: the patch is judged as ips-header-check judges it (--release\n"
	     "files weighed too), and its records go where they fall in the ROM, which keeps\n"
	     "its form (a ROM with the header gives <out> with it). --made-for says which ROM\n"
	     "the patch was made for, where the evidence cannot tell. A BPS or UPS patch is\n"
	     "applied to the form of the ROM that has the CRC32 it names for its source, and\n"
	     "its result must have its target's. A ROM that is not the one the release or\n"
	     "the patch names is refused, unless --force; an existing <out> is replaced only\n"
	     "with --force. Given a release's archive, it applies its patch (--patch names\n"
	     "which, where it holds several) with its other files as the release.\n"
	     "0 written, 2 cannot tell, 3 trouble, 4 not the ROM named.");
	return status;
}

static const char *const ways[] = {"with", "without", "note"};
static const char *const made_words[] = {"made for a ROM with the 512-byte header",
                                         "made for a ROM without the 512-byte header"};
static const char *const row_words[] = {
	"the patch as it is",
	"every record moved 512 bytes toward the start, as the ROM has no header",
	"every record moved 512 bytes later, past the ROM's header, which is kept",
};


static char patch_name[shown_max], rom_name[shown_max], out_name[shown_max];

// The output's temporary name, in its folder: removed on every failure and
// by the signals that end the run.
static char temp[1 << 15];
static bool temp_made;

static void drop_temp()
{
	if (temp_made) {
		guard_temp(nullptr, -1);
		remove_file(temp);
		temp_made = false;
	}
}

// Fails with a line; the temporary file goes.
static int fail(int status, const char *fmt, const char *a = "", const char *b = "")
{
	int err = errno;
	drop_temp();
	errno = err;
	printf(fmt, a, b);
	putchar('\n');
	return status;
}

// The folder part of a name, with its separator: "a/b/" of "a/b/c".
static std::string folder_of(const char *name)
{
	std::string s(name);
	size_t cut = s.find_last_of("/\\");
	return cut == std::string::npos ? "" : s.substr(0, cut + 1);
}

static int make_temp(const char *out)
{
	std::string dir = folder_of(out);
	for (int i = 0; i < 1000; i++) {
		snprintf(temp, sizeof temp, "%s.ips-apply-%d.tmp", dir.c_str(), i);
		int fd = create_new(temp);
		if (fd >= 0) {
			temp_made = true;
			guard_temp(temp, fd);
			return fd;
		}
		if (errno != EEXIST)
			return -1;
	}
	errno = EEXIST;
	return -1;
}

static std::string hash_words(const hashes &h)
{
	return "CRC32 " + crc32_hex(h.crc32) + ", MD5 " + hex_of(h.md5, sizeof h.md5) + ", SHA-1 " +
	       hex_of(h.sha1, sizeof h.sha1);
}

// Reads the file open as fd, of size bytes, whole into bytes; false and
// errno when a read fails or the file changes size under it.
static bool load_all(int fd, uint64_t size, std::vector<unsigned char> &bytes)
{
	bytes.resize(size_t(size));
	size_t got = 0;
	while (got < bytes.size()) {
		long k = read_file(fd, bytes.data() + got, bytes.size() - got);
		if (k <= 0) {
			if (k == 0)
				errno = EIO; // it shrank while read
			return false;
		}
		got += size_t(k);
	}
	unsigned char more;
	if (read_file(fd, &more, 1) != 0) {
		errno = EIO; // it grew
		return false;
	}
	return true;
}

// The ROM: a regular file of at most 64 MiB, read once into bytes, and its
// identity with it where identify; a patch that names its source by its
// CRC32 needs no more than the bytes.
static int read_rom_file(const char *name, uint64_t &rom_size, rom_identity &id, std::vector<unsigned char> &bytes,
                         bool identify)
{
	int rfd = open_for_size(name);
	if (rfd < 0)
		return fail(exit_trouble, "cannot open ROM %s: %s", rom_name, strerror(errno));
	if (!size_of(rfd, rom_size)) {
		close_file(rfd);
		return fail(exit_trouble, "cannot use ROM %s: not a regular file", rom_name);
	}
	if (same_file(rfd, 1)) {
		close_file(rfd);
		return say(stderr, exit_trouble, "ROM and standard output are the same file: %s", rom_name);
	}
	if (rom_size > rom_hash_max) {
		close_file(rfd);
		return fail(exit_trouble, "ROM %s is larger than %s: no SNES ROM is", rom_name,
		            size_words(rom_hash_max).c_str());
	}
	bool read = identify ? read_rom(rfd, rom_size, is_nes_name(name), id, &bytes) : load_all(rfd, rom_size, bytes);
	int err = errno;
	close_file(rfd);
	if (!read)
		return fail(exit_trouble, "cannot read ROM %s: %s", rom_name, strerror(err));
	// As ips-header-check says of it; a NES ROM with its header has sizes
	// of its own, and takes its patch as it is. A BPS or UPS patch names
	// its source exactly, whatever its size.
	if (identify && rom_size < rom_smallest && id.skip != 16)
		return fail(exit_trouble, "ROM %s is smaller than %s: too small for a SNES ROM", rom_name,
		            size_words(rom_smallest).c_str());
	return 0;
}

// OUT: never a file given as input, under any name or link, nor one that
// exists, unless --force, and then only a regular file. The move into place
// replaces only OUT's name, never what another name of the file holds.
//
// Nor a symbolic link, dangling or not: the move would put a file where the
// link was, which is not what a link given as OUT asks for; and writing
// through it instead would write wherever it points, a device or a file of
// anyone's (as root, /dev/stdout), past the checks made here on its name.
// The user names the file itself.
static int check_out(const std::vector<const char *> &names, const std::vector<std::string> &release, bool force)
{
	if (is_link(names[2]))
		return fail(exit_trouble, "output %s is a symbolic link: not written, nor what it points to", out_name);
	int ofd = open_for_size(names[2]);
	if (ofd < 0 && errno == ENOENT)
		return 0;
	if (ofd < 0)
		return fail(exit_trouble, "cannot use output %s: %s", out_name, strerror(errno));
	bool is_input = false;
	std::vector<std::string> inputs{names[0], names[1]};
	inputs.insert(inputs.end(), release.begin(), release.end());
	for (size_t i = 0; i < inputs.size(); i++) {
		int fd = open_for_size(inputs[i].c_str());
		// The patch and the ROM were open a moment ago: one that cannot be
		// opened now may be anything.
		is_input = is_input || (fd < 0 && i < 2) || (fd >= 0 && same_file(fd, ofd));
		if (fd >= 0)
			close_file(fd);
	}
	file_kind k = kind_of(ofd);
	close_file(ofd);
	if (is_input)
		return fail(exit_trouble, "output %s is the patch, the ROM or a release file: not written", out_name);
	if (k != kind_regular)
		return fail(exit_trouble, "output %s exists and is not a regular file: not written", out_name);
	if (!force)
		return fail(exit_trouble, "output %s exists: not replaced without --force", out_name);
	return 0;
}

// Writes OUT from pieces of memory, under a temporary name in OUT's
// folder, synced, then moved onto OUT's name. On a failure nothing is left.
struct chunk {
	const unsigned char *p;
	size_t n;
};
static int put_out(const char *out, bool force, std::initializer_list<chunk> pieces)
{
	int tfd = make_temp(out);
	if (tfd < 0)
		return fail(exit_trouble, "cannot create a file beside output %s: %s", out_name, strerror(errno));
	bool ok = true;
	for (const chunk &x : pieces)
		ok = ok && (x.n == 0 || write_file(tfd, x.p, x.n));
	ok = ok && sync_file(tfd);
	int err = errno;
	guard_temp(temp, -1); // closed now: the name alone is removed
	if (close_file(tfd) != 0 && ok)
		ok = false, err = errno;
	if (!ok) {
		errno = err;
		return fail(exit_trouble, "cannot write output %s: %s", out_name, strerror(err));
	}
	if (!move_file(temp, out, force))
		return fail(exit_trouble, errno == EEXIST ? "output %s appeared meanwhile: not replaced%s"
		                                          : "cannot put output %s in place: %s",
		            out_name, errno == EEXIST ? "" : strerror(errno));
	temp_made = false;
	guard_temp(nullptr, -1);
	return 0;
}

// The hashes of head and body as one file, and of body alone.
static void hash_out(chunk head, chunk body, hashes &whole, hashes &bare)
{
	digest d;
	digest_start(d);
	digest_add(d, body.p, body.n);
	bare = digest_end(d);
	if (!head.n) {
		whole = bare;
		return;
	}
	digest_start(d);
	digest_add(d, head.p, head.n);
	digest_add(d, body.p, body.n);
	whole = digest_end(d);
}

// Writes OUT: the ROM's bytes, rom, patched in memory by the patch (held,
// or read from names[0]), then written once, under
// a temporary name in OUT's folder, synced and moved onto OUT's name; its
// hashes are of the bytes written, and bare is of them without a copier
// header where bare_too. On a failure nothing is left.
static int write_patched(const std::vector<const char *> &names, const std::vector<unsigned char> *held,
                         std::vector<unsigned char> &rom, apply_row row, bool force, bool bare_too, applied_patch &a,
                         hashes &whole, hashes &bare)
{
	int err;
	// The patch from its file, or as held where a release's archive gave it.
	int pfd = held ? -1 : open_input(names[0]);
	if (!held && pfd < 0)
		return fail(exit_trouble, "cannot open patch %s: %s", patch_name, strerror(errno));
	static unsigned char pbuf[1 << 18];
	reader r = held ? make_reader(-1, const_cast<unsigned char *>(held->data()), held->size())
	                : make_reader(pfd, pbuf, sizeof pbuf);
	if (held)
		r.end = held->size(), r.eof = true;
	apply_end end = ips_read_magic(r) ? apply_records(r, rom, row, a) : apply_cut;
	err = r.failed ? r.err : errno;
	if (pfd >= 0)
		close_file(pfd);
	if (end == apply_cut)
		return fail(exit_trouble, "patch %s is cut short: it ends inside a record or before its end marker; "
		                          "nothing written", patch_name);
	if (end == apply_read_failed)
		return fail(exit_trouble, "cannot read patch %s: %s", patch_name, strerror(err));
	if (int status = put_out(names[2], force, {{rom.data(), rom.size()}}))
		return status;
	size_t head = bare_too && rom.size() % 1024 == header_size ? header_size : 0;
	hash_out({rom.data(), head}, {rom.data() + head, rom.size() - head}, whole, bare);
	return 0;
}

// The ROM's line: its size, and what the size says of a header.
static void say_rom(uint64_t rom_size, bool nes, bool ines)
{
	rom_header h = header_of(rom_size);
	printf("ROM %s: %s bytes", rom_name, grouped(rom_size).c_str());
	if (nes)
		puts(ines ? ", with an iNES header" : "");
	else if (h == rom_with)
		printf(", %s plus a 512-byte copier header\n", size_words(rom_size - header_size).c_str());
	else if (h == rom_without)
		printf(", %s, no copier header\n", size_words(rom_size).c_str());
	else
		puts(", neither a whole number of KiB nor that plus 512");
}

// The result's hashes, of head and body as one file, and of the body
// alone where head is a copier header; and for the page, as data.
static void say_hashes(chunk head, chunk body, bool matched)
{
	digest d;
	digest_start(d);
	if (head.n)
		digest_add(d, head.p, head.n);
	digest_add(d, body.p, body.n);
	hashes whole = digest_end(d);
	printf("  %s\n", hash_words(whole).c_str());
	if (head.n) {
		digest_start(d);
		digest_add(d, body.p, body.n);
		printf("  without its header: %s\n", hash_words(digest_end(d)).c_str());
	}
	if (const char *data = getenv("IPS_APPLY_RESULTS")) {
		if (FILE *f = fopen(data, "w")) {
			fprintf(f, "result\t%s\t%08X\n", matched ? "match" : "mismatch", unsigned(whole.crc32));
			fclose(f);
		}
	}
}

// A BPS or UPS patch, held whole in patch: it names its source by size
// and CRC32, so the form of the ROM that is that source is the one
// patched, and the result must be its target.
static int run_delta(const std::vector<const char *> &names, const std::vector<std::string> &release,
                     const std::vector<unsigned char> &patch, int made_for, bool force)
{
	delta_info d;
	if (!read_delta(patch.data(), patch.size(), d))
		return fail(exit_trouble, "patch %s is cut short: it ends inside its header; nothing written", patch_name);
	const char *kind = delta_name(d);
	static char text[shown_max];
	uint64_t rom_size = 0;
	rom_identity id;
	std::vector<unsigned char> rom;
	if (int status = read_rom_file(names[1], rom_size, id, rom, false))
		return status;
	if (int status = check_out(names, release, force))
		return status;
	// The ROM's CRC32s: of the header its size says it has, and of the rest.
	bool headered = rom_size > header_size && (rom_size % 1024 == header_size || rom_size == d.source_size + header_size);
	size_t head_n = headered ? header_size : 0;
	uint32_t head_crc = crc32_add(0, rom.data(), head_n), rest_crc = crc32_add(0, rom.data() + head_n, rom.size() - head_n);
	delta_fit f = fit_delta(d, rom_size, crc32_join(head_crc, rest_crc, rom.size() - head_n),
	                        headered, rest_crc);
	std::string crcs = crc32_hex(f.crc[form_as_is]);
	if (f.has[form_bare])
		crcs += ", " + crc32_hex(f.crc[form_bare]) + " without its header";
	if (f.target != form_none && f.source == form_none)
		return fail(exit_not_named, "nothing written: ROM %s is already this patch's result (CRC32 %s); patch the "
		            "ROM it was made from", rom_name, crc32_hex(d.target_crc).c_str());
	delta_form form = f.source;
	if (form == form_none) {
		std::string said = std::string("not the ROM this patch was made from: the ") + kind + " patch's source is " +
		                   grouped(d.source_size) + " bytes with CRC32 " + crc32_hex(d.source_crc) + "; ROM " +
		                   rom_name + " is " + grouped(rom_size) + " bytes with CRC32 " + crcs;
		shown(said.c_str(), text, sizeof text);
		if (!force)
			return fail(exit_not_named, "nothing written: %s; %s", text,
			            f.sized == form_none ? "no form of it has the source's size"
			                                 : "--force applies it all the same");
		if (f.sized == form_none)
			return fail(exit_not_named, "nothing written: %s; no form of it has the source's size, even with --force",
			            text);
		printf("warning: %s; applied as --force says\n", text);
		form = f.sized;
	}
	// The source's form is what it was made for: a copier header or none.
	bool made_with = delta_forms[form].header_in || (form == form_as_is && header_of(d.source_size) == rom_with);
	if (made_for >= 0 && made_for != (made_with ? points_with : points_without))
		return fail(exit_unknown, "refused: --made-for %s, but the %s",
		            made_for == points_with ? "with" : "without", (std::string(kind) + " patch's source is " +
		                                                              delta_forms[form].words).c_str());
	puts(made_words[made_with ? 0 : 1]);
	for (const clue &c : judge_delta(d, &f).clues)
		printf("  %s: %s\n", ways[c.way], shown(c.text.c_str(), text, sizeof text));
	say_rom(rom_size, false, false);
	printf("applying: %s\n", delta_forms[form].applying);

	// The source: the ROM, the game behind its header, or either behind
	// a header of zeros.
	std::vector<unsigned char> source, target;
	const unsigned char *src = rom.data();
	size_t src_n = rom.size(), game = form == form_bare || form == form_zeroed ? header_size : 0;
	if (delta_forms[form].header_in) {
		source.assign(header_size, 0);
		source.insert(source.end(), rom.begin() + long(game), rom.end());
		src = source.data(), src_n = source.size();
	} else {
		src += game, src_n -= game;
	}
	delta_end e = apply_delta(patch.data(), patch.size(), d, src, src_n, target);
	if (e == delta_bad_target && force)
		printf("warning: the result is not the patch's target (CRC32 %s); written as --force says\n",
		       crc32_hex(d.target_crc).c_str());
	else if (e != delta_done)
		return fail(exit_trouble, "patch %s: %s; nothing written", patch_name, delta_words(e));
	// OUT keeps the ROM's form: the zeros taken off, its own header in front.
	const unsigned char *body = target.data();
	size_t body_n = target.size();
	if (delta_forms[form].header_in) {
		size_t cut = std::min<size_t>(header_size, body_n);
		body += cut, body_n -= cut;
	}
	chunk head{rom.data(), game};
	if (int status = put_out(names[2], force, {head, {body, body_n}}))
		return status;
	uint64_t size = head.n + body_n;
	printf("wrote %s: %s bytes\n", out_name, grouped(size).c_str());
	say_hashes(head, {body, body_n}, e == delta_done);
	if (e == delta_done)
		printf("result: matches the %s patch's target CRC32 %s\n", kind, crc32_hex(d.target_crc).c_str());
	return exit_written;
}

// A name as a command line takes it: in double quotes where it holds
// anything but letters, digits and . _ - / \\.
static std::string quoted(const std::string &name)
{
	for (unsigned char c : name)
		if (!isalnum(c) && !strchr("._-/\\", c))
			return '"' + name + '"';
	return name;
}

// Where an IPS patch comes from: its file (names[0]), or an entry of a
// release's archive given as the patch, the other entries its release.
struct ips_source {
	const std::vector<archive_file> *inside = nullptr;
	size_t me = 0;
};

// The release as ips-header-check reads it, for the patch from src.
static bool release_of(const std::vector<const char *> &names, const std::vector<std::string> &release,
                       const ips_source &src, patch_release &pr, std::string &failed, std::string &why)
{
	if (!src.inside)
		return read_patch_release(names[0], release, pr, failed, why);
	std::string unused;
	if (!release_files(release, nullptr, pr.files, pr.unpacked, unused, failed, why))
		return false;
	const archive_file &mine = (*src.inside)[src.me];
	pr.patch = {mine.path, &mine.bytes, ""};
	for (const archive_file &a : *src.inside)
		if (&a != &mine)
			pr.files.push_back({a.path, &a.bytes, a.unread});
	return true;
}

// An IPS patch, its bytes judged (bytes; writes_ines: it writes a NES
// ROM's header): judged with its release too, then applied to the ROM where
// its records fall in it.
static int run_ips(const std::vector<const char *> &names, const std::vector<std::string> &release, int made_for,
                   bool force, const judgement &bytes, bool writes_ines, const ips_source &src)
{
	uint64_t rom_size = 0;
	static rom_identity id; // large: the identity's sums
	std::vector<unsigned char> rom;
	if (int status = read_rom_file(names[1], rom_size, id, rom, true))
		return status;
	if (int status = check_out(names, release, force))
		return status;

	// The verdict, as ips-header-check gives it: the release read as it
	// reads it, archives and all.
	patch_release pr;
	std::string failed, why;
	if (!release_of(names, release, src, pr, failed, why)) {
		static char archive_name[shown_max], why_text[shown_max];
		return fail(exit_trouble, "cannot read archive %s: %s", shown(failed.c_str(), archive_name, sizeof archive_name),
		            shown(why.c_str(), why_text, sizeof why_text));
	}
	// The patch's own name is evidence too, with a release or without.
	release_view view = read_release(pr.patch, pr.files);
	view.ines = view.ines || writes_ines;
	judgement j = combine(bytes, view);
	static char text[shown_max];
	rom_header h = header_of(rom_size);
	bool nes = id.skip == 16 || writes_ines;
	std::vector<named_hash> named;
	if (!release.empty() || src.inside)
		named = release_hashes(pr.patch, pr.files);

	// The ROM's own bytes, weighed as ips-header-check weighs them, with
	// the patch held: an archive's entry, or its file where it is no larger
	// than a SNES patch is (a larger one is read as it is applied).
	std::vector<unsigned char> mine;
	const std::vector<unsigned char> *held = src.inside ? &(*src.inside)[src.me].bytes : nullptr;
	int pfd = held ? -1 : open_for_size(names[0]);
	uint64_t patch_size = 0;
	bool small = pfd >= 0 && size_of(pfd, patch_size) && patch_size <= (16u << 20);
	if (pfd >= 0)
		close_file(pfd);
	if (small && load_patch_file(names[0], mine))
		held = &mine;
	rom_fit f;
	bool fitted = held && !rom.empty() && !nes && !is_nes_name(names[1]);
	if (fitted) {
		f = fit_rom(held->data(), held->size(), rom.data(), rom.size(), named);
		j = with_rom(j, f);
	}
	if (nes)
		puts("a NES patch or ROM: the 512-byte header is not its matter");
	else if (j.v != cannot_tell)
		puts(made_words[j.v]);
	else if (made_for >= 0)
		printf("%s, as --made-for says: the evidence cannot tell\n", made_words[made_for]);
	else
		puts("cannot tell whether it was made for a ROM with the 512-byte header or without it");
	for (const clue &c : j.clues)
		printf("  %s: %s\n", ways[c.way], shown(c.text.c_str(), text, sizeof text));

	rom_match m = match_rom(id, named);
	if (!m.named && !internal_sum_note(id).empty())
		printf("  note: %s\n", shown(internal_sum_note(id).c_str(), text, sizeof text));
	if (m.named)
		printf("%s\n", shown(rom_line(id, m, named).c_str(), text, sizeof text));
	say_rom(rom_size, nes, id.skip == 16);

	// Which row of the table: what the patch was made for, the verdict's
	// way or --made-for's.
	pointing way = points_without;
	if (nes) {
		way = points_without;
	} else if (j.v != cannot_tell) {
		way = j.v == made_with ? points_with : points_without;
		if (made_for >= 0 && made_for != way) {
			// The evidence's first clue that way, quoted beside the option.
			std::string why;
			for (const clue &c : j.clues)
				if (why.empty() && c.way == way)
					why = " (" + c.text + ")";
			return fail(exit_unknown, "refused: --made-for %s, but the evidence says %s",
			            made_for == points_with ? "with" : "without",
			            shown((made_words[way] + why).c_str(), text, sizeof text));
		}
	} else if (made_for >= 0) {
		way = pointing(made_for);
	} else {
		return fail(exit_unknown, "nothing written: the patch's readme must tell; then give --made-for with or "
		                          "--made-for without");
	}
	// A ROM of neither size: only the user can say it is the form the patch
	// was made for, and then the patch goes on it as it is.
	if (h == rom_unknown && !nes && made_for < 0)
		return fail(exit_unknown, "nothing written: the ROM's size does not tell whether it has a header; where it "
		                          "is the ROM the patch was made for, --made-for %s applies the patch as it is",
		            way == points_with ? "with" : "without");
	if (h == rom_unknown && !nes)
		puts("warning: the ROM's size does not tell whether it has a header: the patch is applied as it is, the "
		     "ROM taken for the one it was made for, as --made-for says");
	// A ROM patched already, or the one another patch of the release is
	// for: --force would only patch it wrongly, and is not offered.
	if (m.named && !m.hit && !force && m.result)
		return fail(exit_not_named, "nothing written: ROM %s is patched already: it has the hash the release names "
		                            "for the patched result%s",
		            rom_name, m.result->file.empty() ? "" : (" of " + m.result->file).c_str());
	if (m.named && !m.hit && !force && m.other)
		return fail(exit_not_named, "nothing written: ROM %s is the ROM the release names for %s, not for this patch",
		            rom_name, m.other->file.c_str());
	if (m.named && !m.hit && !force)
		return fail(exit_not_named, "nothing written: not the ROM the release names; --force writes it all the "
		                            "same%s", "");
	// A patch that writes a NES ROM's header at 0 is for a NES ROM, which
	// begins with one: on any other it would write that header over the
	// game's first bytes.
	if (writes_ines && !id.ines) {
		if (!force)
			return fail(exit_not_named, "nothing written: the patch writes a NES ROM's iNES header, and ROM %s "
			                            "begins with none: not the ROM the patch is for; --force writes it all the "
			                            "same%s", rom_name);
		puts("warning: the patch writes a NES ROM's iNES header, and the ROM begins with none; written as "
		     "--force says");
	}
	// The ROM holds the patch already: patched again, it would be the same
	// at best.
	if (fitted && f.already && !force)
		return fail(exit_not_named, "nothing written: ROM %s holds this patch already: it is patched; --force writes "
		                            "it all the same", rom_name);
	// The result as it would be made: where its internal checksum, or the
	// release's hash of the patched ROM, disagrees at this reading and
	// agrees at the other, the other is the one, unless --made-for says.
	if (fitted && h != rom_unknown) {
		const fit_side &at = way == points_with ? f.at.with : f.at.without;
		const fit_side &other = way == points_with ? f.at.without : f.at.with;
		bool sum_off = at.writes_sum && at.sum_known && !at.sum_good;
		bool other_checks = (other.writes_sum && other.sum_known && other.sum_good) || other.result == 1;
		if ((sum_off || at.result == 0) && other_checks && made_for < 0)
			return fail(exit_unknown, "nothing written: the result would not check as %s (%s), and would as the "
			                          "other; give --made-for with the readme's word to write it",
			            made_words[way], sum_off ? "its internal checksum disagrees" : "none of the release's hashes of it");
		if (sum_off)
			printf("warning: the result's own sum, %04X, is not the checksum the patch writes, %04X\n", at.sum,
			       at.checksum);
	}
	apply_row row = nes || h == rom_unknown ? row_as_is : row_of(way == points_with, h == rom_with);
	printf("applying: %s\n", row_words[row]);
	applied_patch a;
	// Hashed without the header too where the ROM has one (a .nes name's
	// first 512 bytes are no copier header).
	hashes whole, bare;
	if (int status = write_patched(names, held, rom, row, force, h == rom_with && !is_nes_name(names[2]), a, whole,
	                               bare))
		return status;

	if (a.truncated)
		printf("the patch sets the result's size: %s bytes\n", grouped(a.size).c_str());
	// Written as the patch says; but a patch for this game seldom throws
	// away most of it, and one for another game, or mangled, may.
	if (a.truncated && a.size < rom_size / 2)
		printf("warning: that is less than half the ROM's %s bytes; the file is written as the patch says\n",
		       grouped(rom_size).c_str());
	if (a.trailing)
		printf("note: %s bytes after the patch's end marker are no part of it: ignored\n",
		       grouped(a.trailing).c_str());
	printf("wrote %s: %s bytes, %s record%s applied", out_name, grouped(a.size).c_str(), grouped(a.records).c_str(),
	       a.records == 1 ? "" : "s");
	if (a.dropped || a.clipped)
		printf(" (%s dropped and %s clipped, in the header the ROM lacks)", grouped(a.dropped).c_str(),
		       grouped(a.clipped).c_str());
	printf("\n  %s\n", hash_words(whole).c_str());
	if (h == rom_with && !is_nes_name(names[2]) && a.size % 1024 == header_size)
		printf("  without its header: %s\n", hash_words(bare).c_str());
	const named_hash *hit = nullptr;
	int as_is = result_matches(whole, named, &hit);
	int without = hit || h != rom_with ? as_is : result_matches(bare, named, &hit);
	// For the page, which reads no words: whether the result is the one
	// the release names, and its CRC32 (IPS_APPLY_RESULTS names the file).
	if (const char *data = getenv("IPS_APPLY_RESULTS")) {
		if (FILE *f = fopen(data, "w")) {
			fprintf(f, "result\t%s\t%08X\n", hit ? "match" : as_is == 0 || without == 0 ? "mismatch" : "unnamed",
			        unsigned(whole.crc32));
			fclose(f);
		}
	}
	if (hit) {
		std::string said = std::string("result: matches the ") + (hit->sibling ? "target " : "readme's ") +
		                   kind_name(hit->kind) + " " + hit->hex + " of the patched result (" + hit->where + ": \"" +
		                   hit->quote + "\")";
		puts(shown(said.c_str(), text, sizeof text));
	}
	else if (as_is == 0 || without == 0)
		printf("warning: the result has none of the hashes the release names for the patched result; the file "
		       "is whole\n");
	return exit_written;
}

// A release's archive given as the patch: its one patch, or the one
// --patch names (by its path in the archive or its file name), applied with
// the other files as its release. Which of several is the user's to say:
// the line names them and the option.
static int run_release(const std::vector<const char *> &names, const std::vector<std::string> &release,
                       const char *wanted, int made_for, bool force)
{
	std::vector<archive_file> inside;
	std::string why;
	static char text[shown_max];
	if (!unpack_file(names[0], inside, why))
		return fail(exit_trouble, "cannot read archive %s: %s", patch_name, shown(why.c_str(), text, sizeof text));
	std::vector<size_t> patches, chosen;
	std::string listed;
	for (size_t i = 0; i < inside.size(); i++) {
		const archive_file &a = inside[i];
		release_kind k = kind_by_content(a.bytes.data(), a.bytes.size());
		if (k != release_ips && k != release_bps && k != release_ups)
			continue;
		patches.push_back(i);
		listed += (listed.empty() ? "" : ", ") + a.path;
		if (!wanted || a.path == wanted || file_part(a.path) == wanted)
			chosen.push_back(i);
	}
	if (patches.empty())
		return fail(exit_trouble, "nothing written: %s is a release's archive, and holds no IPS, BPS or UPS patch%s",
		            patch_name);
	// The same hack as BPS, UPS or IPS (their names the same but for the
	// extension and a marker): the BPS serves best, then the UPS, as their
	// CRC32s check the ROM and the result.
	if (!wanted && chosen.size() > 1) {
		bool one_hack = true;
		size_t best = chosen[0];
		int rank = 3;
		for (size_t i : chosen) {
			one_hack = one_hack && marker_of(file_part(inside[i].path)).base ==
			                           marker_of(file_part(inside[chosen[0]].path)).base;
			release_kind k = kind_by_content(inside[i].bytes.data(), inside[i].bytes.size());
			int r = k == release_bps ? 0 : k == release_ups ? 1 : 2;
			if (r < rank)
				rank = r, best = i;
		}
		if (one_hack && rank < 2) {
			printf("note: %s holds one hack in %zu forms (%s); the %s is applied, as its CRC32s check the ROM and "
			       "the result\n", patch_name, chosen.size(), listed.c_str(), rank == 0 ? "BPS" : "UPS");
			chosen = {best};
		}
	}
	if (chosen.size() != 1) {
		std::string said = std::string("nothing written: ") +
		                   (wanted && chosen.empty() ? "no patch " + quoted(wanted) + " in " + patch_name
		                                             : std::string(patch_name) + " holds " +
		                                                   std::to_string(patches.size()) + " patches") +
		                   ": give the one to apply with --patch; its patches: " + listed;
		return fail(wanted && chosen.empty() ? exit_trouble : exit_unknown, "%s", shown(said.c_str(), text, sizeof text));
	}
	const archive_file &me = inside[chosen[0]];
	if (!me.unread.empty())
		return fail(exit_trouble, "cannot read patch %s: %s", shown(me.path.c_str(), text, sizeof text),
		            me.unread.c_str());
	// Said as the archive's name and the patch's path in it, as the checker
	// heads an archive's block.
	shown((std::string(names[0]) + ": " + me.path).c_str(), patch_name, sizeof patch_name);
	if (is_delta(me.bytes))
		return run_delta(names, release, me.bytes, made_for, force);
	// The bytes' evidence is let go of once judged, before the ROM is read:
	// the two are never held at once.
	judgement bytes;
	bool writes_ines;
	{
		evidence e;
		if (gather_bytes(me.bytes.data(), me.bytes.size(), e) < 0)
			return fail(exit_trouble, "cannot read patch %s: %s", patch_name, strerror(errno));
		bytes = judge(e);
		writes_ines = e.ines.count > 0;
	}
	return run_ips(names, release, made_for, force, bytes, writes_ines, {&inside, chosen[0]});
}

static int run(int argc, char **argv)
{
	const char *me = argc > 0 ? argv[0] : "ips-apply";
	std::vector<const char *> names;
	std::vector<std::string> release;
	int made_for = -1; // points_with or points_without, when given
	const char *wanted = nullptr; // --patch: which patch of a release's archive
	bool force = false, options = true;
	for (int i = 1; i < argc; i++) {
		const char *a = argv[i];
		const char *value = nullptr;
		if (options && strcmp(a, "--") == 0)
			options = false;
		else if (options && strcmp(a, "--help") == 0)
			return usage(me, exit_asked);
		else if (options && strcmp(a, "--version") == 0)
			return puts("ips-apply " IPS_VERSION), exit_asked;
		else if (options && strcmp(a, "--force") == 0)
			force = true;
		else if (options && strcmp(a, "--release") == 0 && i + 1 < argc)
			release.push_back(argv[++i]);
		else if (options && strncmp(a, "--release=", 10) == 0)
			release.push_back(a + 10);
		else if (options && strcmp(a, "--patch") == 0 && i + 1 < argc && !wanted)
			wanted = argv[++i];
		else if (options && strncmp(a, "--patch=", 8) == 0 && !wanted)
			wanted = a + 8;
		else if (options && ((strcmp(a, "--made-for") == 0 && i + 1 < argc && (value = argv[++i])) ||
		                     (strncmp(a, "--made-for=", 11) == 0 && (value = a + 11)))) {
			int said = strcmp(value, "with") == 0 ? points_with : strcmp(value, "without") == 0 ? points_without : -1;
			// Given twice, the two must agree: the last is not taken over the first.
			if (said < 0 || (made_for >= 0 && said != made_for))
				return usage(me, exit_trouble);
			made_for = said;
		} else if (options && strncmp(a, "--", 2) == 0)
			return usage(me, exit_trouble);
		else
			names.push_back(a);
	}
	if (names.size() != 3)
		return usage(me, exit_trouble);
	shown(names[0], patch_name, sizeof patch_name);
	shown(names[1], rom_name, sizeof rom_name);
	shown(names[2], out_name, sizeof out_name);

	// A release file that cannot be opened is trouble: a mistyped name
	// would leave the ROM unchecked against the hashes it names.
	for (const std::string &f : release) {
		int rfd = open_for_size(f.c_str());
		if (rfd < 0) {
			static char release_name[shown_max];
			return fail(exit_trouble, "cannot open release file %s: %s",
			            shown(f.c_str(), release_name, sizeof release_name), strerror(errno));
		}
		close_file(rfd);
	}

	// The patch, judged.
	int pfd = open_input(names[0]);
	if (pfd < 0)
		return fail(exit_trouble, "cannot open patch %s: %s", patch_name, strerror(errno));
	if (kind_of(pfd) != kind_regular) {
		close_file(pfd);
		return fail(exit_trouble, "cannot use patch %s: not a regular file", patch_name);
	}
	if (same_file(pfd, 1)) {
		close_file(pfd);
		return say(stderr, exit_trouble, "patch and standard output are the same file: %s", patch_name);
	}
	// The bytes' evidence is let go of once judged, before the ROM is read:
	// the two are never held at once.
	judgement bytes{cannot_tell, {}};
	bool writes_ines = false;
	int got;
	{
		evidence e;
		got = gather_patch(pfd, e);
		int err = errno;
		close_file(pfd);
		if (got < 0)
			return fail(exit_trouble, "cannot read patch %s: %s", patch_name, strerror(err));
		if (got == 0)
			bytes = judge(e), writes_ines = e.ines.count > 0;
	}
	if (got > 0 && is_archive(names[0]))
		return run_release(names, release, wanted, made_for, force);
	if (wanted)
		return fail(exit_trouble, "--patch names a patch in a release's archive, and %s is none", patch_name);
	if (got > 0) {
		// A BPS or UPS patch, held whole: it is read from end to start.
		std::vector<unsigned char> held;
		if (!load_patch_file(names[0], held))
			return fail(exit_trouble, "cannot read patch %s: %s", patch_name,
			            errno == EFBIG ? "larger than 256 MiB: no patch of a ROM is" : strerror(errno));
		if (is_delta(held))
			return run_delta(names, release, held, made_for, force);
		if (is_vcdiff(held))
			return fail(exit_trouble, "patch %s is an xdelta (VCDIFF) patch, which ips-apply does not apply: "
			            "apply it with xdelta3", patch_name);
		return fail(exit_trouble, "not an IPS, BPS or UPS patch: %s begins with none of PATCH, BPS1, UPS1",
		            patch_name);
	}
	return run_ips(names, release, made_for, force, bytes, writes_ines, {});
}

int main(int argc, char **argv)
{
	if (!ready_standard_streams())
		return exit_trouble;
	argv = utf8_args(argc, argv);
	static char out[1 << 16];
	setvbuf(stdout, out, _IOFBF, sizeof out);
	int status = run(argc, argv);
	errno = 0;
	if (fflush(stdout) != 0 || ferror(stdout)) {
		// The report is lost, not the file: OUT, once in place, is whole and
		// synced, and with --force what it replaced is gone already, so that
		// removing it would leave the user neither. The status says that the
		// report was not delivered; the line, that OUT is there.
		if (status == exit_written)
			return say(stderr, exit_trouble, "cannot write to standard output%s; output %s is written whole",
			           reason(errno), out_name);
		return say(stderr, status, "cannot write to standard output%s", reason(errno));
	}
	return status;
}
