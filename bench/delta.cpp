// Times ips-apply applying a BPS and a UPS patch to a 4 MiB ROM, with and
// without its copier header, against applyfloor (../shared/floors: read
// the patch and the ROM, write OUT and sync it, hash OUT), in interleaved
// rounds: the median of the per-round ratios, their spread, and the peak
// resident sizes. The ROM and the patches are made here, once, in DIR.
// Usage: delta APPLY FLOOR DIR ROUNDS
#include "delta_patch.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

struct timing {
	double seconds;
	long rss_kib;
};

timing measure(std::vector<std::string> args)
{
	std::vector<char *> argv;
	for (std::string &a : args)
		argv.push_back(a.data());
	argv.push_back(nullptr);
	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init(&fa);
	posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
	timespec t0, t1;
	clock_gettime(CLOCK_MONOTONIC, &t0);
	pid_t pid;
	if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) {
		fprintf(stderr, "delta: cannot run %s\n", argv[0]);
		exit(1);
	}
	int ws;
	rusage ru;
	wait4(pid, &ws, 0, &ru);
	clock_gettime(CLOCK_MONOTONIC, &t1);
	posix_spawn_file_actions_destroy(&fa);
	if (!WIFEXITED(ws) || WEXITSTATUS(ws) != 0) {
		fprintf(stderr, "delta: %s failed\n", argv[0]);
		exit(1);
	}
	return {double(t1.tv_sec - t0.tv_sec) + double(t1.tv_nsec - t0.tv_nsec) * 1e-9, ru.ru_maxrss};
}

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
			timing a = measure({apply, r.patch, r.rom, out});
			unlink(out.c_str());
			timing f = measure({floor, r.patch, r.rom, out});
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
