// What differs between the systems the program runs on: one function a need,
// kept by platform_posix.cpp or platform_windows.cpp, whichever the build
// chooses. Files are used through their descriptors, the same on every
// system. Each promise here holds on both, or says where it does not.
#ifndef PLATFORM_H
#define PLATFORM_H

#ifdef _WIN32
#include <winsock2.h> // htonl and the others
#else
#include <arpa/inet.h>
#endif

#include <cstddef>
#include <cstdint>

// Readies the standard streams before any file is opened; false when that
// cannot be done. Descriptors 0 to 2 that are on no file (closed, or never
// given, as to a program that a window's program starts) are given the null
// device, opened for reading only, so that no file of the program's becomes
// its standard output, none is taken for it, and the report fails to be
// written; a reader of the report that goes away, or a file-size limit,
// makes writes fail instead of ending the run; and on Windows too every line
// ends in LF alone, byte for byte as elsewhere.
bool ready_standard_streams();

// The program's arguments, as UTF-8, each as the shell passed it: no
// pattern such as *.ips is expanded here, so that a pattern the shell left
// alone is a name that cannot be opened, never a list of files of which the
// second would be overwritten. On Windows they are taken from the wide
// command line, so that any name the system allows comes through, but for a
// UTF-16 surrogate without its pair, which no UTF-8 holds: it becomes U+FFFD.
char **utf8_args(int &argc, char **argv);

// Opens a name (UTF-8 on Windows, any bytes elsewhere) for reading, or for
// writing without emptying it (created where it does not exist): -1 and
// errno when it cannot be.
int open_input(const char *name);
int open_output(const char *name);
// Opens a name for reading only to learn its kind, size or first bytes: it
// never waits, as opening a FIFO that has no writer would.
int open_for_size(const char *name);
int close_file(int fd);
// A second descriptor on the file open as fd; -1 and errno when there is
// none.
int duplicate(int fd);

// Reads up to n bytes: 0 only at the end of the file, -1 and errno on a
// failure. Interrupted reads are retried.
long read_file(int fd, void *p, size_t n);
// Writes all n bytes, waiting where the reader is slow, or fails with errno.
bool write_file(int fd, const void *p, size_t n);
// Writes n bytes at offset off, leaving the file's position where it was.
bool write_at(int fd, uint64_t off, const void *p, size_t n);
// Returns once what was written to fd is on the disk; false and errno when
// it cannot be put there.
bool sync_file(int fd);

// What a descriptor is open on.
enum file_kind {
	kind_regular, // stores what is written, and can be emptied
	kind_device,  // a character device: stores nothing, such as /dev/null
	kind_stream,  // a pipe, FIFO or socket: what is written is gone
	kind_dir,
	kind_other,
};
file_kind kind_of(int fd);
// The size of the file open as fd; false when it has none to tell.
bool size_of(int fd, uint64_t &size);

// Whether two descriptors are open on the same file, under whatever path or
// link. A character device stores nothing, so two uses of it never
// overwrite each other: it is never the same file; nor are two files of
// different kinds. Where the system cannot tell, they are taken to be the
// same, as a wrong "no" could lose a file; Windows tells no identity for
// some kinds of file, such as pipes.
bool same_file(int a, int b);

// Empties a regular file open as fd; false and errno when it cannot.
// Interrupted calls are retried.
bool empty_file(int fd);

// While fd is the output, being ended by an interrupt, a hang-up or a
// termination request first empties it (when it is a regular file), so
// that a cut patch never reads as a whole one; -1 stops that. Windows has
// no hang-up signal: a closed console (or Ctrl-Break) ends the program
// without this; and its Ctrl-C handler runs on a thread of its own, beside
// the conversion, whose next write may still land after the output is
// emptied. There the magic, written last, is what keeps the output from
// reading as whole.
void guard_output(int fd);

// A file made whole before it takes its name: created under a name of its
// own, written, synced and then moved onto the name it is for, so that the
// name holds either what it held or the whole new file, never a part.
//
// Creates a new file at name for reading and writing; -1 and errno (EEXIST
// among them) when it cannot, or when something is there already.
int create_new(const char *name);
// Moves the file at from onto to, in the same folder. Without replace, a
// file at to stays as it is and the move fails with EEXIST, at the moment
// of the move and not only before it. Once it returns true, the move is on
// the disk where the folder can be synced; where it cannot, a crash may
// undo the move, never leave part of a file under to.
bool move_file(const char *from, const char *to, bool replace);
// Removes the file at name; false and errno when it cannot.
bool remove_file(const char *name);
// Whether the name is itself a link to elsewhere, not followed: a symbolic
// link, dangling or not (on Windows, a symbolic link or a junction). Moving a file onto such a name replaces the link, not what it
// points to.
bool is_link(const char *name);
// While name is set, being ended by an interrupt, a hang-up or a
// termination request first closes fd (when it is not -1), on which the file
// is open, and removes the file at name, so that a file half made is not left
// behind; null stops that. name must stay valid. Windows cannot remove a
// file that is open, hence the close; the same limits hold there as for
// guard_output.
void guard_temp(const char *name, int fd);

#endif
