// What a release's readmes say about the ROM its patches are for: the
// statements of a readme's text (text.h reads it from the file's bytes)
// that point to a ROM with the 512-byte copier header or without it.
// A pure function of the text: time and memory are linear in its size.
#ifndef README_H
#define README_H

#include "clue.h"
#include "text.h"

#include <cstddef>
#include <string>
#include <vector>

// One statement of a readme that says which ROM a patch is for.
struct statement {
	pointing way;              // points_with or points_without (neutral statements are not returned)
	std::string text;          // the sentence as UTF-8, whitespace collapsed, at most ~200 bytes (cut with "…" on a character boundary), for quoting
	std::vector<size_t> tied;  // indices into names of the patches it names or ties itself to; empty when untied
	bool size;                 // it says so by a stated ROM size rather than in words
	bool names_other = false;  // untied, but it names an IPS file that is none of names
	bool about = true;         // it speaks of this patch's ROM: an order, "your ROM", what the patch needs or does
};

// The statements of a readme's text (from readme_text) about the ROM its
// patches are for. names: the file names (no folder) of the IPS patches of
// the release, so that a statement that names one file ("X.ips", a quoted
// word of a name, a legend "nh: patch for headerless ROM") is tied to it.
// Names are compared as UTF-8, without regard to ASCII case. Repeats of one
// reading (the same way, kind and ties) are returned at most a few times,
// so that the list stays short for any text.
std::vector<statement> readme_statements(const std::string &utf8, const std::vector<std::string> &names);

// What the sentence that holds a hash says of its ROM, read with the words
// of its language as a readme's statements are: that it is a ROM not to
// use ("Does not work with the Rev A ROM", "bad dump"), the patched result
// ("Translated ROM", "ROM traduite"), or no ROM at all (an archive's, an
// MSU-1 pack's, a thanks to another group), or the ROM before patching
// ("元のROM", "ROM originale"); hash_unsaid when none of these.
enum hash_words { hash_unsaid, hash_avoid, hash_result, hash_not_rom, hash_original };
hash_words hash_words_of(const std::string &utf8);

// text with each run of the characters of spaces made one space, and none
// left at either end.
std::string spaces_folded(const std::string &text, const char *spaces);

#endif
