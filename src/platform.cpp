#include "platform.h"

#ifdef _WIN32

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

bool ready_standard_streams()
{
	_setmode(1, _O_BINARY);
	_setmode(2, _O_BINARY);
	// A console shows the UTF-8 of file names as it is written.
	DWORD mode;
	if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode))
		SetConsoleOutputCP(CP_UTF8);
	return true;
}

// The runtime's own parser of the wide command line, with its expansion of
// wildcards.
struct startupinfo {
	int newmode;
};
extern "C" int __wgetmainargs(int *argc, wchar_t ***argv, wchar_t ***env, int glob, startupinfo *si);

static char *utf8_of(const wchar_t *w)
{
	int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
	char *s = (char *)malloc(n > 0 ? size_t(n) : 1);
	if (!s || n <= 0 || !WideCharToMultiByte(CP_UTF8, 0, w, -1, s, n, nullptr, nullptr))
		return nullptr;
	return s;
}

// The names live for the whole run.
char **utf8_args(int &argc, char **argv)
{
	int wargc;
	wchar_t **wargv, **wenv;
	startupinfo si = {0};
	if (__wgetmainargs(&wargc, &wargv, &wenv, 1, &si) != 0)
		return argv;
	char **args = (char **)calloc(size_t(wargc) + 1, sizeof *args);
	if (!args)
		return argv;
	for (int i = 0; i < wargc; i++)
		if (!(args[i] = utf8_of(wargv[i])))
			return argv;
	argc = wargc;
	return args;
}

static wchar_t *wide_of(const char *s)
{
	int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s, -1, nullptr, 0);
	wchar_t *w = (wchar_t *)malloc((n > 0 ? size_t(n) : 1) * sizeof *w);
	if (!w || n <= 0 || !MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s, -1, w, n)) {
		free(w);
		return nullptr;
	}
	return w;
}

static int open_wide(const char *name, int flags)
{
	wchar_t *w = wide_of(name);
	if (!w) {
		errno = EINVAL;
		return -1;
	}
	int fd = _wopen(w, flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
	free(w);
	return fd;
}

int open_input(const char *name)
{
	return open_wide(name, _O_RDONLY);
}

// A named pipe opens at once or not at all here: nothing to wait for.
int open_for_size(const char *name)
{
	return open_wide(name, _O_RDONLY);
}

int open_output(const char *name)
{
	return open_wide(name, _O_WRONLY | _O_CREAT);
}

int close_file(int fd)
{
	return _close(fd);
}

long read_file(int fd, void *p, size_t n)
{
	return _read(fd, p, n < (1u << 30) ? unsigned(n) : 1u << 30);
}

bool write_file(int fd, const void *p, size_t n)
{
	const char *from = (const char *)p;
	while (n) {
		int w = _write(fd, from, n < (1u << 30) ? unsigned(n) : 1u << 30);
		if (w <= 0) {
			if (w == 0)
				errno = EIO;
			return false;
		}
		from += w;
		n -= size_t(w);
	}
	return true;
}

bool write_at(int fd, uint64_t off, const void *p, size_t n)
{
	__int64 here = _lseeki64(fd, 0, SEEK_CUR);
	if (here < 0 || _lseeki64(fd, (long long)off, SEEK_SET) < 0)
		return false;
	bool ok = write_file(fd, p, n);
	return _lseeki64(fd, here, SEEK_SET) >= 0 && ok;
}

file_kind kind_of(int fd)
{
	switch (GetFileType((HANDLE)_get_osfhandle(fd))) {
	case FILE_TYPE_DISK: {
		struct _stat64 st;
		return _fstat64(fd, &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFDIR ? kind_dir : kind_regular;
	}
	case FILE_TYPE_CHAR:
		return kind_device;
	case FILE_TYPE_PIPE:
		return kind_stream;
	default:
		return kind_other;
	}
}

bool size_of(int fd, uint64_t &size)
{
	struct _stat64 st;
	if (_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG)
		return false;
	size = uint64_t(st.st_size);
	return true;
}

// The path that a handle ends at, after every link; empty when unknown.
static bool final_path(HANDLE h, wchar_t *buf, DWORD cap)
{
	DWORD n = GetFinalPathNameByHandleW(h, buf, cap, FILE_NAME_NORMALIZED | VOLUME_NAME_NT);
	return n > 0 && n < cap;
}

// A file's identity on its volume. Wine tells no volume for a redirected
// standard output (0), and the volumes are then not compared: a wrong "the
// same" only refuses a run.
static bool same_id(HANDLE ha, HANDLE hb, bool &same)
{
	FILE_ID_INFO ia, ib;
	if (!GetFileInformationByHandleEx(ha, FileIdInfo, &ia, sizeof ia) ||
	    !GetFileInformationByHandleEx(hb, FileIdInfo, &ib, sizeof ib))
		return false;
	same = memcmp(&ia.FileId, &ib.FileId, sizeof ia.FileId) == 0 &&
	       (ia.VolumeSerialNumber == ib.VolumeSerialNumber || !ia.VolumeSerialNumber || !ib.VolumeSerialNumber);
	return true;
}

bool same_file(int a, int b)
{
	if (kind_of(a) != kind_regular || kind_of(b) != kind_regular)
		return false;
	// st_ino means nothing on Windows; the file's id on its volume does.
	// Where a file system gives none, the older index is tried, then the
	// final paths.
	HANDLE ha = (HANDLE)_get_osfhandle(a), hb = (HANDLE)_get_osfhandle(b);
	bool same;
	if (same_id(ha, hb, same))
		return same;
	BY_HANDLE_FILE_INFORMATION ia, ib;
	if (GetFileInformationByHandle(ha, &ia) && GetFileInformationByHandle(hb, &ib))
		return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
		       ia.nFileIndexLow == ib.nFileIndexLow;
	static wchar_t pa[32768], pb[32768];
	if (final_path(ha, pa, 32768) && final_path(hb, pb, 32768))
		return _wcsicmp(pa, pb) == 0;
	return true;
}

bool empty_file(int fd)
{
	errno = _chsize_s(fd, 0);
	return errno == 0;
}

static volatile int guarded = -1;

static void on_signal(int sig)
{
	int fd = guarded;
	if (fd >= 0)
		_chsize_s(fd, 0);
	signal(sig, SIG_DFL);
	raise(sig);
}

void guard_output(int fd)
{
	static bool installed;
	if (!installed) {
		signal(SIGINT, on_signal);
		signal(SIGTERM, on_signal);
		installed = true;
	}
	guarded = fd;
}

#else

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

bool ready_standard_streams()
{
	// A closed descriptor is taken by /dev/null opened for reading only:
	// the report then fails to be written, as it does on a closed one.
	for (int fd = 0; fd < 3; fd++)
		if (fcntl(fd, F_GETFD) == -1 && errno == EBADF && open("/dev/null", O_RDONLY) != fd)
			return false;
	signal(SIGPIPE, SIG_IGN);
	// Past a file-size limit a write fails with EFBIG, as on a full disk.
	signal(SIGXFSZ, SIG_IGN);
	return true;
}

char **utf8_args(int &, char **argv)
{
	return argv;
}

int open_input(const char *name)
{
	return open(name, O_RDONLY | O_CLOEXEC);
}

int open_for_size(const char *name)
{
	return open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

int open_output(const char *name)
{
	return open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
}

int close_file(int fd)
{
	return close(fd);
}

// Waits until fd can be read or written: it may be non-blocking, shared
// with a program that made it so.
static void wait_for(int fd, short events)
{
	pollfd p = {fd, events, 0};
	while (poll(&p, 1, -1) < 0 && errno == EINTR) {
	}
}

long read_file(int fd, void *p, size_t n)
{
	for (;;) {
		ssize_t got = read(fd, p, n);
		if (got >= 0)
			return long(got);
		if (errno == EAGAIN || errno == EWOULDBLOCK)
			wait_for(fd, POLLIN);
		else if (errno != EINTR)
			return -1;
	}
}

bool write_file(int fd, const void *p, size_t n)
{
	const char *from = (const char *)p;
	while (n) {
		ssize_t w = write(fd, from, n);
		if (w > 0) {
			from += w;
			n -= size_t(w);
		} else if (w == 0) {
			errno = EIO;
			return false;
		} else if (errno == EAGAIN || errno == EWOULDBLOCK) {
			wait_for(fd, POLLOUT);
		} else if (errno != EINTR) {
			return false;
		}
	}
	return true;
}

bool write_at(int fd, uint64_t off, const void *p, size_t n)
{
	const char *from = (const char *)p;
	while (n) {
		ssize_t w = pwrite(fd, from, n, off_t(off));
		if (w > 0) {
			from += w;
			off += uint64_t(w);
			n -= size_t(w);
		} else if (w == 0) {
			errno = EIO;
			return false;
		} else if (errno != EINTR) {
			return false;
		}
	}
	return true;
}

file_kind kind_of(int fd)
{
	struct stat st;
	if (fstat(fd, &st) != 0)
		return kind_other;
	if (S_ISREG(st.st_mode))
		return kind_regular;
	if (S_ISCHR(st.st_mode))
		return kind_device;
	if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
		return kind_stream;
	return S_ISDIR(st.st_mode) ? kind_dir : kind_other;
}

bool size_of(int fd, uint64_t &size)
{
	struct stat st;
	if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
		return false;
	size = uint64_t(st.st_size);
	return true;
}

bool same_file(int a, int b)
{
	struct stat sa, sb;
	if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0)
		return true;
	return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino && !S_ISCHR(sa.st_mode);
}

bool empty_file(int fd)
{
	return ftruncate(fd, 0) == 0;
}

static volatile sig_atomic_t guarded = -1;

// Only what is safe in a signal handler: ftruncate, signal and raise.
static void on_signal(int sig)
{
	int fd = guarded;
	if (fd >= 0 && ftruncate(fd, 0) != 0) {
		// Nothing more can be done here.
	}
	signal(sig, SIG_DFL);
	raise(sig);
}

void guard_output(int fd)
{
	static bool installed;
	if (!installed) {
		// A signal that was ignored when the program started (nohup, a
		// job started in the background) stays ignored.
		static const int sigs[] = {SIGHUP, SIGINT, SIGTERM};
		for (int sig : sigs) {
			struct sigaction old;
			if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
				signal(sig, on_signal);
		}
		installed = true;
	}
	guarded = fd;
}

#endif
