// ips-headerless: converts an IPS patch made for a file that carries a
// 512-byte header into a patch for the same file without that header.
#include "detop.h"
#include "ips_record.h"
#include "report.h"
#include "stream.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

enum { exit_ok = 0, exit_fail = 1 };

#ifdef _WIN32
// Windows passes wildcards through to the program; the MinGW runtime expands
// them before main, as a Unix shell would, when this is set.
extern "C" {
int _dowildcard = -1;
}
#endif

// Every failure is one line on standard output and status 1.
static int fail(const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	vprintf(fmt, ap);
	va_end(ap);
	putchar('\n');
	return exit_fail;
}

// Whether name is the file open as fp, under whatever path or link.
static bool same_file(FILE *fp, const char *name)
{
#ifdef _WIN32
	// st_ino means nothing on Windows; the volume and file index do.
	HANDLE o = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
	                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
	if (o == INVALID_HANDLE_VALUE)
		return false;
	BY_HANDLE_FILE_INFORMATION a, b;
	HANDLE i = (HANDLE)_get_osfhandle(_fileno(fp));
	bool same = GetFileInformationByHandle(i, &a) && GetFileInformationByHandle(o, &b) &&
	            a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
	            a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
	CloseHandle(o);
	return same;
#else
	struct stat a, b;
	return fstat(fileno(fp), &a) == 0 && stat(name, &b) == 0 && a.st_dev == b.st_dev &&
	       a.st_ino == b.st_ino;
#endif
}

static bool is_dir(FILE *fp)
{
	struct stat st;
	return fstat(fileno(fp), &st) == 0 && (st.st_mode & S_IFMT) == S_IFDIR;
}

// Large buffers: the input is read and the output written in few system
// calls, whatever the size of the records.
static char ibuf[1 << 18], obuf[1 << 18];

// The report's rows are formatted straight into a buffer of their own that
// goes to standard output in large writes: a call of fwrite for each row
// would cost more than the row.
static char rows[1 << 16];
static size_t nrows; // bytes of rows not yet written

static void flush_rows()
{
	write_bytes(rows, nrows, stdout);
	nrows = 0;
}

int main(int argc, char **argv)
{
	static ips_record in, out; // 64 KiB each, for the whole run

#ifdef _WIN32
	// Every line ends in LF alone here too, byte for byte as elsewhere.
	_setmode(_fileno(stdout), _O_BINARY);
#endif
	if (argc < 3) {
		printf("usage: %s <input.ips> <output.ips>\n", argc > 0 ? argv[0] : "ips-headerless");
		return exit_ok;
	}
	const char *iname = argv[1], *oname = argv[2];

	FILE *ifp = fopen(iname, "rb");
	if (!ifp)
		return fail("cannot open input %s: %s", iname, strerror(errno));
	if (is_dir(ifp))
		return fail("cannot open input %s: %s", iname, strerror(EISDIR));
	// Opening the output empties it: were it the input, the patch would be
	// gone before it is read.
	if (same_file(ifp, oname))
		return fail("input and output are the same file: %s", oname);
	FILE *ofp = fopen(oname, "wb");
	if (!ofp)
		return fail("cannot create output %s: %s", oname, strerror(errno));
	setvbuf(ifp, ibuf, _IOFBF, sizeof ibuf);
	setvbuf(ofp, obuf, _IOFBF, sizeof obuf);

	unsigned char tmp[6] = {0};
	(void)fread(tmp, 1, 5, ifp);
	if (ferror(ifp))
		return fail("cannot read input %s: %s", iname, strerror(errno));
	if (memcmp(tmp, "PATCH", sizeof tmp) != 0) {
		puts("invalid input file.\n");
		return exit_fail;
	}

	printf(heading_format, "CHUNK", "BEFORE", "AFTER ", "RLE");
	int chunkno = 0, r;
	for (; (r = read_record(ifp, in)) == ips_read; chunkno++) {
		detop(in, out);
		// A record at 0x454F46 would end the patch for every reader, and
		// the records after it would silently be lost.
		bool clash = out.len && out.off == ips_eof_offset;
		if (out.len && !clash)
			write_record(ofp, out);
		if (sizeof rows - nrows < row_max)
			flush_rows();
		nrows += format_row(rows + nrows, chunkno, in, out);
		if (clash) {
			flush_rows();
			fclose(ofp);
			ofp = fopen(oname, "wb");
			if (!ofp || fclose(ofp) != 0)
				printf("cannot empty output %s: %s\n", oname, strerror(errno));
			return fail("chunk %d cannot be moved to %06x: its offset would read as the end marker",
			            chunkno, ips_eof_offset);
		}
		if (at_end(ifp))
			break; // the input ended inside this record
	}

	flush_rows();
	ips_write_magic(ofp);
	fwrite("EOF", 1, 3, ofp);
	if (ferror(ofp) | fclose(ofp)) // both, so that the output is closed either way
		return fail("cannot write output %s: %s", oname, strerror(errno));
	if (ferror(ifp))
		return fail("cannot read input %s: %s", iname, strerror(errno));
	if (r == ips_read)
		return fail("input ends inside chunk %d", chunkno);
	if (r == ips_cut_offset)
		return fail("input ends inside the offset of chunk %d", chunkno);
	if (getc(ifp) != EOF)
		fputs("truncate ignored", stdout);
	fclose(ifp);

	if (fflush(stdout) != 0 || ferror(stdout))
		return exit_fail;
	return exit_ok;
}
