#include "unpack.h"

#include "charsets.h"
#include "platform.h"
#include "text.h"
#include "verdict.h"

#include <zlib.h>
// After zlib.h, which it needs.
#include "infback9.h"
#ifdef IPS_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// --- The zip format ------------------------------------------------------
//
// Little-endian throughout. From the end of the file: the end record
// (50 4B 05 06) gives the central directory's place and size; each of its
// records (50 4B 01 02) gives an entry's flags, method, CRC-32, stored and
// full sizes, name and the place of its local header (50 4B 03 04), after
// which, and its own name and extra field, the stored bytes follow. ZIP64
// puts the sizes and places that do not fit 32 bits in a record of its own
// before the end record (50 4B 06 06, found by 50 4B 06 07) and in each
// entry's extra field 0x0001. The directory's sizes are the ones to use:
// with flag bit 3 the local header's are zeros, and the real ones follow
// the data.

const size_t end_size = 22, central_size = 46, local_size = 30;
// The directories of real releases list under a thousand entries: past
// this many of any kind, folders too, the archive is no release.
const uint64_t records_most = 1u << 16;

uint16_t u16(const unsigned char *p)
{
	return uint16_t(p[0] | p[1] << 8);
}

uint32_t u32(const unsigned char *p)
{
	return uint32_t(u16(p)) | uint32_t(u16(p + 2)) << 16;
}

uint64_t u64(const unsigned char *p)
{
	return uint64_t(u32(p)) | uint64_t(u32(p + 4)) << 32;
}

bool at_sig(const unsigned char *p, size_t n, uint64_t at, uint32_t sig, size_t len)
{
	return at <= n && n - at >= len && u32(p + at) == sig;
}

std::string mib(uint64_t v)
{
	return std::to_string(v >> 20) + " MiB";
}

// --- Names ---------------------------------------------------------------

bool valid_utf8(const unsigned char *p, size_t n)
{
	for (size_t i = 0, len; i < n; i += len)
		if (utf8_at(p + i, n - i, len), !len)
			return false;
	return true;
}

// A Shift-JIS name as UTF-8, or false when it is not one: a byte past
// ASCII that is neither a half-width kana nor the lead of a pair, or a pair
// with no character (which would read as U+3013 like any other, and two
// folders that differ there as one).
bool shift_jis(const unsigned char *p, size_t n, std::string &utf8)
{
	utf8.clear();
	bool pairs = false;
	for (size_t i = 0; i < n; i++) {
		unsigned b = p[i];
		if (b < 0x80) {
			utf8 += char(b);
			continue;
		}
		if (b >= 0xA1 && b <= 0xDF) {
			put_utf8(utf8, 0xFF61 + (b - 0xA1));
			continue;
		}
		bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
		if (!lead || i + 1 == n || p[i + 1] < 0x40 || p[i + 1] == 0x7F || p[i + 1] > 0xFC)
			return false;
		unsigned t = p[++i], row = (b <= 0x9F ? b - 0x81 : b - 0xC1) * 2 + 1, col;
		if (t >= 0x9F)
			row++, col = t - 0x9E;
		else
			col = t - 0x3F - (t >= 0x80);
		uint32_t c = row <= jis_row_count ? jis_rows[(row - 1) * 94 + (col - 1)] : 0x3013;
		if (c == 0x3013 && !(b == 0x81 && t == 0xAC))
			return false;
		put_utf8(utf8, c);
		pairs = true;
	}
	return pairs;
}

// An entry's name as its packer meant it, as the page has read them: UTF-8
// when flagged so or when it reads as UTF-8; else Shift-JIS where it reads
// as that, as Japanese releases are packed; else code page 437, the old
// DOS one that zips without the flag use. Backslashes are folders.
std::string entry_name(const unsigned char *raw, size_t n, bool flagged_utf8)
{
	std::string s;
	if (valid_utf8(raw, n)) {
		s.assign(reinterpret_cast<const char *>(raw), n);
	} else if (flagged_utf8 || !shift_jis(raw, n, s)) {
		s.clear();
		for (size_t i = 0; i < n; i++)
			put_utf8(s, raw[i] < 0x80 ? raw[i] : cp437_high[raw[i] - 0x80]);
	}
	for (char &c : s)
		if (c == '\\')
			c = '/';
	return s;
}

// Folders, and what a Mac adds to a zip beside each file (__MACOSX/ and
// ._ files: resource forks), hold nothing of the release.
bool nothing_of_the_release(const std::string &path)
{
	if (path.empty() || path.back() == '/')
		return true;
	if (path.compare(0, 9, "__MACOSX/") == 0)
		return true;
	size_t slash = path.rfind('/');
	return path.compare(slash == std::string::npos ? 0 : slash + 1, 2, "._") == 0;
}

// --- Inflating -----------------------------------------------------------

struct entry {
	std::string path;
	uint16_t flags, method;
	uint32_t crc;
	uint64_t csize, size, local;
};

enum { inflated, damaged, overfull };

// Deflate, into out (of the stated size): overfull as soon as the data
// holds more than that.
int inflate_raw(const unsigned char *p, uint64_t n, std::vector<unsigned char> &out)
{
	z_stream s{};
	if (inflateInit2(&s, -MAX_WBITS) != Z_OK)
		return damaged;
	unsigned char spill;
	s.next_in = const_cast<Bytef *>(p);
	s.avail_in = uInt(n);
	s.next_out = out.data();
	s.avail_out = uInt(out.size());
	int z = inflate(&s, Z_FINISH);
	if (z != Z_STREAM_END && s.avail_out == 0) {
		// Full: one byte more, and the entry holds more than it says.
		s.next_out = &spill;
		s.avail_out = 1;
		z = inflate(&s, Z_FINISH);
		inflateEnd(&s);
		return z == Z_STREAM_END && s.avail_out == 1 ? inflated : s.avail_out == 0 ? overfull : damaged;
	}
	inflateEnd(&s);
	return z == Z_STREAM_END && s.total_out == out.size() ? inflated : damaged;
}

// Deflate64 is deflate with a 64 KiB window and longer matches. zlib's own
// decoder of it (contrib/infback9, kept in third_party/zlib) works through
// callbacks: all the input at once, and the output copied out until it
// would pass the stated size.
struct sink {
	std::vector<unsigned char> &out;
	size_t got;
	bool over;
};

unsigned give_all(void *desc, unsigned char **at)
{
	auto *src = static_cast<std::pair<const unsigned char *, uint64_t> *>(desc);
	*at = const_cast<unsigned char *>(src->first);
	unsigned n = unsigned(src->second);
	src->second = 0;
	return n;
}

int take_out(void *desc, unsigned char *p, unsigned n)
{
	sink &s = *static_cast<sink *>(desc);
	if (n > s.out.size() - s.got) {
		s.over = true;
		return 1;
	}
	memcpy(s.out.data() + s.got, p, n);
	s.got += n;
	return 0;
}

int inflate64(const unsigned char *p, uint64_t n, std::vector<unsigned char> &out)
{
	static unsigned char window[1 << 16];
	z_stream s{};
	if (inflateBack9Init(&s, window) != Z_OK)
		return damaged;
	std::pair<const unsigned char *, uint64_t> src{p, n};
	sink k{out, 0, false};
	int z = inflateBack9(&s, give_all, &src, take_out, &k);
	inflateBack9End(&s);
	if (k.over)
		return overfull;
	return z == Z_STREAM_END && k.got == out.size() ? inflated : damaged;
}

// --- Reading a zip -------------------------------------------------------

// The central directory's entries, files only; false with why.
bool zip_directory(const unsigned char *p, size_t n, std::vector<entry> &out, std::string &why)
{
	// The end record, searched for back from the end over its comment.
	uint64_t end = UINT64_MAX;
	for (uint64_t i = n >= end_size ? n - end_size + 1 : 0; i-- > 0 && n - i <= end_size + 0xFFFF;)
		if (u32(p + i) == 0x06054b50) {
			end = i;
			break;
		}
	if (end == UINT64_MAX) {
		why = "it is cut short or damaged: it has no central directory";
		return false;
	}
	const unsigned char *e = p + end;
	uint64_t count = u16(e + 10), dir_size = u32(e + 12), dir_at = u32(e + 16);
	if (u16(e + 4) != 0 || u16(e + 6) != 0) {
		why = "it is one part of an archive split over several";
		return false;
	}
	uint64_t dir_end = end;
	if ((count == 0xFFFF || dir_size == 0xFFFFFFFF || dir_at == 0xFFFFFFFF) && end >= 20 &&
	    u32(p + end - 20) == 0x07064b50) {
		uint64_t z = u64(p + end - 20 + 8);
		if (!at_sig(p, n, z, 0x06064b50, 56)) {
			why = "it is damaged: its ZIP64 end record is not where it says";
			return false;
		}
		count = u64(p + z + 32), dir_size = u64(p + z + 40), dir_at = u64(p + z + 48);
		dir_end = z;
	}
	if (dir_size > dir_end || dir_at > dir_end - dir_size) {
		why = "it is damaged: its central directory lies past its end";
		return false;
	}
	// Bytes in front of the zip (a self-extractor's program) move every
	// place by as much.
	uint64_t shift = dir_end - dir_size >= dir_at ? dir_end - dir_size - dir_at : 0;
	if (!at_sig(p, n, dir_at + shift, 0x02014b50, 4) && count) {
		why = "it is damaged: its central directory is not where it says";
		return false;
	}
	if (count > records_most) {
		why = "it lists " + grouped(count) + " entries: more than a release holds";
		return false;
	}
	uint64_t at = dir_at + shift, stop = dir_at + shift + dir_size;
	size_t files = 0;
	for (uint64_t k = 0; k < count; k++) {
		if (!at_sig(p, stop, at, 0x02014b50, central_size)) {
			why = "it is damaged: its central directory ends early";
			return false;
		}
		const unsigned char *c = p + at;
		size_t name_len = u16(c + 28), extra_len = u16(c + 30), comment_len = u16(c + 32);
		if (stop - at - central_size < uint64_t(name_len) + extra_len + comment_len) {
			why = "it is damaged: its central directory ends early";
			return false;
		}
		entry x{"", u16(c + 8), u16(c + 10), u32(c + 16), u32(c + 20), u32(c + 24), u32(c + 42)};
		const unsigned char *name = c + central_size, *extra = name + name_len;
		x.path = entry_name(name, name_len, x.flags & 0x800);
		// The extra field's blocks: ZIP64's sizes and place, and Info-ZIP's
		// UTF-8 name, used when it is of this very name (its CRC says so).
		for (size_t i = 0; i + 4 <= extra_len;) {
			unsigned id = u16(extra + i), len = u16(extra + i + 2);
			const unsigned char *d = extra + i + 4;
			if (i + 4 + len > extra_len)
				break;
			if (id == 0x0001) {
				size_t j = 0;
				for (uint64_t *f : {&x.size, &x.csize, &x.local})
					if (*f == 0xFFFFFFFF && j + 8 <= len)
						*f = u64(d + j), j += 8;
			} else if (id == 0x7075 && len > 5 && d[0] == 1 && u32(d + 1) == crc32(0, name, uInt(name_len)) &&
			           valid_utf8(d + 5, len - 5)) {
				x.path = entry_name(d + 5, len - 5, true);
			}
			i += 4 + len;
		}
		at += central_size + name_len + extra_len + comment_len;
		if (nothing_of_the_release(x.path))
			continue;
		if (++files > files_most) {
			why = "it holds more than " + grouped(files_most) + " files";
			return false;
		}
		x.local += shift;
		out.push_back(x);
	}
	return true;
}

const char *method_name(unsigned m)
{
	switch (m) {
	case 12: return "bzip2";
	case 14: return "LZMA";
	case 93: return "Zstandard";
	case 95: return "XZ";
	case 98: return "PPMd";
	case 99: return "AES encryption";
	default: return nullptr;
	}
}

// The zip's files; with only, that one file alone (the others not read).
bool unzip(const unsigned char *p, size_t n, std::vector<archive_file> &files, std::string &why,
           const char *only = nullptr)
{
	std::vector<entry> dir;
	if (!zip_directory(p, n, dir, why))
		return false;
	// What would be read, by the sizes stated, before any of it is: a bomb
	// is refused here.
	uint64_t total = 0;
	for (entry &x : dir) {
		archive_file f{x.path, {}, ""};
		if (only && x.path != only)
			continue;
		if (x.flags & 1) {
			f.unread = "it is encrypted";
		} else if (x.method != 0 && x.method != 8 && x.method != 9) {
			const char *m = method_name(x.method);
			f.unread = std::string("it is compressed by ") + (m ? m : "method " + std::to_string(x.method)) +
			           ", which this program does not unpack";
		} else if (x.size > entry_most) {
			f.unread = "it is larger than " + mib(entry_most) + " (" + mib(x.size) + ")";
		} else {
			total += x.size;
		}
		files.push_back(f);
	}
	if (total > all_most) {
		why = "its files would unpack to " + mib(total) + ", more than the " + mib(all_most) + " read of a release";
		return false;
	}
	size_t k = 0;
	for (entry &x : dir) {
		if (only && x.path != only)
			continue;
		archive_file &f = files[k++];
		if (!f.unread.empty())
			continue;
		if (!at_sig(p, n, x.local, 0x04034b50, local_size)) {
			why = f.path + " is damaged: its local header is not where the directory says";
			return false;
		}
		uint64_t data = x.local + local_size + u16(p + x.local + 26) + u16(p + x.local + 28);
		if (data > n || n - data < x.csize) {
			why = f.path + " is cut short: its bytes run past the end of the archive";
			return false;
		}
		const unsigned char *d = p + data;
		f.bytes.resize(size_t(x.size));
		int got = inflated;
		if (x.method == 0) {
			if (x.csize > x.size)
				got = overfull;
			else if (x.csize < x.size)
				got = damaged;
			else if (x.size)
				memcpy(f.bytes.data(), d, size_t(x.size));
		} else if (x.method == 8) {
			got = inflate_raw(d, x.csize, f.bytes);
		} else {
			got = inflate64(d, x.csize, f.bytes);
		}
		if (got == overfull) {
			why = f.path + " holds more than the archive says (" + grouped(x.size) + " bytes): refused";
			return false;
		}
		if (got == damaged) {
			why = f.path + " is damaged: it does not unpack to the " + grouped(x.size) + " bytes the archive says";
			return false;
		}
		if (crc32(0, f.bytes.data(), uInt(f.bytes.size())) != x.crc) {
			why = f.path + " is damaged: its CRC does not match";
			return false;
		}
	}
	return true;
}

// --- 7z and rar ----------------------------------------------------------

#ifdef IPS_LIBARCHIVE
// libarchive is loaded when a 7z or rar is given, not at every start: with
// what it loads in turn (ICU, libxml2, the compressors) it took 3.7 ms, more
// than checking a patch of a MiB takes.
#define LIBARCHIVE_CALLS(X)                                                                                   \
	X(archive_read_new)                                                                                   \
	X(archive_read_support_format_7zip)                                                                   \
	X(archive_read_support_format_rar)                                                                    \
	X(archive_read_support_format_rar5)                                                                   \
	X(archive_read_open_memory)                                                                           \
	X(archive_read_next_header)                                                                           \
	X(archive_read_data)                                                                                  \
	X(archive_read_free)                                                                                  \
	X(archive_error_string)                                                                               \
	X(archive_entry_filetype)                                                                             \
	X(archive_entry_pathname)                                                                             \
	X(archive_entry_pathname_utf8)                                                                        \
	X(archive_entry_size)                                                                                 \
	X(archive_entry_size_is_set)                                                                          \
	X(archive_entry_is_encrypted)

struct libarchive_calls {
#define DECLARE(f) decltype(&::f) f;
	LIBARCHIVE_CALLS(DECLARE)
#undef DECLARE
};

// The calls, or null when libarchive cannot be loaded.
const libarchive_calls *libarchive()
{
	static libarchive_calls calls;
	static int state = 0; // 0 not tried, 1 loaded, -1 not there
	if (state == 0) {
		state = -1;
		if (void *lib = dlopen("libarchive.so.13", RTLD_NOW | RTLD_LOCAL)) {
			state = 1;
#define LOAD(f)                                                                                               \
	if (!(calls.f = reinterpret_cast<decltype(&::f)>(dlsym(lib, #f))))                                    \
		state = -1;
			LIBARCHIVE_CALLS(LOAD)
#undef LOAD
		}
	}
	return state == 1 ? &calls : nullptr;
}

bool unpack_other(const unsigned char *p, size_t n, std::vector<archive_file> &files, std::string &why)
{
	const libarchive_calls *la = libarchive();
	if (!la) {
		why = "reading it needs libarchive (libarchive13), which is not installed: install it, or unpack the archive "
		      "and give its files";
		return false;
	}
	const libarchive_calls &L = *la;
	struct archive *a = L.archive_read_new();
	L.archive_read_support_format_7zip(a);
	L.archive_read_support_format_rar(a);
	L.archive_read_support_format_rar5(a);
	auto fail = [&](const std::string &what) {
		const char *e = L.archive_error_string(a);
		why = what + (e ? std::string(": ") + e : "");
		L.archive_read_free(a);
		return false;
	};
	if (L.archive_read_open_memory(a, p, n) != ARCHIVE_OK)
		return fail("it cannot be read");
	struct archive_entry *e;
	uint64_t total = 0, passed = 0;
	int r;
	while ((r = L.archive_read_next_header(a, &e)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
		// Some 7z archives list their files with no type at all: such an
		// entry is read when its name is a file's, not a folder's.
		unsigned type = unsigned(L.archive_entry_filetype(e));
		if (type != AE_IFREG && type != 0)
			continue;
		const char *utf8 = L.archive_entry_pathname_utf8(e), *raw = L.archive_entry_pathname(e);
		std::string path = utf8 ? entry_name(reinterpret_cast<const unsigned char *>(utf8), strlen(utf8), true)
		                 : raw  ? entry_name(reinterpret_cast<const unsigned char *>(raw), strlen(raw), false)
		                        : "";
		if (type == 0 && (path.empty() || path.back() == '/'))
			continue;
		if (nothing_of_the_release(path))
			continue;
		if (files.size() == files_most)
			return fail("it holds more than " + grouped(files_most) + " files");
		files.push_back({path, {}, ""});
		archive_file &f = files.back();
		bool sized = L.archive_entry_size_is_set(e);
		uint64_t size = sized ? uint64_t(L.archive_entry_size(e)) : 0;
		if (L.archive_entry_is_encrypted(e)) {
			f.unread = "it is encrypted";
			continue;
		}
		if (sized && size > entry_most) {
			f.unread = "it is larger than " + mib(entry_most) + " (" + mib(size) + ")";
			// libarchive before 3.7.5 fails the file after a skipped one
			// of a whole number of 64 KiB (its pull request 2245): such a
			// file is read through instead, while that stays in bounds.
			if (size % 65536 == 0 && passed + size <= all_most) {
				static unsigned char scratch[1 << 16];
				la_ssize_t k;
				while ((k = L.archive_read_data(a, scratch, sizeof scratch)) > 0)
					passed += uint64_t(k);
				if (k < 0)
					return fail(f.path + " cannot be unpacked");
			}
			continue;
		}
		if (sized && total + size > all_most) {
			why = "its files would unpack to more than the " + mib(all_most) + " read of a release";
			L.archive_read_free(a);
			return false;
		}
		// The stated size, and a byte more to see whether it holds more;
		// a rar's file may not say it, and is read to entry_most.
		uint64_t room = (sized ? size : entry_most) + 1;
		f.bytes.resize(size_t(sized ? room : std::min<uint64_t>(room, 1 << 20)));
		uint64_t got = 0;
		for (;;) {
			if (got == f.bytes.size() && got < room)
				f.bytes.resize(size_t(std::min<uint64_t>(room, 2 * got)));
			la_ssize_t k = L.archive_read_data(a, f.bytes.data() + got, size_t(f.bytes.size() - got));
			if (k < 0) {
				if (k == ARCHIVE_FATAL)
					return fail(f.path + " cannot be unpacked");
				const char *m = L.archive_error_string(a);
				f.unread = std::string("it cannot be unpacked") + (m ? std::string(": ") + m : "");
				f.bytes.clear();
				break;
			}
			if (k == 0)
				break;
			got += uint64_t(k);
			if (got == room) {
				if (sized) {
					why = f.path + " holds more than the archive says (" + grouped(size) + " bytes): refused";
				} else {
					f.unread = "it is larger than " + mib(entry_most);
					f.bytes.clear();
					break;
				}
				L.archive_read_free(a);
				return false;
			}
			if (total + got > all_most) {
				why = "its files unpack to more than the " + mib(all_most) + " read of a release";
				L.archive_read_free(a);
				return false;
			}
		}
		if (!f.unread.empty())
			continue;
		if (sized && got != size)
			return fail(f.path + " is damaged: it does not unpack to the " + grouped(size) + " bytes the archive says");
		f.bytes.resize(size_t(got));
		total += got;
	}
	if (r != ARCHIVE_EOF)
		return fail("it cannot be read");
	L.archive_read_free(a);
	return true;
}
#endif

// --- Word and OpenDocument text ------------------------------------------

// The character data of the XML, a paragraph a line with a blank line
// after each: the text of the elements named run (w:t; every text inside a
// paragraph where run is null) inside paragraphs (para, or heading), tab
// and line elements as a tab and a line end, and spaces elements (text:s,
// of text:c spaces) as spaces.
struct xml_words {
	const char *para, *heading, *run, *tab, *line, *spaces;
};

bool name_is(const char *p, size_t len, const char *lit)
{
	return lit && strlen(lit) == len && memcmp(p, lit, len) == 0;
}

void entity(const char *p, size_t len, std::string &out)
{
	static const struct {
		const char *name;
		char c;
	} named[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
	for (const auto &e : named)
		if (name_is(p, len, e.name))
			return void(out += e.c);
	if (len > 1 && p[0] == '#') {
		bool hex = p[1] == 'x' || p[1] == 'X';
		uint32_t c = uint32_t(strtoul(std::string(p + 1 + hex, len - 1 - hex).c_str(), nullptr, hex ? 16 : 10));
		if (c && c < 0x110000 && (c < 0xD800 || c > 0xDFFF))
			put_utf8(out, c);
	}
}

std::string xml_text(const std::vector<unsigned char> &xml, const xml_words &w)
{
	std::string out;
	const char *p = reinterpret_cast<const char *>(xml.data()), *end = p + xml.size();
	int in_para = 0, in_run = 0;
	while (p < end) {
		if (*p != '<') {
			const char *stop = static_cast<const char *>(memchr(p, '<', size_t(end - p)));
			if (!stop)
				stop = end;
			if (in_para && (w.run ? in_run : 1))
				for (const char *q = p; q < stop; q++) {
					if (*q == '&') {
						const char *semi = static_cast<const char *>(memchr(q, ';', size_t(stop - q)));
						if (semi && semi - q < 12) {
							entity(q + 1, size_t(semi - q - 1), out);
							q = semi;
							continue;
						}
					}
					out += *q == '\n' || *q == '\r' || *q == '\t' ? ' ' : *q;
				}
			p = stop;
			continue;
		}
		const char *close = static_cast<const char *>(memchr(p, '>', size_t(end - p)));
		if (!close)
			break;
		if (p + 4 <= end && memcmp(p, "<!--", 4) == 0) {
			static const char comment_end[] = "-->";
			const char *c = std::search(p, end, comment_end, comment_end + 3);
			p = c == end ? end : c + 3;
			continue;
		}
		bool ending = p[1] == '/', empty = close[-1] == '/';
		const char *name = p + 1 + ending, *name_end = name;
		while (name_end < close && !strchr(" \t\r\n/", *name_end))
			name_end++;
		size_t len = size_t(name_end - name);
		if (name_is(name, len, w.para) || name_is(name, len, w.heading)) {
			if (ending) {
				in_para -= in_para > 0;
				out += "\n\n";
			} else if (!empty) {
				in_para++;
			}
		} else if (name_is(name, len, w.run) && !empty) {
			in_run += ending ? -(in_run > 0) : 1;
		} else if (in_para && !ending && name_is(name, len, w.tab)) {
			out += '\t';
		} else if (in_para && !ending && name_is(name, len, w.line)) {
			out += '\n';
		} else if (in_para && !ending && name_is(name, len, w.spaces)) {
			// text:c="3" says how many; one without it is one.
			unsigned k = 1;
			static const char count[] = "c=\"";
			const char *c = std::search(name_end, close, count, count + 3);
			if (c != close)
				k = unsigned(strtoul(c + 3, nullptr, 10));
			out.append(std::min(k, 1000u), ' ');
		}
		p = close + 1;
	}
	return out;
}

} // namespace

packing packing_of(const unsigned char *p, size_t n)
{
	// PKZIP once began a zip that could have been split with "PK00".
	if (n >= 8 && memcmp(p, "PK00PK\x03\x04", 8) == 0)
		return pack_zip;
	if (n >= 4 && (memcmp(p, "PK\x03\x04", 4) == 0 || memcmp(p, "PK\x05\x06", 4) == 0))
		return pack_zip;
	if (n >= 6 && memcmp(p, "7z\xBC\xAF\x27\x1C", 6) == 0)
		return pack_7z;
	if (n >= 7 && memcmp(p, "Rar!\x1A\x07", 6) == 0 && (p[6] == 0 || (p[6] == 1 && n >= 8 && p[7] == 0)))
		return pack_rar;
	return pack_none;
}

bool unpack_reads(packing f)
{
#ifdef IPS_LIBARCHIVE
	return f != pack_none;
#else
	return f == pack_zip;
#endif
}

const char *packing_name(packing f)
{
	return f == pack_zip ? "zip" : f == pack_7z ? "7z" : f == pack_rar ? "rar" : "other";
}

bool unpack(const unsigned char *p, size_t n, std::vector<archive_file> &files, std::string &why)
{
	files.clear();
	packing f = packing_of(p, n);
	if (f == pack_none) {
		why = "it is not a zip, 7z or rar archive";
		return false;
	}
	if (n > all_most) {
		why = "it is larger than " + mib(all_most) + ", more than a release needs";
		return false;
	}
	if (!unpack_reads(f)) {
		why = std::string("this build of the program does not unpack ") + packing_name(f) +
		      " archives: unpack it and give its files";
		return false;
	}
	bool ok = f == pack_zip ? unzip(p, n, files, why) :
#ifdef IPS_LIBARCHIVE
	                           unpack_other(p, n, files, why);
#else
	                           false;
#endif
	if (!ok)
		files.clear();
	return ok;
}

bool unpack_file(const char *name, std::vector<archive_file> &files, std::string &why)
{
	int fd = open_input(name);
	if (fd < 0) {
		why = std::string("cannot open it: ") + strerror(errno);
		return false;
	}
	uint64_t size;
	if (!size_of(fd, size)) {
		close_file(fd);
		why = "it is not a regular file";
		return false;
	}
	if (size > all_most) {
		close_file(fd);
		why = "it is larger than " + mib(all_most) + ", more than a release needs";
		return false;
	}
	std::vector<unsigned char> bytes(static_cast<size_t>(size));
	size_t got = 0;
	while (got < bytes.size()) {
		long k = read_file(fd, bytes.data() + got, bytes.size() - got);
		if (k <= 0) {
			why = k < 0 ? std::string("cannot read it: ") + strerror(errno) : "it shrank while read";
			close_file(fd);
			return false;
		}
		got += size_t(k);
	}
	close_file(fd);
	return unpack(bytes.data(), bytes.size(), files, why);
}

bool is_document(const std::vector<archive_file> &files)
{
	for (const archive_file &f : files)
		if (f.path == "[Content_Types].xml" || f.path == "mimetype")
			return true;
	return false;
}

bool document_text(const unsigned char *p, size_t n, std::string &utf8)
{
	if (packing_of(p, n) != pack_zip)
		return false;
	std::vector<archive_file> files;
	std::string why;
	static const xml_words word{"w:p", nullptr, "w:t", "w:tab", "w:br", nullptr};
	static const xml_words open_document{"text:p", "text:h", nullptr, "text:tab", "text:line-break", "text:s"};
	// A .docx holds word/document.xml; an .odt says what it is in its
	// entry mimetype, and holds content.xml.
	if (unzip(p, n, files, why, "word/document.xml") && files.size() == 1 && files[0].unread.empty()) {
		utf8 = xml_text(files[0].bytes, word);
		return true;
	}
	files.clear();
	static const char odt[] = "application/vnd.oasis.opendocument.text";
	if (!unzip(p, n, files, why, "mimetype") || files.size() != 1 || files[0].bytes.size() < sizeof odt - 1 ||
	    memcmp(files[0].bytes.data(), odt, sizeof odt - 1) != 0)
		return false;
	files.clear();
	if (!unzip(p, n, files, why, "content.xml") || files.size() != 1 || !files[0].unread.empty())
		return false;
	utf8 = xml_text(files[0].bytes, open_document);
	return true;
}
