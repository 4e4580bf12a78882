// Fuzzes the checker with a release: a patch and the other files of its
// release (twins, BPS and UPS siblings, readmes of any kind) made from one
// input, read by read_release and weighed with the bytes' judgement by
// combine, twice. The verdict must keep the promises of the bytes' alone:
// the same every time, never "with" for a patch that writes an iNES
// header, "cannot tell" for a cut patch; and it decides only as combine
// promises: no verdict against a vote or against the bytes, and none
// without a strong vote or the bytes behind it.
//
// The input: the patch's bytes, then for each other file the separator
// and one byte that picks its name, then its bytes. An input that does not
// begin with the magic picks the patch's own name by its first byte.
#include "fuzz.h"
#include "release.h"
#include "verdict.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

static std::string folder;

// Names with markers of both kinds and of none, twins of one another, a
// readme beside the patch, one in a docs folder and one in another patch's
// folder, and files of every kind a release holds.
static const char *const names[] = {
	"Game.ips",        "Game_H.ips",         "Game_NH.ips",      "Game (Header).ips", "Game [headerless].ips",
	"Game_N.ips",      "Game (unheadered).ips", "readme.txt",    "docs/readme.txt",   "other/readme.txt",
	"other/Game.ips",  "Game.bps",           "Game.ups",         "Game_H.bps",        "info.nfo",
	"readme.htm",      "Read Me.rtf",        "manual.doc",       "cover.png",         "Game.xdelta",
};
static const size_t n_names = sizeof names / sizeof *names;
static const char separator[] = "\n~~\n";
static const size_t separator_len = sizeof separator - 1;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	folder = fuzz_folder("ips-release-fuzz");
	for (const char *sub : {"/docs", "/other"})
		check(mkdir((folder + sub).c_str(), 0700) == 0, "cannot make a folder");
	return 0;
}

static void put(const std::string &path, const uint8_t *p, size_t n)
{
	FILE *fp = fopen(path.c_str(), "wb");
	check(fp && fwrite(p, 1, n, fp) == n && fclose(fp) == 0, "cannot write a file of the release");
}

static bool same(const judgement &a, const judgement &b)
{
	if (a.v != b.v || a.clues.size() != b.clues.size())
		return false;
	for (size_t i = 0; i < a.clues.size(); i++)
		if (a.clues[i].way != b.clues[i].way || a.clues[i].weight != b.clues[i].weight ||
		    a.clues[i].text != b.clues[i].text)
			return false;
	return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	// The parts: [begin, end) of each, the patch first.
	std::vector<std::pair<size_t, size_t>> parts;
	size_t from = 0;
	for (size_t i = 0; i + separator_len <= size;) {
		if (memcmp(data + i, separator, separator_len) == 0) {
			parts.push_back({from, i});
			from = i += separator_len;
		} else {
			i++;
		}
	}
	parts.push_back({from, size});

	// The patch under its name; each other file under the name its first
	// byte picks, one file to a name (a later one with the same name is
	// left out rather than written over an earlier one).
	size_t begin = parts[0].first, end = parts[0].second;
	size_t pick = 0;
	if (!(end - begin >= 5 && memcmp(data + begin, "PATCH", 5) == 0) && end > begin)
		pick = data[begin++] % n_names;
	std::string patch = folder + "/" + names[pick];
	put(patch, data + begin, end - begin);
	std::vector<bool> taken(n_names, false);
	taken[pick] = true;
	std::vector<std::string> files;
	for (size_t k = 1; k < parts.size(); k++) {
		if (parts[k].first == parts[k].second)
			continue;
		size_t name = data[parts[k].first] % n_names;
		if (taken[name])
			continue;
		taken[name] = true;
		files.push_back(folder + "/" + names[name]);
		put(files.back(), data + parts[k].first + 1, parts[k].second - parts[k].first - 1);
	}

	evidence e;
	int fd = open(patch.c_str(), O_RDONLY);
	check(fd >= 0, "cannot open the patch");
	int got = gather_patch(fd, e);
	close(fd);
	if (got != 0)
		return 0;
	judgement bytes = judge(e);
	release_view v = read_release(patch, files);
	judgement j = combine(bytes, v);
	check(same(j, combine(bytes, read_release(patch, files))), "read twice, the verdicts differ");

	bool any[2] = {false, false}, strong_vote[2] = {false, false};
	for (const vote &x : v.votes) {
		check(x.way == points_with || x.way == points_without, "a vote that points neither way");
		any[x.way] = true;
		strong_vote[x.way] = strong_vote[x.way] || release_rules[x.rule].weight >= strong;
	}
	for (const clue &k : j.clues)
		check(k.weight >= 0 && k.weight <= 3, "a weight out of range");
	if (e.ines.count)
		check(j.v != made_with, "\"with\" for a patch that writes an iNES header");
	if (e.cut)
		check(j.v == cannot_tell, "a verdict on a cut patch");
	const verdict mine[2] = {made_with, made_without};
	for (int w = 0; w < 2; w++) {
		if (j.v != mine[w])
			continue;
		check(!any[1 - w], "a verdict against a vote of the release");
		check(bytes.v != mine[1 - w], "a verdict against the bytes");
		check(bytes.v == mine[w] || strong_vote[w], "a verdict without the bytes or a strong vote behind it");
	}
	return 0;
}
