// Measures the verdict's rules on labelled patches, against chance.
// Usage: calibrate FOLDER...   (each with with-header/ and without-header/)
//
// For each patch it judges the patch as it is, and then "chance frames":
// the same records moved by s * 0x200 bytes for s = 42 to 121 and -42 to
// -121, so that its true reading is neither of the two that judge reads nor
// any of the 80 null shifts around them, nor one a multiple of 32 KiB
// away from them. Any clue in a chance frame fired
// by chance, and any verdict there is a wrong one. It also sweeps the
// landing thresholds over the null-shift frames of the patches as they are
// (a pair of null shifts k, k + 1 taken for the two readings, against the
// best of the other null shifts).
#include "verdict.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct record {
	uint32_t off;
	bool is_rle;
	std::string bytes; // the payload, or the fill byte
	uint16_t len;
};

std::vector<record> records_of(const std::string &path)
{
	std::vector<record> out;
	static unsigned char buf[1 << 16];
	static ips_record rec;
	int fd = open(path.c_str(), O_RDONLY);
	if (fd < 0)
		return out;
	reader r = make_reader(fd, buf, sizeof buf);
	if (ips_read_magic(r))
		while (read_record(r, rec) == ips_read)
			out.push_back({rec.off, rec.is_rle != 0,
			               std::string((const char *)rec.payload, rec.is_rle ? 1 : rec.len), rec.len});
	close(fd);
	return out;
}

// Judges the records moved by shift * 0x200.
judgement judged(const std::vector<record> &recs, int shift)
{
	static ips_record rec;
	evidence e;
	for (const record &x : recs) {
		long off = long(x.off) + long(shift) * 0x200;
		if (off < 0 || off > 0xFFFFFF || off == 0x454F46)
			continue;
		rec.off = uint32_t(off);
		rec.len = x.len;
		rec.is_rle = x.is_rle;
		memcpy(rec.data, x.bytes.data(), x.bytes.size());
		rec.payload = rec.data;
		if (!gather(e, rec)) {
			fprintf(stderr, "calibrate: out of memory\n");
			exit(1);
		}
	}
	return judge(e);
}

std::vector<std::string> files(const std::string &dir)
{
	std::vector<std::string> out;
	if (DIR *d = opendir(dir.c_str())) {
		while (dirent *f = readdir(d))
			if (f->d_name[0] != '.')
				out.push_back(dir + "/" + f->d_name);
		closedir(d);
	}
	std::sort(out.begin(), out.end());
	return out;
}

struct tally {
	unsigned toward = 0, against = 0, chance = 0;
};

// The decision's thresholds, as judge has them and around them: the least
// weight for, the most against, and the ratio between them.
const int decisions[][3] = {{3, 1, 4}, {2, 1, 4}, {4, 1, 4}, {3, 0, 4}, {3, 2, 4}, {3, 1, 2}, {3, 1, 3}, {3, 1, 6}};
const size_t n_decisions = sizeof decisions / sizeof *decisions;

// The verdict that the weights of j's clues alone give under thresholds d,
// without judge's test of places (and with its iNES veto).
verdict weighed(const judgement &j, const int d[3])
{
	int with = 0, without = 0;
	bool vetoed = false;
	for (const clue &c : j.clues) {
		if (c.way == points_with)
			with += c.weight;
		else if (c.way == points_without)
			without += c.weight;
		vetoed |= c.rule && std::string(c.rule->name) == "iNES header";
	}
	if (!vetoed && with >= d[0] && without <= d[1] && with >= d[2] * without)
		return made_with;
	if (without >= d[0] && with <= d[1] && without >= d[2] * with)
		return made_without;
	return cannot_tell;
}

struct decision_tally {
	unsigned right = 0, wrong = 0, chance = 0;
};

} // namespace

int main(int argc, char **argv)
{
	if (argc < 2) {
		fprintf(stderr, "usage: %s FOLDER...\n", argv[0]);
		return 2;
	}
	std::map<std::string, tally> rules;
	std::vector<decision_tally> decided(n_decisions);
	unsigned patches = 0, right = 0, wrong = 0, frames = 0, chance_verdicts = 0;
	// The landing sweep: thresholds least, over_null, over_other.
	const unsigned sweep[][3] = {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 2, 0}, {2, 2, 1}, {2, 2, 2}, {2, 2, 3},
	                             {1, 2, 3}, {3, 2, 3}, {2, 1, 3}, {2, 3, 3}, {2, 0, 3}};
	const size_t n_sweep = sizeof sweep / sizeof *sweep;
	std::vector<unsigned> sweep_chance(n_sweep), sweep_right(n_sweep), sweep_wrong(n_sweep);
	unsigned null_frames = 0;

	printf("%-8s %-8s %-22s %s\n", "label", "verdict", "landings lo/hi/exhi", "patch");
	for (int a = 1; a < argc; a++)
		for (bool with : {true, false})
			for (const std::string &path : files(std::string(argv[a]) + (with ? "/with-header" : "/without-header"))) {
				std::vector<record> recs = records_of(path);
				pointing label = with ? points_with : points_without;
				judgement j = judged(recs, 0);
				patches++;
				verdict want = with ? made_with : made_without;
				right += j.v == want;
				wrong += j.v != want && j.v != cannot_tell;
				for (const clue &c : j.clues)
					if (c.weight)
						(c.way == label ? rules[c.rule->name].toward : rules[c.rule->name].against)++;
				for (size_t d = 0; d < n_decisions; d++) {
					verdict v = weighed(j, decisions[d]);
					decided[d].right += v == want;
					decided[d].wrong += v != want && v != cannot_tell;
				}
				for (int s = 42; s <= 121; s++)
					for (int sign : {1, -1}) {
						// A move by a multiple of 32 KiB keeps every bank-bound
						// fact (and moves the LoROM header onto the HiROM one).
						int truth = ((with ? 1 : 0) + sign * s) % 64;
						if (truth == 0 || truth == 1 || truth == -63)
							continue;
						judgement f = judged(recs, sign * s);
						frames++;
						for (size_t d = 0; d < n_decisions; d++)
							decided[d].chance += weighed(f, decisions[d]) != cannot_tell;
						chance_verdicts += f.v != cannot_tell;
						if (f.v != cannot_tell && getenv("CALIBRATE_SHOW")) {
							fprintf(stderr, "%s moved by %d:\n", path.c_str(), sign * s);
							for (const clue &c : f.clues)
								fprintf(stderr, "  %d %s: %s\n", c.weight, c.rule ? c.rule->name : "", c.text.c_str());
						}
						std::vector<std::string> seen;
						for (const clue &c : f.clues)
							if (c.weight && std::find(seen.begin(), seen.end(), c.rule->name) == seen.end()) {
								seen.push_back(c.rule->name);
								rules[c.rule->name].chance++;
							}
					}

				// The landings of the patch as it is, at every shift.
				evidence e;
				static ips_record rec;
				for (const record &x : recs) {
					rec.off = x.off, rec.len = x.len, rec.is_rle = x.is_rle;
					memcpy(rec.data, x.bytes.data(), x.bytes.size());
					rec.payload = rec.data;
					gather(e, rec);
				}
				const int n_stats = n_kinds * n_maps;
				unsigned n[n_stats][n_shifts];
				bool mapped[n_stats];
				std::string counts;
				for (int m = 0; m < n_stats; m++) {
					mapped[m] = count_landings(e, pointer_kind(m / n_maps), snes_map(m % n_maps), n[m]);
					if (!mapped[m])
						continue;
					unsigned null = 0;
					for (int k = least_shift; k <= most_shift; k++)
						if (k != 0 && k != 1)
							null = std::max(null, n[m][k - least_shift]);
					char s[40];
					snprintf(s, sizeof s, " %c%d:%u,%u,%u", "lbhw"[m / n_maps], m % n_maps, n[m][0 - least_shift],
					         n[m][1 - least_shift], null);
					counts += s;
				}
				auto passes = [&](const unsigned *t, const unsigned *c, int k, int against) {
					unsigned mine = c[k - least_shift], other = c[against - least_shift], null = 0;
					for (int i = least_shift; i <= most_shift; i++)
						if (i != 0 && i != 1 && i != k && i != against)
							null = std::max(null, c[i - least_shift]);
					return mine >= t[0] && mine >= t[1] * null + 1 && mine >= t[2] * other;
				};
				for (size_t v = 0; v < n_sweep; v++) {
					bool r = false, w = false;
					for (int m = 0; m < n_stats; m++)
						if (mapped[m]) {
							r |= passes(sweep[v], n[m], with ? 1 : 0, with ? 0 : 1);
							w |= passes(sweep[v], n[m], with ? 0 : 1, with ? 1 : 0);
						}
					sweep_right[v] += r;
					sweep_wrong[v] += w;
				}
				// Null frames: k and k + 1 both null shifts.
				for (int k = least_shift; k < most_shift; k++) {
					if (k == -1 || k == 0 || k == 1)
						continue;
					for (int dir = 0; dir < 2; dir++) {
						int mine = dir ? k + 1 : k, other = dir ? k : k + 1;
						null_frames++;
						for (size_t v = 0; v < n_sweep; v++) {
							bool fired = false;
							for (int m = 0; m < n_stats; m++)
								fired |= mapped[m] && passes(sweep[v], n[m], mine, other);
							sweep_chance[v] += fired;
						}
					}
				}
				const char *names[] = {"with", "without", "unknown"};
				printf("%-8s %-8s %s  %s\n", with ? "with" : "without", names[j.v], counts.c_str(),
				       path.substr(path.rfind('/') + 1).c_str());
			}

	printf("\n%u patches: %u right, %u cannot tell, %u wrong\n", patches, right, patches - right - wrong, wrong);
	printf("%u chance frames (records moved by 42 to 121 times 0x200 either way, not by banks): %u verdicts "
	       "(%.3f%%)\n",
	       frames, chance_verdicts, 100.0 * chance_verdicts / frames);
	printf("\n%-22s %8s %8s %8s %8s\n", "rule", "toward", "against", "chance", "chance%");
	for (const auto &r : rules)
		printf("%-22s %8u %8u %8u %7.3f%%\n", r.first.c_str(), r.second.toward, r.second.against, r.second.chance,
		       100.0 * r.second.chance / frames);
	printf("\nthe decision by weights alone (without the test of two places), its thresholds varied:\n");
	printf("%-8s %-8s %-6s %8s %8s %8s %8s\n", "least", "against", "ratio", "right", "wrong", "chance", "chance%");
	for (size_t d = 0; d < n_decisions; d++)
		printf("%-8d %-8d %-6d %8u %8u %8u %7.3f%%\n", decisions[d][0], decisions[d][1], decisions[d][2],
		       decided[d].right, decided[d].wrong, decided[d].chance, 100.0 * decided[d].chance / frames);
	printf("\nlandings, %u null frames (a pair of null shifts taken for the readings):\n", null_frames);
	printf("%-8s %-9s %-10s %8s %8s %8s %8s\n", "least", "x null+1", "x other", "chance", "chance%", "toward",
	       "against");
	for (size_t v = 0; v < n_sweep; v++)
		printf("%-8u %-9u %-10u %8u %7.3f%% %8u %8u\n", sweep[v][0], sweep[v][1], sweep[v][2], sweep_chance[v],
		       100.0 * sweep_chance[v] / null_frames, sweep_right[v], sweep_wrong[v]);
	return 0;
}
