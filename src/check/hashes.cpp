#include "hashes.h"

#include "copier.h"
#include "platform.h"
#include "readme.h"
#include "release.h"
#include "words.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

// --- Words --------------------------------------------------------------
// Which ROM a hash names is said in the words nearest before it: a heading
// ("Original ROM:"), the sentence that leads into a block ("Apply this patch
// to a ROM with..."), or the hash's own line. Each word is matched whole,
// without regard to case; of two that end at one place, the longer wins
// ("non-headered" over "headered").

struct word_row {
	const char *words;
	int what;
};

static const word_row role_words[] = {
	// The ROM to patch.
	{"your rom should", role_base},
	{"original rom", role_base},
	{"original file", role_base},
	{"original game", role_base},
	{"original image", role_base},
	{"original dump", role_base},
	{"original japanese", role_base},
	{"an original", role_base},
	{"original:", role_base},
	{"original crc", role_base},
	{"original crc32", role_base},
	{"original checksum", role_base},
	{"original md5", role_base},
	{"original sha-1", role_base},
	{"unpatched", role_base},
	{"unmodified", role_base},
	{"clean rom", role_base},
	{"apply", role_base},
	{"applies to", role_base},
	{"apply to", role_base},
	{"patched to", role_base},
	{"patched onto", role_base},
	{"before patching", role_base},
	{"requires", role_base},
	{"required", role_base},
	{"source rom", role_base},
	{"base rom", role_base},
	{"made for", role_base},
	{"created for", role_base},
	{"intended for", role_base},
	{"use on", role_base},
	{"based off", role_base},
	// The ROM once patched.
	{"after patching", role_result},
	{"after applying", role_result},
	{"after the patch", role_result},
	{"once patched", role_result},
	{"when patched", role_result},
	{"patched rom", role_result},
	{"patched file", role_result},
	{"patched game", role_result},
	{"patched image", role_result},
	{"should now be", role_result},
	{"should now have", role_result},
	{"should now match", role_result},
	{"resulting", role_result},
	{"result should", role_result},
	// A ROM that something else must patch first.
	{"pre-patched with", role_prepatched},
	{"prepatched with", role_prepatched},
	{"already patched with", role_prepatched},
	{"first patched with", role_prepatched},
	{"must first be patched", role_prepatched},
	{"on top of", role_prepatched},
	// No ROM's: what a changelog lists under versions.
	{"changelog", role_none},
	{"change log", role_none},
	{"version history", role_none},
	{"revision history", role_none},
	{"what's new", role_none},
};

// The patch file's own sums, on the hash's line or in the heading of its block.
static const word_row own_words[] = {
	{"patch crc", role_none},
	{"patch crc32", role_none},
	{"patch md5", role_none},
	{"patch sha-1", role_none},
	{"patch sha1", role_none},
	{"patch checksum", role_none},
	{"patch checksums", role_none},
	{"patch's crc", role_none},
	{"patch's crc32", role_none},
	{"patch's checksum", role_none},
	{"ips crc", role_none},
	{"ips crc32", role_none},
	{"patch file", role_none},
};

static const word_row state_words[] = {
	{"headered", state_with},
	{"with header", state_with},
	{"with a header", state_with},
	{"with the header", state_with},
	{"with its header", state_with},
	{"with a copier header", state_with},
	{"with the copier header", state_with},
	{"has a header", state_with},
	{"header: yes", state_with},
	{"unheadered", state_without},
	{"non-headered", state_without},
	{"nonheadered", state_without},
	{"headerless", state_without},
	{"no header", state_without},
	{"without header", state_without},
	{"without a header", state_without},
	{"without the header", state_without},
	{"without its header", state_without},
	{"without a copier header", state_without},
	{"header removed", state_without},
	{"header: none", state_without},
	{"header: no", state_without},
};

// The labels of a hash, and the number of hex digits each one has.
struct label_row {
	const char *word;
	hash_kind kind;
};
static const label_row labels[] = {
	{"crc32", hash_crc32}, {"crc-32", hash_crc32}, {"crc", hash_crc32},
	{"md5", hash_md5},     {"md-5", hash_md5},
	{"sha-1", hash_sha1},  {"sha1", hash_sha1},
};
static const size_t digits_of[] = {8, 32, 40};
// Labels of sums that this program does not take: a hash after one of them
// is that sum, not one of the three, whatever its length.
static const char *const other_labels[] = {"md4", "md-4", "sha256", "sha-256", "sha512", "sha-512", "sha224",
                                           "sha384", "crc16", "crc-16", "adler32", "ripemd160", "xxh64"};

// Lines before a hash that may hold the words that name its ROM: an NSRT
// block puts twenty lines of the ROM's details between the readme's "the ROM
// our patch requires" and its CRC32.
static const size_t context_lines = 30;
// How far before a hash with no words for its role, in bytes of the text
// before it, the ROM its details are of may be named: a ROM tool's block.
static const size_t details_most = 600;
// Lines from a labelled hash within which a hash of 32 or 40 digits with no
// label of its own is taken by its length: a block of hashes.
static const size_t block_lines = 3;
// Hashes read in one readme: real ones name a few dozen at most, and each
// is weighed against the lines above it, so a text of nothing but hashes
// costs no more than this many.
static const size_t hashes_max = 256;

const char *kind_name(hash_kind k)
{
	static const char *const names[] = {"CRC32", "MD5", "SHA-1"};
	return names[k];
}

static bool word_char(unsigned char c)
{
	return isalnum(c) || c >= 0x80;
}

static std::string lower(std::string s)
{
	for (char &c : s)
		c = char(tolower((unsigned char)c));
	return s;
}

// The row of rows whose words end last in s[0, end) (on a word's
// boundaries), and where they end; -1 when none is there.
template <size_t n>
static int last_words(const std::string &s, size_t end, const word_row (&rows)[n], size_t &at)
{
	int best = -1;
	size_t best_end = 0, best_len = 0;
	for (size_t r = 0; r < n; r++) {
		const size_t len = strlen(rows[r].words);
		for (size_t from = s.find(rows[r].words); from != std::string::npos && from + len <= end;
		     from = s.find(rows[r].words, from + 1)) {
			size_t to = from + len;
			bool whole = (from == 0 || !word_char((unsigned char)s[from - 1]) || !word_char((unsigned char)s[from])) &&
			             (to >= s.size() || !word_char((unsigned char)s[to]) || !word_char((unsigned char)s[to - 1]));
			if (whole && (to > best_end || (to == best_end && len > best_len))) {
				best = int(r);
				best_end = to;
				best_len = len;
			}
		}
	}
	at = best_end;
	return best;
}

// The hex digits of a hash at s[from]: exactly 8, 32 or 40 of them, with
// neither a letter nor a digit on either side (an "0x" before them is fine).
static bool hash_at(const std::string &s, size_t from, size_t &len)
{
	if (from > 0 && word_char((unsigned char)s[from - 1]) &&
	    !(from >= 2 && s[from - 1] == 'x' && s[from - 2] == '0' && (from == 2 || !word_char((unsigned char)s[from - 3]))))
		return false;
	size_t to = from;
	while (to < s.size() && isxdigit((unsigned char)s[to]))
		to++;
	if (to < s.size() && word_char((unsigned char)s[to]))
		return false;
	len = to - from;
	return len == 8 || len == 32 || len == 40;
}

// Of a line above a hash, its end is read: the words that name a ROM are
// never paragraphs away on one line.
static const size_t line_most = 400;

static std::string tail_of(const std::string &s, size_t most)
{
	return s.size() <= most ? s : s.substr(s.size() - most);
}

// "Size after patching: 1.50 MB": a field of a block of a ROM's details
// that gives a size, whose words speak of that size alone.
static bool is_field(const std::string &line)
{
	size_t colon = line.find(':');
	if (colon == std::string::npos || colon == 0 || colon > 32 || line.find("size") > colon)
		return false;
	for (size_t i = colon + 1; i < line.size(); i++)
		if (line[i] != ' ')
			return true;
	return false;
}

static bool has_words(const std::string &line)
{
	for (unsigned char c : line)
		if (isalpha(c) || c >= 0x80)
			return true;
	return false;
}

static std::string folded_quote(const std::string &text)
{
	std::string q = spaces_folded(text, " \t\n\r\f\v");
	const size_t most = 200;
	if (q.size() > most) {
		size_t cut = most;
		while (cut > 0 && (q[cut] & 0xC0) == 0x80)
			cut--;
		q = q.substr(0, cut) + "...";
	}
	return q;
}

namespace {
struct found_hash {
	size_t line, from, len;
	int label; // a row of labels, -1 for none, -2 for a sum of another kind
};
}

// Where a sentence ends in a line: a full stop, "!" or "?" before a space
// or the line's end, or a semicolon.
static bool sentence_end(const std::string &l, size_t i)
{
	char c = l[i];
	return c == ';' || ((c == '.' || c == '!' || c == '?') && (i + 1 == l.size() || l[i + 1] == ' '));
}

// The sentence of its line that holds the hash; with the nearest line above
// that has words where the line has none but the label's.
static std::string hash_sentence(const std::vector<std::string> &lines, const found_hash &f)
{
	const std::string &l = lines[f.line];
	size_t b = f.from, e = f.from + f.len;
	while (b > 0 && !sentence_end(l, b - 1))
		b--;
	while (e < l.size() && !sentence_end(l, e))
		e++;
	std::string s = l.substr(b, e - b);
	std::string before = lower(l.substr(b, f.from - b));
	for (const label_row &r : labels)
		for (size_t k = before.find(r.word); k != std::string::npos; k = before.find(r.word))
			before.erase(k, strlen(r.word));
	if (has_words(before))
		return s;
	for (size_t k = f.line; k-- > 0 && f.line - k <= 2;)
		if (has_words(lines[k]))
			return lines[k] + " " + s;
	return s;
}

// The first revision that low names in [from, to): "rev 1", "rev. a",
// "revision 1", "v1.1", "prg1", as "1", "a", "1.1"; empty for none.
static std::string revision_in(const std::string &low, size_t from, size_t to)
{
	static const char *const marks[] = {"revision ", "rev. ", "rev ", "rev", "prg", "v"};
	to = std::min(to, low.size());
	for (size_t i = from; i < to; i++) {
		if (i > 0 && word_char((unsigned char)low[i - 1]))
			continue;
		for (const char *m : marks) {
			size_t n = strlen(m);
			if (low.compare(i, n, m) != 0)
				continue;
			size_t e = i + n;
			// A letter alone after "rev" ("Rev A"), or digits and points.
			if (m[0] == 'r' && e < low.size() && isalpha((unsigned char)low[e]) &&
			    (e + 1 >= low.size() || !word_char((unsigned char)low[e + 1])))
				return low.substr(e, 1);
			size_t d = e;
			while (d < low.size() && (isdigit((unsigned char)low[d]) || (low[d] == '.' && d + 1 < low.size() &&
			                                                            isdigit((unsigned char)low[d + 1]))))
				d++;
			if (d > e && (d >= low.size() || !word_char((unsigned char)low[d])))
				return low.substr(e, d - e);
		}
	}
	return "";
}

// "Only Rev 1 works", "works only with v1.1", "solo funciona con la Rev
// A": the one revision a line says the patch is for; empty for none.
static std::string only_revision(const std::string &low)
{
	for (const language &l : languages)
		for (const char *o : l.onlys)
			for (size_t k = low.find(o); k != std::string::npos; k = low.find(o, k + 1)) {
				size_t e = k + strlen(o);
				if ((k > 0 && word_char((unsigned char)low[k - 1])) || (e < low.size() && word_char((unsigned char)low[e])))
					continue;
				std::string r = revision_in(low, e, e + 24);
				if (!r.empty())
					return r;
			}
	return "";
}

// "CRC32 of Game.ips: ...", "Game.ips CRC32 ...": the hash of a patch
// or an archive, named by its file name just before the hash.
static bool names_a_file(const std::string &low, size_t at)
{
	at = std::min(at, low.size());
	size_t from = at > 48 ? at - 48 : 0;
	std::string window = low.substr(from, at - from);
	for (const char *ext : {".ips", ".bps", ".ups", ".zip", ".7z", ".rar"}) {
		size_t k = window.rfind(ext);
		if (k == std::string::npos || k == 0 || !word_char((unsigned char)window[k - 1]))
			continue;
		size_t e = k + strlen(ext);
		if (e < window.size() && word_char((unsigned char)window[e]))
			continue;
		// Between the name and the hash: a label, "is", punctuation.
		std::string rest = window.substr(e);
		for (const label_row &r : labels)
			for (size_t p = rest.find(r.word); p != std::string::npos; p = rest.find(r.word))
				rest.erase(p, strlen(r.word));
		for (const char *w : {"checksum", "hash", "is"})
			for (size_t p = rest.find(w); p != std::string::npos; p = rest.find(w))
				rest.erase(p, strlen(w));
		if (!has_words(rest))
			return true;
	}
	return false;
}

std::vector<named_hash> hashes_in_text(const std::string &utf8, const std::vector<std::string> &names,
                                       const std::string &where)
{
	std::vector<std::string> lines;
	for (size_t at = 0; at <= utf8.size();) {
		size_t end = utf8.find_first_of("\r\n", at);
		if (end == std::string::npos)
			end = utf8.size();
		lines.push_back(utf8.substr(at, end - at));
		at = end + (utf8.compare(end, 2, "\r\n") == 0 ? 2 : 1);
	}
	std::vector<std::string> lows;
	for (const std::string &line : lines)
		lows.push_back(lower(line));
	std::vector<found_hash> found;
	for (size_t l = 0; l < lines.size() && found.size() < hashes_max; l++) {
		const std::string &low = lows[l];
		size_t prev_end = 0;
		for (size_t i = 0; i < low.size() && found.size() < hashes_max; i++) {
			size_t len;
			if (!isxdigit((unsigned char)low[i]) || !hash_at(low, i, len))
				continue;
			// The label nearest before it, since the last hash on the line,
			// and at most a few words before it.
			int label = -1;
			size_t label_end = 0, from = std::max(prev_end, i > 40 ? i - 40 : 0);
			std::string before_hash = low.substr(from, i - from);
			// "... whose CRC32 is\n12345678": a hash that begins its line
			// takes its label from the end of the line above.
			if (before_hash.find_first_not_of(" \t") == std::string::npos && prev_end == 0)
				for (size_t k = l; k-- > 0 && l - k <= 2;)
					if (lows[k].find_first_not_of(" \t") != std::string::npos) {
						std::string above = spaces_folded(lows[k], " \t");
						before_hash = " " + above.substr(above.size() > 40 ? above.size() - 40 : 0) + " ";
						from = i >= before_hash.size() ? i - before_hash.size() : 0;
						break;
					}
			for (size_t r = 0; r < sizeof labels / sizeof labels[0]; r++) {
				size_t n = strlen(labels[r].word);
				for (size_t f = before_hash.find(labels[r].word); f != std::string::npos; f = before_hash.find(labels[r].word, f + 1))
					if ((f > 0 ? !word_char((unsigned char)before_hash[f - 1])
					           : f + from == 0 || !word_char((unsigned char)low[f + from - 1])) &&
					    before_hash.size() - (f + n) <= 24 &&
					    (f + n > label_end || (f + n == label_end && label >= 0 && n > strlen(labels[label].word))))
						label = int(r), label_end = f + n;
			}
			if (label >= 0 && digits_of[labels[label].kind] != len)
				label = -1;
			bool other = false;
			for (const char *o : other_labels) {
				size_t n = strlen(o), f = before_hash.rfind(o);
				other = other || (f != std::string::npos && f + n >= label_end && before_hash.size() - (f + n) <= 24);
			}
			if (other)
				label = -2;
			found.push_back({l, i, len, label});
			prev_end = i + len;
			i += len;
		}
	}
	std::vector<bool> labelled(lines.size());
	for (const found_hash &g : found)
		if (g.label >= 0)
			labelled[g.line] = true;

	std::vector<named_hash> out;
	std::vector<std::string> revisions; // each hash's, as its line names it before it
	for (const found_hash &f : found) {
		hash_kind kind;
		if (f.label == -2)
			continue;
		if (f.label >= 0) {
			kind = labels[f.label].kind;
		} else {
			// No label: a hash of 32 or 40 digits in a block of labelled ones.
			if (f.len == 8)
				continue;
			bool in_block = false;
			for (size_t l = f.line >= block_lines ? f.line - block_lines : 0;
			     l < lines.size() && l <= f.line + block_lines; l++)
				in_block = in_block || labelled[l];
			if (!in_block)
				continue;
			kind = f.len == 32 ? hash_md5 : hash_sha1;
		}
		// The text before it: the lines above and its own line up to it,
		// each line's runs of spaces folded and blank lines left out, so
		// that words wrapped over lines read as one phrase. The words that
		// name its ROM are looked for in cues, which leaves out the sizes
		// of a block ("Size after patching: 1.50 MB" above a ROM's CRC32
		// speaks of the size); the heading is the nearest line above that
		// is neither a field nor a hash nor a rule.
		size_t first = f.line >= context_lines ? f.line - context_lines : 0;
		std::string before, cues, heading;
		std::vector<size_t> starts; // where each line begins in cues
		for (size_t l = first; l < f.line; l++) {
			starts.push_back(cues.size());
			std::string folded = spaces_folded(tail_of(lows[l], line_most), " \t\f\v");
			if (folded.empty())
				continue;
			before += folded + " ";
			if (is_field(folded))
				continue;
			cues += folded + " ";
			bool has_hash = false;
			for (const found_hash &g : found)
				has_hash = has_hash || g.line == l;
			if (!has_hash && has_words(folded))
				heading = folded;
		}
		size_t own = cues.size();
		starts.push_back(own);
		// Of its own line, what is before_hash it.
		size_t near_from = f.from > line_most ? f.from - line_most : 0;
		std::string line_low = lows[f.line].substr(near_from, f.from + f.len + line_most - near_from);
		size_t at_hash = f.from - near_from;
		before += line_low.substr(0, at_hash);
		cues += line_low.substr(0, at_hash);

		named_hash h;
		h.kind = kind;
		h.hex = lower(lines[f.line].substr(f.from, f.len));
		for (char &c : h.hex)
			c = char(toupper((unsigned char)c));
		h.where = where;
		h.role = role_base;
		size_t at = 0, own_at;
		int r = last_words(cues, cues.size(), role_words, at);
		// The patch file's own sums: said on its line or in its heading.
		bool own_file = last_words(line_low, at_hash, own_words, own_at) >= 0 ||
		                last_words(heading, heading.size(), own_words, own_at) >= 0;
		if (own_file) {
			h.role = role_none;
		} else if (r >= 0) {
			h.role = hash_role(role_words[r].what);
		} else {
			// No words for it: a ROM's details ("ROM: ... CRC32: ...")
			// name the ROM to patch; anything else names no ROM, nor does a
			// ROM named far above it: its role is unsure.
			size_t rom_at;
			static const word_row rom_words[] = {{"rom", 0}, {"roms", 0}, {"dump", 0}, {"no-intro", 0},
			                                     {"nsrt", 0}, {"cartridge", 0}};
			if (last_words(before, before.size(), rom_words, rom_at) < 0 || before.size() - rom_at > details_most)
				h.role = role_none;
		}
		// The sentence that holds it, read with its language's words: a ROM
		// not to use, the patched result, or no ROM at all. Where its line
		// has no word but the hash's label, the line above is its words.
		hash_role before_words = h.role;
		std::string sentence = hash_sentence(lines, f);
		if (!own_file && h.role != role_prepatched) {
			hash_words said = hash_words_of(sentence);
			if (said == hash_avoid || said == hash_not_rom)
				h.role = role_none;
			else if (said == hash_result)
				h.role = role_result;
			else if (said == hash_original && r < 0)
				h.role = role_base;
		}
		// Its own sentence's words are quoted where they gave its role.
		bool own_words = h.role != before_words;
		if (names_a_file(line_low, at_hash))
			h.role = role_none;
		// The header's state: said on the hash's own line ("CRC: F9171003,
		// NO HEADER"), or else in the words before it.
		size_t state_at;
		int s = last_words(line_low, line_low.size(), state_words, state_at);
		if (s < 0)
			s = last_words(before, before.size(), state_words, state_at);
		h.state = s >= 0 ? hash_state(state_words[s].what) : state_unsaid;
		// A patch of the release named in the text before it, nearest
		// first: the hash is that file's ROM's.
		// By its whole name, or by its name without the extension where
		// that is long enough to be no common word ("Link to the Past
		// Redux:" heading the hashes of "Link to the Past Redux.ips").
		size_t tie_at = 0, tie = 0;
		for (size_t k = 0; k < names.size(); k++) {
			std::string n = lower(names[k]), stem = n.substr(0, n.rfind('.'));
			for (const std::string &w : {n, stem}) {
				if (w.size() < 6)
					continue;
				for (size_t p = before.rfind(w); p != std::string::npos; p = p ? before.rfind(w, p - 1) : std::string::npos) {
					size_t e = p + w.size();
					bool whole = (p == 0 || !word_char((unsigned char)before[p - 1])) &&
					             (e >= before.size() || !word_char((unsigned char)before[e]));
					if (whole) {
						if (e > tie_at)
							tie_at = e, tie = k;
						break;
					}
				}
			}
		}
		if (tie > 0)
			h.file = names[tie];
		// The quote: the line with the words that name its ROM, when it is
		// another, and its own line.
		std::string quote = lines[f.line].substr(near_from, line_low.size());
		if (own_words) {
			quote = sentence;
		} else if (r >= 0 && !own_file && at <= own) {
			size_t l = std::upper_bound(starts.begin(), starts.end(), at - 1) - starts.begin() - 1;
			quote = lines[first + l] + " ... " + quote;
		}
		h.quote = folded_quote(quote);
		out.push_back(h);
		revisions.push_back(revision_in(lows[f.line], 0, f.from));
	}
	// "Only Rev 1 works" beside the hashes of two revisions: those of the
	// others are of a ROM not to use.
	std::string only;
	for (size_t l = 0; l < lows.size() && only.empty(); l++)
		only = only_revision(lows[l]);
	if (!only.empty())
		for (size_t k = 0; k < out.size(); k++)
			if (!revisions[k].empty() && revisions[k] != only && out[k].role != role_result)
				out[k].role = role_none;
	return out;
}

static uint32_t u32le(const unsigned char *p)
{
	return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::vector<named_hash> sibling_hashes(const unsigned char *p, size_t n, const std::string &where)
{
	// Both formats end with the CRC32s of the source, the target and the
	// patch itself, little-endian.
	std::vector<named_hash> out;
	if (n < 4 + 12)
		return out;
	uint64_t size = 0;
	hash_state state = state_unsaid;
	if (source_size(p, n, size))
		state = header_of(size) == rom_with ? state_with : state_without;
	const char *kind = p[0] == 'B' ? "BPS" : "UPS";
	out.push_back({hash_crc32, crc32_hex(u32le(p + n - 12)), role_base, state, where,
	               std::string("a ") + kind + " patch's source", "", true});
	out.push_back({hash_crc32, crc32_hex(u32le(p + n - 8)), role_result, state_unsaid, where,
	               std::string("a ") + kind + " patch's target", "", true});
	return out;
}

// Reads up to cap bytes of a file; false when it cannot be read.
static bool load_start(const std::string &path, size_t cap, std::vector<unsigned char> &bytes)
{
	int fd = open_for_size(path.c_str());
	if (fd < 0)
		return false;
	uint64_t size;
	if (!size_of(fd, size)) {
		close_file(fd);
		return false;
	}
	bytes.resize(size_t(std::min<uint64_t>(size, cap)));
	size_t got = 0;
	while (got < bytes.size()) {
		long k = read_file(fd, bytes.data() + got, bytes.size() - got);
		if (k <= 0)
			break;
		got += size_t(k);
	}
	close_file(fd);
	bytes.resize(got);
	return true;
}

// What is read of a readme, as the release's reader reads it; and of a BPS
// or UPS file, whose CRC32s are its last bytes: the whole, up to a size no
// patch of a SNES game reaches.
static const size_t text_cap = 1u << 20;
static const size_t sibling_cap = 16u << 20;

// A file of the release, up to cap bytes: an archive's entry as it is held,
// any other read from its path.
static bool start_of(const release_file &f, size_t cap, std::vector<unsigned char> &bytes)
{
	if (!f.bytes)
		return f.unread.empty() && load_start(f.path, cap, bytes);
	bytes.assign(f.bytes->begin(), f.bytes->begin() + long(std::min(cap, f.bytes->size())));
	return true;
}

std::vector<named_hash> release_hashes(const release_file &patch, const std::vector<release_file> &files)
{
	std::vector<named_hash> out;
	std::vector<std::string> names{file_part(patch.path)}, paths{patch.path};
	std::vector<std::pair<const release_file *, release_kind>> items;
	for (const release_file &f : files) {
		std::vector<unsigned char> head;
		if (!start_of(f, 8, head))
			continue;
		release_kind k = kind_by_content(head.data(), head.size());
		items.push_back({&f, k});
		if (is_patch_kind(k)) {
			names.push_back(file_part(f.path));
			paths.push_back(f.path);
		}
	}
	std::string me = marker_of(names[0]).base;
	for (const auto &it : items) {
		const release_file &f = *it.first;
		std::vector<unsigned char> bytes;
		if (it.second == release_other) {
			std::string text;
			if (in_scope(patch.path, f.path, paths) && start_of(f, text_cap, bytes) &&
			    readme_text(bytes.data(), bytes.size(), text))
				for (named_hash &h : hashes_in_text(text, names, f.path))
					out.push_back(h);
		} else if ((it.second == release_bps || it.second == release_ups) &&
		           marker_of(file_part(f.path)).base == me && start_of(f, sibling_cap, bytes)) {
			for (named_hash &h : sibling_hashes(bytes.data(), bytes.size(), f.path))
				out.push_back(h);
		}
	}
	return out;
}

std::vector<named_hash> release_hashes(const std::string &patch_path, const std::vector<std::string> &files)
{
	std::vector<release_file> on_disk;
	for (const std::string &f : files)
		on_disk.push_back({f, nullptr, ""});
	return release_hashes(release_file{patch_path, nullptr, ""}, on_disk);
}

// --- Against the ROM ----------------------------------------------------

static bool has(const hashes &h, const named_hash &n)
{
	switch (n.kind) {
	case hash_crc32: return crc32_hex(h.crc32) == n.hex;
	case hash_md5: return hex_of(h.md5, sizeof h.md5) == n.hex;
	default: return hex_of(h.sha1, sizeof h.sha1) == n.hex;
	}
}

static bool to_patch(hash_role r)
{
	return r == role_base || r == role_prepatched;
}

rom_match match_rom(const rom_identity &id, const std::vector<named_hash> &named)
{
	rom_match m;
	for (const named_hash &n : named)
		m.named = m.named || (to_patch(n.role) && n.file.empty());
	if (!id.hashed)
		return m;
	for (const named_hash &n : named) {
		bool as_is = has(id.whole, n), bare = id.skip && has(id.bare, n);
		if (!as_is && !bare)
			continue;
		// As it is over without the header; a readme's words over a sibling's.
		if (to_patch(n.role) && n.file.empty() &&
		    (!m.hit || (m.bare && as_is) || (m.hit->sibling && !n.sibling && m.bare == !as_is))) {
			m.hit = &n;
			m.bare = !as_is;
		} else if (to_patch(n.role) && !n.file.empty() && !m.other) {
			m.other = &n;
		} else if (n.role == role_result && !m.result) {
			m.result = &n;
		}
	}
	return m;
}

static std::string said_by(const named_hash &n)
{
	return n.where + ": \"" + n.quote + "\"";
}

static const char *whose(const named_hash &n)
{
	return n.role == role_prepatched ? "the ROM first patched as the readme says" : "the ROM to patch";
}

static std::string header_words(uint32_t skip)
{
	return skip == header_size ? "its 512-byte header" : "its 16-byte iNES header";
}

std::string rom_line(const rom_identity &id, const rom_match &m, const std::vector<named_hash> &named)
{
	std::string s = "rom: ";
	if (!id.hashed)
		return s + "not hashed: larger than " + size_words(rom_hash_max);
	if (m.hit) {
		const named_hash &n = *m.hit;
		s += std::string("matches ") + (n.sibling ? "the source " : "the readme's ") + kind_name(n.kind) + " " +
		     n.hex + " of " + whose(n);
		if (m.bare)
			s += " once " + header_words(id.skip) + " is removed";
		else if (id.skip)
			s += " as it is, with " + header_words(id.skip);
		return s + " (" + said_by(n) + ")";
	}
	// The ROM-to-patch hashes named, a few of them.
	// The ROM-to-patch hashes named, each once, a few of them; quoted
	// from a readme where one names them.
	std::string list;
	std::vector<std::string> seen;
	const named_hash *first = nullptr;
	int shown = 0, more = 0;
	for (const named_hash &n : named) {
		if (!to_patch(n.role) || !n.file.empty())
			continue;
		if (!first || (first->sibling && !n.sibling))
			first = &n;
		std::string h = std::string(kind_name(n.kind)) + " " + n.hex;
		if (std::find(seen.begin(), seen.end(), h) != seen.end())
			continue;
		seen.push_back(h);
		if (shown == 3) {
			more++;
			continue;
		}
		list += (shown ? ", " : "") + h;
		shown++;
	}
	if (more)
		list += " and " + std::to_string(more) + " more";
	s += "does not match the " + list + " of the ROM to patch (" + said_by(*first) + "): its CRC32 is " +
	     crc32_hex(id.whole.crc32);
	if (id.skip)
		s += ", " + crc32_hex(id.bare.crc32) + " without " + header_words(id.skip);
	if (m.result)
		s += "; it is already patched: it has the patched result's " + std::string(kind_name(m.result->kind)) +
		     " " + m.result->hex + " (" + said_by(*m.result) + ")";
	else if (m.other)
		s += "; another revision: it has the " + std::string(kind_name(m.other->kind)) + " " + m.other->hex +
		     " named for " + m.other->file;
	else if (id.snes.found && id.snes.sum_known && !id.snes.good())
		s += "; a bad dump or a changed ROM: its internal checksum does not agree with its bytes";
	else
		s += "; another revision, a bad dump or a changed ROM";
	return s;
}

std::string identity_data(const rom_identity &id, const rom_match &m)
{
	if (m.hit)
		return std::string("identity\tmatch\t") + kind_name(m.hit->kind) + "\t" + m.hit->hex + "\t" +
		       (m.hit->role == role_prepatched ? "prepatched" : "base") + "\t" + (m.bare ? "headerless" : "as-is");
	const char *cause = m.result ? "patched" : m.other ? "revision"
	                    : id.snes.found && id.snes.sum_known && !id.snes.good() ? "bad-dump" : "unknown";
	return "identity\tmismatch\t" + crc32_hex(id.whole.crc32) + "\t" + (id.skip ? crc32_hex(id.bare.crc32) : "-") +
	       "\t" + cause;
}

std::string internal_sum_note(const rom_identity &id)
{
	const snes_header &h = id.snes;
	if (!h.found || !h.sum_known)
		return "";
	char num[80];
	snprintf(num, sizeof num, "checksum 0x%04X", h.checksum);
	std::string s = "the ROM's internal header (" + map_words(h.map_mode) + ", \"" + h.title + "\") has " + num;
	if (h.good())
		return s + ", and its bytes add up to it: a good dump";
	snprintf(num, sizeof num, "0x%04X", h.sum);
	return s + ", but its bytes add up to " + num + ": a bad dump, or a changed ROM";
}

int result_matches(const hashes &h, const std::vector<named_hash> &named, const named_hash **hit)
{
	int any = -1;
	for (const named_hash &n : named)
		if (n.role == role_result && n.file.empty()) {
			if (has(h, n)) {
				*hit = &n;
				return 1;
			}
			any = 0;
		}
	return any;
}
