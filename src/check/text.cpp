#include "text.h"

#include "charsets.h"
#include "signatures.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using std::string;

void put_utf8(std::string &s, uint32_t c)
{
	if (c < 0x80) {
		s += char(c);
	} else if (c < 0x800) {
		s += char(0xC0 | c >> 6);
		s += char(0x80 | (c & 0x3F));
	} else if (c < 0x10000) {
		s += char(0xE0 | c >> 12);
		s += char(0x80 | (c >> 6 & 0x3F));
		s += char(0x80 | (c & 0x3F));
	} else {
		s += char(0xF0 | c >> 18);
		s += char(0x80 | (c >> 12 & 0x3F));
		s += char(0x80 | (c >> 6 & 0x3F));
		s += char(0x80 | (c & 0x3F));
	}
}

uint32_t utf8_at(const unsigned char *p, size_t n, size_t &len)
{
	unsigned b = p[0];
	len = 0;
	if (b < 0x80) {
		len = 1;
		return b;
	}
	size_t need;
	uint32_t c, least;
	if (b >= 0xC2 && b <= 0xDF)
		need = 1, c = b & 0x1F, least = 0x80;
	else if (b >= 0xE0 && b <= 0xEF)
		need = 2, c = b & 0x0F, least = 0x800;
	else if (b >= 0xF0 && b <= 0xF4)
		need = 3, c = b & 0x07, least = 0x10000;
	else
		return 0;
	if (n < need + 1)
		return 0;
	for (size_t k = 1; k <= need; k++) {
		if ((p[k] & 0xC0) != 0x80)
			return 0;
		c = c << 6 | (p[k] & 0x3F);
	}
	if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
		return 0;
	len = need + 1;
	return c;
}

namespace {

// ---- Text: what a file's bytes say, as UTF-8 ----

// A control character of text as the reading wants it: line ends kept (a
// form feed ends a page, so a line), tabs kept, the rest a space.
void put_char(string &s, uint32_t c)
{
	if (c >= 0x20 && c < 0x7F)
		s += char(c);
	else if (c == '\f' || c == '\v')
		s += '\n';
	else if ((c < 0x20 && c != '\n' && c != '\r' && c != '\t') || c == 0x7F || (c >= 0x80 && c < 0xA0))
		s += ' ';
	else if (c == 0xFEFF)
		return;
	else if (c >= 0xD800 && c <= 0xDFFF)
		put_utf8(s, 0xFFFD); // half of a pair, alone: not a character
	else
		put_utf8(s, c);
}

// A JIS X 0208 character by its row and column (both from 1), from the
// generated table; U+3013, the geta mark that Japanese text itself uses
// for a missing character, where there is none.
uint32_t jis(unsigned row, unsigned col)
{
	if (row < 1 || row > jis_row_count || col < 1 || col > 94)
		return 0x3013;
	return jis_rows[(row - 1) * 94 + (col - 1)];
}

bool sjis_lead(unsigned b)
{
	return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

bool sjis_trail(unsigned b)
{
	return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

void sjis_place(unsigned b1, unsigned b2, unsigned &row, unsigned &col)
{
	row = (b1 <= 0x9F ? b1 - 0x81 : b1 - 0xC1) * 2 + 1;
	if (b2 >= 0x9F)
		row++, col = b2 - 0x9E;
	else
		col = b2 - 0x3F - (b2 >= 0x80);
}

enum class coding { utf8, sjis, euc, cp1252 };

// 8-bit text to UTF-8, a byte at a time, so that RTF's escaped bytes can
// go through it too.
struct decoder {
	coding c;
	string &out;
	int lead = -1;    // the first byte of a pair, waiting
	int pending = 0;  // bytes of an EUC-JP three-byte character still to skip

	void byte(unsigned b)
	{
		if (c == coding::sjis)
			sjis(b);
		else if (c == coding::euc)
			euc(b);
		else
			put_char(out, b < 0x80 ? b : b < 0xA0 ? cp1252_high[b - 0x80] : b);
	}
	void sjis(unsigned b)
	{
		if (lead >= 0) {
			unsigned l = unsigned(lead);
			lead = -1;
			if (sjis_trail(b)) {
				unsigned row, col;
				sjis_place(l, b, row, col);
				put_utf8(out, row <= 94 ? jis(row, col) : 0x3013);
				return;
			}
			put_utf8(out, 0xFFFD);
		}
		if (b < 0x80)
			put_char(out, b);
		else if (b >= 0xA1 && b <= 0xDF)
			put_utf8(out, 0xFF61 + b - 0xA1);
		else if (sjis_lead(b))
			lead = int(b);
		else
			put_utf8(out, 0xFFFD);
	}
	void euc(unsigned b)
	{
		if (pending) {
			if (--pending == 0)
				put_utf8(out, 0x3013);
			return;
		}
		if (lead >= 0) {
			unsigned l = unsigned(lead);
			lead = -1;
			if (l == 0x8E && b >= 0xA1 && b <= 0xDF)
				return put_utf8(out, 0xFF61 + b - 0xA1);
			if (l == 0x8F && b >= 0xA1) {
				pending = 1;
				return;
			}
			if (l >= 0xA1 && b >= 0xA1 && b <= 0xFE)
				return put_utf8(out, jis(l - 0xA0, b - 0xA0));
			put_utf8(out, 0xFFFD);
		}
		if (b < 0x80)
			put_char(out, b);
		else if (b == 0x8E || b == 0x8F || (b >= 0xA1 && b <= 0xFE))
			lead = int(b);
		else
			put_utf8(out, 0xFFFD);
	}
};

// How well bytes read as a two-byte Japanese coding: pairs, of which
// common ones (punctuation, full-width letters, kana: rows 1 to 5), and
// bytes that fit no character.
struct fit {
	size_t pairs = 0, common = 0, bad = 0;
};

fit sjis_fit(const unsigned char *p, size_t n)
{
	fit f;
	for (size_t i = 0; i < n;) {
		unsigned b = p[i];
		if (b < 0x80 || (b >= 0xA1 && b <= 0xDF)) {
			i++;
		} else if (sjis_lead(b) && i + 1 < n && sjis_trail(p[i + 1])) {
			unsigned row, col;
			sjis_place(b, p[i + 1], row, col);
			f.pairs++;
			f.common += row <= 5;
			i += 2;
		} else {
			f.bad += i + 1 < n; // a lead cut by the end of what was read is no fault
			i++;
		}
	}
	return f;
}

fit euc_fit(const unsigned char *p, size_t n)
{
	fit f;
	for (size_t i = 0; i < n;) {
		unsigned b = p[i];
		if (b < 0x80) {
			i++;
		} else if (b == 0x8E && i + 1 < n && p[i + 1] >= 0xA1 && p[i + 1] <= 0xDF) {
			f.pairs++, f.common++, i += 2;
		} else if (b >= 0xA1 && b <= 0xFE && i + 1 < n && p[i + 1] >= 0xA1 && p[i + 1] <= 0xFE) {
			f.pairs++;
			f.common += b - 0xA0 <= 5;
			i += 2;
		} else {
			f.bad += i + 1 < n;
			i++;
		}
	}
	return f;
}

// Japanese text is mostly kana and punctuation; Latin-1 text whose accented
// letters happen to pair up lands in the kanji rows.
bool japanese(const fit &f)
{
	return f.bad == 0 && f.pairs > 0 && f.common * 4 >= f.pairs;
}

bool valid_utf8(const unsigned char *p, size_t n)
{
	for (size_t i = 0; i < n;) {
		if (p[i] < 0x80) {
			i++;
			continue;
		}
		size_t len;
		utf8_at(p + i, n - i, len);
		if (!len)
			return n - i < 4 && p[i] >= 0xC2; // cut by the end of what was read
		i += len;
	}
	return true;
}

coding guess(const unsigned char *p, size_t n)
{
	if (valid_utf8(p, n))
		return coding::utf8;
	fit s = sjis_fit(p, n), e = euc_fit(p, n);
	bool sj = japanese(s), eu = japanese(e);
	if (sj && eu)
		return s.common * e.pairs >= e.common * s.pairs ? coding::sjis : coding::euc;
	if (sj)
		return coding::sjis;
	return eu ? coding::euc : coding::cp1252;
}

void decode(const unsigned char *p, size_t n, coding c, string &out)
{
	out.reserve(out.size() + n);
	if (c == coding::utf8) {
		for (size_t i = 0; i < n;) {
			// A run of printable ASCII goes as it is.
			size_t run = i;
			while (run < n && p[run] >= 0x20 && p[run] < 0x7F)
				run++;
			if (run > i) {
				out.append(reinterpret_cast<const char *>(p + i), run - i);
				i = run;
				continue;
			}
			size_t len;
			uint32_t cp = utf8_at(p + i, n - i, len);
			if (!len) {
				put_utf8(out, 0xFFFD);
				len = 1;
			} else {
				put_char(out, cp);
			}
			i += len;
		}
		return;
	}
	decoder d{c, out};
	for (size_t i = 0; i < n; i++)
		d.byte(p[i]);
}

// Text has no control bytes beyond line ends, tabs, form feeds, the DOS end
// of file and the escape of ANSI art; a binary file has them throughout.
// One in a hundred is let pass, for a stray byte in a long readme.
bool text_bytes(const unsigned char *p, size_t n)
{
	size_t bad = 0;
	for (size_t i = 0; i < n; i++) {
		unsigned b = p[i];
		bad += (b < 0x20 && !strchr("\t\n\r\f\v\x1a\x1b", int(b))) || b == 0x7F || b == 0;
	}
	return bad <= n / 100;
}

// UTF-16 by its byte order mark, or, without one, by the zero half of
// each ASCII character (Windows' "Unicode" text).
int utf16_order(const unsigned char *p, size_t n)
{
	if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE)
		return 1;
	if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF)
		return 2;
	size_t m = std::min(n, size_t(1) << 16) & ~size_t(1), even = 0, odd = 0;
	for (size_t i = 0; i < m; i += 2)
		even += p[i] == 0, odd += p[i + 1] == 0;
	size_t units = m / 2;
	if (units >= 4 && odd * 10 >= units * 6 && even * 20 <= units)
		return 1;
	if (units >= 4 && even * 10 >= units * 6 && odd * 20 <= units)
		return 2;
	return 0;
}

bool utf16_text(const unsigned char *p, size_t n, bool le, string &out)
{
	size_t i = (n >= 2 && ((le && p[0] == 0xFF && p[1] == 0xFE) || (!le && p[0] == 0xFE && p[1] == 0xFF))) ? 2 : 0;
	size_t bad = 0, units = 0;
	for (; i + 1 < n; i += 2) {
		uint32_t u = le ? p[i] | p[i + 1] << 8 : p[i] << 8 | p[i + 1];
		units++;
		if (u >= 0xD800 && u <= 0xDBFF && i + 3 < n) {
			uint32_t v = le ? p[i + 2] | p[i + 3] << 8 : p[i + 2] << 8 | p[i + 3];
			if (v >= 0xDC00 && v <= 0xDFFF) {
				put_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
				i += 2;
				continue;
			}
		}
		if (u >= 0xD800 && u <= 0xDFFF)
			u = 0xFFFD;
		bad += (u < 0x20 && u != '\n' && u != '\r' && u != '\t' && u != '\f') || (u >= 0x7F && u < 0xA0) ||
		       u == 0xFFFD || (u >= 0xE000 && u <= 0xF8FF);
		put_char(out, u);
	}
	return bad <= units / 100;
}

// ---- RTF: the text of a document, its control words stripped ----

bool word_is(const char *w, size_t len, const char *lit)
{
	return strlen(lit) == len && memcmp(w, lit, len) == 0;
}

// Groups whose content is not text: tables of fonts, colours and styles,
// document properties, pictures, embedded objects, page headers and
// footers, field instructions.
const char *const rtf_skipped[] = {
	"fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "header", "headerl", "headerr",
	"headerf", "footer", "footerl", "footerr", "footerf", "listtable", "listoverridetable",
	"rsidtbl", "generator", "xmlnstbl", "themedata", "colorschememapping", "latentstyles",
	"datastore", "fldinst", "filetbl", "revtbl", "pgdsctbl", "mmathPr", "background", "shp",
	"shpinst", "nonshppict", "bkmkstart", "bkmkend", "atnid", "wgrffmtfilter", "fchars", "lchars",
	"operator", "author", "title", "company", "xmlopen"};

bool rtf_text(const unsigned char *p, size_t n, string &out)
{
	struct group {
		bool skip;
		bool fonts; // inside the font table
		int uc;     // bytes that stand in for each \u character
		int charset;
	};
	struct font {
		int number, charset;
	};
	std::vector<group> st{{false, false, 1, -1}};
	std::vector<font> fonts;
	int deff = 0, ansi_charset = 0, defining = -1;
	size_t deep = 0;   // groups past the depth kept, counted only
	size_t skip = 0;   // characters after a \u that stand in for it
	decoder latin{coding::cp1252, out}, sjis{coding::sjis, out};
	auto charset_of = [&](int f) {
		for (const font &x : fonts)
			if (x.number == f)
				return x.charset;
		return ansi_charset;
	};
	auto emit = [&](unsigned b) {
		group &g = st.back();
		if (skip) {
			skip--;
			return;
		}
		if (g.skip)
			return;
		int cs = g.charset >= 0 ? g.charset : charset_of(deff);
		(cs == 128 ? sjis : latin).byte(b);
	};
	for (size_t i = 0; i < n;) {
		unsigned b = p[i];
		if (b == '{') {
			if (st.size() < 256)
				st.push_back(st.back());
			else
				deep++;
			i++;
			continue;
		}
		if (b == '}') {
			if (deep)
				deep--;
			else if (st.size() > 1)
				st.pop_back();
			i++;
			continue;
		}
		if (b == '\r' || b == '\n') {
			i++;
			continue;
		}
		if (b != '\\' || i + 1 >= n) {
			emit(b);
			i++;
			continue;
		}
		unsigned c = p[i + 1];
		group &g = st.back();
		if (c == '\'') {
			unsigned v = 0;
			size_t k = i + 2;
			for (; k < i + 4 && k < n && isxdigit(p[k]); k++)
				v = v * 16 + (isdigit(p[k]) ? p[k] - '0' : (p[k] | 0x20) - 'a' + 10);
			emit(v);
			i = k;
			continue;
		}
		if (!isalpha(c)) {
			i += 2;
			if (c == '\n' || c == '\r') {
				if (!g.skip)
					out += "\n\n";
			} else if (c == '*') {
				g.skip = true;
			} else if (c == '~') {
				if (!g.skip)
					out += ' ';
			} else if (c == '_') {
				if (!g.skip)
					out += '-';
			} else if (c == '\\' || c == '{' || c == '}') {
				emit(c);
			}
			continue;
		}
		size_t k = i + 1;
		const char *w = reinterpret_cast<const char *>(p + k);
		while (k < n && k - (i + 1) < 32 && isalpha(p[k]))
			k++;
		size_t len = size_t(reinterpret_cast<const char *>(p + k) - w);
		long param = 0;
		bool has_param = false, neg = false;
		if (k < n && p[k] == '-')
			neg = true, k++;
		for (int digits = 0; k < n && isdigit(p[k]) && digits < 10; k++, digits++)
			param = param * 10 + (p[k] - '0'), has_param = true;
		if (neg)
			param = -param;
		if (k < n && p[k] == ' ')
			k++;
		i = k;
		if (word_is(w, len, "par") || word_is(w, len, "sect") || word_is(w, len, "page") ||
		    word_is(w, len, "row")) {
			if (!g.skip)
				out += "\n\n";
		} else if (word_is(w, len, "line")) {
			if (!g.skip)
				out += '\n';
		} else if (word_is(w, len, "tab") || word_is(w, len, "cell")) {
			if (!g.skip)
				out += '\t';
		} else if (word_is(w, len, "u") && has_param) {
			if (!g.skip && !skip)
				put_char(out, uint32_t(param < 0 ? param + 65536 : param) & 0xFFFF);
			skip = size_t(std::max(0, g.uc));
		} else if (word_is(w, len, "uc")) {
			g.uc = int(param);
		} else if (word_is(w, len, "f")) {
			if (g.fonts)
				defining = int(param);
			else
				g.charset = charset_of(int(param));
		} else if (word_is(w, len, "fcharset")) {
			if (g.fonts && defining >= 0 && fonts.size() < 256)
				fonts.push_back({defining, int(param)});
		} else if (word_is(w, len, "deff")) {
			deff = int(param);
		} else if (word_is(w, len, "ansicpg")) {
			ansi_charset = param == 932 ? 128 : 0;
		} else if (word_is(w, len, "bin")) {
			i += size_t(std::max(0L, param));
		} else if (word_is(w, len, "emdash") || word_is(w, len, "endash")) {
			if (!g.skip)
				out += '-';
		} else if (word_is(w, len, "lquote") || word_is(w, len, "rquote")) {
			if (!g.skip)
				out += '\'';
		} else if (word_is(w, len, "ldblquote") || word_is(w, len, "rdblquote")) {
			if (!g.skip)
				out += '"';
		} else {
			for (const char *d : rtf_skipped)
				if (word_is(w, len, d)) {
					g.skip = true;
					g.fonts = word_is(w, len, "fonttbl");
				}
		}
	}
	return true;
}

// ---- Word 97: its text, read as the runs of 8-bit and UTF-16 text ----

// Word keeps a document's text as runs of Windows-1252 or of UTF-16LE
// between binary tables; reading the runs gives the text without reading
// the compound file's sectors and Word's piece table.
bool doc_char(unsigned b)
{
	return (b >= 0x20 && b < 0x7F) || b == '\r' || b == '\n' || b == '\t' || b == 0x0B || b == 0x07 ||
	       (b >= 0x91 && b <= 0x97) || b == 0x85 || b >= 0xA0;
}

bool doc_unit(uint32_t u)
{
	return (u >= 0x20 && u < 0x7F) || u == '\r' || u == '\n' || u == '\t' || u == 0x0B || u == 0x07 ||
	       (u >= 0xA0 && u <= 0x17F) || (u >= 0x2010 && u <= 0x2026) || (u >= 0x3000 && u <= 0x30FF) ||
	       (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF);
}

// A run is text when it is long and mostly letters and spaces.
bool wordy(const string &run)
{
	size_t letters = 0, chars = 0;
	for (unsigned char c : run) {
		if ((c & 0xC0) == 0x80)
			continue;
		chars++;
		letters += isalpha(c) || c == ' ' || c >= 0x80;
	}
	return chars >= 12 && letters * 10 >= chars * 7;
}

void doc_put(string &run, uint32_t u)
{
	if (u == '\r' || u == 0x0B || u == 0x07)
		run += "\n\n";
	else
		put_utf8(run, u);
}

void doc_text(const unsigned char *p, size_t n, string &out)
{
	string run;
	for (size_t i = 0; i < n;) {
		size_t k = i;
		run.clear();
		while (k + 1 < n && p[k + 1] == 0 && doc_unit(p[k]))
			doc_put(run, p[k]), k += 2;
		if (k - i >= 16) {
			if (wordy(run))
				out += run, out += "\n\n";
			i = k;
			continue;
		}
		k = i;
		run.clear();
		while (k < n && doc_char(p[k]))
			doc_put(run, p[k] < 0x80 ? p[k] : p[k] < 0xA0 ? cp1252_high[p[k] - 0x80] : p[k]), k++;
		if (k - i >= 12 && wordy(run)) {
			out += run, out += "\n\n";
			i = k;
			continue;
		}
		i = std::max(k, i + 1);
	}
}

// ---- HTML: the text between the tags ----

bool lower_at(const unsigned char *p, size_t n, size_t at, const char *lit)
{
	size_t len = strlen(lit);
	if (at + len > n)
		return false;
	for (size_t k = 0; k < len; k++)
		if (tolower(p[at + k]) != lit[k])
			return false;
	return true;
}

bool looks_html(const unsigned char *p, size_t n)
{
	size_t i = n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF ? 3 : 0;
	while (i < n && isspace(p[i]))
		i++;
	if (i >= n || p[i] != '<')
		return false;
	size_t m = std::min(n, i + 2048);
	for (size_t k = i; k < m; k++)
		if (lower_at(p, m, k, "<html") || lower_at(p, m, k, "<!doctype html") || lower_at(p, m, k, "<body"))
			return true;
	return false;
}

// The coding an HTML page names in its head, if any.
bool html_charset(const unsigned char *p, size_t n, coding &c)
{
	size_t m = std::min(n, size_t(4096));
	for (size_t k = 0; k < m; k++) {
		size_t at;
		if (lower_at(p, m, k, "charset="))
			at = k + 8;
		else if (lower_at(p, m, k, "encoding="))
			at = k + 9;
		else
			continue;
		while (at < m && (p[at] == '"' || p[at] == '\''))
			at++;
		if (lower_at(p, m, at, "shift_jis") || lower_at(p, m, at, "sjis") || lower_at(p, m, at, "x-sjis") ||
		    lower_at(p, m, at, "windows-31j") || lower_at(p, m, at, "cp932"))
			c = coding::sjis;
		else if (lower_at(p, m, at, "euc-jp"))
			c = coding::euc;
		else if (lower_at(p, m, at, "utf-8"))
			c = coding::utf8;
		else if (lower_at(p, m, at, "iso-8859-1") || lower_at(p, m, at, "windows-1252"))
			c = coding::cp1252;
		else
			continue;
		return true;
	}
	return false;
}

const char *const html_blocks[] = {"p",  "div", "li", "tr", "h1", "h2", "h3", "h4",  "h5",
                                   "h6", "table", "ul", "ol", "dt", "dd", "hr", "pre", "blockquote",
                                   "title", "section", "article", "header", "footer", "body"};

string html_strip(const string &s)
{
	const unsigned char *p = reinterpret_cast<const unsigned char *>(s.data());
	size_t n = s.size();
	string out;
	bool pre = false;
	// Where the next '>' is, found once for all the '<' before it: a page
	// full of bare '<' is read in linear time.
	size_t gt = 0;
	bool gt_known = false;
	for (size_t i = 0; i < n;) {
		unsigned char c = p[i];
		if (c == '<') {
			if (lower_at(p, n, i, "<!--")) {
				size_t e = s.find("-->", i + 4);
				i = e == string::npos ? n : e + 3;
				continue;
			}
			if (!gt_known || (gt != string::npos && gt < i)) {
				gt = s.find('>', i);
				gt_known = true;
			}
			size_t e = gt;
			if (e == string::npos) {
				out += '<';
				i++;
				continue;
			}
			size_t k = i + 1;
			bool closing = k < e && p[k] == '/';
			k += closing;
			string name;
			while (k < e && isalnum(p[k]) && name.size() < 16)
				name += char(tolower(p[k++]));
			i = e + 1;
			if (!closing && (name == "script" || name == "style")) {
				size_t end = i;
				while (end < n && !lower_at(p, n, end, ("</" + name).c_str()))
					end++;
				i = end;
				continue;
			}
			if (name == "pre")
				pre = !closing;
			if (name == "br") {
				out += '\n';
			} else if (name == "td" || name == "th") {
				out += '\t';
			} else {
				for (const char *b : html_blocks)
					if (name == b) {
						out += "\n\n";
						break;
					}
			}
			continue;
		}
		if (c == '&') {
			const void *semi = memchr(p + i, ';', std::min<size_t>(n - i, 11));
			size_t e = semi ? size_t(static_cast<const unsigned char *>(semi) - p) : string::npos;
			if (e != string::npos) {
				string ent = s.substr(i + 1, e - i - 1);
				uint32_t cp = 0;
				if (ent == "amp")
					cp = '&';
				else if (ent == "lt")
					cp = '<';
				else if (ent == "gt")
					cp = '>';
				else if (ent == "quot")
					cp = '"';
				else if (ent == "apos")
					cp = '\'';
				else if (ent == "nbsp")
					cp = ' ';
				else if (ent.size() > 1 && ent[0] == '#')
					cp = uint32_t(strtoul(ent.c_str() + 1 + (ent[1] == 'x' || ent[1] == 'X'), nullptr,
					                      ent[1] == 'x' || ent[1] == 'X' ? 16 : 10));
				if (cp && cp < 0x110000 && !(cp >= 0xD800 && cp <= 0xDFFF)) {
					put_char(out, cp);
					i = e + 1;
					continue;
				}
			}
		}
		if (!pre && (c == '\n' || c == '\r' || c == '\t'))
			out += ' ';
		else
			out += char(c);
		i++;
	}
	return out;
}

bool starts_with(const unsigned char *p, size_t n, const char *magic, size_t len)
{
	return n >= len && memcmp(p, magic, len) == 0;
}

} // namespace

namespace {

// What readme_text says of a file, and its text into utf8 unless utf8 is
// null: then only whether it is text, told by the same steps, without the
// cost of writing a text nobody reads.
bool text_of(const unsigned char *p, size_t n, std::string *utf8)
{
	n = std::min(n, readme_max);
	// Formats told by their first bytes (signatures.cpp): patches and
	// binaries are not text, RTF and Word documents are read for theirs.
	const file_signature *sig = signature_of(p, n);
	if (sig && sig->kind == content_rtf)
		return !utf8 || rtf_text(p, n, *utf8);
	if (sig && sig->kind == content_compound) {
		// A compound file is a Word document when it holds the stream
		// WordDocument; spreadsheets and installers are compound files too.
		static const char name[] = "W\0o\0r\0d\0D\0o\0c\0u\0m\0e\0n\0t\0";
		const unsigned char *end = p + n;
		if (std::search(p, end, name, name + sizeof name - 1) == end)
			return false;
		if (utf8)
			doc_text(p, n, *utf8);
		return true;
	}
	if (sig)
		return false;
	if (int order = utf16_order(p, n)) {
		// Whether it is text is told by its decoding: a rare file, decoded
		// for nothing where only that is asked.
		string scratch;
		string &out = utf8 ? *utf8 : scratch;
		if (utf16_text(p, n, order == 1, out))
			return true;
		out.clear();
		return false;
	}
	if (!text_bytes(p, n))
		return false;
	if (!utf8)
		return true;
	size_t bom = starts_with(p, n, "\xEF\xBB\xBF", 3) ? 3 : 0;
	coding c = bom ? coding::utf8 : guess(p, n);
	if (looks_html(p, n)) {
		if (!bom)
			html_charset(p, n, c);
		string raw;
		decode(p + bom, n - bom, c, raw);
		*utf8 = html_strip(raw);
		return true;
	}
	decode(p + bom, n - bom, c, *utf8);
	return true;
}

} // namespace

bool readme_text(const unsigned char *p, size_t n, std::string &utf8)
{
	utf8.clear();
	return text_of(p, n, &utf8);
}

bool is_readme_text(const unsigned char *p, size_t n)
{
	return text_of(p, n, nullptr);
}

