#include "release.h"

#include "copier.h"
#include "ips_record.h"
#include "message.h"
#include "names.h"
#include "platform.h"
#include "readme.h"
#include "signatures.h"
#include "unpack.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>

// The rules, one row each: what it is, its weight, and why it weighs that.
// Only a strong vote (3) decides a verdict; a lighter one can only stop it.
const rule_row release_rules[] = {
	// Readmes say which ROM the patch is for because of exactly this
	// problem; the sentence is quoted, so the user can judge it.
	{"readme statement", strong, "the release's own words about the ROM the patch is for"},
	// A ROM is a whole number of KiB; 512 more is the copier header.
	{"stated ROM size", strong, "a ROM size in the readme: whole KiB plus 512 is a ROM with the header"},
	// The sibling names the size of the file it was made for, and its
	// bytes at the same (or 512 bytes other) offsets tie it to this patch.
	{"sibling lined up", strong, "a BPS or UPS of the same hack, lined up with this patch, and its source's size"},
	// Releases may pair a headered IPS with a headerless BPS of one name:
	// the source size alone says only what the sibling was made for.
	{"sibling of the same name", 1, "a BPS or UPS of the same name whose bytes cannot be lined up with these"},
	// Two patches that write the same bytes 512 bytes apart are one hack
	// for both kinds of ROM, whatever their names.
	{"twin 512 bytes apart", strong, "another IPS of the release writes the same bytes 512 bytes away"},
	// A marker beside the same name with the other marker is a naming
	// scheme, not a word that happens to be there.
	{"marker beside its twin", strong, "the name's header marker, beside a twin with the other marker"},
	// Alone, a marker may be a word that means something else.
	{"name marker", 2, "the name's header marker, with no twin beside it"},
	// A readme that names no patch speaks for all the patches it is beside
	// at once; where one of them points the other way, it may be about
	// another than this one.
	{"readme statement for several patches", 1,
	 "the release's own words, tied to no patch, beside a patch that points the other way"},
	// "Headered ROMs are larger", "* NO header": words that give no order,
	// name no patch nor the reader's ROM, and say nothing the patch needs
	// or does, may speak of ROMs in general.
	{"readme statement of no ROM in particular", 2,
	 "the release's own words, which do not say they are of this patch's ROM"},
};
static_assert(sizeof release_rules / sizeof *release_rules == n_release_rules, "a row for every rule");

// What is read of the release stays under 16 MiB whatever it holds:
// a patch is read whole to be lined up only up to patch_cap (real ones are
// under 1.5 MiB), and its records only up to lineup_records; one is held
// beside this patch's at a time; a readme is read up to text_cap (real
// ones are under 200 KiB, and say which ROM near their start).
static const size_t patch_cap = 4u << 20;
static const size_t text_cap = 1u << 20;
static_assert(text_cap <= readme_max, "readme_text reads no more");

release_kind kind_by_content(const unsigned char *p, size_t n)
{
	const file_signature *s = signature_of(p, n);
	if (!s)
		return release_other;
	switch (s->kind) {
	case content_ips:
		return release_ips;
	case content_bps:
		return release_bps;
	case content_ups:
		return release_ups;
	case content_xdelta:
		return release_xdelta;
	default:
		return release_other;
	}
}

bool is_patch_kind(release_kind k)
{
	return k != release_other;
}

// ---- Folders ----

// A path's folders, as written: "." dropped, ".." taken back where it can.
static std::vector<std::string> folders_of(const std::string &path)
{
	std::vector<std::string> parts;
	size_t start = 0;
	if (!path.empty() && (path[0] == '/' || path[0] == '\\'))
		parts.push_back("/");
	for (size_t i = 0; i <= path.size(); i++) {
		if (i < path.size() && path[i] != '/' && path[i] != '\\')
			continue;
		std::string p = path.substr(start, i - start);
		start = i + 1;
		if (p.empty() || p == ".")
			continue;
		if (p == ".." && !parts.empty() && parts.back() != ".." && parts.back() != "/")
			parts.pop_back();
		else
			parts.push_back(p);
	}
	if (!parts.empty())
		parts.pop_back(); // the file itself
	return parts;
}

static bool starts_with(const std::vector<std::string> &path, const std::vector<std::string> &prefix)
{
	return path.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

bool in_scope(const std::string &patch_path, const std::string &readme_path,
              const std::vector<std::string> &patch_paths)
{
	std::vector<std::string> p = folders_of(patch_path), r = folders_of(readme_path);
	size_t common = 0;
	while (common < p.size() && common < r.size() && p[common] == r[common])
		common++;
	// In the patch's folder or one above it.
	if (common == r.size())
		return true;
	// Below one of those, in a folder that holds no patch of the release:
	// the release's documents, not another patch's readme.
	std::vector<std::string> branch(r.begin(), r.begin() + long(common) + 1);
	// A path's folders are parts of what it says, and a release has many
	// paths: one that does not hold the folder's name at all is not split.
	const std::string &folder = branch.back();
	for (const std::string &other : patch_paths)
		if ((folder == "/" || other.find(folder) != std::string::npos) && starts_with(folders_of(other), branch))
			return false;
	return true;
}

// ---- Reading the release ----


// A readme's sentence as a clue quotes it: the reader has already put it
// on one line and cut it short around what it says.
static std::string quoted(const std::string &text)
{
	return "\"" + text + "\"";
}

// What a file of the release is, once its first bytes are read.
struct item {
	std::string path;
	release_kind kind;
	const std::vector<unsigned char> *held; // an archive's entry, or null: on disk at path
	bool zipped;                            // a zip: a .docx or .odt readme, read whole
};

// A file's bytes as loaded: an archive's entry where it is held, or what
// was read from the disk into a buffer of its own, which nothing fills
// first (a release's siblings run to megabytes).
struct loaded {
	std::unique_ptr<unsigned char[]> own;
	const unsigned char *p = nullptr;
	size_t n = 0;
};

// Reads a file whole, or false with a note's reason; one larger than cap
// is not read, or with only_start, read up to cap.
static bool load(const std::string &path, const std::vector<unsigned char> *held, size_t cap, bool only_start,
                 loaded &bytes, std::string &why)
{
	if (held) {
		if (held->size() > cap && !only_start) {
			why = "too large to be lined up (" + size_words(held->size()) + ")";
			return false;
		}
		bytes.p = held->data();
		bytes.n = std::min(held->size(), cap);
		return true;
	}
	int fd = open_for_size(path.c_str());
	if (fd < 0) {
		why = std::string("cannot open it: ") + open_failure(path.c_str(), errno);
		return false;
	}
	uint64_t size;
	if (!size_of(fd, size)) {
		close_file(fd);
		why = "not a regular file";
		return false;
	}
	if (size > cap && !only_start) {
		close_file(fd);
		why = "too large to be lined up (" + size_words(size) + ")";
		return false;
	}
	bytes.n = size_t(std::min<uint64_t>(size, cap));
	bytes.own.reset(new unsigned char[bytes.n]);
	bytes.p = bytes.own.get();
	size_t got = 0;
	while (got < bytes.n) {
		long k = read_file(fd, bytes.own.get() + got, bytes.n - got);
		if (k <= 0) {
			why = k < 0 ? std::string("cannot read it: ") + strerror(errno) : "it shrank while read";
			close_file(fd);
			return false;
		}
		got += size_t(k);
	}
	close_file(fd);
	return true;
}

static const char *rom_words(rom_header h)
{
	return h == rom_with ? "with a header" : "without a header";
}

// Notes of what was not used, a line for each reason: a release of a
// hundred pictures says so in one line, not a hundred.
struct notes {
	std::vector<std::pair<std::string, std::vector<std::string>>> by_reason;
	void add(const std::string &path, const std::string &reason)
	{
		for (auto &r : by_reason)
			if (r.first == reason) {
				r.second.push_back(path);
				return;
			}
		by_reason.push_back({reason, {path}});
	}
	// Another's notes after these, as if added here.
	void take(const notes &other)
	{
		for (const auto &r : other.by_reason)
			for (const std::string &path : r.second)
				add(path, r.first);
	}
	void into(std::vector<clue> &out) const
	{
		const size_t named = 3;
		for (const auto &r : by_reason) {
			const std::vector<std::string> &p = r.second;
			std::string text = p[0];
			for (size_t i = 1; i < p.size() && i < named; i++)
				text += (i + 1 == p.size() ? " and " : ", ") + p[i];
			if (p.size() > named)
				text += " and " + std::to_string(p.size() - named) + " more";
			out.push_back({points_neither, 0, text + ": " + r.first});
		}
	}
};

static pointing opposite(pointing w)
{
	return w == points_with ? points_without : w == points_without ? points_with : points_neither;
}

// A BPS or UPS sibling: its source's size, and where its bytes line up.
static void sibling(std::vector<vote> &votes, notes &n, const item &it, const loaded &bytes,
                    const patch_image *mine, const std::string &my_stem)
{
	const char *kind = it.kind == release_bps ? "BPS" : "UPS";
	uint64_t size;
	if (!source_size(bytes.p, bytes.n, size)) {
		n.add(it.path, std::string("a ") + kind + " patch whose header cannot be read: not used");
		return;
	}
	rom_header h = header_of(size);
	std::string made = std::string("a ") + kind + " patch for a " + grouped(size) + "-byte ROM";
	if (h == rom_unknown) {
		n.add(it.path, made + ", neither a whole number of KiB nor that plus 512: not used");
		return;
	}
	made += std::string(" (") + size_words(h == rom_with ? size - header_size : size) + " " + rom_words(h) + ")";
	int s = -1;
	if (mine) {
		agreement at[3];
		sample target;
		if (it.kind == release_bps)
			target = sample_of_bps(bytes.p, bytes.n);
		for (int i = 0; i < 3; i++)
			at[i] = it.kind == release_bps ? bps_agree(target, *mine, lineup_shifts[i])
			                               : ups_agree(bytes.p, bytes.n, *mine, lineup_shifts[i]);
		// The same bytes at one shift and clearly not at the others; BPS
		// compares bytes (32 at least), UPS the edges of the writes.
		s = it.kind == release_bps ? unique_shift(at, 0.90, 0.60, 32) : unique_shift(at, 0.90, 0.50, 8);
	}
	pointing way = h == rom_with ? points_with : points_without;
	std::string said = it.path + ": " + made;
	if (s == 0)
		votes.push_back({way, rule_sibling_lined, said + ", and this patch writes the same bytes at the same offsets"});
	else if (s == 1 && h == rom_without)
		votes.push_back({points_with, rule_sibling_lined,
		                   said + ", and this patch writes the same bytes 512 bytes later: past a header"});
	else if (s == 2 && h == rom_with)
		votes.push_back({points_without, rule_sibling_lined,
		                   said + ", and this patch writes the same bytes 512 bytes earlier: without the header"});
	else if (s < 0 && name_letters(stem_of(file_part(it.path))) == my_stem)
		votes.push_back({way, rule_sibling_named, said + ", of the same name; its bytes do not line up with this "
		                                                   "patch's"});
	else
		n.add(it.path, made + "; its bytes do not line up with this patch's: not used");
}

// What lining up another IPS with this one found.
enum twin_outcome {
	twin_unknown,   // not lined up
	twin_apart,     // the same bytes 512 bytes away: a twin for the other kind of ROM
	twin_variant,   // the same offsets: the same hack for the same ROM, or a variant of it
	twin_unrelated, // neither
};

// Six bytes that are no run, equal 512 bytes apart both ways, are no
// chance: unrelated patches do not write the same bytes at offsets that
// differ by exactly the header. The smallest real twins hold six.
static const uint64_t twin_fewest = 6;

// Another IPS: a twin when it writes the same bytes 512 bytes away, both
// ways (neither holds much the other lacks) and at no other shift. Asked
// lazily, in the order that settles it soonest: the shifts of 512 first,
// the other shifts only where one of those reaches its share, and the
// other's bytes against this one's only at that shift.
static twin_outcome twin(std::vector<vote> &votes, const item &it, const sample &mine_sample, const patch_image &mine,
                         const patch_image &other)
{
	const double least = 0.95, others = 0.50;
	const twin_outcome none = twin_unrelated;
	int s = agree_at_least(mine_sample, other, lineup_shifts[1], least, twin_fewest)   ? 1
	        : agree_at_least(mine_sample, other, lineup_shifts[2], least, twin_fewest) ? 2
	                                                                                   : -1;
	if (s < 0)
		return none;
	for (int i = 0; i < 3; i++)
		if (i != s && agree_above(mine_sample, other, lineup_shifts[i], others, twin_fewest))
			return none;
	if (!agree_at_least(sample_of(other), mine, -lineup_shifts[s], least, twin_fewest))
		return none;
	if (s == 1)
		votes.push_back({points_without, rule_twin_bytes,
		                   it.path + " writes the same bytes 512 bytes later: it is for the ROM with the header, "
		                             "this one for the ROM without it"});
	else
		votes.push_back({points_with, rule_twin_bytes,
		                 it.path + " writes the same bytes 512 bytes earlier: it is for the ROM without the "
		                           "header, this one for the ROM with it"});
	return twin_apart;
}

// A document's text (a .docx is read whole) as far as a plain readme's
// bytes are read: text_cap, cut on a character's boundary.
static std::string &capped(std::string &text)
{
	if (text.size() > text_cap) {
		size_t cut = text_cap;
		while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
			cut--;
		text.resize(cut);
	}
	return text;
}

// A readme's statements that speak for this patch (index 0 of the names):
// those tied to it, or where none is, those tied to no patch nor to an IPS
// file the release does not hold (unless the release names its patches by
// marker: then only ties count). Both ways
// in one readme say nothing.
static void readme(release_view &v, notes &n, const item &it, const std::string &text, const std::vector<std::string> &names,
                   const std::vector<std::string> &paths, const std::vector<pointing> &marks, bool twin_mode)
{
	std::vector<statement> all = readme_statements(text, names), tied, untied;
	for (statement &s : all) {
		if (s.tied.empty()) {
			if (!s.names_other)
				untied.push_back(s);
		} else if (std::find(s.tied.begin(), s.tied.end(), size_t(0)) != s.tied.end())
			tied.push_back(s);
	}
	const std::vector<statement> &use = !tied.empty() ? tied : twin_mode ? tied : untied;
	if (use.empty())
		return;
	const statement *first[2] = {nullptr, nullptr};
	for (const statement &s : use)
		if (s.way != points_neither && !first[s.way])
			first[s.way] = &s;
	if (first[0] && first[1]) {
		n.add(it.path, "says both: " + quoted(first[0]->text) + " and " + quoted(first[1]->text));
		return;
	}
	const statement *s = first[0] ? first[0] : first[1];
	if (!s)
		return;
	// Words over a size, where the readme has both: they say more; and
	// words of this patch's ROM over words of none in particular.
	for (const statement &t : use)
		if (t.way == s->way && !t.size) {
			s = &t;
			break;
		}
	for (const statement &t : use)
		if (t.way == s->way && t.about && !s->about) {
			s = &t;
			break;
		}
	// A statement tied to no patch speaks for this one when no other patch
	// the readme speaks for points the other way, by its name's marker or
	// by a statement of this readme tied to it.
	release_rule_id rule = s->size ? rule_readme_size : rule_readme;
	if (s->tied.empty())
		for (size_t i = 1; i < names.size(); i++) {
			if (!in_scope(paths[i], it.path, paths))
				continue;
			bool against = marks[i] == opposite(s->way);
			for (const statement &t : all)
				against = against || (t.way == opposite(s->way) &&
				                       std::find(t.tied.begin(), t.tied.end(), i) != t.tied.end());
			if (against)
				rule = rule_readme_shared;
		}
	if (s->tied.empty() && !s->about && rule != rule_readme_shared)
		rule = rule_readme_general;
	v.votes.push_back({s->way, rule, it.path + ": " + quoted(s->text)});
}

// This patch's bytes, to line the others up with, one at a time; named is
// what became of the twin of that name, where there is one.
static void line_up(const release_file &patch, const std::vector<item> &items, const std::string *twin_name,
                    const std::vector<std::string> &names, std::vector<vote> &votes, notes &n, bool &ines,
                    twin_outcome &named)
{
	bool any_sibling = false, any_patch = false;
	for (const item &it : items) {
		any_sibling = any_sibling || it.kind == release_ips || it.kind == release_bps || it.kind == release_ups;
		any_patch = any_patch || is_patch_kind(it.kind);
	}
	if (!any_patch)
		return;
	const std::string &patch_path = patch.path;
	loaded my_bytes;
	patch_image mine;
	sample mine_sample; // found once, for the first IPS beside it
	bool lined = false, sampled = false;
	std::string why;
	if (load(patch_path, patch.bytes, patch_cap, false, my_bytes, why)) {
		mine = image_of(my_bytes.p, my_bytes.n);
		ines = mine.ines;
		lined = !mine.blocks.empty();
		if (mine.too_many)
			why = "more than " + std::to_string(lineup_records) + " records";
	}
	if (!lined && any_sibling && !why.empty())
		n.add(patch_path, "cannot be lined up with the release's other patches: " + why);
	std::string my_stem = name_letters(stem_of(names[0]));

	for (const item &it : items) {
		loaded bytes;
		if (it.kind == release_other)
			continue;
		if (it.kind == release_xdelta) {
			n.add(it.path, "an xdelta patch, whose header does not say the size of its source: not used");
			continue;
		}
		if (it.kind == release_ips && !lined)
			continue;
		if (!load(it.path, it.held, patch_cap, false, bytes, why)) {
			n.add(it.path, why + ": not used");
			continue;
		}
		if (it.kind == release_ips && !sampled)
			mine_sample = sample_of(mine), sampled = true;
		if (it.kind == release_ips) {
			patch_image other = image_of(bytes.p, bytes.n);
			twin_outcome t = twin(votes, it, mine_sample, mine, other);
			if (twin_name && file_part(it.path) == *twin_name && named == twin_unknown) {
				// Each writes nearly all its bytes where the other writes
				// too: one hack for one ROM (the same bytes, or a harder
				// game), whatever the names say.
				const double most = 0.95;
				if (t != twin_apart && writes_same_offsets(mine_sample, other, most, twin_fewest) &&
				    writes_same_offsets(sample_of(other), mine, most, twin_fewest))
					t = twin_variant;
				named = t;
			}
		} else {
			sibling(votes, n, it, bytes, lined ? &mine : nullptr, my_stem);
		}
	}
}

release_view read_release(const std::string &patch_path, const std::vector<std::string> &files)
{
	std::vector<release_file> on_disk;
	for (const std::string &f : files)
		on_disk.push_back({f, nullptr, ""});
	return read_release(release_file{patch_path, nullptr, ""}, on_disk);
}

// Whether a readme's bytes are text (of a document in a zip, or plain), and
// where want_text, that text into text; kept in the memo for an archive's
// entry (held), as each of its patches asks again.
static bool text_in(release_memo *memo, const std::vector<unsigned char> *held, const loaded &bytes, bool want_text,
                    std::string &text)
{
	auto tell = [&](std::string &into) {
		return document_text(bytes.p, bytes.n, into) ||
		       (want_text ? readme_text(bytes.p, bytes.n, into) : is_readme_text(bytes.p, bytes.n));
	};
	if (!memo || !held)
		return tell(text);
	release_memo::text &t = memo->texts[held];
	if (!t.known || (want_text && t.is_text && !t.read)) {
		std::string got;
		t.is_text = tell(got);
		t.known = true;
		if (want_text && t.is_text && memo->bytes + got.size() <= memo_most) {
			memo->bytes += got.size();
			t.utf8 = std::move(got);
			t.read = true;
		} else if (want_text) {
			text = std::move(got);
			return t.is_text;
		}
	}
	if (want_text && t.read)
		text = t.utf8;
	return t.is_text;
}

static release_view read_with(const release_file &patch, const std::vector<release_file> &files, release_memo *memo)
{
	release_view v;
	notes n;
	std::vector<item> items;
	const std::string &patch_path = patch.path;
	int pfd = patch.bytes ? -1 : open_for_size(patch_path.c_str());
	for (const release_file &rf : files) {
		const std::string &f = rf.path;
		if (!rf.unread.empty()) {
			n.add(f, rf.unread + ": not used");
			continue;
		}
		if (rf.bytes) {
			if (rf.bytes == patch.bytes)
				continue; // the patch given as a file of its own release
			const std::vector<unsigned char> &b = *rf.bytes;
			items.push_back({f, kind_by_content(b.data(), b.size()), rf.bytes, b.size() >= 4 && memcmp(b.data(), "PK\x03\x04", 4) == 0});
			continue;
		}
		int fd = open_for_size(f.c_str());
		if (fd < 0) {
			n.add(f, std::string("cannot open it: ") + open_failure(f.c_str(), errno) + ": not used");
			continue;
		}
		unsigned char head[8];
		long got = 0;
		uint64_t size;
		bool regular = size_of(fd, size), itself = pfd >= 0 && same_file(fd, pfd);
		if (regular && !itself)
			got = read_file(fd, head, sizeof head);
		int err = errno;
		close_file(fd);
		if (itself)
			continue; // the patch given as a file of its own release
		if (!regular)
			n.add(f, "not a regular file: not used");
		else if (got < 0)
			n.add(f, std::string("cannot read it: ") + strerror(err) + ": not used");
		else
			items.push_back({f, kind_by_content(head, size_t(got)), nullptr, got >= 4 && memcmp(head, "PK\x03\x04", 4) == 0});
	}
	if (pfd >= 0)
		close_file(pfd);

	// The release's patches, this one first: the readmes name them.
	std::vector<std::string> names{file_part(patch_path)}, paths{patch_path};
	for (const item &it : items)
		if (is_patch_kind(it.kind)) {
			names.push_back(file_part(it.path));
			paths.push_back(it.path);
		}

	// The name: a marker, and a twin of it with the other marker. Where
	// the release's names carry markers both ways, or this name is another
	// patch's name less its marker, the release names its twins by marker,
	// and a readme's statement tied to none of them says nothing.
	name_marker me = marker_of(names[0]);
	const std::string *twin_name = nullptr;
	bool marked[2] = {false, false}, unmarked_twin = false;
	std::vector<pointing> marks;
	for (size_t i = 0; i < names.size(); i++) {
		name_marker m = i ? marker_of(names[i]) : me;
		marks.push_back(m.way);
		if (m.way == points_neither)
			continue;
		// A short marker names twins only where their bytes say so, below.
		marked[m.way] = marked[m.way] || !m.suffix;
		if (i && me.way != points_neither && m.way == opposite(me.way) && m.base == me.base && !twin_name)
			twin_name = &names[i];
		if (i && me.way == points_neither && m.base == me.base)
			unmarked_twin = true;
	}

	// The other patches lined up with this one, first, while no readme is
	// held: their votes and notes come after the readmes'.
	std::vector<vote> lined_votes;
	notes lined_notes;
	twin_outcome named = twin_unknown;
	line_up(patch, items, twin_name, names, lined_votes, lined_notes, v.ines, named);

	// A short marker (_H, _NH) is a header marker only beside a twin whose
	// bytes lie 512 bytes away: elsewhere a letter may mean anything (hard,
	// normal). Twins that write the same offsets are variants of one hack
	// for one ROM, whatever their names say, and their markers are no
	// evidence.
	bool counts = me.way != points_neither && named != twin_variant && (!me.suffix || named == twin_apart);
	if (named == twin_variant)
		lined_notes.add(*twin_name, "writes the same offsets as this patch: a variant of it for the same ROM, not "
		                            "its twin for the other, so the names' markers say nothing");
	bool twin_mode = (marked[0] && marked[1] && named != twin_variant) || named == twin_apart || unmarked_twin;
	if (counts) {
		if (twin_name)
			v.votes.push_back({me.way, rule_marker_twin,
			                   "the name's marker \"" + me.marker + "\", beside " + *twin_name + " with the other"});
		else
			v.votes.push_back({me.way, rule_marker, "the name's marker \"" + me.marker + "\""});
	}

	std::string why;
	for (const item &it : items) {
		loaded bytes;
		std::string text;
		if (it.kind != release_other)
			continue;
		// A zip is read whole, or it cannot be opened: its directory is at
		// its end.
		// A readme in another patch's folder is not read for this one: only
		// whether it is text is told, for its note.
		bool scope = in_scope(patch_path, it.path, paths);
		if (!load(it.path, it.held, it.zipped ? size_t(entry_most) : text_cap, !it.zipped, bytes, why))
			n.add(it.path, why + ": not used");
		else if (!text_in(memo, it.held, bytes, scope, text))
			n.add(it.path, "not text, nor an IPS, BPS or UPS patch: not used");
		else if (!scope)
			n.add(it.path, "in the folder of other patches: not read for this one");
		else
			readme(v, n, it, capped(text), names, paths, marks, twin_mode);
	}
	v.votes.insert(v.votes.end(), lined_votes.begin(), lined_votes.end());
	n.take(lined_notes);
	n.into(v.notes);
	return v;
}

release_view read_release(const release_file &patch, const std::vector<release_file> &files)
{
	return read_with(patch, files, nullptr);
}

release_view read_release(const release_file &patch, const std::vector<release_file> &files, release_memo &memo)
{
	return read_with(patch, files, &memo);
}

// ---- Weighing it all ----

static const char *const way_names[] = {"with", "without"};

judgement combine(const judgement &bytes, const release_view &release)
{
	judgement j = bytes;
	bool any[2] = {false, false}, strong_vote[2] = {false, false};
	for (const vote &x : release.votes) {
		const rule_row &r = release_rules[x.rule];
		j.clues.push_back({x.way, r.weight, x.text, &r});
		any[x.way] = true;
		strong_vote[x.way] = strong_vote[x.way] || r.weight >= strong;
	}
	j.clues.insert(j.clues.end(), release.notes.begin(), release.notes.end());
	if (!any[0] && !any[1])
		return j;
	// Beside the release's votes, the bytes' closing note speaks of the
	// bytes alone.
	bool cut = false;
	for (clue &c : j.clues) {
		if (c.rule == &note_decision)
			c.text = "the patch's bytes alone: " + c.text;
		cut = cut || c.rule == &note_cut;
	}

	// The bytes' verdict as a way, where they have one.
	int b = bytes.v == made_with ? points_with : bytes.v == made_without ? points_without : -1;
	std::string says;
	if (any[0] && any[1]) {
		j.v = cannot_tell;
		says = "the release's evidence points both ways";
	} else {
		int w = any[0] ? points_with : points_without;
		if (b >= 0 && b != w) {
			j.v = cannot_tell;
			says = std::string("the release says ") + way_names[w] + ", the patch's bytes " + way_names[b];
		} else if (strong_vote[w]) {
			j.v = w == points_with ? made_with : made_without;
			says = b >= 0 ? "the release agrees with the patch's bytes" : "the release decides";
			// What decided, named where the verdict is said: the sentence,
			// the sibling, the twin.
			for (const vote &x : release.votes)
				if (b < 0 && x.way == w && release_rules[x.rule].weight >= strong) {
					says += ", by " + x.text;
					break;
				}
		} else if (b >= 0) {
			says = "the release agrees with the patch's bytes";
		} else {
			says = "the release's evidence is too weak to decide alone";
		}
	}
	// A patch cut short is damaged: no readme makes it safe to use.
	if (cut && j.v != cannot_tell) {
		j.v = cannot_tell;
		says = "the patch is cut short: whatever its release says, it is not the patch the release holds";
	}
	// A NES ROM's header is 16 bytes: whatever a readme calls "headered",
	// a patch that writes one is never for the 512-byte header.
	if (j.v == made_with && release.ines) {
		j.v = cannot_tell;
		says = "it writes an iNES header: a patch for a NES ROM is never judged to be for one with the 512-byte "
		       "header";
	}
	j.clues.push_back({points_neither, 0, says});
	return j;
}
