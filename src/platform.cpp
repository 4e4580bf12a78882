#include "platform.h"

#include <sys/stat.h>

#ifdef _WIN32

#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

bool ready_standard_streams()
{
	_setmode(_fileno(stdout), _O_BINARY);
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

FILE *open_file(const char *name, const char *mode)
{
	wchar_t *wname = wide_of(name), *wmode = wide_of(mode);
	FILE *fp = wname && wmode ? _wfopen(wname, wmode) : nullptr;
	if (!wname || !wmode)
		errno = EINVAL;
	free(wname);
	free(wmode);
	return fp;
}

bool same_file(FILE *fp, const char *name)
{
	// st_ino means nothing on Windows; the volume and file index do.
	wchar_t *wname = wide_of(name);
	if (!wname)
		return false;
	HANDLE o = CreateFileW(wname, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
	                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
	free(wname);
	if (o == INVALID_HANDLE_VALUE)
		return false;
	BY_HANDLE_FILE_INFORMATION a, b;
	HANDLE i = (HANDLE)_get_osfhandle(_fileno(fp));
	bool same = GetFileType(i) == FILE_TYPE_DISK && GetFileInformationByHandle(i, &a) &&
	            GetFileInformationByHandle(o, &b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
	            a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
	CloseHandle(o);
	return same;
}

#else

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

bool ready_standard_streams()
{
	// A closed descriptor is taken by /dev/null opened for reading only:
	// the report then fails to be written, as it does on a closed one.
	for (int fd = 0; fd < 3; fd++)
		if (fcntl(fd, F_GETFD) == -1 && errno == EBADF && open("/dev/null", O_RDONLY) != fd)
			return false;
	signal(SIGPIPE, SIG_IGN);
	return true;
}

char **utf8_args(int &, char **argv)
{
	return argv;
}

FILE *open_file(const char *name, const char *mode)
{
	return fopen(name, mode);
}

bool same_file(FILE *fp, const char *name)
{
	struct stat a, b;
	return fstat(fileno(fp), &a) == 0 && stat(name, &b) == 0 && a.st_dev == b.st_dev &&
	       a.st_ino == b.st_ino && !S_ISCHR(a.st_mode);
}

#endif

bool is_dir(FILE *fp)
{
	struct stat st;
	return fstat(fileno(fp), &st) == 0 && (st.st_mode & S_IFMT) == S_IFDIR;
}
