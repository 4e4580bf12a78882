// Times ips-apply applying a BPS and a UPS patch to a 4 MiB ROM, with and
// without its copier header, against applyfloor (../shared/floors: read
// the patch and the ROM, write OUT and sync it, hash OUT), in interleaved
// rounds: the median of the per-round ratios, their spread, and the peak
// resident sizes. The ROM and the patches are made here, once, in DIR.
// Usage: delta APPLY FLOOR DIR ROUNDS
#include "delta_patch.h"
#include "measure.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void put(const std::string &path, const std::string &bytes)
{
	std::ofstream(path, std::ios::binary) << bytes;
}

bool have(const std::string &path)
{
	return access(path.c_str(), R_OK) == 0;
}

double median(std::vector<double> v)
{
	std::sort(v.begin(), v.end());
	return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
	if (argc != 5) {
		fprintf(stderr, "usage: %s APPLY FLOOR DIR ROUNDS\n", argv[0]);
		return 2;
	}
	std::string apply = argv[1], floor = argv[2], dir = argv[3];
	int rounds = atoi(argv[4]);
	// A game of 4 MiB: data with repeats, and a hack of it that moves
	// blocks, rewrites text and grows by 512 KiB.
	std::string rom = dir + "/delta-rom.sfc", hdr = dir + "/delta-rom.smc";
	std::string bps = dir + "/delta.bps", ups = dir + "/delta.ups";
	if (!have(rom) || !have(hdr) || !have(bps) || !have(ups)) {
		std::mt19937_64 rng(4);
		std::string game(4u << 20, 0);
		for (char &c : game)
			c = char(rng() % 4 ? rng() : 0);
		std::string hack = game;
		for (int k = 0; k < 200; k++) {
			size_t len = 64 + rng() % 4096, from = rng() % (game.size() - len), to = rng() % (game.size() - len);
			if (k % 2)
				hack.replace(to, len, game.substr(from, len));
			else
				for (size_t i = to; i < to + len; i++)
					hack[i] = char(rng());
		}
		hack += std::string(512u << 10, '\xFF');
		put(rom, game);
		put(hdr, std::string(512, '\0') + game);
		put(bps, bps_of(game, hack, 1));
		put(ups, ups_of(game, hack));
		// Run again, small: a child's peak size counts its parent's at the spawn.
		execv(argv[0], argv);
	}
	struct row {
		const char *name;
		std::string patch, rom;
	} const rows[] = {{"BPS, ROM without", bps, rom}, {"BPS, ROM with", bps, hdr},
	                  {"UPS, ROM without", ups, rom}, {"UPS, ROM with", ups, hdr}};
	std::string out = dir + "/delta-out.sfc";
	printf("ips-apply / applyfloor, a 4 MiB ROM (medians of %d interleaved rounds; min-max of the ratios):\n", rounds);
	for (const row &r : rows) {
		std::vector<double> ratios;
		long rss = 0, floor_rss = 0;
		for (int k = 0; k < rounds; k++) {
			unlink(out.c_str());
			timing a = measure({apply, r.patch, r.rom, out}, "/dev/null");
			unlink(out.c_str());
			timing f = measure({floor, r.patch, r.rom, out}, "/dev/null");
			ratios.push_back(a.seconds / f.seconds);
			rss = std::max(rss, a.rss_kib), floor_rss = std::max(floor_rss, f.rss_kib);
		}
		printf("  %-18s %5.2fx  (%.2f-%.2f)  peak %ld KiB, the floor's %ld KiB\n", r.name, median(ratios),
		       *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()), rss,
		       floor_rss);
	}
	unlink(out.c_str());
	return 0;
}
