/*
 * Reads a header marker out of a patch's file name. marker_of cuts the path and the extension,
 * then gathers markers from the remaining stem in two ways: long_markers goes through the words
 * that words_of splits, and suffix_marker looks just at the stem's end. Both report byte ranges of
 * the same stem, so marker_of can compare them for overlap, drop the name's claim where they
 * disagree, and cut them out to leave the folded base that twins share.
 */
#include "names.h"

#include "words.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace {

bool word_char(unsigned char c)
{
	// Bytes from 0x80 up count as letters, so a UTF-8 character is never split and stays in the
	// folded name.
	return isalnum(c) || c >= 0x80;
}

char low(char c)
{
	return char(tolower((unsigned char)c));
}

std::string lower(std::string s)
{
	for (char &c : s)
		c = low(c);
	return s;
}

// A word of a name: a run of letters and digits, split where a lower-case
// letter meets an upper-case one, so that "nonHeader" is "non" "Header";
// with the bracket group it is in (0 for none) and whether it is that
// group's last word.
struct word {
	size_t at, len;
	std::string low;
	int group;
	bool last_in_group;
};

std::vector<word> words_of(const std::string &s)
{
	std::vector<word> w;
	int depth = 0, groups = 0, group = 0;
	for (size_t i = 0; i < s.size(); i++) {
		unsigned char c = s[i];
		if (!word_char(c)) {
			if (c == '(' || c == '[' || c == '{') {
				// Only an outermost bracket opens a group: in "(a [b] c)" all three words are in
				// group 1. Any closer lowers the depth, whatever its kind.
				if (depth++ == 0)
					group = ++groups;
			} else if ((c == ')' || c == ']' || c == '}') && depth > 0 && --depth == 0) {
				group = 0;
			}
			continue;
		}
		bool starts = i == 0 || !word_char((unsigned char)s[i - 1]);
		if (!starts && isupper(c)) {
			unsigned char prev = s[i - 1];
			bool next_low = i + 1 < s.size() && islower((unsigned char)s[i + 1]);
			// The second case ends a run of capitals: "ROMHeader" splits before the "H", as "e"
			// follows it. A digit before a capital splits nothing, so "v2Header" is one word.
			starts = islower(prev) || (isupper(prev) && next_low);
		}
		if (starts)
			w.push_back({i, 0, "", depth ? group : 0, false});
		// A word exists here: the first word character of any run always starts one.
		w.back().len++;
		w.back().low += low(char(c));
	}
	for (size_t k = 0; k < w.size(); k++)
		w[k].last_in_group = w[k].group && (k + 1 == w.size() || w[k + 1].group != w[k].group);
	return w;
}

struct found {
	pointing way;
	size_t from, to; // the marker's place in the stem
};

void long_markers(const std::string &stem, std::vector<found> &out)
{
	std::vector<word> w = words_of(stem);
	for (size_t i = 0; i < w.size(); i++) {
		const std::string &t = w[i].low;
		size_t j = i + 1;
		if (in_set(t, name_with) || in_set(t, name_negations))
			while (j < w.size() && in_set(w[j].low, name_fillers))
				j++;
		bool header_next = j < w.size() && in_set(w[j].low, name_header);
		size_t end = header_next ? w[j].at + w[j].len : 0;
		if (marker_way(t) == points_without) {
			out.push_back({points_without, w[i].at, w[i].at + w[i].len});
		} else if (in_set(t, name_negations) && header_next) {
			out.push_back({points_without, w[i].at, end});
			// Steps past the header word, which could otherwise match again by itself as a marker
			// the other way.
			i = j;
		} else if (in_set(t, name_with) && header_next) {
			out.push_back({points_with, w[i].at, end});
			i = j;
		} else if (marker_way(t) == points_with) {
			out.push_back({points_with, w[i].at, w[i].at + w[i].len});
		} else if (in_set(t, name_header) && !in_set(t, suffixes_with) &&
		           (w[i].last_in_group || (i + 1 == w.size() && i > 0 && strchr("-_", stem[w[i].at - 1])))) {
			// "(v1.0 - Header)", "Game-header": a version's tag, not a word
			// of a title.
			out.push_back({points_with, w[i].at, w[i].at + w[i].len});
		}
	}
}

void suffix_marker(const std::string &stem, std::vector<found> &out)
{
	size_t n = stem.size(), from, to;
	std::string part;
	if (n > 2 && (stem[n - 1] == ')' || stem[n - 1] == ']')) {
		size_t open = stem.find_last_of(stem[n - 1] == ')' ? '(' : '[');
		if (open == std::string::npos || open == 0)
			return;
		// "Game (NH)": n is 9 and open is 5, so the 2 bytes from 6 are taken, "NH".
		part = lower(stem.substr(open + 1, n - 2 - open));
		from = open, to = n;
	} else {
		size_t k = n;
		while (k > 0 && isalnum((unsigned char)stem[k - 1]))
			k--;
		// At least one character must stand before the separator: "Game_H" gives k = 5 and the
		// range 4 to 6, "_H" alone gives none.
		if (k < 2 || k == n || !strchr("_- .", stem[k - 1]))
			return;
		part = lower(stem.substr(k));
		from = k - 1, to = n;
	}
	if (in_set(part, suffixes_with))
		out.push_back({points_with, from, to});
	else if (in_set(part, suffixes_without))
		out.push_back({points_without, from, to});
}

} // namespace

std::string file_part(const std::string &path)
{
	size_t cut = path.find_last_of("/\\");
	return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string stem_of(const std::string &name)
{
	size_t dot = name.rfind('.');
	// An extension has 1 to 5 characters: "a.backup" has 6 after its dot and stays whole.
	if (dot == std::string::npos || dot == 0 || name.size() - dot - 1 > 5 || name.size() - dot - 1 < 1)
		return name;
	for (size_t i = dot + 1; i < name.size(); i++)
		if (!isalnum((unsigned char)name[i]))
			return name;
	return name.substr(0, dot);
}

std::string name_letters(const std::string &s)
{
	std::string f;
	for (char c : s)
		if (word_char((unsigned char)c))
			f += low(c);
	return f;
}

name_marker marker_of(const std::string &file_name)
{
	std::string stem = stem_of(file_part(file_name));
	std::vector<found> longs, suffixes;
	long_markers(stem, longs);
	suffix_marker(stem, suffixes);
	// "no-hdr" ends in "-hdr": a suffix inside a long marker is part of it.
	for (const found &f : longs)
		if (!suffixes.empty() && suffixes[0].from < f.to && f.from < suffixes[0].to)
			suffixes.clear();
	name_marker m{points_neither, false, "", name_letters(stem)};
	const std::vector<found> &use = longs.empty() ? suffixes : longs;
	if (use.empty())
		return m;
	for (const found &f : longs)
		for (const found &g : suffixes)
			if (f.way != g.way)
				return m; // markers both ways: the name says nothing
	for (const found &f : use)
		if (f.way != use[0].way)
			return m;
	m.way = use[0].way;
	m.suffix = longs.empty();
	std::string rest = stem;
	// Erased from last to first, so that the offsets of the earlier markers stay valid.
	for (size_t k = use.size(); k-- > 0;)
		rest.erase(use[k].from, use[k].to - use[k].from);
	// With several markers this also holds the text between the first and the last, while the base
	// keeps that text's letters.
	m.marker = stem.substr(use[0].from, use.back().to - use[0].from);
	m.base = name_letters(rest);
	return m;
}
