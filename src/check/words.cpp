#include "words.h"

#include <iterator>
#include <string>
#include <utility>

namespace {

using list = const char *const[];

// The markers of names and readmes alike, written whole.
list marks_with = {"headered", "withheader", "forheadered"};
list marks_without = {"unheadered", "nonheadered", "noheadered", "headerless", "noheader", "noheaders",
                      "nonheader", "unheader", "nohdr", "nonhdr", "nohead", "beheaded", "deheadered",
                      "withoutheader", "headerfree", "hdrless"};
list sufs_with = {"h", "hdr"};
list sufs_without = {"nh", "n", "uh", "nohdr"};
list name_negs = {"un", "non", "no", "without"};
list name_withs = {"with"};
list name_headers = {"header", "headers", "headered", "hdr"};
list name_fills = {"a", "the", "copier", "smc"};
list abbrevs = {"e.g", "i.e", "etc", "vs", "mr", "mrs", "dr", "no", "approx", "ver", "v", "cf", "fig", "st",
                "jr", "ca", "inc", "ltd", "vol", "u.s", "u.k"};
list keys_not = {"header", "headers", "headered", "note", "notes", "size", "rom", "file", "files", "name",
                 "patch", "patches", "version", "title"};
list keys_size = {"size", "file size", "rom size", "filesize", "romsize", "actual size", "tamaño", "taille",
                  "tamanho", "größe", "dimensione"};
list none_values = {"none", "no", "not", "absent", "removed", "n", "false", "ninguna", "aucun", "nein",
                    "nessuna", "nenhum", "なし", "無し"};
list some_values = {"yes", "smc", "swc", "fig", "present", "512", "0x200", "included", "true", "sí", "oui",
                    "ja", "sim", "あり", "有り"};

// Whether a and b differ by one letter put in, taken out, changed, or two
// neighbours swapped, past their first two: a word that begins otherwise
// is another word ("sheadered").
bool one_apart(std::string_view a, std::string_view b)
{
	if (a.size() > b.size())
		std::swap(a, b);
	if (b.size() - a.size() > 1 || a.size() < 2 || a.substr(0, 2) != b.substr(0, 2))
		return false;
	size_t i = 0;
	while (i < a.size() && a[i] == b[i])
		i++;
	if (i == a.size())
		return true;
	if (a.size() == b.size())
		return a.substr(i + 1) == b.substr(i + 1) ||
		       (i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] && a.substr(i + 2) == b.substr(i + 2));
	return a.substr(i) == b.substr(i + 1);
}

// A misspelling is only read for long markers: a letter off a short one
// is another word ("header" and "headed").
const size_t misspelt_least = 8;

} // namespace

const word_set markers_with = set_of(marks_with), markers_without = set_of(marks_without);
const word_set suffixes_with = set_of(sufs_with), suffixes_without = set_of(sufs_without);
const word_set name_negations = set_of(name_negs), name_with = set_of(name_withs);
const word_set name_header = set_of(name_headers), name_fillers = set_of(name_fills);
const word_set abbreviations = set_of(abbrevs), not_keys = set_of(keys_not), size_keys = set_of(keys_size);
const word_set header_none = set_of(none_values), header_some = set_of(some_values);

bool in_set(std::string_view w, const word_set &s)
{
	for (const char *x : s)
		if (w == x)
			return true;
	return false;
}

pointing marker_way(std::string_view word)
{
	std::string w;
	for (char c : word)
		if (c != '-' && c != '_')
			w += c;
	if (in_set(w, markers_without))
		return points_without;
	if (in_set(w, markers_with))
		return points_with;
	if (w.size() < misspelt_least - 1 || w.find("he") == std::string::npos)
		return points_neither;
	// A misspelling: one letter off a marker, and off none of the other way.
	bool with = false, without = false;
	for (const char *m : markers_with)
		with |= std::string_view(m).size() >= misspelt_least && one_apart(w, m);
	for (const char *m : markers_without)
		without |= std::string_view(m).size() >= misspelt_least && one_apart(w, m);
	return with == without ? points_neither : with ? points_with : points_without;
}
