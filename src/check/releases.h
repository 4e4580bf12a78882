// The --release files as a program is given them, read as a release: any
// file from its path, an archive's entries (.zip, .7z, .rar) from memory,
// and a Word or OpenDocument readme as the one file it is. Both programs
// that judge a patch read them here, so that they weigh the same evidence.
#ifndef RELEASES_H
#define RELEASES_H

#include "release.h"
#include "unpack.h"

#include <string>
#include <vector>

// Whether the file called name is an archive, by its first bytes.
bool is_archive(const char *name);

// The files of the release, for read_release and release_hashes. An archive
// that holds the patch (mine, its bytes, when not null) as one of its
// entries gives the rest as they are placed in it, and my_path the patch's
// place there, so that its folder says which readmes speak for it; any
// other archive's entries are placed in a folder of the archive's name, as
// if unpacked beside it. files point into unpacked, which must outlive
// them. False, with the archive's name in failed and the reason in why,
// for an archive that cannot be read: the release it holds would be
// missing.
bool release_files(const std::vector<std::string> &release, const std::vector<unsigned char> *mine,
                   std::vector<release_file> &files, std::vector<std::vector<archive_file>> &unpacked,
                   std::string &my_path, std::string &failed, std::string &why);

// The patch on disk at patch_path and its --release files, as the two
// functions take them: the patch's bytes are read (whole, up to entry_most)
// only where an archive may hold it. Its files point into it: it is filled
// where it stays, never copied.
struct patch_release {
	release_file patch;
	std::vector<release_file> files;
	std::vector<unsigned char> mine;
	std::vector<std::vector<archive_file>> unpacked;
};
bool read_patch_release(const char *patch_path, const std::vector<std::string> &release, patch_release &pr,
                        std::string &failed, std::string &why);

#endif
