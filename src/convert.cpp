#include "convert.h"

#include "detop.h"
#include "ips_record.h"
#include "platform.h"
#include "report.h"
#include "stream.h"

#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// Few large reads and writes, whatever the size of the records: on big
// patches the cost of a call, not of the bytes, is what a smaller buffer
// adds. The report's rows go out in large writes too, as a call for each
// would cost more than the row.
static unsigned char ibuf[buffer_size];
static char obuf[buffer_size], rbuf[1 << 16];

const char *shown(const char *name, char *buf, size_t cap)
{
	size_t n = 0;
	for (const unsigned char *p = (const unsigned char *)name; *p && n + 5 < cap; p++) {
		unsigned char c = *p;
		if (c >= 0x20 && c != 0x7F)
			buf[n++] = char(c);
		else if (c == '\n' || c == '\t' || c == '\r')
			n += size_t(snprintf(buf + n, cap - n, "\\%c", c == '\n' ? 'n' : c == '\t' ? 't' : 'r'));
		else
			n += size_t(snprintf(buf + n, cap - n, "\\x%02x", c));
	}
	buf[n] = 0;
	return buf;
}

// A failure is one line on standard output, after the report; status 1.
static int say(writer &rep, const char *fmt, ...)
{
	static char line[1 << 15];
	va_list ap;
	va_start(ap, fmt);
	int n = vsnprintf(line, sizeof line - 1, fmt, ap);
	va_end(ap);
	size_t len = n < 0 ? 0 : size_t(n) < sizeof line - 1 ? size_t(n) : sizeof line - 2;
	line[len++] = '\n';
	give(rep, line, len);
	return exit_fail;
}

// ": reason", where the failure came with one.
static const char *reason(int err)
{
	static char s[256];
	s[0] = 0;
	if (err)
		snprintf(s, sizeof s, ": %s", strerror(err));
	return s;
}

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

// How the conversion ended.
enum ending {
	ended,        // at the end marker, or where the input ends between records
	cut,          // the input ends inside a record
	cut_offset,   // the input ends inside an offset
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
		detop(in, out);
		// A record at 0x454F46 would end the patch for every reader, and
		// the records after it would silently be lost.
		bool moved_onto_marker = out.len && out.off == ips_eof_offset;
		if (out.len && !moved_onto_marker)
			write_record(dst, out);
		report_row(rep, chunkno, in, out);
		if (moved_onto_marker)
			return clash;
		if (dst.failed)
			return write_failed;
		if (r == ips_cut)
			return cut;
	}
}

// The conversion proper, from the magic to the end marker.
static int run(int ifd, const char *in_name, int ofd, const char *out_name, writer &rep, size_t cap)
{
	reader src = make_reader(ifd, ibuf, cap);
	writer dst = make_writer(ofd, obuf, cap);

	int magic = ips_read_magic(src);
	if (src.failed)
		return say(rep, "cannot read input %s%s", in_name, reason(src.err));
	if (!magic) {
		give(rep, "invalid input file.\n\n", 21);
		return exit_fail;
	}

	report_heading(rep);
	bool magic_last = kind_of(ofd) == kind_regular;
	if (magic_last)
		guard_output(ofd);
	ips_start(dst, magic_last);
	uint64_t chunkno = 0;
	ending how = convert_records(src, dst, rep, chunkno);
	bool trailer = how == ended && more(src); // bytes after the end marker
	if (src.failed)
		how = read_failed;
	if ((how == ended || how == cut || how == cut_offset) && !ips_finish(dst, magic_last))
		how = write_failed;
	const char *undone = how == clash || how == read_failed || how == write_failed ? take_back(ofd, out_name) : "";
	guard_output(-1);

	switch (how) {
	case ended:
		if (trailer)
			give(rep, "truncate ignored", 16);
		return exit_ok;
	case cut:
		return say(rep, "input ends inside chunk %" PRIu64, chunkno);
	case cut_offset:
		return say(rep, "input ends inside the offset of chunk %" PRIu64, chunkno);
	case clash:
		return say(rep, "chunk %" PRIu64 " cannot be moved to %06x: its offset would read as the end marker%s",
		           chunkno, ips_eof_offset, undone);
	case read_failed:
		return say(rep, "cannot read input %s%s%s", in_name, reason(src.err), undone);
	case write_failed:
		return say(rep, "cannot write output %s%s%s", out_name, reason(dst.err), undone);
	}
	return exit_fail;
}

// Opens the output without emptying it, so that nothing is lost before it
// is known not to be the input or standard output, then runs.
static int to_output(int ifd, const char *in_name, const char *oname, const char *out_name, writer &rep,
                     size_t cap)
{
	int ofd = open_output(oname);
	if (ofd < 0)
		return say(rep, "cannot create output %s: %s", out_name, strerror(errno));
	int status;
	if (same_file(ifd, ofd))
		// Were the output the input, the patch would be gone before it is read.
		status = say(rep, "input and output are the same file: %s", out_name);
	else if (same_file(1, ofd))
		// The report and the patch would overwrite each other.
		status = say(rep, "output and standard output are the same file: %s", out_name);
	else if (kind_of(ofd) == kind_regular && !empty_file(ofd))
		status = say(rep, "cannot create output %s: %s", out_name, strerror(errno));
	else
		status = run(ifd, in_name, ofd, out_name, rep, cap);
	if (close_file(ofd) != 0 && status == exit_ok)
		status = say(rep, "cannot write output %s: %s", out_name, strerror(errno));
	return status;
}

int convert(const char *iname, const char *oname, size_t cap)
{
	static char in_name[1 << 13], out_name[1 << 13];
	shown(iname, in_name, sizeof in_name);
	shown(oname, out_name, sizeof out_name);
	cap = cap < 1 ? 1 : cap > buffer_size ? buffer_size : cap;
	writer rep = make_writer(1, rbuf, sizeof rbuf);

	int status = exit_fail;
	int ifd = open_input(iname);
	if (ifd < 0) {
		say(rep, "cannot open input %s: %s", in_name, strerror(errno));
	} else if (kind_of(ifd) == kind_dir) {
		say(rep, "cannot open input %s: %s", in_name, strerror(EISDIR));
	} else if (same_file(ifd, 1)) {
		// The report would be written into the patch while it is read. The
		// line goes to standard error, as on standard output it would be.
		static char ebuf[sizeof in_name + 64];
		writer err = make_writer(2, ebuf, sizeof ebuf);
		say(err, "input and standard output are the same file: %s", in_name);
		flush(err);
	} else {
		status = to_output(ifd, in_name, oname, out_name, rep, cap);
	}
	if (ifd >= 0)
		close_file(ifd);
	return flush(rep) ? status : exit_fail;
}
