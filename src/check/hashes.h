// The hashes a release names, and which ROM each one names: the ROM to patch,
// the patched result, a ROM first patched by something else, or the ROM of
// another file of the release. A readme says it in words ("your ROM should
// have CRC32 ...", "after patching: MD5 ..."); a BPS or UPS file carries the
// CRC32 of its source and of its target.
#ifndef HASHES_H
#define HASHES_H

#include "release.h"
#include "rom.h"

#include <string>
#include <vector>

enum hash_kind { hash_crc32, hash_md5, hash_sha1 };

enum hash_role {
	role_base,       // the ROM to patch
	role_prepatched, // the ROM to patch, once something else has patched it
	role_result,     // the ROM once patched
	role_none,       // a changelog's version, a patch file's own: no ROM's
};

// Whether the release said the hash is of a file with the header; where it
// says nothing, the convention is that hashes are of the ROM without it.
enum hash_state { state_unsaid, state_with, state_without };

struct named_hash {
	hash_kind kind;
	std::string hex; // upper case
	hash_role role;
	hash_state state;
	std::string where; // the release's file that names it
	std::string quote; // what it says, to quote
	std::string file;  // the release's patch it is tied to; empty for none
	bool sibling = false; // a BPS or UPS file's, not a readme's
};

// The hashes in a readme's text (UTF-8). names: the file names (no folder)
// of the release's patches, this patch first, so that a hash tied to one of
// them by name is known to be that file's. where names the readme.
std::vector<named_hash> hashes_in_text(const std::string &utf8, const std::vector<std::string> &names,
                                       const std::string &where);

// The CRC32s a BPS or UPS file ends with, of its source and its target, as
// named hashes; none when the file is too short for them.
std::vector<named_hash> sibling_hashes(const unsigned char *p, size_t n, const std::string &where);

// All the hashes the release's files name for the patch at patch_path: its
// readmes' and its BPS or UPS siblings' of the same name (a twin's too).
std::vector<named_hash> release_hashes(const std::string &patch_path, const std::vector<std::string> &files);
// The same for files as the release's reader takes them: an archive's
// entries as they are held, any other file from its path.
std::vector<named_hash> release_hashes(const release_file &patch, const std::vector<release_file> &files);

const char *kind_name(hash_kind k);

// What a ROM is, against what the release names.
struct rom_match {
	bool named = false;        // the release names the ROM to patch
	const named_hash *hit = nullptr; // the ROM-to-patch hash it has, or null
	bool bare = false;         // hit once its header is removed
	const named_hash *result = nullptr;  // a patched result's hash it has
	const named_hash *other = nullptr;   // another file's ROM-to-patch hash it has
};
rom_match match_rom(const rom_identity &id, const std::vector<named_hash> &named);

// The `rom:` line for a ROM the release names (named is true): that it
// matches, or that it does not and what may be wrong.
std::string rom_line(const rom_identity &id, const rom_match &m, const std::vector<named_hash> &named);
// The rom: line as data, its fields split by tabs: "identity match KIND HEX
// ROLE FORM" (ROLE base or prepatched, FORM as-is or headerless: whether the
// header had to be removed), or "identity mismatch CRC32 BARE CAUSE" (the
// ROM's CRC32, that without its header or "-", and CAUSE patched, revision,
// bad-dump or unknown).
std::string identity_data(const rom_identity &id, const rom_match &m);

// The note on the cartridge's internal checksum, or empty where the ROM has
// no internal header that can be read.
std::string internal_sum_note(const rom_identity &id);

// Whether the result of patching has a hash that the release names as the
// patched result: 1 it has, 0 it has none of them, -1 none is named.
int result_matches(const hashes &h, const std::vector<named_hash> &named, const named_hash **hit);

#endif
