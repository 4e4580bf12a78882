#include "convert.h"

#include "detop.h"
#include "ips_record.h"
#include "message.h"
#include "platform.h"
#include "report.h"
#include "stream.h"
#include "summary.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

// Few large reads and writes, whatever the size of the records: on big
// patches the cost of a call, not of the bytes, is what a smaller buffer
// adds. The report's rows go out in large writes too, as a call for each
// would cost more than the row.
static unsigned char ibuf[buffer_size];
static char obuf[buffer_size], rbuf[1 << 16];

// Takes back what was written to the output, through the descriptor that
// is open: a cut patch would read as a valid shorter one, and a record at
// 0x454F46 would end it early. Returns what the failure's line adds: nothing
// when the output is empty now, or stores nothing.
static const char *take_back(int ofd, const char *out_name)
{
	static char s[1 << 14];
	s[0] = 0;
	switch (kind_of(ofd)) {
	case kind_regular:
		if (!empty_file(ofd))
			snprintf(s, sizeof s, "; cannot empty output %s: %s", out_name, strerror(errno));
		break;
	case kind_device:
		break;
	default:
		snprintf(s, sizeof s, "; what went to %s cannot be taken back", out_name);
	}
	return s;
}

// The summary that the page asks for, or none.
static summary *told;

void summarize_into(summary *s)
{
	told = s;
}

// A NES ROM's header, "NES" and 1A at 0 to 3 of its 16 bytes. A NES ROM has
// no 512-byte copier header: the conversion would drop this record and move
// every other one 512 bytes into the wrong place.
static bool writes_ines(const ips_record &rec)
{
	return rec.off == 0 && !rec.is_rle && rec.len >= 4 && memcmp(rec.payload, "NES\x1a", 4) == 0;
}

// The number of the first record that the input's buffer holds and that
// writes an iNES header, or -1; src is left as it was and reads no more.
static int64_t ines_ahead(const reader &src)
{
	static ips_record rec;
	reader r = src;
	r.eof = true; // the file is not read: only what the buffer holds
	for (int64_t chunkno = 0;; chunkno++) {
		int got = read_record(r, rec);
		if (got != ips_read && got != ips_cut)
			return -1;
		// The bytes that a record cut at the buffer's end lacks are
		// zeros, and never complete the signature.
		if (writes_ines(rec))
			return chunkno;
		if (got == ips_cut)
			return -1;
	}
}

// undone: what take_back said, where the output had been opened.
static int refuse_ines(writer &rep, uint64_t chunkno, const char *undone)
{
	return say(rep, exit_fail,
	           "chunk %" PRIu64 " writes an iNES header at 000000: a patch for a NES ROM, which has no 512-byte "
	           "copier header, is not converted%s",
	           chunkno, undone);
}

// How the conversion ended.
enum ending {
	ended,        // at the end marker, or where the input ends between records
	cut,          // the input ends inside a record
	cut_offset,   // the input ends inside an offset
	ines,         // a record writes a NES ROM's header
	clash,        // a record would move onto the end marker
	read_failed,  // the input cannot be read
	write_failed, // the output cannot be written
};

// Reads, moves, writes and lists records until one ends the conversion;
// chunkno is then the number of the record that ended it.
static ending convert_records(reader &src, writer &dst, writer &rep, uint64_t &chunkno)
{
	static ips_record in, out; // 64 KiB each, for the whole run
	for (;; chunkno++) {
		int r = read_record(src, in);
		if (src.failed)
			return read_failed; // the record is not what the patch holds
		if (r == ips_end)
			return ended;
		if (r == ips_cut_offset)
			return cut_offset;
		if (writes_ines(in))
			return ines;
		detop(in, out);
		// A record at 0x454F46 would end the patch for every reader, and
		// the records after it would silently be lost.
		bool moved_onto_marker = out.len && out.off == ips_eof_offset;
		if (out.len && !moved_onto_marker)
			write_record(dst, out);
		report_row(rep, chunkno, in, out);
		if (told)
			summarize(*told, in);
		if (moved_onto_marker)
			return clash;
		if (dst.failed)
			return write_failed;
		if (r == ips_cut)
			return cut;
	}
}

// The conversion proper, from the heading to the end marker; src has given
// its magic. trailer: whether the input holds bytes after its end marker.
static int run(reader &src, const char *in_name, int ofd, const char *out_name, writer &rep, size_t cap,
               bool &trailer)
{
	writer dst = make_writer(ofd, obuf, cap);
	report_heading(rep);
	bool magic_last = kind_of(ofd) == kind_regular;
	if (magic_last)
		guard_output(ofd);
	ips_start(dst, magic_last);
	uint64_t chunkno = 0;
	ending how = convert_records(src, dst, rep, chunkno);
	trailer = how == ended && more(src);
	if (src.failed)
		how = read_failed;
	if ((how == ended || how == cut || how == cut_offset) && !ips_finish(dst, magic_last))
		how = write_failed;
	const char *undone =
		how == ines || how == clash || how == read_failed || how == write_failed ? take_back(ofd, out_name) : "";
	guard_output(-1);
	if (told) {
		static const char *const endings[] = {"ended", "cut", "cut-offset", "ines", "clash", "read-failed",
		                                      "write-failed"};
		static_assert(sizeof endings / sizeof *endings == write_failed + 1, "a word for each ending");
		told->ending = endings[how];
	}

	switch (how) {
	case ended:
		return exit_ok;
	case cut:
		return say(rep, exit_fail, "input ends inside chunk %" PRIu64, chunkno);
	case cut_offset:
		return say(rep, exit_fail, "input ends inside the offset of chunk %" PRIu64, chunkno);
	case ines:
		// Past what the input's buffer held before the output was opened.
		return refuse_ines(rep, chunkno, undone);
	case clash:
		return say(rep, exit_fail,
		           "chunk %" PRIu64 " cannot be moved to %06x: its offset would read as the end marker%s", chunkno,
		           ips_eof_offset, undone);
	case read_failed:
		return say(rep, exit_fail, "cannot read input %s%s%s", in_name, reason(src.err), undone);
	case write_failed:
		return say(rep, exit_fail, "cannot write output %s%s%s", out_name, reason(dst.err), undone);
	}
	return exit_fail;
}

// Whether fd is open on a regular file of no bytes.
static bool holds_nothing(int fd)
{
	uint64_t size = 0;
	return size_of(fd, size) && size == 0;
}

// Whether the output open as ofd, an existing regular file, may be
// replaced: it is empty, a patch, or what a run cut short left. Anything
// else, such as the ROM named where the patch should be, is kept. -1 and
// errno where it cannot be read to tell.
static int replaceable(const char *oname, int ofd)
{
	if (holds_nothing(ofd))
		return 1;
	// The output is open for writing only; the name is opened once more,
	// and the file it now names must be the one open.
	int fd = open_for_size(oname);
	if (fd < 0)
		return -1;
	unsigned char head[ips_magic_size] = {0}, buf[ips_magic_size];
	reader r = make_reader(fd, buf, sizeof buf);
	int ok = same_file(fd, ofd) && take(r, head, sizeof head) == sizeof head && ips_starts_patch(head);
	int err = r.err;
	close_file(fd);
	if (r.failed) {
		errno = err;
		return -1;
	}
	return ok;
}

// A refusal where standard output is a file that must be kept as it is,
// such as the input that ">>" appends to: the line goes to standard error,
// and where that is the file too, nothing can be said.
static int say_aside(int kept, const char *what, const char *name)
{
	static char ebuf[shown_max + 64];
	writer err = make_writer(2, ebuf, sizeof ebuf);
	if (!same_file(kept, 2))
		say(err, exit_fail, "%s and standard output are the same file: %s", what, name);
	flush(err);
	return exit_fail;
}

// Opens the output without emptying it, so that nothing is lost before it
// is known to be a file that may be replaced, then runs.
static int to_output(reader &src, const char *in_name, const char *oname, const char *out_name, writer &rep,
                     size_t cap)
{
	int ofd = open_output(oname);
	if (ofd < 0)
		return say(rep, exit_fail, "cannot create output %s: %s", out_name, open_failure(oname, errno));
	file_kind kind = kind_of(ofd);
	int status, may;
	bool trailer = false;
	if (same_file(src.fd, ofd))
		// Were the output the input, the patch would be gone before it is read.
		status = say(rep, exit_fail, "input and output are the same file: %s", out_name);
	else if (same_file(1, ofd))
		// The report and the patch would overwrite each other. The line
		// goes where the report would, unless that is into what the output
		// holds (">>" appends to it): that is kept.
		status = kind == kind_regular && !holds_nothing(ofd)
		                 ? say_aside(ofd, "output", out_name)
		                 : say(rep, exit_fail, "output and standard output are the same file: %s", out_name);
	else if (kind == kind_regular && (may = replaceable(oname, ofd)) != 1)
		status = may < 0 ? say(rep, exit_fail, "cannot read output %s: %s", out_name, strerror(errno))
		                 : say(rep, exit_fail, "output exists and is not an IPS patch: %s", out_name);
	else if (kind == kind_regular && !empty_file(ofd))
		status = say(rep, exit_fail, "cannot create output %s: %s", out_name, strerror(errno));
	else
		status = run(src, in_name, ofd, out_name, rep, cap, trailer);

	// Some file systems say only when the file is closed that a write
	// failed. The copy keeps the file at hand, to empty it then.
	int spare = status == exit_ok && kind == kind_regular ? duplicate(ofd) : -1;
	if (close_file(ofd) != 0 && status == exit_ok) {
		int err = errno;
		status = say(rep, exit_fail, "cannot write output %s: %s%s", out_name, strerror(err),
		             take_back(spare, out_name));
	}
	if (spare >= 0)
		close_file(spare);
	// The notice is said only of a patch that is whole: a failure's line
	// takes its place, as the report ends in one or the other.
	if (status == exit_ok && trailer)
		give_literal(rep, "truncate ignored");
	return status;
}

// Reads and checks the input's magic before the output is opened: a
// mistaken input leaves the output as it was.
static int from_input(int ifd, const char *in_name, const char *oname, const char *out_name, writer &rep,
                      size_t cap)
{
	reader src = make_reader(ifd, ibuf, cap);
	int magic = ips_read_magic(src);
	if (src.failed)
		return say(rep, exit_fail, "cannot read input %s%s", in_name, reason(src.err));
	if (!magic) {
		give_literal(rep, "invalid input file.\n\n");
		return exit_fail;
	}
	// A NES patch writes its header first, as a rule: found in what the
	// buffer holds, it is refused before the output is opened, so that no
	// file is created or replaced. One that comes later is refused where it
	// is met, and the output is taken back.
	read_ahead(src);
	if (src.failed)
		return say(rep, exit_fail, "cannot read input %s%s", in_name, reason(src.err));
	int64_t nes = ines_ahead(src);
	if (nes >= 0) {
		if (told)
			told->ending = "ines";
		return refuse_ines(rep, uint64_t(nes), "");
	}
	return to_output(src, in_name, oname, out_name, rep, cap);
}

int convert(const char *iname, const char *oname, size_t cap)
{
	static char in_name[shown_max], out_name[shown_max];
	shown(iname, in_name, sizeof in_name);
	shown(oname, out_name, sizeof out_name);
	cap = cap < 1 ? 1 : cap > buffer_size ? buffer_size : cap;
	writer rep = make_writer(1, rbuf, sizeof rbuf);

	int status = exit_fail;
	int ifd = open_input(iname);
	if (ifd < 0) {
		say(rep, exit_fail, "cannot open input %s: %s", in_name, open_failure(iname, errno));
	} else if (kind_of(ifd) == kind_dir) {
		say(rep, exit_fail, "cannot open input %s: %s", in_name, strerror(EISDIR));
	} else if (same_file(ifd, 1)) {
		// The report would be written into the patch while it is read.
		say_aside(ifd, "input", in_name);
	} else {
		status = from_input(ifd, in_name, oname, out_name, rep, cap);
	}
	if (ifd >= 0)
		close_file(ifd);
	return flush(rep) ? status : exit_fail;
}
