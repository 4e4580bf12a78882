#include "platform.h"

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

// MinGW's runtime expands wildcards in the narrow arguments where a build
// asks it to; this one says it must not, as utf8_args does not either.
extern "C" {
int _dowildcard = 0;
}

// Whether descriptor fd is on no file: closed, or, as in a program started
// without standard streams, on a handle that is none.
static bool on_no_file(int fd)
{
	HANDLE h = (HANDLE)_get_osfhandle(fd);
	if (h == INVALID_HANDLE_VALUE || h == (HANDLE)-2 || h == nullptr)
		return true;
	SetLastError(NO_ERROR);
	return GetFileType(h) == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR;
}

bool ready_standard_streams()
{
	// A descriptor on no file is given NUL opened for reading only, as
	// elsewhere /dev/null takes a closed one: the report then fails to be
	// written, and no file is taken for standard output that is not it.
	for (int fd = 0; fd < 3; fd++) {
		if (!on_no_file(fd))
			continue;
		int nul = _open("NUL", _O_RDONLY | _O_BINARY | _O_NOINHERIT);
		if (nul < 0)
			return false;
		if (nul != fd) {
			bool ok = _dup2(nul, fd) == 0;
			_close(nul);
			if (!ok)
				return false;
		}
	}
	_setmode(1, _O_BINARY);
	_setmode(2, _O_BINARY);
	// A console shows the UTF-8 of file names as it is written.
	DWORD mode;
	if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode))
		SetConsoleOutputCP(CP_UTF8);
	return true;
}

// The runtime's own parser of the wide command line; its last but one
// argument asks it to expand wildcards, which it is not asked to.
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
	if (__wgetmainargs(&wargc, &wargv, &wenv, 0, &si) != 0)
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

int duplicate(int fd)
{
	return _dup(fd);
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

bool sync_file(int fd)
{
	return _commit(fd) == 0;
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

// The path that a handle ends at, after every link; false when unknown.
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
	file_kind ka = kind_of(a), kb = kind_of(b);
	if (ka == kind_device || kb == kind_device || (ka != kb && ka != kind_other && kb != kind_other))
		return false;
	// st_ino means nothing on Windows; the file's id on its volume does.
	// Where a file system gives none, the older index is tried, then the
	// final paths; where none of them is known, as for an anonymous pipe,
	// the two cannot be told apart.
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
static wchar_t *volatile guarded_name = nullptr;
static volatile int guarded_temp = -1;

static void on_signal(int sig)
{
	int fd = guarded;
	if (fd >= 0)
		_chsize_s(fd, 0);
	wchar_t *name = guarded_name;
	int temp = guarded_temp;
	if (name && temp >= 0)
		_close(temp);
	if (name)
		DeleteFileW(name);
	signal(sig, SIG_DFL);
	raise(sig);
}

static void install_guard()
{
	static bool installed;
	if (!installed) {
		signal(SIGINT, on_signal);
		signal(SIGTERM, on_signal);
		installed = true;
	}
}

void guard_output(int fd)
{
	install_guard();
	guarded = fd;
}

void guard_temp(const char *name, int fd)
{
	install_guard();
	wchar_t *old = guarded_name;
	guarded_temp = fd;
	guarded_name = name ? wide_of(name) : nullptr;
	free(old);
}

int create_new(const char *name)
{
	return open_wide(name, _O_RDWR | _O_CREAT | _O_EXCL);
}

// errno for the last failure of a call on a file's name.
static void set_errno_from_last_error()
{
	DWORD e = GetLastError();
	errno = e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS ? EEXIST
	        : e == ERROR_ACCESS_DENIED || e == ERROR_SHARING_VIOLATION ? EACCES
	        : e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? ENOENT
	        : e == ERROR_DISK_FULL ? ENOSPC : EIO;
}

bool move_file(const char *from, const char *to, bool replace)
{
	wchar_t *wf = wide_of(from), *wt = wide_of(to);
	bool ok = wf && wt &&
	          MoveFileExW(wf, wt, MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0));
	if (!ok)
		wf && wt ? set_errno_from_last_error() : (void)(errno = EINVAL);
	free(wf);
	free(wt);
	return ok;
}

bool remove_file(const char *name)
{
	wchar_t *w = wide_of(name);
	bool ok = w && DeleteFileW(w);
	if (!ok)
		w ? set_errno_from_last_error() : (void)(errno = EINVAL);
	free(w);
	return ok;
}

// By the reparse point's tag: a file that a cloud service keeps on demand
// is a reparse point too, and no link.
bool is_link(const char *name)
{
	wchar_t *w = wide_of(name);
	WIN32_FIND_DATAW d;
	HANDLE h = w ? FindFirstFileW(w, &d) : INVALID_HANDLE_VALUE;
	free(w);
	if (h == INVALID_HANDLE_VALUE)
		return false;
	FindClose(h);
	return (d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
	       (d.dwReserved0 == IO_REPARSE_TAG_SYMLINK || d.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
}
