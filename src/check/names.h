// What a patch's file name says about the ROM it was made for: a header
// marker ("(Header)", "_unheadered", "-nohdr", "_H"), read with the words
// of words.h, the same that readmes are read with.
#ifndef NAMES_H
#define NAMES_H

#include "clue.h"

#include <string>

// A header marker in a file name: its way (points_neither when it has
// none or markers both ways), whether it is a short suffix (_H, _NH, ...)
// rather than a word, and the name without it, folded, to find its twin.
struct name_marker {
	pointing way;
	bool suffix;
	std::string marker; // as the name writes it
	std::string base;   // the name's letters and digits without the marker, lower case
};
name_marker marker_of(const std::string &file_name);

// The last part of a path ("a/b/c.ips" -> "c.ips").
std::string file_part(const std::string &path);

// A file name without its extension: ".ips", ".IPS", ".bps", never a dot
// that begins the name or a part of it longer than a file type.
std::string stem_of(const std::string &name);

// A name's letters and digits, lower case: names that differ only in
// case, spaces and punctuation are one.
std::string name_letters(const std::string &name);

#endif
