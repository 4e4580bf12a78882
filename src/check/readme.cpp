#include "readme.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string_view>

using std::string;
using std::string_view;

// ---- Statements: sentences that say which ROM a patch is for ----

namespace {

// A sentence folded for matching: ASCII in lower case, full-width letters,
// curly quotes and dashes as their ASCII forms. at[k] is the byte of the
// sentence that f[k] comes from, for quoting around a place.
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
		size_t len;
		uint32_t c = utf8_at(p + i, n - i, len), m = c;
		if (!len)
			len = 1, c = m = '?';
		if (c >= 'A' && c <= 'Z')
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
		if (m < 0x80)
			r.f += char(m);
		else
			r.f.append(s.substr(i, len));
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

bool at(const string &f, size_t k, string_view lit)
{
	return f.compare(k, lit.size(), lit) == 0;
}

// Matches lit at k and moves past it.
bool take(const string &f, size_t &k, string_view lit)
{
	if (!at(f, k, lit))
		return false;
	k += lit.size();
	return true;
}

// Words (ASCII letters and digits, with inner apostrophes, hyphens and
// underscores: "doesn't", "non-headered", "0x200"), ASCII punctuation one
// character a token, and any other character one token.
struct tok {
	uint32_t b, e;
	char kind; // 'w', 'p' or 'j'
};

std::vector<tok> tokenize(const string &f)
{
	std::vector<tok> t;
	size_t n = f.size();
	for (size_t i = 0; i < n;) {
		char c = f[i];
		if (alnum(c) || (c == '$' && i + 1 < n && alnum(f[i + 1]))) {
			size_t k = i + 1;
			while (k < n && (alnum(f[k]) || ((f[k] == '\'' || f[k] == '-' || f[k] == '_') && k + 1 < n &&
			                                  alnum(f[k + 1]))))
				k++;
			t.push_back({uint32_t(i), uint32_t(k), 'w'});
			i = k;
		} else if (c == ' ') {
			i++;
		} else if (static_cast<unsigned char>(c) < 0x80) {
			t.push_back({uint32_t(i), uint32_t(i + 1), 'p'});
			i++;
		} else {
			size_t k = i + 1;
			while (k < n && (static_cast<unsigned char>(f[k]) & 0xC0) == 0x80)
				k++;
			t.push_back({uint32_t(i), uint32_t(k), 'j'});
			i = k;
		}
	}
	return t;
}

using list = const char *const[];

struct sentence {
	string_view s; // the sentence, whitespace collapsed
	folded fd;
	std::vector<tok> t;
	std::vector<char> in_if; // each token: inside an if-clause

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
	template <size_t N> bool any(size_t i, const char *const (&words)[N]) const
	{
		if (i >= t.size() || t[i].kind != 'w')
			return false;
		string_view w = text(i);
		for (const char *x : words)
			if (w == x)
				return true;
		return false;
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
			return strchr(",;:()\"!?.", c) != nullptr;
		}
		if (t[i].kind == 'j') {
			string_view j = text(i);
			return j == "、" || j == "。" || j == "（" || j == "）" || j == "「" || j == "」";
		}
		static list turns = {"but", "however", "although", "though", "otherwise", "because"};
		return any(i, turns);
	}
};

// A place where the sentence points one way.
struct cue {
	pointing way;
	bool size;
	size_t first, last; // its tokens
	bool verb;          // says it with has/have/need/lack, its own negation read
};

list no_header_words = {"unheadered", "un-headered", "nonheadered", "non-headered", "noheadered",
                        "no-headered", "headerless", "header-less", "noheader", "no-header",
                        "no_header", "nonheader", "non-header", "no-hdr", "nohdr", "unheader"};
list header_words = {"header", "headers"};
// Words that may stand between "with", "no", "has" ... and "header".
list header_mods = {"a", "an", "the", "its", "their", "any", "usual", "standard", "normal", "regular",
                    "extra", "copier", "smc", "swc", "fig", "512", "512-byte", "512byte", "512-bytes",
                    "0x200", "0x200-byte", "$200", "200h", "byte", "bytes", "dummy", "external", "one",
                    "proper"};
list have_verbs = {"has", "have", "having", "had", "contain", "contains", "containing", "contained",
                   "need", "needs", "needing", "needed", "require", "requires", "requiring",
                   "required", "include", "includes", "including", "carry", "carries"};
list lack_verbs = {"lack", "lacks", "lacking", "lacked"};
list auxiliaries = {"does", "do", "did", "should", "must", "will", "would", "can", "could", "may",
                    "might", "shall", "to", "even", "really", "actually", "still", "also", "already",
                    "longer", "be", "been", "is", "are"};
list negations = {"not", "never", "neither", "nor", "no", "don't", "doesn't", "didn't", "shouldn't",
                  "mustn't", "won't", "wouldn't", "can't", "cannot", "couldn't", "hasn't", "haven't",
                  "hadn't", "isn't", "aren't", "wasn't", "weren't", "needn't"};
// A header that is not the copier's: the cartridge's own, a file format's,
// a page's.
list other_headers = {"internal", "snes", "ips", "cartridge", "cart", "bps", "ups", "png", "bmp",
                      "data", "page", "section", "column", "table", "msu", "html", "lorom", "hirom",
                      "exhirom", "file", "zip", "nes", "ines", "program"};
list header_parts = {"checksum", "checksums", "info", "information", "data", "field", "fields",
                     "title", "area", "location", "offset", "offsets", "address", "addresses",
                     "table", "section", "block", "format", "file", "files", "page", "value",
                     "values", "entry", "record", "records", "comment", "comments", "pointer",
                     "pointers"};
list failures = {"crash", "crashes", "crashed", "crashing", "fail", "fails", "failed", "freeze",
                 "freezes", "froze", "glitch", "glitches", "glitched", "garbage", "corrupt",
                 "corrupted", "corrupts", "incompatible", "break", "breaks", "error", "errors"};
list failed_acts = {"work", "works", "working", "boot", "boots", "run", "runs", "load", "loads",
                    "start", "starts", "function", "supported", "compatible"};
list guesses = {"probably", "likely", "unlikely", "perhaps", "maybe", "possibly", "might", "may",
                "could", "chances", "guess", "think", "believe", "suspect", "seems", "seem",
                "assume", "presumably"};
list neutrals = {"whether", "regardless", "either", "both", "automatically", "matter"};
list instructions = {"must", "should", "need", "needs", "require", "requires", "required", "use",
                     "apply", "patch", "only", "please", "ensure", "remove", "delete", "add"};
list removals = {"remove", "delete", "strip"};
list additions = {"add", "attach", "insert", "create"};
list size_topics = {"ram", "sram", "wram", "vram", "memory", "save", "saves", "savestate",
                    "savestates", "free", "bank", "banks", "expand", "expands", "expanded",
                    "expanding", "expansion"};
list not_keys = {"header", "headers", "headered", "note", "notes", "size", "rom", "file", "files",
                 "name", "patch", "patches", "version", "title"};

const char header_ja[] = "ヘッダ";

// The cues of the words of one sentence, English and Japanese.
void word_cues(const sentence &x, std::vector<cue> &cues)
{
	size_t n = x.t.size();
	for (size_t i = 0; i < n; i++) {
		if (x.t[i].kind != 'w')
			continue;
		if (x.any(i, no_header_words)) {
			cues.push_back({points_without, false, i, i, false});
			continue;
		}
		if (x.word(i, "headered")) {
			bool un = x.word(i - 1, "un") || x.word(i - 1, "non") || x.word(i - 1, "no");
			cues.push_back({un ? points_without : points_with, false, un ? i - 1 : i, i, false});
			continue;
		}
		if (!x.any(i, header_words))
			continue;
		if (x.any(i + 1, header_parts) || (i > 0 && x.any(i - 1, other_headers)) ||
		    (i > 1 && x.any(i - 2, other_headers) && x.any(i - 1, header_mods)))
			continue;
		// "Header: None", as a ROM tool lists it.
		if (x.punct(i + 1, ':')) {
			size_t v = i + 2 + x.punct(i + 2, '<');
			static list none = {"none", "no", "not", "absent", "removed", "n"};
			static list some = {"yes", "smc", "swc", "fig", "present", "512", "0x200", "included"};
			bool footnote = x.punct(v + 1, '*') || (x.punct(v + 1, '(') && x.punct(v + 2, '*'));
			if (!footnote && x.any(v, none))
				cues.push_back({points_without, false, i, v, true});
			else if (!footnote && x.any(v, some))
				cues.push_back({points_with, false, i, v, true});
			continue;
		}
		if (x.word(i + 1, "removed") || x.word(i + 1, "stripped") || x.word(i + 1, "deleted")) {
			cues.push_back({points_without, false, i, i + 1, false});
			continue;
		}
		// Back over "a", "the usual 0x200-byte", "an SMC/SWC".
		size_t j = i;
		for (int k = 0; k < 6 && j > 0; k++) {
			if (!x.any(j - 1, header_mods) && !(x.punct(j - 1, '/') && x.any(j - 2, header_mods)))
				break;
			j--;
		}
		if (j == 0)
			continue;
		size_t w = j - 1;
		// "w/o header", "w/ header"
		if (x.word(w, "o") && x.punct(w - 1, '/') && x.word(w - 2, "w")) {
			cues.push_back({points_without, false, w - 2, i, false});
		} else if (x.punct(w, '/') && x.word(w - 1, "w")) {
			cues.push_back({points_with, false, w - 1, i, false});
		} else if (x.word(w, "no")) {
			cues.push_back({points_without, false, w, i, false});
		} else if (x.word(w, "without")) {
			cues.push_back({points_without, false, w, i, false});
		} else if (x.word(w, "with")) {
			cues.push_back({points_with, false, w, i, false});
		} else if ((x.word(w, "removing") || x.word(w, "stripping") || x.word(w, "deleting")) &&
		           x.word(w - 1, "without")) {
			cues.push_back({points_with, false, w - 1, i, true});
		} else if (x.any(w, lack_verbs)) {
			cues.push_back({points_without, false, w, i, true});
		} else if (x.any(w, have_verbs)) {
			// "does not have", "should never need", "no longer requires"
			size_t v = w;
			bool negated = false;
			for (int k = 0; k < 4 && v > 0; k++) {
				v--;
				if (x.any(v, negations)) {
					negated = true;
					break;
				}
				if (!x.any(v, auxiliaries)) {
					// "neither file should have", "no copy needs"
					if (v > 0 && (x.word(v - 1, "neither") || x.word(v - 1, "no")))
						negated = true, v--;
					break;
				}
			}
			cues.push_back({negated ? points_without : points_with, false, negated ? v : w, i, true});
		}
	}

	// Japanese: ヘッダ(ー) and a particle, then what the ROM has: 付き,
	// あり, 有り (with), 無し, なし, ない (without); or what was done to
	// it: 削除した (without), 削除していない (with).
	const string &f = x.fd.f;
	for (size_t k = f.find(header_ja); k != string::npos; k = f.find(header_ja, k + 1)) {
		size_t p = k + strlen(header_ja);
		take(f, p, "ー");
		size_t first = x.token_at(k);
		bool particle = take(f, p, "が") || take(f, p, "の") || take(f, p, "は") || take(f, p, "も") ||
		                take(f, p, "を");
		bool no = k >= 6 && at(f, k - 6, "ノー");
		auto near = [&](size_t from, size_t bytes, std::initializer_list<const char *> any) {
			string_view w = string_view(f).substr(from, bytes);
			for (const char *a : any)
				if (w.find(a) != string_view::npos)
					return true;
			return false;
		};
		pointing way = points_neither;
		bool verb = false;
		if (no) {
			way = points_without;
		} else if (take(f, p, "無し") || take(f, p, "無い") || take(f, p, "無") || take(f, p, "なし") ||
		           take(f, p, "ない") || take(f, p, "ナシ") || (!particle && take(f, p, "レス"))) {
			way = points_without;
		} else if (take(f, p, "付い") || take(f, p, "つい") || take(f, p, "あり") || take(f, p, "有り")) {
			way = near(p, 18, {"ない", "ません"}) ? points_without : points_with;
			verb = true;
		} else if (take(f, p, "付き") || take(f, p, "付") || take(f, p, "つき") || take(f, p, "有") ||
		           take(f, p, "アリ") || take(f, p, "ある")) {
			way = points_with;
		} else if (take(f, p, "削除") || take(f, p, "除去") || take(f, p, "取り除") || take(f, p, "取") ||
		           take(f, p, "外")) {
			if (near(p, 27, {"ていない", "てない", "ていません", "されていない"}))
				way = points_with, verb = true;
			else if (at(f, p, "した") || at(f, p, "済") || at(f, p, "された") || at(f, p, "った") ||
			         at(f, p, "いた"))
				way = points_without, verb = true;
		}
		size_t after = x.token_at(p);
		if (way != points_neither)
			cues.push_back({way, false, first, after > first ? after - 1 : first, verb});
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
	if (sizes.empty())
		return;
	// Sizes of memory, banks and free space, or of a ROM once expanded, say
	// nothing about the ROM a patch is for, unless they are what the ROM
	// is before or after patching.
	bool topic = false;
	for (size_t i = 0; i < x.t.size(); i++)
		topic |= x.any(i, size_topics);
	topic |= f.find("拡張") != string::npos || f.find("空き") != string::npos || f.find("領域") != string::npos ||
	         f.find("セーブ") != string::npos;
	if (topic && f.find("before patch") == string::npos && f.find("after patch") == string::npos)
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

// The if-clauses of a sentence: "if", "when" or "unless" up to the end of
// its clause; in Japanese, the clause before 場合, なら, たら, れば.
bool mark_conditions(sentence &x)
{
	size_t n = x.t.size();
	x.in_if.assign(n, 0);
	bool any = false;
	static list markers = {"if", "when", "whenever", "unless"};
	for (size_t i = 0; i < n; i++) {
		if (x.any(i, markers)) {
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
			// condition ends where the instruction begins.
			if (k == n) {
				static list orders = {"please", "remove", "delete", "strip", "add", "attach", "use", "apply"};
				for (size_t a = i + 2; a < n; a++)
					if (x.any(a, orders)) {
						k = a;
						break;
					}
			}
			for (size_t a = i; a < k; a++)
				x.in_if[a] = 1;
			any = true;
			i = k;
			continue;
		}
		if (x.t[i].kind != 'j')
			continue;
		size_t b = x.t[i].b;
		const string &f = x.fd.f;
		if (at(f, b, "場合") || at(f, b, "なら") || at(f, b, "たら") || at(f, b, "れば")) {
			size_t k = i;
			while (k > 0 && !(x.t[k - 1].kind == 'j' && (x.text(k - 1) == "、" || x.text(k - 1) == "。")) &&
			       !x.punct(k - 1, '(') && !x.punct(k - 1, ','))
				k--;
			for (; k <= i + 1 && k < n; k++)
				x.in_if[k] = 1;
			any = true;
		}
	}
	return any;
}

// Whether the words outside the if-clauses hold a verb of the list with a
// header (or "it", "one") for its object, or no object at all.
template <size_t N> bool main_verb(const sentence &x, const char *const (&verbs)[N], bool add)
{
	for (size_t i = 0; i < x.t.size(); i++) {
		if (x.in_if[i] || !x.any(i, verbs))
			continue;
		if (x.boundary(i + 1))
			return true;
		for (size_t k = i + 1; k < x.t.size() && k <= i + 6 && !x.boundary(k); k++) {
			static list objects = {"header", "headers", "it", "them", "one"};
			if (x.any(k, objects) || (add && (x.word(k, "bytes") || x.word(k, "dummy"))))
				return true;
		}
	}
	const string &f = x.fd.f;
	static const char *const remove_ja[] = {"取っ", "取り除", "削除", "除去", "外し", "外す", "消し", "消す"};
	static const char *const add_ja[] = {"付け", "つけ", "付加", "追加"};
	const char *const *ja = add ? add_ja : remove_ja;
	size_t count = add ? 4 : 8;
	for (size_t j = 0; j < count; j++)
		for (size_t k = f.find(ja[j]); k != string::npos; k = f.find(ja[j], k + 1)) {
			size_t t = x.token_at(k);
			if (t < x.in_if.size() && !x.in_if[t])
				return true;
		}
	return false;
}

bool main_instruction(const sentence &x)
{
	for (size_t i = 0; i < x.t.size(); i++) {
		if (x.in_if[i])
			continue;
		if (x.any(i, instructions) || ((x.word(i, "make") || x.word(i, "be")) && x.word(i + 1, "sure")))
			return true;
	}
	const string &f = x.fd.f;
	for (const char *w : {"ください", "下さい", "必要", "こと"})
		for (size_t k = f.find(w); k != string::npos; k = f.find(w, k + 1)) {
			size_t t = x.token_at(k);
			if (t < x.in_if.size() && !x.in_if[t])
				return true;
		}
	return false;
}

// The tokens of the clause around a cue.
void clause(const sentence &x, const cue &c, size_t &from, size_t &to)
{
	from = c.first;
	while (from > 0 && !x.boundary(from - 1))
		from--;
	to = c.last + 1;
	while (to < x.t.size() && !x.boundary(to))
		to++;
}

// Whether what is around a cue takes its meaning away: a negation right
// before it, failure after it, a guess in its clause.
bool undone(const sentence &x, const cue &c)
{
	size_t from, to;
	clause(x, c, from, to);
	if (!c.verb && !c.size)
		for (size_t k = c.first; k > from && c.first - k < 3; k--)
			if (x.any(k - 1, negations))
				return true;
	for (size_t k = from; k < to; k++) {
		if (k >= c.first && k <= c.last)
			continue;
		if (x.any(k, guesses) || x.any(k, failures))
			return true;
		if (k > c.last && x.any(k, negations))
			for (size_t a = k + 1; a < to && a <= k + 3; a++)
				if (x.any(a, failed_acts))
					return true;
	}
	const string &f = x.fd.f;
	for (const char *w : {"かもしれ", "多分", "たぶん", "おそらく", "恐らく", "はず", "と思"})
		if (f.find(w) != string::npos)
			return true;
	return false;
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
	return i < x.t.size() && x.t[i].kind == 'w' && x.text(i).find("header") != string_view::npos;
}

bool neutral(const sentence &x)
{
	for (size_t i = 0; i < x.t.size(); i++) {
		if (x.any(i, neutrals))
			return true;
		// "headered or unheadered", "(Header or nonHeader)"
		if (x.word(i, "or") && (headerish(x, i - 1) || headerish(x, i - 2)) &&
		    (headerish(x, i + 1) || headerish(x, i + 2)))
			return true;
		if (x.word(i, "or") && (x.word(i + 1, "not") || (x.word(i - 1, "with") && x.word(i + 1, "without")) ||
		                        (x.word(i - 1, "without") && x.word(i + 1, "with"))))
			return true;
	}
	const string &f = x.fd.f;
	for (const char *w : {"(*)", "どちら", "関係な", "問わ", "両方"})
		if (f.find(w) != string::npos)
			return true;
	return false;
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

std::vector<size_t> ties(const sentence &x, const std::vector<name_info> &names)
{
	const string &f = x.fd.f;
	std::vector<char> tied(names.size(), 0);
	for (size_t i = 0; i < names.size(); i++) {
		const string &nm = names[i].folded;
		if (nm.empty())
			continue;
		for (size_t k = f.find(nm); k != string::npos; k = f.find(nm, k + 1))
			if ((k == 0 || !alnum(f[k - 1])) && (k + nm.size() >= f.size() || !alnum(f[k + nm.size()]))) {
				tied[i] = 1;
				break;
			}
	}
	// A quoted word: 'the IPS file with "Header" in it'.
	for (size_t k = f.find('"'); k != string::npos;) {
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
	if (e > k && e - k <= 12 && sep < f.size() && (f[sep] == ':' || f[sep] == '=')) {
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
};

// How many statements of one reading (way, kind, ties) are kept, and how
// many in all: repeats add nothing, and a text of millions of them must
// not become a list of millions.
const int repeats_kept = 8;
const size_t statements_kept = 1024;

void read_sentence(string_view s, reading &r)
{
	if (s.empty())
		return;
	sentence x{s, fold(s), {}, {}};
	const string &f = x.fd.f;
	bool maybe = f.find("head") != string::npos || f.find(header_ja) != string::npos;
	for (size_t i = 0; !maybe && i < f.size(); i++)
		maybe = digit(f[i]);
	if (!maybe)
		return;
	x.t = tokenize(f);
	std::vector<cue> cues;
	word_cues(x, cues);
	size_cues(x, cues);
	if (cues.empty() || question(s) || neutral(x))
		return;
	// "× version 1.0 (N bytes)": a line marked as the wrong one.
	if (s.substr(0, 2) == "×" || s.substr(0, 3) == "✕" || s.substr(0, 3) == "✗" || s.substr(0, 3) == "✖")
		return;
	bool conditional = mark_conditions(x);
	bool instruction = conditional && main_instruction(x);
	std::vector<cue> votes;
	for (const cue &c : cues) {
		if (x.in_if[c.first]) {
			// "If your ROM has a header, remove it": for the ROM without.
			// Any other cue of a condition is only what the reader may have.
			if (c.size)
				continue;
			bool remove = main_verb(x, removals, false), add = main_verb(x, additions, true);
			if (c.way == points_with && remove && !add)
				votes.push_back({points_without, false, c.first, c.last, c.verb});
			else if (c.way == points_without && add && !remove)
				votes.push_back({points_with, false, c.first, c.last, c.verb});
			continue;
		}
		if (conditional && !instruction)
			continue;
		if (!c.size && undone(x, c))
			continue;
		votes.push_back(c);
	}
	if (votes.empty())
		return;
	bool size = true;
	for (const cue &v : votes) {
		if (v.way != votes[0].way)
			return;
		size &= v.size;
	}
	statement st{votes[0].way, quote(s, x.fd.at[x.t[votes[0].first].b]), ties(x, r.names), size};
	string key = string(1, char('0' + st.way)) + (size ? "s" : "w");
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

size_t match(string_view s, size_t i, const char *const *set, size_t count)
{
	// Every mark of the sets is an ASCII one or a three-byte one.
	unsigned char c = static_cast<unsigned char>(s[i]);
	if (c < 0x80 && !strchr("()[]{}\"'", c))
		return 0;
	if (c >= 0x80 && c != 0xE2 && c != 0xE3 && c != 0xEF)
		return 0;
	for (size_t k = 0; k < count; k++)
		if (s.compare(i, strlen(set[k]), set[k]) == 0)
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
	for (const char *a : {"e.g", "i.e", "etc", "vs", "mr", "mrs", "dr", "no", "approx", "ver", "v", "cf",
	                      "fig", "st", "jr", "ca", "inc", "ltd", "vol", "u.s", "u.k"})
		if (w == a)
			return true;
	return false;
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
		if (i - start > sentence_max && c[i] == ' ') {
			emit(i);
			continue;
		}
		size_t j = 0;
		if (inside[i]) {
			// "(Do dumps even have headers?)": a sentence that ends where
			// its bracket does.
			if (c[i] != '.' && c[i] != '!' && c[i] != '?' && v.compare(i, 3, "。") != 0)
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
		} else if (v.compare(i, 3, "。") == 0 || v.compare(i, 3, "！") == 0 || v.compare(i, 3, "？") == 0) {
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
	string unit;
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
		if (l.empty() || separator(l) || after_table || table || list_item(l) || key_line(l) ||
		    names_line(l, infos) || unit.size() > unit_max) {
			read_unit(unit, r);
			unit.clear();
		}
		after_table = table;
		if (l.empty() || separator(l))
			continue;
		// Japanese runs on across a line end without a space.
		if (!unit.empty() && !(non_ascii_end(unit) && static_cast<unsigned char>(l[0]) >= 0x80))
			unit += ' ';
		unit.append(l);
	}
	read_unit(unit, r);
	return std::move(r.out);
}

string spaces_folded(const string &text, const char *spaces)
{
	string f;
	f.reserve(text.size());
	for (char c : text) {
		if (c != '\0' && strchr(spaces, c)) {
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
