#include "platform.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <string>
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

int duplicate(int fd)
{
	return fcntl(fd, F_DUPFD_CLOEXEC, 0);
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

bool sync_file(int fd)
{
	while (fsync(fd) != 0)
		if (errno != EINTR)
			return false;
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
	while (ftruncate(fd, 0) != 0)
		if (errno != EINTR)
			return false;
	return true;
}

static volatile sig_atomic_t guarded = -1;
static const char *volatile guarded_name = nullptr;
static volatile sig_atomic_t guarded_temp = -1;

// Only what is safe in a signal handler: ftruncate, close, unlink, signal
// and raise.
static void on_signal(int sig)
{
	int fd = guarded;
	if (fd >= 0)
		empty_file(fd); // where it fails, nothing more can be done here
	const char *name = guarded_name;
	int temp = guarded_temp;
	if (name && temp >= 0)
		close(temp);
	if (name)
		unlink(name);
	signal(sig, SIG_DFL);
	raise(sig);
}

static void install_guard()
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
}

void guard_output(int fd)
{
	install_guard();
	guarded = fd;
}

void guard_temp(const char *name, int fd)
{
	install_guard();
	guarded_temp = fd;
	guarded_name = name;
}

int create_new(const char *name)
{
	return open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

// The folder that holds name, synced, so that a move into it is on the disk.
static bool sync_folder_of(const char *name)
{
	std::string dir(name);
	size_t slash = dir.rfind('/');
	dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
	int fd = open(dir.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
	if (fd < 0)
		return false;
	bool ok = sync_file(fd);
	close(fd);
	return ok;
}

bool move_file(const char *from, const char *to, bool replace)
{
	if (replace) {
		if (rename(from, to) != 0)
			return false;
	} else if (link(from, to) == 0) {
		// A link fails where to exists, at that moment: nothing is replaced.
		unlink(from);
	} else if (errno == EPERM || errno == ENOSYS || errno == EOPNOTSUPP || errno == EMLINK) {
		// A file system without links (FAT, say, or the page's memory):
		// look, then move, which leaves a moment between the two.
		struct stat st;
		if (lstat(to, &st) == 0) {
			errno = EEXIST;
			return false;
		}
		if (rename(from, to) != 0)
			return false;
	} else {
		return false;
	}
	// The file's bytes are on the disk already. Where the folder cannot be
	// synced, a crash may lose the new name, never leave part of a file
	// under it: the move is done either way.
	sync_folder_of(to);
	return true;
}

bool remove_file(const char *name)
{
	return unlink(name) == 0;
}

bool is_link(const char *name)
{
	struct stat st;
	return lstat(name, &st) == 0 && S_ISLNK(st.st_mode);
}
