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

// A failure is one line on standard output and status 1; an output that
// then cannot be emptied adds a second line that names it.
static int fail(const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	vprintf(fmt, ap);
	va_end(ap);
	putchar('\n');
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

// Replaces what was written with nothing: a cut patch would read as a
// valid shorter one, and a record at 0x454F46 would end it early.
static int empty_output(FILE *&ofp, const char *oname, int status)
{
	if (ofp)
		fclose(ofp);
	ofp = open_file(oname, "wb");
	if (!ofp || fclose(ofp) != 0)
		printf("cannot empty output %s: %s\n", oname, strerror(errno));
	ofp = nullptr;
	return status;
}

// Few large reads and writes, whatever the size of the records: on big
// patches the cost of a call, not of the bytes, is what a smaller buffer
// adds. The report's rows go out in large writes too, as a call for each
// would cost more than the row.
static unsigned char ibuf[1 << 18];
static char obuf[1 << 18], rbuf[1 << 16];

// The conversion proper, from the magic to the end marker. Closes ofp or
// leaves it null.
static int run(FILE *ifp, const char *iname, FILE *&ofp, const char *oname)
{
	static ips_record in, out; // 64 KiB each, for the whole run
	reader src = make_reader(ifp, ibuf, sizeof ibuf);
	writer dst = make_writer(ofp, obuf, sizeof obuf);
	// Standard output keeps its own buffer, which the messages share.
	writer rep = {stdout, rbuf, sizeof rbuf, 0, false, 0};

	unsigned char tmp[6] = {0};
	take(src, tmp, 5);
	if (src.failed)
		return fail("cannot read input %s%s", iname, reason(src.err));
	if (memcmp(tmp, "PATCH", sizeof tmp) != 0) {
		puts("invalid input file.\n");
		return exit_fail;
	}

	printf(heading_format, "CHUNK", "BEFORE", "AFTER ", "RLE");
	// 64 bits: a record takes at least 6 bytes, so no input can count past them.
	uint64_t chunkno = 0;
	int r;
	for (; (r = read_record(src, in)) == ips_read || r == ips_cut; chunkno++) {
		if (src.failed)
			break; // the record is not what the patch holds
		detop(in, out);
		// A record at 0x454F46 would end the patch for every reader, and
		// the records after it would silently be lost.
		bool clash = out.len && out.off == ips_eof_offset;
		if (out.len && !clash)
			write_record(dst, out);
		if (rep.cap - rep.n < row_max)
			flush(rep);
		rep.n += format_row(rep.buf + rep.n, chunkno, in, out);
		if (clash) {
			flush(rep);
			return empty_output(ofp, oname,
			                    fail("chunk %" PRIu64 " cannot be moved to %06x: its offset would read as the end marker",
			                         chunkno, ips_eof_offset));
		}
		if (r == ips_cut || dst.failed)
			break;
	}
	// Bytes after the end marker; none where the input has ended.
	bool trailer = r == ips_end && more(src);
	flush(rep);

	if (src.failed)
		return empty_output(ofp, oname, fail("cannot read input %s%s", iname, reason(src.err)));
	ips_write_magic(dst);
	give(dst, "EOF", 3);
	flush(dst);
	errno = 0;
	int closed = fclose(ofp);
	ofp = nullptr;
	if (dst.failed || closed != 0)
		return empty_output(ofp, oname,
		                    fail("cannot write output %s%s", oname, reason(dst.failed ? dst.err : errno)));
	if (r == ips_cut)
		return fail("input ends inside chunk %" PRIu64, chunkno);
	if (r == ips_cut_offset)
		return fail("input ends inside the offset of chunk %" PRIu64, chunkno);
	if (trailer)
		fputs("truncate ignored", stdout);
	return rep.failed ? exit_fail : exit_ok;
}

int convert(const char *iname, const char *oname)
{
	FILE *ifp = open_file(iname, "rb");
	if (!ifp)
		return fail("cannot open input %s: %s", iname, strerror(errno));
	int status;
	if (is_dir(ifp)) {
		status = fail("cannot open input %s: %s", iname, strerror(EISDIR));
	} else if (same_file(ifp, oname)) {
		// Opening the output empties it: were it the input, the patch
		// would be gone before it is read.
		status = fail("input and output are the same file: %s", oname);
	} else if (same_file(stdout, oname)) {
		// The report and the patch would overwrite each other.
		status = fail("output and standard output are the same file: %s", oname);
	} else if (FILE *ofp = open_file(oname, "wb")) {
		status = run(ifp, iname, ofp, oname);
		if (ofp)
			fclose(ofp);
	} else {
		status = fail("cannot create output %s: %s", oname, strerror(errno));
	}
	fclose(ifp);
	if (fflush(stdout) != 0 || ferror(stdout))
		status = exit_fail;
	return status;
}
