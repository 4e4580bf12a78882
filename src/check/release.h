// What a patch's release says about the ROM it was made for: its own file
// name, the readmes beside it, and the other patches of the release (a
// BPS or UPS file holds the size of the file it was made for; a twin IPS
// may carry the same bytes 512 bytes away). Each says it as votes, and the
// votes are weighed with the bytes' own judgement in one place, combine().
//
// A vote is strong or it is not: a strong vote can decide; any other can
// only stop a verdict. Votes that disagree, with each other or with the
// bytes, give "cannot tell", and every vote is shown with its evidence (the
// readme's own sentence, the sibling's name and size) for the user to judge.
#ifndef RELEASE_H
#define RELEASE_H

#include "lineup.h"
#include "names.h"
#include "verdict.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// What a file of the release is, told by its first bytes.
enum release_kind {
	release_ips,    // "PATCH"
	release_bps,    // "BPS1"
	release_ups,    // "UPS1"
	release_xdelta, // D6 C3 C4: VCDIFF, as xdelta writes it; not read
	release_other,  // a readme, if it reads as text
};
release_kind kind_by_content(const unsigned char *p, size_t n);
// Whether a file of that kind is a patch (for the readmes' ties and scope).
bool is_patch_kind(release_kind k);

// The rules of the release's evidence, as data: each vote names one.
enum release_rule_id {
	rule_readme,         // a readme's statement
	rule_readme_size,    // a ROM size a readme states
	rule_sibling_lined,  // a BPS or UPS sibling lined up with this patch, and its source size
	rule_sibling_named,  // a BPS or UPS sibling of the same name that cannot be lined up
	rule_twin_bytes,     // another IPS carries the same bytes 512 bytes away
	rule_marker_twin,    // a header marker in the name, beside a twin of the other marker
	rule_marker,         // a header marker in the name, with no twin
	rule_readme_shared,  // a readme's untied statement, where another patch it speaks for points the other way
	rule_readme_general, // a readme's statement that does not say it is of this patch's ROM
	n_release_rules
};
// Each with its name, weight (3 strong, 2 fair, 1 weak: only 3 can decide)
// and reason, by its id; a clue of a vote names its row.
extern const rule_row release_rules[n_release_rules];
const int strong = 3;

struct vote {
	pointing way;
	release_rule_id rule;
	std::string text; // the evidence, as the user can check it
};

// Whether a readme at readme_path speaks for the patch at patch_path: it
// sits in the patch's folder or a folder above it, or below one of those
// in folders that hold none of the release's patches (a docs folder).
bool in_scope(const std::string &patch_path, const std::string &readme_path,
              const std::vector<std::string> &patch_paths);

// Reads the release: the patch at patch_path (its bytes, for the twins
// and siblings) and each file of files, and says what each tells in
// votes, and in notes (points_neither) what could not be used and why.
struct release_view {
	std::vector<vote> votes;
	std::vector<clue> notes;
	bool ines = false; // the patch writes an iNES header
};
release_view read_release(const std::string &patch_path, const std::vector<std::string> &files);
// The same, for files that may be held in memory: an archive's entries.
struct release_file {
	std::string path;                               // on disk, or the entry's path inside its archive
	const std::vector<unsigned char> *bytes = nullptr; // the entry's bytes, or null: read from path
	std::string unread;                             // why an entry's bytes could not be had, or empty
};
release_view read_release(const release_file &patch, const std::vector<release_file> &files);

// What the readmes of one archive say whichever of its patches is judged:
// whether each is text, and its text, told once for all of them, by the
// address of the entry's bytes (which must outlive it). Up to memo_most
// bytes of text are kept in all; the rest is read again each time.
struct release_memo {
	struct text {
		bool known = false; // whether it is text has been told
		bool is_text = false;
		bool read = false; // utf8 holds the text
		std::string utf8;
	};
	std::map<const std::vector<unsigned char> *, text> texts;
	size_t bytes = 0;
};
const size_t memo_most = 4u << 20;
release_view read_release(const release_file &patch, const std::vector<release_file> &files, release_memo &memo);

// The verdict of the bytes and of the release together, with every clue:
// any disagreement is "cannot tell"; strong votes decide unless the bytes
// say the opposite; with none, the bytes decide unless a vote is against
// them; a patch that writes an iNES header is never judged "with".
judgement combine(const judgement &bytes, const release_view &release);

#endif
