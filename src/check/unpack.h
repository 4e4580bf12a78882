// A release as downloaded: the files of its .zip, .7z or .rar, read into
// memory within bounds that are the same in every build, and the text of a
// Word 2007 (.docx) or OpenDocument (.odt) readme, which is a zip of XML.
// Nothing in an archive is run or written anywhere: its files are only
// handed to the checker as bytes.
//
// A zip's entries are stored, deflated or Deflate64 (method 9, as some
// packers write every release), all through zlib; 7z and rar through
// libarchive, in the builds that have it (unpack_reads says which).
#ifndef UNPACK_H
#define UNPACK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The bounds. A file past entry_most is listed but not read (real
// releases' files are under 20 MiB); the files read, together, and the
// archive itself stay within all_most, or it is refused whole; and so is
// one of more than files_most files that can matter (folders and a Mac's
// resource forks, __MACOSX/ and ._ files, are not counted).
const uint64_t entry_most = uint64_t(64) << 20;
const uint64_t all_most = uint64_t(256) << 20;
const size_t files_most = 4096;

enum packing { pack_none, pack_zip, pack_7z, pack_rar };
// Told by the first bytes (8 are enough).
packing packing_of(const unsigned char *p, size_t n);
// Whether this build reads the format: 7z and rar need libarchive, which
// the Windows and WebAssembly builds have not.
bool unpack_reads(packing f);
// "zip", "7z", "rar"
const char *packing_name(packing f);

struct archive_file {
	std::string path; // inside the archive, as UTF-8, its folders split by '/'
	std::vector<unsigned char> bytes;
	std::string unread; // why its bytes were not read (encrypted, too large, ...), or empty when they were
};

// The archive's files, in its own order, from the n bytes at p; or false
// and one line in why that says why the archive is refused: damaged, a
// file that holds more than the archive says, past the bounds.
bool unpack(const unsigned char *p, size_t n, std::vector<archive_file> &files, std::string &why);
// The same, for the archive file called name (UTF-8 on Windows).
bool unpack_file(const char *name, std::vector<archive_file> &files, std::string &why);

// Whether the files are a document's rather than a release's: Office's
// ([Content_Types].xml) and OpenDocument's (mimetype) are zips too.
bool is_document(const std::vector<archive_file> &files);

// A .docx's or .odt's text: the runs of each paragraph in the document's
// order, a line a paragraph, as UTF-8. False when p holds neither.
bool document_text(const unsigned char *p, size_t n, std::string &utf8);

#endif
