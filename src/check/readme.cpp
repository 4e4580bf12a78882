#include "readme.h"

#include "words.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <string_view>
#include <unordered_map>

using std::string;
using std::string_view;

// ---- Statements: sentences that say which ROM a patch is for ----
//
// A sentence is read clause by clause. A cue is a place that names a ROM
// with the header or without it ("a headered ROM", "no header", "has a
// header", ヘッダ付き, a ROM size); what the clause around it does with
// that ROM turns it or takes it away: a negation or a failure turns it
// ("never apply it to a headered ROM", "a headered ROM hangs"), a guess,
// a thanks, a tool's doing, a general truth or an old version's history
// take it away. An order to remove or add the header says the way
// itself, whatever the sentence said of the ROM before. A condition
// ("if your ROM has a header") counts only with what its main clause
// tells to do: remove it, add one, or apply a named file.

namespace {

// A sentence folded for matching: letters in lower case (ASCII and
// Latin-1), full-width letters, curly quotes and dashes as their ASCII
// forms. at[k] is the byte of the sentence that f[k] comes from, for
// quoting around a place.
struct folded {
	string f;
	std::vector<uint32_t> at;
};

folded fold(string_view s)
{
	folded r;
	const unsigned char *p = reinterpret_cast<const unsigned char *>(s.data());
	size_t n = s.size();
	r.f.reserve(n);
	r.at.reserve(n + 1);
	for (size_t i = 0; i < n;) {
		// Most of a text is ASCII: its bytes fold alone.
		if (p[i] < 0x80) {
			char c = char(p[i]);
			r.f += c >= 'A' && c <= 'Z' ? char(c + 32) : c;
			r.at.push_back(uint32_t(i));
			i++;
			continue;
		}
		size_t len;
		uint32_t c = utf8_at(p + i, n - i, len), m = c;
		if (!len)
			len = 1, c = m = '?';
		if (c >= 'A' && c <= 'Z')
			m = c + 32;
		else if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
			m = c + 32;
		else if (c >= 0xFF01 && c <= 0xFF5E)
			m = c - 0xFEE0, m += m >= 'A' && m <= 'Z' ? 32 : 0;
		else if (c == 0x2018 || c == 0x2019 || c == 0x201A || c == 0x201B || c == 0x2032)
			m = '\'';
		else if (c == 0x201C || c == 0x201D || c == 0x201E || c == 0x2033)
			m = '"';
		else if ((c >= 0x2010 && c <= 0x2015) || c == 0x2212)
			m = '-';
		else if (c == 0xA0 || c == 0x3000)
			m = ' ';
		if (m == c)
			r.f.append(s.substr(i, len));
		else
			put_utf8(r.f, m);
		r.at.resize(r.f.size(), uint32_t(i));
		i += len;
	}
	r.at.push_back(uint32_t(n));
	return r;
}

bool alnum(char c)
{
	return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

bool digit(char c)
{
	return c >= '0' && c <= '9';
}

// A letter of a spaced language written in two bytes of UTF-8: Latin-1's
// and Latin Extended's letters (é, ã, ß, ç), U+00C0 to U+024F.
size_t latin_letter(const string &f, size_t i)
{
	unsigned char c = static_cast<unsigned char>(f[i]);
	if (c >= 0xC3 && c <= 0xC9 && i + 1 < f.size() && (static_cast<unsigned char>(f[i + 1]) & 0xC0) == 0x80 &&
	    !(c == 0xC3 && (static_cast<unsigned char>(f[i + 1]) == 0x97 || static_cast<unsigned char>(f[i + 1]) == 0xB7)))
		return 2;
	return alnum(f[i]) ? 1 : 0;
}

bool at(const string &f, size_t k, string_view lit)
{
	// The first byte tells most places apart without a call to compare.
	return lit.empty() || (k < f.size() && f[k] == lit[0] && f.compare(k, lit.size(), lit) == 0);
}

// Matches lit at k and moves past it.
bool take(const string &f, size_t &k, string_view lit)
{
	if (!at(f, k, lit))
		return false;
	k += lit.size();
	return true;
}

// Matches the longest word of the set at k and moves past it.
bool take_any(const string &f, size_t &k, const word_set &s)
{
	size_t best = 0;
	if (k >= f.size())
		return false;
	for (const char *word : s) {
		// Most words differ at once: their first byte is looked at before
		// their length is counted.
		if (word[0] != f[k])
			continue;
		string_view w(word);
		if (w.size() > best && at(f, k, w))
			best = w.size();
	}
	k += best;
	return best > 0;
}

// Whether a word of the set occurs in f[from, to).
bool any_in(const string &f, size_t from, size_t to, const word_set &s)
{
	string_view v = string_view(f).substr(from, to > from ? to - from : 0);
	for (string_view w : s)
		if (v.find(w) != string_view::npos)
			return true;
	return false;
}

// What a word of a spaced language does in a sentence of one language:
// one bit for each list of that language's vocabulary it is in. A word
// means what it means in the language of its sentence only: Spanish "se"
// is no Portuguese "if".
enum part : unsigned {
	p_header, p_with, p_with_about, p_without, p_none, p_mods, p_have, p_lack, p_needed, p_negation,
	p_post_negation, p_auxiliary, p_failure, p_act, p_for, p_guess, p_neutral, p_condition, p_instruction, p_lead, p_removal,
	p_phrasal, p_off, p_pronoun, p_by_means, p_or, p_addition, p_removed, p_thanks, p_history, p_general,
	p_tool, p_other, p_file, p_not_rom, p_sized_other, p_rom, p_to_patch, p_other_header, p_header_part,
	p_turn, p_and, p_word, p_thing, p_of, p_removes_it, p_unless, p_else, p_database, p_copier, p_copier_name, p_format,
	p_result, p_original, p_avoid, p_not_roms, p_yours, p_self, p_relative, p_except, p_yes, p_no,
	p_mark_with, p_mark_without,
};
// The lists, in the order of the parts above.
const word_set language::*const lists[] = {
	&language::header, &language::with, &language::with_about, &language::without, &language::none,
	&language::mods, &language::have, &language::lack, &language::needed, &language::negations,
	&language::post_negations, &language::auxiliaries, &language::failures, &language::acts, &language::fors, &language::guesses, &language::neutrals,
	&language::conditions, &language::instructions, &language::leads, &language::removals,
	&language::phrasal, &language::particles_off, &language::pronouns, &language::by_means, &language::ors,
	&language::additions, &language::removed, &language::thanks, &language::history, &language::general,
	&language::tools, &language::others, &language::files, &language::not_rom, &language::sized_other,
	&language::rom, &language::to_patch, &language::other_headers, &language::header_parts,
	&language::turns, &language::ands, &language::words, &language::things, &language::ofs, &language::removes_it, &language::unlesses,
	&language::elses, &language::databases, &language::copiers, &language::copier_names, &language::formats,
	&language::results, &language::originals, &language::avoid, &language::not_roms, &language::yours,
	&language::selves, &language::relatives, &language::excepts, &language::yes,
	&language::no,
};
static_assert(sizeof lists / sizeof *lists == p_mark_with, "a list for each part a word plays");

// The spaced languages, each by its place among them.
const std::vector<const language *> &spaced()
{
	static const std::vector<const language *> all = [] {
		std::vector<const language *> v;
		for (const language &l : languages)
			if (l.spaced)
				v.push_back(&l);
		return v;
	}();
	return all;
}

// The parts of a word in each spaced language (by its place in spaced()),
// or null for a word of none.
const uint64_t *parts_by_language(string_view w)
{
	// Keyed by views of the vocabulary's own strings: a word of the text is
	// looked up without a copy.
	static const std::unordered_map<string_view, std::vector<uint64_t>> table = [] {
		std::unordered_map<string_view, std::vector<uint64_t>> t;
		const auto &ls = spaced();
		for (size_t li = 0; li < ls.size(); li++)
			for (size_t k = 0; k < sizeof lists / sizeof *lists; k++)
				for (const char *word : ls[li]->*lists[k]) {
					std::vector<uint64_t> &v = t[word];
					v.resize(ls.size());
					v[li] |= uint64_t(1) << k;
				}
		return t;
	}();
	auto it = table.find(w);
	return it == table.end() ? nullptr : it->second.data();
}

// The marker a word is, in any language: "unheadered", "headered".
uint64_t marks_of_word(string_view w)
{
	// A misspelt marker holds "he"; where every marker holds an "h" too,
	// as they do, a word without one is passed over unread.
	static const bool markers_h = [] {
		for (const word_set *s : {&markers_with, &markers_without})
			for (string_view m : *s)
				if (m.find('h') == string_view::npos)
					return false;
		return true;
	}();
	if (markers_h && w.find('h') == string_view::npos)
		return 0;
	pointing m = marker_way(w);
	return m == points_with ? uint64_t(1) << p_mark_with : m == points_without ? uint64_t(1) << p_mark_without : 0;
}

// The Japanese words, the one language written without spaces.
const language &japanese()
{
	static const language *ja = [] {
		for (const language &l : languages)
			if (!l.spaced)
				return &l;
		return &*languages.begin();
	}();
	return *ja;
}

// Words (letters and digits, with inner apostrophes, hyphens and
// underscores: "doesn't", "non-headered", "0x200", "en-tête"; "w/" and
// "w/o" whole), ASCII punctuation one character a token, and any other
// character one token. A French elision is a word of its own: "l'", "n'".
struct tok {
	uint32_t b, e;
	char kind; // 'w', 'p' or 'j'
	uint64_t parts; // in the language it is read in (with its marker's)
	const uint64_t *by_language; // its parts in each, or null
	uint64_t marks;
};

std::vector<tok> tokenize(const string &f)
{
	std::vector<tok> t;
	size_t n = f.size();
	for (size_t i = 0; i < n;) {
		char c = f[i];
		size_t len = latin_letter(f, i);
		if (len || (c == '$' && i + 1 < n && alnum(f[i + 1]))) {
			size_t k = i + (len ? len : 1);
			while (k < n) {
				if (size_t l = latin_letter(f, k)) {
					k += l;
				} else if ((f[k] == '\'' || f[k] == '-' || f[k] == '_') && k + 1 < n && latin_letter(f, k + 1)) {
					if (f[k] == '\'' && k == i + 1 && strchr("ldnjsc", c)) {
						k++;
						break;
					}
					k++;
				} else {
					break;
				}
			}
			if (k - i == 1 && c == 'w' && k < n && f[k] == '/') {
				k++;
				if (k < n && f[k] == 'o' && (k + 1 >= n || !latin_letter(f, k + 1)))
					k++;
			}
			string_view w = string_view(f).substr(i, k - i);
			uint64_t marks = marks_of_word(w);
			t.push_back({uint32_t(i), uint32_t(k), 'w', marks, parts_by_language(w), marks});
			i = k;
		} else if (c == ' ') {
			i++;
		} else if (static_cast<unsigned char>(c) < 0x80) {
			t.push_back({uint32_t(i), uint32_t(i + 1), 'p', 0, nullptr, 0});
			i++;
		} else {
			size_t k = i + 1;
			while (k < n && (static_cast<unsigned char>(f[k]) & 0xC0) == 0x80)
				k++;
			t.push_back({uint32_t(i), uint32_t(k), 'j', 0, nullptr, 0});
			i = k;
		}
	}
	return t;
}

// Counts a word (its parts by language, or null) for each language it is
// of; a word of every language ("ROM", "header") tells none.
void count_word(const uint64_t *p, std::vector<unsigned> &n)
{
	if (!p)
		return;
	size_t in = 0;
	for (size_t l = 0; l < n.size(); l++)
		in += p[l] != 0;
	if (in < n.size())
		for (size_t l = 0; l < n.size(); l++)
			n[l] += p[l] != 0;
}

// How many words of each spaced language the tokens [from, to) hold.
void count_languages(const std::vector<tok> &t, size_t from, size_t to, std::vector<unsigned> &n)
{
	n.resize(spaced().size());
	for (size_t i = from; i < to && i < t.size(); i++)
		count_word(t[i].by_language, n);
}

// The same for a piece of text, unfolded, as its language is first told:
// words of ASCII letters lowered and of the Latin letters as written,
// without the tokens a sentence is read by.
void count_languages(string_view u, std::vector<unsigned> &n)
{
	n.assign(spaced().size(), 0);
	string w;
	auto count = [&] {
		if (!w.empty())
			count_word(parts_by_language(w), n);
		w.clear();
	};
	for (size_t i = 0; i < u.size(); i++) {
		unsigned char c = static_cast<unsigned char>(u[i]);
		if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c >= 0x80 || (!w.empty() && (c == '\'' || c == '-')))
			w += char(c);
		else if (c >= 'A' && c <= 'Z')
			w += char(c + 32);
		else
			count();
	}
	count();
}

// The language of which the counts hold the most words, by at least lead
// more than any other; otherwise when none does.
size_t most_of(const std::vector<unsigned> &n, unsigned lead, size_t otherwise)
{
	size_t best = otherwise;
	unsigned top = 0, second = 0;
	for (size_t l = 0; l < n.size(); l++)
		if (n[l] > top)
			second = top, top = n[l], best = l;
		else if (n[l] > second)
			second = n[l];
	return top >= second + lead ? best : otherwise;
}

// The language of a text whose words tell none.
size_t fallback_language()
{
	const auto &ls = spaced();
	for (size_t l = 0; l < ls.size(); l++)
		if (ls[l]->fallback)
			return l;
	return 0;
}

// Reads the tokens [from, to) as words of the language l.
void read_as(std::vector<tok> &t, size_t from, size_t to, size_t l)
{
	for (size_t i = from; i < to && i < t.size(); i++)
		t[i].parts = t[i].marks | (t[i].by_language ? t[i].by_language[l] : 0);
}

// What part of its sentence a token is in: the main clause, an if-clause,
// an unless-clause (its condition is the one that must not hold), or the
// consequence of an order not followed.
enum : char { in_main, in_if_clause, in_unless, in_else };

struct sentence {
	string_view s; // the sentence, whitespace collapsed
	folded fd;
	std::vector<tok> t;
	std::vector<char> in_if; // each token: inside an if-clause (in_if_clause, in_unless) or a consequence (in_else)

	string_view text(size_t i) const
	{
		return i < t.size() ? string_view(fd.f).substr(t[i].b, t[i].e - t[i].b) : string_view();
	}
	bool word(size_t i, string_view w) const
	{
		return i < t.size() && t[i].kind == 'w' && text(i) == w;
	}
	bool punct(size_t i, char c) const
	{
		return i < t.size() && t[i].kind == 'p' && fd.f[t[i].b] == c;
	}
	bool is(size_t i, part p) const
	{
		return i < t.size() && (t[i].parts >> p & 1);
	}
	bool in(size_t i, const word_set &s) const
	{
		return i < t.size() && in_set(text(i), s);
	}
	// The token at or after byte k of f.
	size_t token_at(size_t k) const
	{
		return size_t(std::lower_bound(t.begin(), t.end(), k, [](const tok &a, size_t b) { return a.e <= b; }) -
		              t.begin());
	}
	// Where a clause ends: its punctuation (not a comma or point inside a
	// number), a spaced or doubled dash, a conjunction that turns it.
	bool boundary(size_t i) const
	{
		if (i >= t.size())
			return true;
		const string &f = fd.f;
		if (t[i].kind == 'p') {
			char c = f[t[i].b];
			if ((c == ',' || c == '.') && t[i].b > 0 && digit(f[t[i].b - 1]) && t[i].e < f.size() &&
			    digit(f[t[i].e]))
				return false;
			if (c == '-')
				return (t[i].b > 0 && f[t[i].b - 1] == ' ') || punct(i + 1, '-') || punct(i - 1, '-');
			// A NUL, should a document's text hold one, ends a clause too.
			return c == ',' || c == ';' || c == ':' || c == '(' || c == ')' || c == '"' || c == '!' || c == '?' ||
			       c == '.' || c == '\0';
		}
		if (t[i].kind == 'j') {
			string_view j = text(i);
			return j == "、" || j == "。" || j == "（" || j == "）" || j == "「" || j == "」";
		}
		return is(i, p_turn);
	}
	// Each token's clause, found at the first asking: from_of[i] where the
	// clause that holds token i begins, to_of[i] the first boundary at or
	// after token i. A sentence of many cues ("headered/" over and over)
	// reads its clauses in time linear in its length, and most sentences,
	// of no cue, never ask.
	mutable std::vector<uint32_t> from_of, to_of;
	// The tokens [from, to) of the clause around the tokens [first, last].
	void clause(size_t first, size_t last, size_t &from, size_t &to) const
	{
		size_t n = t.size();
		if (from_of.size() != n) {
			from_of.assign(n, 0);
			to_of.assign(n, uint32_t(n));
			for (size_t i = 1; i < n; i++)
				from_of[i] = boundary(i - 1) ? uint32_t(i) : from_of[i - 1];
			for (size_t i = n; i-- > 0;)
				to_of[i] = boundary(i) ? uint32_t(i) : i + 1 < n ? to_of[i + 1] : uint32_t(n);
		}
		from = first < n ? from_of[first] : first;
		to = last + 1 < n ? to_of[last + 1] : last + 1;
	}
};

// A place where the sentence points one way.
struct cue {
	pointing way;
	bool size;
	size_t first, last; // its tokens
	bool verb;          // said with has/have/need/lack, whose own negation is read with it
	size_t ja_end = 0;  // in Japanese, the byte where what it says ends
};

pointing opposite(pointing w)
{
	return w == points_with ? points_without : w == points_without ? points_with : points_neither;
}

// Whether a condition's word begins the clause of token k before it.
bool condition_before(const sentence &x, size_t k)
{
	for (size_t a = k; a > 0 && !x.boundary(a - 1); a--)
		if (x.is(a - 1, p_condition))
			return true;
	return false;
}

// "SMC形式": a copier's name, then a Japanese word of its format.
bool japanese_format(const sentence &x, size_t i)
{
	size_t k = i < x.t.size() ? x.t[i].e : 0;
	return i + 1 < x.t.size() && x.t[i + 1].kind == 'j' && take_any(x.fd.f, k, japanese().formats);
}

bool any_negation(const sentence &x)
{
	for (size_t i = 0; i < x.t.size(); i++)
		if (x.is(i, p_negation) || x.is(i, p_failure))
			return true;
	const language &ja = japanese();
	return any_in(x.fd.f, 0, x.fd.f.size(), ja.negations) || any_in(x.fd.f, 0, x.fd.f.size(), ja.failures);
}

// The cues of the words of one sentence, of the spaced languages.
void word_cues(const sentence &x, std::vector<cue> &cues)
{
	size_t n = x.t.size();
	for (size_t i = 0; i < n; i++) {
		if (x.t[i].kind != 'w')
			continue;
		if (x.is(i, p_mark_without)) {
			cues.push_back({points_without, false, i, i, false});
			continue;
		}
		// "the No-Intro ROM": a set whose dumps have no header.
		if (x.is(i, p_database)) {
			cues.push_back({points_without, false, i, i, false});
			continue;
		}
		// "in SMC format", "a Super Magicom image", "au format SWC": a
		// copier's file, which holds its header.
		// Only where nothing denies it: "converting from SMC format is not
		// needed" says neither.
		if (x.is(i, p_copier) && !any_negation(x) &&
		    (x.is(i, p_format) || x.is(i + 1, p_format) || (i > 0 && x.is(i - 1, p_format)) ||
		     japanese_format(x, i) ||
		                          (i > 1 && x.is(i - 2, p_format) && x.is(i - 1, p_mods)) ||
		                          (x.is(i, p_copier_name) && x.is(i + 1, p_rom)))) {
			size_t first = i, last = i;
			// "SMC-Format" is both in one word.
			// "SMC format ROM", "format SMC", "format of SMC": the cue
			// spans the format's word where there is one; a Japanese
			// format or a copier's name before "ROM" is the word alone.
			if (!x.is(i, p_format) && (x.is(i + 1, p_format) || x.is(i + 1, p_rom)))
				last = i + 1;
			else if (!x.is(i, p_format) && i > 0 && x.is(i - 1, p_format))
				first = i - 1;
			else if (!x.is(i, p_format) && i > 1 && x.is(i - 2, p_format))
				first = i - 2;
			cues.push_back({points_with, false, first, last, false});
			continue;
		}
		if (x.is(i, p_mark_with)) {
			// "un headered", "non headered"
			bool un = i > 0 && x.in(i - 1, name_negations) && !x.is(i - 1, p_with);
			cues.push_back({un ? points_without : points_with, false, un ? i - 1 : i, i, false});
			continue;
		}
		if (!x.is(i, p_header))
			continue;
		// "the header of the font file"
		bool of_thing = x.is(i + 1, p_of) && (x.is(i + 2, p_thing) || (x.is(i + 2, p_mods) && x.is(i + 3, p_thing)) ||
		                                       (x.is(i + 2, p_mods) && x.is(i + 3, p_mods) && x.is(i + 4, p_thing)));
		if (of_thing || x.is(i + 1, p_header_part) || (i > 0 && x.is(i - 1, p_other_header)) ||
		    (i > 1 && x.is(i - 2, p_other_header) && x.is(i - 1, p_mods)))
			continue;
		// "Header: None", as a ROM tool lists it; not "ROM without header:
		// no", whose key is a state.
		if (x.punct(i + 1, ':') && !(i > 0 && (x.is(i - 1, p_with) || x.is(i - 1, p_without) || x.is(i - 1, p_none)))) {
			size_t v = i + 2 + x.punct(i + 2, '<');
			bool footnote = x.punct(v + 1, '*') || (x.punct(v + 1, '(') && x.punct(v + 2, '*'));
			if (!footnote && x.in(v, header_none))
				cues.push_back({points_without, false, i, v, true});
			else if (!footnote && x.in(v, header_some))
				cues.push_back({points_with, false, i, v, true});
			continue;
		}
		// "header removed", "the header must be removed", "a header is
		// required": the header as the subject.
		size_t said = i + 1;
		while (said < n && said < i + 4 && (x.is(said, p_auxiliary) || x.is(said, p_negation)) && !x.is(said, p_needed))
			said++;
		if (x.is(said, p_removed)) {
			cues.push_back({points_without, false, i, said, false});
			continue;
		}
		if (x.is(said, p_needed) && !(i > 0 && x.is(i - 1, p_none))) {
			cues.push_back({points_with, false, i, i, false});
			continue;
		}
		// Back over "a", "the usual 0x200-byte", "an SMC/SWC".
		size_t j = i;
		for (int k = 0; k < 6 && j > 0; k++) {
			if (!x.is(j - 1, p_mods) && !(x.punct(j - 1, '/') && x.is(j - 2, p_mods)))
				break;
			j--;
		}
		if (j == 0)
			continue;
		size_t w = j - 1;
		if (x.is(w, p_without) || x.is(w, p_none)) {
			cues.push_back({points_without, false, w, i, false});
		} else if (x.is(w, p_with)) {
			// "trouble with headers", "to do with the header": not the ROM's.
			if (!x.is(w - 1, p_with_about))
				cues.push_back({points_with, false, w, i, false});
		} else if (x.is(w, p_removal) && w > 0 && x.is(w - 1, p_without)) {
			cues.push_back({points_with, false, w - 1, i, true});
		} else if (x.is(i + 1, p_have) && j < i && condition_before(x, j)) {
			// A verb after its object, in a condition: "wenn die ROM einen
			// Header hat"; not a clause of which ("die einen Header hat,
			// stürzt ab"), whose ROM its main clause says.
			cues.push_back({points_with, false, j, i + 1, true});
		} else if (x.is(w, p_lack)) {
			cues.push_back({points_without, false, w, i, true});
		} else if (x.is(w, p_have)) {
			// "does not have", "should never need", "no longer requires"
			size_t v = w;
			bool negated = false;
			for (int k = 0; k < 4 && v > 0; k++) {
				v--;
				if (x.is(v, p_negation)) {
					negated = true;
					break;
				}
				if (!x.is(v, p_auxiliary)) {
					// "neither file should have", "no copy needs"
					if (v > 0 && (x.word(v - 1, "neither") || x.is(v - 1, p_none)))
						negated = true, v--;
					break;
				}
			}
			cues.push_back({negated ? points_without : points_with, false, negated ? v : w, i, true});
		}
	}
}

// The cues of Japanese: the header word and a particle, then what the ROM
// has (付き, あり: with; 無し, なし: without), or what was done to it
// (削除した: without; 削除していない: with).
void japanese_cues(const sentence &x, std::vector<cue> &cues)
{
	const language &ja = japanese();
	const string &f = x.fd.f;
	size_t last_end = 0;
	for (size_t k = 0; k < f.size(); k++) {
		size_t p = k;
		if (static_cast<unsigned char>(f[k]) < 0x80 || k < last_end || !take_any(f, p, ja.header))
			continue;
		last_end = p;
		size_t first = x.token_at(k);
		bool no = false, other = false;
		for (string_view w : ja.none)
			no |= k >= w.size() && at(f, k - w.size(), w);
		// 画面のヘッダ: a header of the game's data, not the copier's.
		for (string_view w : ja.other_headers)
			other |= k >= w.size() && at(f, k - w.size(), w);
		// フォントファイルにはヘッダ: another thing's header, in a
		// sentence that names no ROM before it.
		size_t back = k > 90 ? k - 90 : 0;
		size_t stop = f.rfind("。", k);
		back = stop != string::npos && stop > back ? stop : back;
		if (any_in(f, back, k, ja.things) && !any_in(f, back, k, ja.rom))
			continue;
		if (other)
			continue;
		bool particle = take_any(f, p, ja.particles);
		// ヘッダの有無: whether it has one, which says neither.
		size_t q = p;
		if (take_any(f, q, ja.compounds))
			continue;
		pointing way = points_neither;
		bool verb = false;
		auto near = [&](size_t from, size_t bytes, const word_set &s, size_t &end) {
			size_t to = std::min(f.size(), from + bytes);
			for (size_t q = from; q < to; q++) {
				size_t e = q;
				if (take_any(f, e, s)) {
					end = e;
					return true;
				}
			}
			return false;
		};
		size_t end = p;
		if (no) {
			way = points_without;
		} else if (take_any(f, p, ja.have)) {
			end = p;
			way = near(p, 18, ja.negations, end) ? points_without : points_with;
			verb = true;
		} else if (take_any(f, p, ja.without)) {
			way = points_without;
			end = p;
		} else if (take_any(f, p, ja.with)) {
			way = points_with;
			end = p;
		} else if (particle && take_any(f, p, ja.removed)) {
			end = p;
			if (near(p, 27, ja.negations, end))
				way = points_with, verb = true;
			else if (take_any(f, end, ja.done))
				way = points_without, verb = true;
		}
		size_t after = x.token_at(end);
		if (way != points_neither) {
			cue c{way, false, first, after > first ? after - 1 : first, verb};
			c.ja_end = end;
			cues.push_back(c);
		}
	}
}

// A byte count or a KB count that is a ROM's size: a whole number of
// 32 KiB banks from 256 KiB to 16 MiB, or that and the 512-byte header.
pointing rom_size(uint64_t bytes)
{
	auto banks = [](uint64_t v) { return v % 0x8000 == 0 && v >= 0x40000 && v <= 0x1000000; };
	if (banks(bytes))
		return points_without;
	if (bytes >= 512 && banks(bytes - 512))
		return points_with;
	return points_neither;
}

bool names_ips_file(const string &f);

// Whether a sentence speaks of the size of something other than the ROM
// to patch: memory, free space, the ROM once expanded or patched; or the
// patch, its text or music, unless it names the ROM too.
bool other_size(const sentence &x)
{
	bool strong = false, weak = false, rom = false, before = false;
	for (size_t i = 0; i < x.t.size(); i++) {
		strong |= x.is(i, p_not_rom);
		weak |= x.is(i, p_sized_other);
		// "The patch file is ...": a file is the ROM only where it is
		// said to be; nor is a word of a file's name ("Game.ips").
		bool named = x.punct(i + 1, '.') && (x.word(i + 2, "ips") || x.word(i + 2, "bps") || x.word(i + 2, "ups"));
		rom |= x.is(i, p_rom) && !x.is(i, p_file) && !named;
		before |= x.is(i, p_to_patch);
	}
	strong |= any_in(x.fd.f, 0, x.fd.f.size(), japanese().not_rom);
	// "Game.ips (1,048,576 bytes)": the size of the file it names.
	weak |= names_ips_file(x.fd.f);
	return (strong && !before) || (weak && !rom && !before);
}

void size_cues(const sentence &x, std::vector<cue> &cues)
{
	const string &f = x.fd.f;
	size_t n = f.size();
	struct found {
		size_t at;
		uint64_t v;
		bool kb;
	};
	std::vector<found> sizes;
	bool bytes_given = false;
	// "File Size: 1048576 (100000)": a ROM tool's size, in bytes unsaid.
	size_t key_end = 0;
	for (const char *k : size_keys)
		if (at(f, 0, k) && at(f, strlen(k), ":"))
			key_end = strlen(k) + 1;
	for (size_t i = 0; i < n; i++) {
		if (!digit(f[i]) || (i > 0 && (alnum(f[i - 1]) || f[i - 1] == '.' || f[i - 1] == ',' || f[i - 1] == '$')))
			continue;
		size_t k = i;
		uint64_t v = 0;
		size_t digits = 0;
		while (k < n && digit(f[k]) && digits < 12)
			v = v * 10 + uint64_t(f[k++] - '0'), digits++;
		if (k < n && digit(f[k]))
			continue;
		// Groups of three after a comma, point, space or apostrophe, in any
		// mix: 1,048,576 and 1.048.576 and 1.572,864.
		bool groups = digits <= 3;
		while (groups && digits <= 9 && k + 3 < n && f[k] && strchr(",. '", f[k]) && digit(f[k + 1]) &&
		       digit(f[k + 2]) && digit(f[k + 3]) && (k + 4 >= n || !digit(f[k + 4]))) {
			v = v * 1000 + uint64_t((f[k + 1] - '0') * 100 + (f[k + 2] - '0') * 10 + (f[k + 3] - '0'));
			k += 4;
			digits += 3;
		}
		size_t e = k;
		while (e < n && f[e] == ' ' && e - k < 2)
			e++;
		bool kb;
		if (take(f, e, "bytes") || take(f, e, "byte") || take(f, e, "octets") || take(f, e, "バイト") ||
		    take(f, e, "b"))
			kb = false;
		else if (take(f, e, "kilobytes") || take(f, e, "kbytes") || take(f, e, "kbyte") || take(f, e, "kib") ||
		         take(f, e, "kb") || take(f, e, "k"))
			kb = true;
		else if (key_end && sizes.empty() && digits >= 6 && (e >= n || !alnum(f[e])))
			kb = false, e = k;
		else
			continue;
		if (e < n && alnum(f[e]))
			continue;
		// The space a file takes on disk, or what of a ROM is used or free,
		// is not the ROM's size.
		size_t after = e;
		while (after < n && (f[after] == ' ' || f[after] == ')' || f[after] == ','))
			after++;
		if (at(f, after, "used") || at(f, after, "free") || at(f, after, "on disk") || at(f, after, "left") ||
		    at(f, after, "remaining") || at(f, after, "available") || at(f, after, "unused"))
			continue;
		size_t t = x.token_at(i);
		// "524,288 bytes of text"
		size_t next = x.token_at(e);
		if (x.word(next, "of") && (x.is(next + 1, p_sized_other) || x.is(next + 1, p_not_rom)))
			continue;
		bool on_disk = false;
		for (size_t b = t; b > 0 && t - b < 4; b--)
			on_disk |= x.word(b - 1, "disk");
		if (on_disk)
			continue;
		if (!kb)
			bytes_given = true;
		sizes.push_back({i, v, kb});
		i = k;
	}
	if (sizes.empty() || other_size(x))
		return;
	for (const found &s : sizes) {
		pointing way;
		if (!s.kb)
			way = rom_size(s.v);
		else if (bytes_given || s.v < 1000)
			continue;
		// Explorer shows a size in KB rounded up: a ROM of whole KiB as
		// that many, one with the header as one more.
		else if (rom_size(s.v * 1024) == points_without)
			way = points_without;
		else
			way = rom_size((s.v - 1) * 1024) == points_without ? points_with : points_neither;
		if (way != points_neither)
			cues.push_back({way, true, x.token_at(s.at), x.token_at(s.at), false});
	}
}

// Whether any token of [from, to) is of the part.
bool any_part(const sentence &x, size_t from, size_t to, part p)
{
	for (size_t i = from; i < to && i < x.t.size(); i++)
		if (x.is(i, p))
			return true;
	return false;
}

// What happens when an order is not followed, brought in by "or",
// "otherwise", "sonst", "si no": "Use an unheadered ROM or it will not
// work", "This needs a headered ROM and will not work otherwise". Its
// negation and its failure are the order's reason, not its turn: the
// tokens are marked in_else, which the order's clause does not read. A
// span that names a header itself ("headered or unheadered") is none.
void mark_consequences(sentence &x)
{
	size_t n = x.t.size();
	auto ends = [&](size_t k) {
		return k >= n || x.punct(k, '.') || x.punct(k, ';') || x.punct(k, '!') || x.punct(k, '?') ||
		       x.punct(k, ')') || (x.t[k].kind == 'j' && x.text(k) == "。");
	};
	auto said = [&](size_t from, size_t to) {
		return !any_part(x, from, to, p_header) && !any_part(x, from, to, p_mark_with) &&
		       !any_part(x, from, to, p_mark_without) &&
		       (any_part(x, from, to, p_negation) || any_part(x, from, to, p_failure));
	};
	for (size_t i = 1; i < n; i++) {
		if (x.in_if[i] || !x.is(i, p_else))
			continue;
		size_t from = i, to = i + 1;
		if (x.boundary(i + 1) && !x.punct(i + 1, ',')) {
			// "... and will not work otherwise."
			while (from > 0 && !x.boundary(from - 1) && !x.is(from - 1, p_and) && !x.in_if[from - 1])
				from--;
		} else {
			while (!ends(to))
				to++;
		}
		if (from == 0 || !said(from, to))
			continue;
		for (size_t k = from; k < to; k++)
			if (!x.in_if[k])
				x.in_if[k] = in_else;
		i = to;
	}
}

// The if-clauses of a sentence: "if", "when" or "unless" up to the end of
// its clause; in Japanese, the clause before 場合, なら, たら, れば.
bool mark_conditions(sentence &x)
{
	size_t n = x.t.size();
	x.in_if.assign(n, 0);
	bool any = false;
	const string &f = x.fd.f;
	for (size_t i = 0; i < n; i++) {
		if (x.is(i, p_condition) || x.is(i, p_unless) || x.is(i, p_except)) {
			char kind = x.is(i, p_unless) || x.is(i, p_except) ? in_unless : in_if_clause;
			int depth = 0;
			size_t k = i;
			for (; k < n; k++) {
				if (x.punct(k, '('))
					depth++;
				else if (x.punct(k, ')') && --depth < 0)
					break;
				else if (k > i && depth == 0 &&
				         ((x.boundary(k) && !x.punct(k, '"') && !x.punct(k, '.')) || x.word(k, "then")))
					break;
				else if (x.t[k].kind == 'j' && (x.text(k) == "、" || x.text(k) == "。"))
					break;
			}
			// "If your ROM has no header please add one": with no comma, the
			// condition ends where the order begins; not at its own verb
			// ("If you use a headered ROM you will get ...").
			if (k == n)
				for (size_t a = i + 3; a < n; a++)
					if (x.is(a, p_removal) || x.is(a, p_addition) || x.is(a, p_instruction)) {
						k = a;
						break;
					}
			// Nor with no order: it ends where, after the ROM it names and
			// its header, a main clause's subject begins ("If you patch a
			// headered ROM the intro will be garbled"); not before the
			// header ("wenn die ROM einen Header hat").
			bool said = false;
			for (size_t a = i + 1; k == n && a < n; a++) {
				if (said && (x.is(a - 1, p_rom) || x.is(a - 1, p_header)) &&
				    (x.is(a, p_yours) || x.is(a, p_mods) || x.is(a, p_pronoun)))
					k = a;
				said |= x.is(a, p_header) || x.is(a, p_mark_with) || x.is(a, p_mark_without);
			}
			for (size_t a = i; a < k; a++)
				x.in_if[a] = kind;
			any = true;
			i = k;
			continue;
		}
		if (x.t[i].kind != 'j')
			continue;
		size_t b = x.t[i].b;
		bool cond = false;
		for (string_view w : japanese().conditions)
			cond |= at(f, b, w);
		if (cond) {
			size_t k = i;
			while (k > 0 && !(x.t[k - 1].kind == 'j' && (x.text(k - 1) == "、" || x.text(k - 1) == "。")) &&
			       !x.punct(k - 1, '(') && !x.punct(k - 1, ','))
				k--;
			for (; k <= i + 1 && k < n; k++)
				x.in_if[k] = in_if_clause;
			any = true;
		}
	}
	mark_consequences(x);
	return any;
}

// Whether the Japanese text outside the if-clauses holds a word of s.
bool japanese_main(const sentence &x, const word_set &s)
{
	const string &f = x.fd.f;
	for (string_view w : s)
		for (size_t k = f.find(w); k != string::npos; k = f.find(w, k + 1)) {
			size_t t = x.token_at(k);
			if (t < x.in_if.size() && !x.in_if[t])
				return true;
		}
	return false;
}

// Whether the words outside the if-clauses hold an order of the part
// (removal or addition) with a header (or "it", "one") for its object, or
// no object at all.
bool main_verb(const sentence &x, part verbs)
{
	bool add = verbs == p_addition;
	for (size_t i = 0; i < x.t.size(); i++) {
		if (x.in_if[i] || !x.is(i, verbs))
			continue;
		if (x.boundary(i + 1) || (!add && x.is(i, p_removes_it)))
			return true;
		for (size_t k = i + 1; k < x.t.size() && k <= i + 6 && !x.boundary(k); k++) {
			if (x.is(k, p_header) || x.is(k, p_pronoun) ||
			    (add && (x.word(k, "bytes") || x.word(k, "dummy"))))
				return true;
		}
	}
	const language &ja = japanese();
	return japanese_main(x, add ? ja.additions : ja.removals);
}

bool main_instruction(const sentence &x)
{
	for (size_t i = 0; i < x.t.size(); i++) {
		if (x.in_if[i])
			continue;
		if (x.is(i, p_instruction) || ((x.word(i, "make") || x.word(i, "be")) && x.word(i + 1, "sure")))
			return true;
	}
	return japanese_main(x, japanese().instructions);
}

// An order about the header itself, outside any condition: "remove the
// header before patching" (without), "add a header before you apply it"
// (with), "don't remove the header" (with). An order is one when all
// that comes before its verb in the clause is of an order too ("please",
// "you must", "don't"), or it is "to" after an order ("use a tool to
// strip it"): "<tool> will remove your headers" is no order.
pointing order(const sentence &x)
{
	pointing way = points_neither;
	bool header = false;
	for (size_t i = 0; i < x.t.size(); i++)
		header |= x.is(i, p_header);
	for (size_t i = 0; i < x.t.size(); i++) {
		if (x.in_if[i] || !(x.is(i, p_removal) || x.is(i, p_addition)))
			continue;
		size_t from, to;
		x.clause(i, i, from, to);
		// "quítala": the verb holds its object, the header the sentence names.
		bool object = header && x.is(i, p_removes_it);
		for (size_t k = i + 1; k < to && k <= i + 6; k++) {
			object |= x.is(k, p_header) || (header && x.is(k, p_pronoun));
			if (x.is(k, p_mark_with) || x.is(k, p_mark_without))
				object = false; // "remove the headered version": not the header
		}
		if (x.is(i, p_phrasal)) {
			bool off = false;
			for (size_t k = i + 1; k < to && k <= i + 5; k++)
				off |= x.is(k, p_off);
			object &= off;
		}
		if (!object)
			continue;
		bool lead = true;
		int negations = 0;
		for (size_t k = from; k < i; k++) {
			negations += x.is(k, p_negation);
			lead &= x.is(k, p_lead) || x.is(k, p_negation);
		}
		if (!lead && i > from + 1 && x.word(i - 1, "to") && (x.is(from, p_instruction) || x.is(from, p_lead))) {
			lead = true;
			negations = 0;
		}
		if (!lead)
			continue;
		// A negation that follows the verb turns it too: "Entfernen Sie den
		// Header nicht", "N'enlevez pas le header".
		for (size_t k = i + 1; k < to && k <= i + 6; k++)
			negations += x.is(k, p_post_negation);
		pointing w = x.is(i, p_removal) ? points_without : points_with;
		if (negations % 2)
			w = opposite(w);
		if (way != points_neither && way != w)
			return points_neither;
		way = w;
	}
	// Japanese: 削除してください, 削除しないでください
	const language &ja = japanese();
	const string &f = x.fd.f;
	if (any_in(f, 0, f.size(), ja.header))
		for (const word_set *verbs : {&ja.removals, &ja.additions})
			for (string_view v : *verbs)
				for (size_t k = f.find(v); k != string::npos; k = f.find(v, k + 1)) {
					size_t t = x.token_at(k);
					if (t >= x.in_if.size() || x.in_if[t])
						continue;
					// "削除しないでください", "外してからパッチを当ててください".
					size_t e = std::min(f.size(), k + v.size() + 48);
					if (!any_in(f, k + v.size(), e, ja.instructions))
						continue;
					pointing w = verbs == &ja.removals ? points_without : points_with;
					if (any_in(f, k + v.size(), e, ja.negations))
						w = opposite(w);
					if (way != points_neither && way != w)
						return points_neither;
					way = w;
				}
	return way;
}

// Whether the negation at k denies a use of the ROM: the word next to it
// that way (dir 1 after, -1 before, past auxiliaries) is an act, an
// order, a failure, "for", "with", or the ROM itself ("not a headered
// ROM").
bool governs(const sentence &x, size_t k, int dir, size_t cue_first)
{
	size_t i = k;
	for (int steps = 0; steps < 4; steps++) {
		if (dir < 0 && i == 0)
			return false;
		i = dir > 0 ? i + 1 : i - 1;
		if (i >= x.t.size() || (dir > 0 && i > cue_first))
			return false;
		if (i == cue_first)
			return true;
		if (x.is(i, p_auxiliary) || x.is(i, p_negation))
			continue;
		return x.is(i, p_act) || x.is(i, p_instruction) || x.is(i, p_failure) || x.is(i, p_for) ||
		       x.is(i, p_with) || x.is(i, p_without) || x.is(i, p_have) || x.is(i, p_mods) ||
		       x.is(i, p_mark_with) || x.is(i, p_mark_without);
	}
	return false;
}

// How far, in bytes, a Japanese predicate is read from its cue: a
// sentence's end is seldom further.
const size_t ja_reach = 300;

// What the clause around a cue does with the ROM it names: points_neither
// when it takes its meaning away (a guess, an old version, a general
// truth, a tool's doing, another patch it does not name), else the cue's
// way, turned by each negation and by a failure. names_one: the sentence
// names a patch of the release.
pointing reading_of(const sentence &x, const cue &c, bool names_one)
{
	size_t from, to;
	x.clause(c.first, c.last, from, to);
	// "Also included is a version for headered ROMs": another patch, that
	// the sentence does not name.
	bool other = false, file = false;
	for (size_t k = from; k < to; k++)
		other |= x.is(k, p_other), file |= x.is(k, p_file);
	if (other && file && !names_one)
		return points_neither;
	const string &f = x.fd.f;
	const language &ja = japanese();
	int turns = 0;
	bool failure = false;
	for (size_t k = from; k < to; k++) {
		if (x.in_if[k] != x.in_if[c.first])
			continue;
		if (x.is(k, p_guess) || x.is(k, p_history) || x.is(k, p_general))
			return points_neither;
		// "Snes9x runs unheadered ROMs": what a tool does, as the clause's
		// subject; not "apply it with Lunar IPS", "use any IPS patcher".
		if (x.is(k, p_tool)) {
			bool subject = true;
			for (size_t a = from; a < k && subject; a++)
				subject = !(x.is(a, p_instruction) || x.is(a, p_act) || x.is(a, p_lead) || x.is(a, p_by_means));
			if (subject)
				return points_neither;
		}
		if (k >= c.first && k <= c.last)
			continue;
		failure |= x.is(k, p_failure);
	}
	// "Remove the headered version": what is done to a file, not what the
	// ROM must be.
	size_t object = c.first;
	while (object > from && x.is(object - 1, p_mods))
		object--;
	if (object > from && ((x.is(object - 1, p_removal) && !x.is(object - 1, p_phrasal)) || x.is(object - 1, p_addition)))
		return points_neither;
	// A negation before the cue, in its part of the clause, of what is
	// done with the ROM: "never apply it to a headered ROM", "not for
	// unheadered copies", "ne marche pas avec"; not "does not change the
	// title on headered ROMs".
	if (!c.size)
		for (size_t k = c.first; k > from && c.first - k < 10; k--) {
			if (x.is(k - 1, p_and) || x.in_if[k - 1] != x.in_if[c.first])
				break;
			if (!x.is(k - 1, p_negation))
				continue;
			if (governs(x, k - 1, 1, c.first) || (x.is(k - 1, p_post_negation) && governs(x, k - 1, -1, c.first)))
				turns++;
			else
				return points_neither; // "I did not test it on an unheadered ROM": unclear
		}
	// "The font file has a header", "the MSU-1 pack comes with one": what
	// has the header is another thing, not the ROM (nor a patch, whose
	// ROM it would be: "the music patch needs one with a header").
	bool thing = false, rom = false, header = false;
	for (size_t k = c.first; k <= c.last; k++)
		header |= x.is(k, p_header);
	for (size_t k = c.first; header && k > from && !x.is(k - 1, p_and); k--)
		// A word of both ("file") is neither the ROM nor a patch.
		thing |= x.is(k - 1, p_thing), rom |= x.is(k - 1, p_rom) != x.is(k - 1, p_file);
	if (thing && !rom)
		return points_neither;
	// After it, a negation of what the ROM does: "headered ROMs will not
	// work", "are not supported", "startet nicht".
	auto negated_acts = [&](size_t a0, size_t a1) {
		for (size_t k = a0; k < a1; k++) {
			if (!x.is(k, p_negation) || x.in_if[k] != x.in_if[c.first])
				continue;
			bool act = false;
			for (size_t a = k + 1; a < a1 && a <= k + 3 && !act; a++)
				act = x.is(a, p_act);
			for (size_t a = k; !act && x.is(k, p_post_negation) && a > a0 && k - a < 3; a--)
				act = x.is(a - 1, p_act);
			turns += act;
		}
	};
	negated_acts(c.last + 1, to);
	// "With a headered ROM, the game freezes", "Sans header, ça ne marche
	// pas", "The ROM, which has a header, crashes": a clause of "with",
	// "without" or "which" before a comma, whose predicate is the clause
	// after it.
	if ((x.is(from, p_with) || x.is(from, p_without) || x.is(from, p_relative)) && x.punct(to, ',')) {
		size_t b = to + 1, e = b;
		while (e < x.t.size() && !x.boundary(e))
			e++;
		// "Without the header, use the other patch": another's ROM.
		if (any_part(x, b, e, p_other) && any_part(x, b, e, p_file) && !names_one)
			return points_neither;
		if (!any_part(x, b, e, p_header) && !any_part(x, b, e, p_mark_with) && !any_part(x, b, e, p_mark_without)) {
			negated_acts(b, e);
			for (size_t k = b; k < e; k++)
				failure |= x.is(k, p_failure) && x.in_if[k] == x.in_if[c.first];
		}
	}
	// Japanese says what the ROM does after it: 使わないでください, 動きません.
	if (c.ja_end || (c.first < x.t.size() && x.t[c.first].kind == 'j')) {
		size_t end = c.ja_end ? c.ja_end : x.t[c.last].e;
		// Up to the sentence's end, or the next header word: what follows
		// that is said of it.
		size_t stop = f.find("。", end);
		stop = std::min(stop == string::npos ? f.size() : stop, end + ja_reach);
		for (string_view h : ja.header)
			stop = std::min(stop, f.find(h, end));
		for (const char *close : {"）", ")", "」"})
			stop = std::min(stop, f.find(close, end));
		size_t from_byte = end > ja_reach ? end - ja_reach : 0;
		for (size_t q = end; q < stop;) {
			size_t e = q;
			if (take_any(f, e, ja.failures)) {
				failure = true;
			} else if (take_any(f, e, ja.negations)) {
				turns++;
			} else {
				q++;
				continue;
			}
			q = e;
		}
		if (any_in(f, from_byte, stop, ja.guesses) || any_in(f, from_byte, stop, ja.history) ||
		    any_in(f, from_byte, stop, ja.general) || any_in(f, from_byte, stop, ja.tools))
			return points_neither;
	}
	// "The game, which crashes on headered ROMs, is fixed by this patch",
	// "Without the patch, the game crashes on a headered ROM": a failure
	// that the patch mends, or that comes of not patching, says nothing
	// of what the patch needs.
	if (failure)
		for (size_t k = 0; k < x.t.size(); k++)
			if (x.is(k, p_history) ||
			    (x.is(k, p_without) && (x.is(k + 1, p_self) || (x.is(k + 1, p_mods) && x.is(k + 2, p_self)))))
				return points_neither;
	turns += failure;
	return turns % 2 ? opposite(c.way) : c.way;
}

// What the main clause of a condition says happens: the game works
// (points_with: as the condition says), or fails, or does not work
// (points_without: the other way); points_neither when it says neither.
pointing outcome(const sentence &x)
{
	bool act = false, fail = false;
	int negations = 0;
	for (size_t i = 0; i < x.t.size(); i++) {
		if (x.in_if[i])
			continue;
		if (x.is(i, p_header) || x.is(i, p_mark_with) || x.is(i, p_mark_without) || x.is(i, p_tool) ||
		    x.is(i, p_guess))
			return points_neither;
		act |= x.is(i, p_act) && !x.is(i, p_instruction);
		fail |= x.is(i, p_failure);
		negations += x.is(i, p_negation);
	}
	if (!act && !fail)
		return points_neither;
	return (negations + fail) % 2 ? points_without : points_with;
}

bool question(string_view s)
{
	while (!s.empty()) {
		char c = s.back();
		if (c == ')' || c == ']' || c == '"' || c == '\'' || c == ' ')
			s.remove_suffix(1);
		else if (s.size() >= 3 && (s.substr(s.size() - 3) == "）" || s.substr(s.size() - 3) == "」" ||
		                           s.substr(s.size() - 3) == "”"))
			s.remove_suffix(3);
		else
			break;
	}
	return (!s.empty() && s.back() == '?') || (s.size() >= 3 && s.substr(s.size() - 3) == "？") ||
	       (s.size() >= 6 && (s.substr(s.size() - 6) == "か。")) || (s.size() >= 3 && s.substr(s.size() - 3) == "か");
}

bool headerish(const sentence &x, size_t i)
{
	return i < x.t.size() && x.t[i].kind == 'w' &&
	       (x.is(i, p_header) || x.is(i, p_mark_with) || x.is(i, p_mark_without) ||
	        x.text(i).find("header") != string_view::npos);
}

// A sentence that says either way: "with or without", "headered or
// unheadered", "whether", "both".
bool neutral(const sentence &x)
{
	for (size_t i = 0; i < x.t.size(); i++) {
		if (x.is(i, p_neutral))
			return true;
		if (x.is(i, p_or) && (headerish(x, i - 1) || headerish(x, i - 2)) &&
		    (headerish(x, i + 1) || headerish(x, i + 2)))
			return true;
		// "with a header or not", "or no header"; not "or it will not work".
		bool or_not = x.is(i + 1, p_negation) && (x.boundary(i + 2) || headerish(x, i + 2) || headerish(x, i + 3));
		if (x.is(i, p_or) && (or_not || (x.is(i - 1, p_with) && x.is(i + 1, p_without)) ||
		                        (x.is(i - 1, p_without) && x.is(i + 1, p_with))))
			return true;
	}
	const string &f = x.fd.f;
	return f.find("(*)") != string::npos || any_in(f, 0, f.size(), japanese().neutrals);
}

// A sentence about a person ("thanks to Bob for help with the header"):
// not about this patch's ROM.
bool thanks(const sentence &x)
{
	for (size_t i = 0; i < x.t.size(); i++)
		if (x.is(i, p_thanks))
			return true;
	return any_in(x.fd.f, 0, x.fd.f.size(), japanese().thanks);
}

// "Unheadered ROM: no", "Header removed: yes": a key that is itself a
// state, and its answer. A "no" turns what the key's cues say; a key of
// the header word alone ("Header: none") is read by word_cues.
void answer_key(const sentence &x, std::vector<cue> &cues)
{
	size_t n = x.t.size(), colon = 0;
	while (colon < n && colon < 8 && !x.punct(colon, ':'))
		colon++;
	if (colon == 0 || colon >= n || colon >= 8)
		return;
	size_t v = colon + 1;
	// "Headered: N/A": no answer, so the key says nothing.
	if (x.word(v, "n") && x.punct(v + 1, '/') && x.word(v + 2, "a")) {
		cues.erase(std::remove_if(cues.begin(), cues.end(), [&](const cue &c) { return c.last < colon; }), cues.end());
		return;
	}
	// "Not compatible with: headered ROMs": a key that denies what its
	// answer names.
	bool denied = false;
	for (size_t k = 0; k < colon; k++)
		denied |= x.is(k, p_negation) && governs(x, k, 1, colon);
	if (denied)
		for (cue &c : cues)
			if (c.first > colon)
				c.way = opposite(c.way);
	bool yes = x.is(v, p_yes), no = x.is(v, p_no);
	if (v < n && x.t[v].kind == 'j') {
		// ヘッダ付き：いいえ
		const language &ja = japanese();
		string_view rest = string_view(x.fd.f).substr(x.t[v].b);
		while (!rest.empty() && (rest.back() == ' ' || rest.back() == '.'))
			rest.remove_suffix(1);
		if (rest.size() >= 3 && rest.substr(rest.size() - 3) == "。")
			rest.remove_suffix(3);
		yes = in_set(rest, ja.yes), no = in_set(rest, ja.no);
		v = n;
	}
	if (yes == no || !(v + 1 >= n || x.boundary(v + 1)))
		return;
	for (cue &c : cues)
		if (c.last < colon && no)
			c.way = opposite(c.way);
}

// Whether a sentence speaks of this patch's ROM: an order to the user, or
// what the reader's ROM ("your ROM") or this patch needs, does or is for
// (what works, fails, is made for, is the original); a ROM tool's line
// ("Header: None"). Anything else ("Headered ROMs are larger") may be
// about ROMs in general.
bool speaks_for_this(const sentence &x, bool ordered)
{
	if (ordered || main_instruction(x))
		return true;
	for (size_t i = 0; i < x.t.size(); i++)
		if (x.is(i, p_yours) || x.is(i, p_self) || x.is(i, p_act) || x.is(i, p_failure) || x.is(i, p_have) ||
		    x.is(i, p_lack) || x.is(i, p_needed) || x.is(i, p_to_patch) || x.is(i, p_original) ||
		    x.is(i, p_database) || x.is(i, p_copier))
			return true;
	for (size_t i = 0; i < x.t.size() && i < 8; i++)
		if (x.punct(i, ':'))
			return true;
	const language &ja = japanese();
	const string &f = x.fd.f;
	return any_in(f, 0, f.size(), ja.yours) || any_in(f, 0, f.size(), ja.selves) || any_in(f, 0, f.size(), ja.instructions) ||
	       any_in(f, 0, f.size(), ja.failures) || any_in(f, 0, f.size(), ja.negations) ||
	       any_in(f, 0, f.size(), ja.have);
}

// ---- Ties: which of the release's patches a statement names ----

struct name_info {
	string folded;
	std::vector<string> parts; // the name's words: "v1.0 - Header" gives v1, 0, header
};

std::vector<string> parts_of(const string &f)
{
	std::vector<string> parts;
	string cur;
	size_t dot = f.rfind('.');
	for (size_t i = 0; i < f.size() && i != dot; i++) {
		if (alnum(f[i]) || static_cast<unsigned char>(f[i]) >= 0x80) {
			cur += f[i];
		} else if (!cur.empty()) {
			parts.push_back(cur);
			cur.clear();
		}
	}
	if (!cur.empty())
		parts.push_back(cur);
	return parts;
}

// A word ties to the patches whose names hold it as a part, when some
// names hold it and some do not: a word of every name tells none apart.
void tie_word(string_view w, const std::vector<name_info> &names, std::vector<char> &tied)
{
	if (w.size() < 2)
		return;
	std::vector<size_t> hits;
	for (size_t i = 0; i < names.size(); i++)
		for (const string &p : names[i].parts)
			if (p == w) {
				hits.push_back(i);
				break;
			}
	if (!hits.empty() && hits.size() < names.size())
		for (size_t i : hits)
			tied[i] = 1;
}

// The patches a sentence names, or only those its main clause names
// (outside its if-clauses).
std::vector<size_t> ties(const sentence &x, const std::vector<name_info> &names, bool main_only)
{
	const string &f = x.fd.f;
	std::vector<char> tied(names.size(), 0);
	for (size_t i = 0; i < names.size(); i++) {
		const string &nm = names[i].folded;
		if (nm.empty())
			continue;
		for (size_t k = f.find(nm); k != string::npos; k = f.find(nm, k + 1))
			if ((k == 0 || !alnum(f[k - 1])) && (k + nm.size() >= f.size() || !alnum(f[k + nm.size()])) &&
			    !(main_only && x.in_if[x.token_at(k)])) {
				tied[i] = 1;
				break;
			}
	}
	// A quoted word: 'the IPS file with "Header" in it'.
	for (size_t k = main_only ? string::npos : f.find('"'); k != string::npos;) {
		size_t e = f.find('"', k + 1);
		if (e == string::npos)
			break;
		string_view q = string_view(f).substr(k + 1, e - k - 1);
		bool one_word = !q.empty() && q.size() <= 32;
		bool letter = false;
		for (char c : q) {
			one_word &= alnum(c) || c == '_' || c == '-';
			letter |= c >= 'a' && c <= 'z';
		}
		if (one_word && letter)
			tie_word(q, names, tied);
		k = f.find('"', e + 1);
	}
	// A legend: "nh: patch for headerless ROM".
	size_t k = 0;
	while (k < f.size() && strchr("-*+ ", f[k]))
		k++;
	size_t e = k;
	while (e < f.size() && alnum(f[e]))
		e++;
	size_t sep = e;
	while (sep < f.size() && f[sep] == ' ')
		sep++;
	if (!main_only && e > k && e - k <= 12 && sep < f.size() && (f[sep] == ':' || f[sep] == '=')) {
		string_view key = string_view(f).substr(k, e - k);
		bool plain = true;
		for (const char *w : not_keys)
			plain &= key != w;
		if (plain)
			tie_word(key, names, tied);
	}
	std::vector<size_t> out;
	for (size_t i = 0; i < tied.size(); i++)
		if (tied[i])
			out.push_back(i);
	return out;
}

// Whether a sentence names an IPS file ("fix_rev1.ips"), not the format
// ("the .ips file"): a name's last character before the extension.
bool names_ips_file(const string &f)
{
	for (size_t k = f.find(".ips"); k != string::npos; k = f.find(".ips", k + 1))
		if (k > 0 && (alnum(f[k - 1]) || strchr("_-)]", f[k - 1])) && (k + 4 >= f.size() || !alnum(f[k + 4])))
			return true;
	return false;
}

// ---- The reading of one sentence ----

const size_t quote_max = 200;

string quote(string_view s, size_t around)
{
	if (s.size() <= quote_max)
		return string(s);
	size_t b = around > quote_max / 3 ? around - quote_max / 3 : 0;
	while (b > 0 && (static_cast<unsigned char>(s[b]) & 0xC0) == 0x80)
		b--;
	for (size_t k = b; b > 0 && k < b + 20 && k < s.size(); k++)
		if (s[k] == ' ') {
			b = k + 1;
			break;
		}
	size_t e = std::min(s.size(), b + quote_max);
	while (e < s.size() && e > b && (static_cast<unsigned char>(s[e]) & 0xC0) == 0x80)
		e--;
	return (b ? "…" : "") + string(s.substr(b, e - b)) + (e < s.size() ? "…" : "");
}

struct reading {
	const std::vector<name_info> &names;
	std::vector<statement> out;
	std::map<string, int> seen;
	size_t lang = 0; // the language of the piece read, where a sentence's words do not tell
	// Whether a sentence of this piece so far, or of the piece before,
	// speaks of this patch's ROM: "Apply it to this ROM:" then "(exactly
	// 1,572,864 bytes) No header."
	bool about_before = false, about_here = false;
};

// A clause whose words are of another language than its sentence's by
// this many more is read in its own: "Use a headered ROM, si no, no
// funcionará".
const unsigned clause_lead = 2;

// Reads each token of a sentence in its language: the sentence's, told by
// its words (the piece's where they do not tell), or its clause's.
void read_languages(sentence &x, size_t otherwise)
{
	std::vector<unsigned> n;
	count_languages(x.t, 0, x.t.size(), n);
	size_t lang = most_of(n, 1, otherwise);
	read_as(x.t, 0, x.t.size(), lang);
	for (size_t from = 0; from < x.t.size();) {
		size_t to = from;
		while (to < x.t.size() && !x.boundary(to))
			to++;
		std::fill(n.begin(), n.end(), 0);
		count_languages(x.t, from, to, n);
		size_t own = most_of(n, clause_lead, lang);
		if (own != lang)
			read_as(x.t, from, to, own);
		from = to + 1;
	}
}

// How many statements of one reading (way, kind, ties) are kept, and how
// many in all: repeats add nothing, and a text of millions of them must
// not become a list of millions.
const int repeats_kept = 8;
const size_t statements_kept = 1024;
void read_sentence(string_view s, reading &r)
{
	if (s.empty())
		return;
	sentence x{s, fold(s), {}, {}, {}, {}};
	const string &f = x.fd.f;
	// Most sentences name no header, in any language, and state no size:
	// they are passed over before they are read word by word.
	// The words that may begin a cue, each once over the languages.
	static const std::vector<string_view> starts = [] {
		std::vector<string_view> v;
		for (const language &l : languages)
			for (const word_set *set : {&l.header, &l.databases, &l.copiers})
				for (string_view w : *set)
					if (w.find("he") == string_view::npos && std::find(v.begin(), v.end(), w) == v.end())
						v.push_back(w);
		return v;
	}();
	bool maybe = f.find("he") != string::npos || f.find("hdr") != string::npos;
	for (size_t k = 0; !maybe && k < starts.size(); k++)
		maybe = f.find(starts[k]) != string::npos;
	for (size_t i = 0; !maybe && i < f.size(); i++)
		maybe = digit(f[i]);
	// "This patch was created for an original ROM that has:": a sentence
	// of no cue that leads into what follows may say it is of this
	// patch's ROM. The others are passed over unread.
	if (!maybe && s.back() != ':')
		return;
	x.t = tokenize(f);
	read_languages(x, r.lang);
	x.in_if.assign(x.t.size(), 0);
	if (!maybe) {
		r.about_here |= speaks_for_this(x, order(x) != points_neither);
		return;
	}
	std::vector<cue> cues;
	word_cues(x, cues);
	japanese_cues(x, cues);
	size_cues(x, cues);
	answer_key(x, cues);
	bool conditional = mark_conditions(x);
	pointing ordered = points_neither;
	// An order is read where no condition names a header, though one may
	// give a size: "If the size is 2,097,664 bytes, your ROM has a header;
	// remove it."
	if (!conditional || std::none_of(cues.begin(), cues.end(), [&](const cue &c) { return x.in_if[c.first] && !c.size; })) {
		// An order under a condition about no header ("if you use ZSNES")
		// is an order only to those it speaks to.
		bool tool = false;
		for (size_t i = 0; i < x.t.size(); i++)
			tool |= x.in_if[i] && x.is(i, p_tool);
		if (!tool)
			ordered = order(x);
	}
	r.about_here |= speaks_for_this(x, ordered != points_neither || conditional);
	if ((cues.empty() && ordered == points_neither) || question(s) || neutral(x) || thanks(x))
		return;
	bool names_one = !ties(x, r.names, false).empty();
	// "× version 1.0 (N bytes)": a line marked as the wrong one.
	if (s.substr(0, 2) == "×" || s.substr(0, 3) == "✕" || s.substr(0, 3) == "✗" || s.substr(0, 3) == "✖")
		return;
	bool instruction = conditional && main_instruction(x);
	std::vector<cue> votes;
	bool tied_by_condition = false;
	for (const cue &c : cues) {
		if (x.in_if[c.first]) {
			// "If your ROM has a header, remove it": for the ROM without.
			// "If your ROM has a header, apply X-header.ips": X is for it.
			// Any other cue of a condition is only what the reader may have.
			if (c.size)
				continue;
			pointing w = reading_of(x, c, names_one);
			// "It only boots unless your ROM has a header": the ROM it
			// boots with is the other. "Except" says so only of the ROM
			// right after it ("except headered ones"), not of something
			// else's ("except the intro when using a headered ROM").
			if (x.in_if[c.first] == in_unless) {
				size_t k = c.first;
				while (k > 0 && x.in_if[k - 1] == in_unless && !x.is(k, p_unless) && !x.is(k, p_except))
					k--;
				if (x.is(k, p_except) && c.first - k > 4)
					continue;
				w = opposite(w);
			}
			if (w == points_neither)
				continue;
			bool remove = main_verb(x, p_removal), add = main_verb(x, p_addition);
			if (w == points_with && remove && !add)
				votes.push_back({points_without, false, c.first, c.last, c.verb});
			else if (w == points_without && add && !remove)
				votes.push_back({points_with, false, c.first, c.last, c.verb});
			else if (!remove && !add && instruction && !ties(x, r.names, true).empty())
				votes.push_back({w, false, c.first, c.last, c.verb}), tied_by_condition = true;
			else if (!remove && !add && (!instruction || x.in_if[c.first] == in_unless) &&
			         outcome(x) != points_neither)
				// "It won't work if your ROM has a header": for the ROM without.
				votes.push_back({outcome(x) == points_with ? w : opposite(w), false, c.first, c.last, c.verb});
			continue;
		}
		if (ordered != points_neither)
			continue;
		if (conditional && !instruction)
			continue;
		pointing w = c.size ? c.way : reading_of(x, c, names_one);
		if (w == points_neither)
			continue;
		cue v = c;
		v.way = w;
		votes.push_back(v);
	}
	size_t around = votes.empty() ? 0 : x.t[votes[0].first].b;
	if (ordered != points_neither && votes.empty()) {
		votes.push_back({ordered, false, 0, 0, false});
		for (size_t i = 0; i < x.t.size(); i++)
			if (x.is(i, p_removal) || x.is(i, p_addition)) {
				around = x.t[i].b;
				break;
			}
	}
	if (votes.empty())
		return;
	bool size = true;
	for (const cue &v : votes) {
		if (v.way != votes[0].way)
			return;
		size &= v.size;
	}
	statement st{votes[0].way, quote(s, x.fd.at[around]), ties(x, r.names, tied_by_condition), size};
	st.about = r.about_before || r.about_here;
	// "If you have Rev 1, apply fix_rev1.ips to a headered copy": a patch
	// this release does not hold, whose ROM says nothing of this one's.
	st.names_other = st.tied.empty() && !names_one && names_ips_file(x.fd.f);
	string key = string(1, char('0' + st.way)) + (size ? "s" : "w") + (st.names_other ? "o" : "");
	for (size_t i : st.tied)
		key += "," + std::to_string(i);
	if (r.out.size() >= statements_kept)
		return;
	int &seen = r.seen[key];
	if (seen >= repeats_kept)
		return;
	seen++;
	r.out.push_back(std::move(st));
}

// ---- Sentences: text cut where its sentences end ----

const char *const openers[] = {"(", "[", "{", "（", "「", "『", "【", "［", "〔", "〈", "《"};
const char *const closers[] = {")", "]", "}", "）", "」", "』", "】", "］", "〕", "〉", "》"};
const char *const after_end[] = {")", "]", "\"", "'", "”", "’", "」", "』", "）"};

// A long bracket is an unclosed one that happens to meet a closer.
const size_t bracket_max = 600;
// A sentence longer than this is cut: no real one is, and a text without
// a full stop must not become one statement.
const size_t sentence_max = 1000;

// Whether the mark m is at s[i]. The scan of a unit asks this of every
// byte, so it compares in place rather than through strlen and compare.
bool mark_at(string_view s, size_t i, const char *m)
{
	for (size_t k = 0; m[k]; k++)
		if (i + k >= s.size() || s[i + k] != m[k])
			return false;
	return true;
}

size_t match(string_view s, size_t i, const char *const *set, size_t count)
{
	// The bytes a mark of the sets begins with, found once: most bytes of
	// a text begin none, and are passed over at one look.
	static const std::array<bool, 256> first = [] {
		std::array<bool, 256> t{};
		auto mark = [&t](const auto &set) {
			for (const char *m : set)
				t[static_cast<unsigned char>(m[0])] = true;
		};
		mark(openers), mark(closers), mark(after_end);
		return t;
	}();
	// And the second bytes of the three-byte ones: kana begin as they do.
	static const std::array<bool, 256> second = [] {
		std::array<bool, 256> t{};
		auto mark = [&t](const auto &set) {
			for (const char *m : set)
				if (m[0] && m[1])
					t[static_cast<unsigned char>(m[1])] = true;
		};
		mark(openers), mark(closers), mark(after_end);
		return t;
	}();
	unsigned char c = i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
	if (i >= s.size() || !first[c] || (c >= 0x80 && (i + 1 >= s.size() || !second[static_cast<unsigned char>(s[i + 1])])))
		return 0;
	for (size_t k = 0; k < count; k++)
		if (mark_at(s, i, set[k]))
			return k + 1;
	return 0;
}

bool abbreviation(string_view s, size_t dot)
{
	size_t b = dot;
	while (b > 0 && (alnum(s[b - 1]) || s[b - 1] == '.'))
		b--;
	string w(s.substr(b, dot - b));
	for (char &c : w)
		c = char(tolower(static_cast<unsigned char>(c)));
	return in_set(w, abbreviations);
}

void read_unit(const string &u, reading &r)
{
	string c = spaces_folded(u, " \t");
	size_t n = c.size();
	// Brackets: no sentence ends inside one.
	std::vector<char> inside(n, 0);
	struct open {
		size_t at, kind;
	};
	std::vector<open> stack;
	const size_t kinds = sizeof openers / sizeof *openers;
	for (size_t i = 0; i < n; i++) {
		if ((c[i] == ':' || c[i] == ';') && i + 1 < n && c[i + 1] == ')') {
			i++;
			continue;
		}
		if (size_t k = match(c, i, openers, kinds)) {
			if (stack.size() < 64)
				stack.push_back({i, k});
		} else if (size_t k = match(c, i, closers, kinds)) {
			if (!stack.empty() && stack.back().kind == k) {
				if (i - stack.back().at <= bracket_max)
					std::fill(inside.begin() + long(stack.back().at), inside.begin() + long(i), 1);
				stack.pop_back();
			}
		}
	}
	string_view v(c);
	size_t start = 0;
	auto emit = [&](size_t end) {
		while (start < end && v[start] == ' ')
			start++;
		if (end > start)
			read_sentence(v.substr(start, end - start), r);
		start = end;
	};
	for (size_t i = 0; i < n; i++) {
		// Past its length a sentence is cut at a space, and at twice it
		// anywhere between characters: text without spaces ("headered/"
		// over and over, Japanese without a full stop) is read in pieces of
		// bounded size, so in time linear in its length.
		if ((i - start > sentence_max && c[i] == ' ') ||
		    (i - start > 2 * sentence_max && (static_cast<unsigned char>(c[i]) & 0xC0) != 0x80)) {
			emit(i);
			continue;
		}
		size_t j = 0;
		if (inside[i]) {
			// "(Do dumps even have headers?)": a sentence that ends where
			// its bracket does.
			if (c[i] != '.' && c[i] != '!' && c[i] != '?' && !mark_at(v, i, "。"))
				continue;
			j = i + (static_cast<unsigned char>(c[i]) >= 0x80 ? 3 : 1);
			while (j < n && (c[j] == '.' || c[j] == '!' || c[j] == '?'))
				j++;
			size_t k = match(c, j, closers, sizeof closers / sizeof *closers);
			if (!k || inside[j] || (j + strlen(closers[k - 1]) < n && c[j + strlen(closers[k - 1])] != ' '))
				continue;
			emit(j + strlen(closers[k - 1]));
			i = start - 1;
			continue;
		}
		if (c[i] == '.' || c[i] == '!' || c[i] == '?') {
			j = i + 1;
			while (j < n && (c[j] == '.' || c[j] == '!' || c[j] == '?'))
				j++;
			while (j < n)
				if (size_t k = match(c, j, after_end, sizeof after_end / sizeof *after_end))
					j += strlen(after_end[k - 1]);
				else
					break;
			if (j < n && c[j] != ' ')
				continue;
			if (c[i] == '.' && j == i + 1 && (abbreviation(v, i) || (j + 1 < n && c[j + 1] >= 'a' && c[j + 1] <= 'z')))
				continue;
		} else if ((c[i] == ':' || c[i] == ';') && i + 1 < n && c[i + 1] == ')' && (i + 2 >= n || c[i + 2] == ' ')) {
			// A smile ends a sentence as a full stop does.
			j = i + 2;
		} else if (mark_at(v, i, "。") || mark_at(v, i, "！") || mark_at(v, i, "？")) {
			j = i + 3;
			while (j < n)
				if (size_t k = match(c, j, after_end, sizeof after_end / sizeof *after_end))
					j += strlen(after_end[k - 1]);
				else
					break;
		} else {
			continue;
		}
		emit(j);
		i = j - 1;
	}
	emit(n);
}

// ---- Lines: where a readme's statements begin ----

string_view trim(string_view l)
{
	for (;;) {
		if (!l.empty() && (l.front() == ' ' || l.front() == '\t'))
			l.remove_prefix(1);
		else if (l.substr(0, 3) == "\u3000")
			l.remove_prefix(3);
		else
			break;
	}
	for (;;) {
		if (!l.empty() && (l.back() == ' ' || l.back() == '\t'))
			l.remove_suffix(1);
		else if (l.size() >= 3 && l.substr(l.size() - 3) == "\u3000")
			l.remove_suffix(3);
		else
			break;
	}
	return l;
}

// A rule across the page: "-----", "=====", "───".
bool separator(string_view l)
{
	size_t marks = 0;
	const unsigned char *p = reinterpret_cast<const unsigned char *>(l.data());
	for (size_t i = 0; i < l.size();) {
		size_t len;
		uint32_t c = utf8_at(p + i, l.size() - i, len);
		if (!len)
			return false;
		i += len;
		if (c == ' ')
			continue;
		if (!(strchr("-=*_~#+.:<>|/\\^", int(c)) && c < 0x80) && !(c >= 0x2500 && c <= 0x257F) && c != 0x2015 &&
		    c != 0x2014 && c != 0xFF1D && c != 0xFF0D && c != 0x30FC && c != 0xFF3F)
			return false;
		marks++;
	}
	return marks >= 3;
}

bool list_item(string_view l)
{
	char c = l[0];
	if (c == '-')
		return l.size() > 1 && !digit(l[1]);
	if (c == '*' || c == '+' || c == '#')
		return true;
	size_t k = 0;
	while (k < l.size() && digit(l[k]))
		k++;
	if (k > 0 && k < 4 && k + 1 < l.size() && (l[k] == '.' || l[k] == ')') && !digit(l[k + 1]))
		return true;
	if (l.size() > 2 && isalpha(static_cast<unsigned char>(c)) && l[1] == ')')
		return true;
	k = 0;
	while (k < l.size() && strchr("ivxIVX", l[k]))
		k++;
	if (k > 0 && k + 1 < l.size() && l[k] == '.' && l[k + 1] == ' ')
		return true;
	for (const char *m : {"・", "○", "●", "◎", "◆", "◇", "■", "□", "※", "★", "☆", "×", "→", "▼", "▽", "△", "▲",
	                      "•", "◦", "①", "②", "③", "④", "⑤", "⑥", "⑦", "⑧", "⑨"})
		if (l.compare(0, strlen(m), m) == 0)
			return true;
	return false;
}

// "Header: None", "NOTE: ...", "nh: patch for headerless ROM", "X.ips =
// the main patch": a line that starts with a short key. A key never holds
// a quote: 'should read "Size: ...' goes on a sentence.
bool key_line(string_view l)
{
	size_t words = 1;
	for (size_t i = 0; i < l.size() && i < 60; i++) {
		char c = l[i];
		if (c == '=' && i > 0 && l[i - 1] == ' ')
			return words <= 5;
		if (c == ':' && i >= 40)
			return false;
		if (c == ':')
			return i > 0 && words <= 5 && (i + 1 == l.size() || l[i + 1] == ' ' || l[i + 1] == '\t') &&
			       l.substr(0, i) != "http" && l.substr(0, i) != "https";
		if (l.compare(i, 3, "：") == 0)
			return i > 0 && words <= 5;
		if (c == ' ')
			words++;
		else if (!(alnum(c) || strchr("._-/#&'", c) || static_cast<unsigned char>(c) >= 0x80))
			return false;
	}
	return false;
}

// A row of a table: columns apart by a tab or a wide gap.
bool table_line(string_view l)
{
	size_t gap = 0;
	for (char c : l) {
		if (c == '\t')
			return true;
		gap = c == ' ' ? gap + 1 : 0;
		if (gap >= 3)
			return true;
	}
	return false;
}

// A line that begins with the name of one of the release's patches.
bool names_line(string_view l, const std::vector<name_info> &names)
{
	for (const name_info &nm : names) {
		const string &f = nm.folded;
		if (f.empty() || l.size() < f.size())
			continue;
		size_t k = 0;
		while (k < f.size() && char(tolower(static_cast<unsigned char>(l[k]))) == f[k])
			k++;
		if (k == f.size())
			return true;
	}
	return false;
}

// The first of the release's patches a line names, or -1.
int named_in(string_view l, const std::vector<name_info> &names)
{
	string low(l);
	for (char &c : low)
		c = char(tolower(static_cast<unsigned char>(c)));
	for (size_t i = 0; i < names.size(); i++)
		if (!names[i].folded.empty() && low.find(names[i].folded) != string::npos)
			return int(i);
	return -1;
}

// A line that begins with a condition: "If your ROM has no header, ...".
bool condition_line(string_view l)
{
	size_t e = 0;
	while (e < l.size() && e < 16 && isalpha(static_cast<unsigned char>(l[e])))
		e++;
	string w(l.substr(0, e));
	for (char &c : w)
		c = char(tolower(static_cast<unsigned char>(c)));
	for (const language &lang : languages)
		if (lang.spaced && (in_set(w, lang.conditions) || in_set(w, lang.unlesses) || in_set(w, lang.excepts)))
			return true;
	return false;
}

// A ROM tool's row without a colon, "External Header    No", as the
// "Header: No" it means: a key of a few words, then a wide gap.
string tool_row(string_view l)
{
	size_t k = 0, words = 1;
	while (k < l.size() && k < 32 && (isalpha(static_cast<unsigned char>(l[k])) || l[k] == ' ')) {
		if (l[k] == ' ' && k + 1 < l.size() && l[k + 1] == ' ')
			break;
		words += l[k] == ' ';
		k++;
	}
	size_t v = k;
	while (v < l.size() && (l[v] == ' ' || l[v] == '\t'))
		v++;
	if (k == 0 || words > 4 || v - k < 2 || v >= l.size() || l.find(':') < v)
		return string(l);
	return string(l.substr(0, k)) + ": " + string(l.substr(v));
}

bool non_ascii_end(const string &s)
{
	return !s.empty() && static_cast<unsigned char>(s.back()) >= 0x80;
}

} // namespace

std::vector<statement> readme_statements(const std::string &utf8, const std::vector<std::string> &names)
{
	std::vector<name_info> infos;
	for (const string &nm : names) {
		folded f = fold(nm);
		infos.push_back({f.f, parts_of(f.f)});
	}
	reading r{infos, {}, {}};
	std::vector<string> units;
	string unit;
	int unit_named = -1; // the patch the piece names, if any
	bool after_table = false;
	// A paragraph is read as one piece, its lines joined; a blank line, a
	// rule, a list item, a key line or a table row begins a new piece.
	const size_t unit_max = 1 << 16;
	string_view text(utf8);
	for (size_t i = 0; i <= text.size();) {
		size_t e = text.find_first_of("\r\n", i), next;
		if (e == string_view::npos)
			e = text.size();
		if (e - i > unit_max) {
			// A line of more than a paragraph's length is read in pieces.
			e = i + unit_max;
			while (e > i && (static_cast<unsigned char>(text[e]) & 0xC0) == 0x80)
				e--;
			next = e;
		} else {
			next = e + (e + 1 < text.size() && text[e] == '\r' && text[e + 1] == '\n' ? 2 : 1);
		}
		string_view l = trim(text.substr(i, e - i));
		i = next;
		bool table = !l.empty() && table_line(l);
		string row;
		if (table) {
			row = tool_row(l);
			l = row;
		}
		// Two lines about two patches are two statements.
		int named = l.empty() ? -1 : named_in(l, infos);
		if (l.empty() || separator(l) || after_table || table || list_item(l) || key_line(l) ||
		    names_line(l, infos) || condition_line(l) || (named >= 0 && unit_named >= 0 && named != unit_named) ||
		    unit.size() > unit_max) {
			if (!unit.empty())
				units.push_back(std::move(unit));
			unit.clear();
			unit_named = -1;
		}
		if (named >= 0)
			unit_named = named;
		after_table = table;
		if (l.empty() || separator(l))
			continue;
		// Japanese runs on across a line end without a space.
		if (!unit.empty() && !(non_ascii_end(unit) && static_cast<unsigned char>(l[0]) >= 0x80))
			unit += ' ';
		unit.append(l);
	}
	if (!unit.empty())
		units.push_back(std::move(unit));
	// The language of each piece, by its words, or the text's where they
	// do not tell: "Header: none" is read in the language around it.
	std::vector<std::vector<unsigned>> counts(units.size());
	std::vector<unsigned> all(spaced().size(), 0);
	for (size_t u = 0; u < units.size(); u++) {
		count_languages(units[u], counts[u]);
		for (size_t l = 0; l < all.size(); l++)
			all[l] += counts[u][l];
	}
	size_t text_lang = most_of(all, 1, fallback_language());
	for (size_t u = 0; u < units.size(); u++) {
		r.lang = most_of(counts[u], 1, text_lang);
		r.about_before = r.about_here;
		r.about_here = false;
		read_unit(units[u], r);
	}
	return std::move(r.out);
}

hash_words hash_words_of(const std::string &utf8)
{
	sentence x{utf8, fold(utf8), {}, {}, {}, {}};
	const string &f = x.fd.f;
	x.t = tokenize(f);
	read_languages(x, fallback_language());
	x.in_if.assign(x.t.size(), 0);
	const language &ja = japanese();
	size_t n = x.t.size();
	// A thanks is to another group; a changelog's line is of an old version.
	if (thanks(x) || any_part(x, 0, n, p_not_roms) || any_part(x, 0, n, p_history) ||
	    any_in(f, 0, f.size(), ja.not_roms) || any_in(f, 0, f.size(), ja.history))
		return hash_not_rom;
	// "Bad dump", "does not work", "do not use", "n'utilisez pas".
	bool avoid = any_part(x, 0, n, p_avoid) || any_part(x, 0, n, p_failure) || any_in(f, 0, f.size(), ja.avoid);
	for (size_t k = 0; k < n && !avoid; k++) {
		if (!x.is(k, p_negation))
			continue;
		for (size_t a = k + 1; a < n && a <= k + 4 && !avoid; a++)
			avoid = x.is(a, p_act);
		for (size_t a = k; x.is(k, p_post_negation) && a > 0 && k - a < 3 && !avoid; a--)
			avoid = x.is(a - 1, p_act);
	}
	if (avoid)
		return hash_avoid;
	if (any_part(x, 0, n, p_original) || any_in(f, 0, f.size(), ja.originals))
		return hash_original;
	// An order names the ROM to patch: "apply it to the English ROM".
	for (size_t k = 0; k < n; k++)
		if (x.is(k, p_instruction) && x.is(k, p_act))
			return hash_unsaid;
	// "Translated ROM", "ROM traducida:", "Patched CRC32": a word of the
	// result beside the ROM, or before a colon or a hash's label.
	for (size_t k = 0; k < n; k++)
		if (x.is(k, p_result) && ((k > 0 && x.is(k - 1, p_rom)) || x.is(k + 1, p_rom) || x.punct(k + 1, ':') ||
		                          (k + 1 < n && x.text(k + 1).substr(0, 3) == "crc") || x.word(k + 1, "md5") ||
		                          x.text(k + 1).substr(0, 3) == "sha"))
			return hash_result;
	if (any_in(f, 0, f.size(), ja.results))
		return hash_result;
	return hash_unsaid;
}

string spaces_folded(const string &text, const char *spaces)
{
	string f;
	f.reserve(text.size());
	size_t kinds = strlen(spaces);
	for (char c : text) {
		// spaces is a few bytes: compared in place, not by a call a byte.
		bool space = false;
		for (size_t k = 0; k < kinds && !space; k++)
			space = c == spaces[k];
		if (space) {
			if (!f.empty() && f.back() != ' ')
				f += ' ';
		} else {
			f += c;
		}
	}
	while (!f.empty() && f.back() == ' ')
		f.pop_back();
	return f;
}
