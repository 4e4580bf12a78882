// Times ips-headerless against a copy that syncs (dd conv=fsync) on the same
// inputs, in interleaved rounds: the conversion puts its patch on the disk
// before it writes the magic, so a copy that only fills the page cache would
// not be the same work.
// Usage: bench PROGRAM DIR ROUNDS SHAPE:SCALE...
//        bench --check CHECKER PROGRAM DIR ROUNDS SHAPE:SCALE...
// DIR holds SHAPE-SCALE.ips, made by gen. Per input it prints the median of
// the per-round ratios to the copy (report to /dev/null and to a file), records
// and MiB per second, and the peak resident size. With --check it times
// ips-header-check (CHECKER PATCH) against ips-headerless (PROGRAM PATCH
// OUT) instead: the median of the per-round ratios, and both peak sizes.
//        bench --rom CHECKER ROUNDS DIR...
// Each DIR holds rom.smc and patches for it (made by tools/calibrate's bed
// --write); it times the check of each patch with the ROM against the check
// of a patch of no records with the ROM, which only reads and hashes it,
// and against the check of the patch alone.
//        bench --floors FLOOR CHECKER ROM ROUNDS ENTRIES
// times ips-header-check against the floor (the least a check must do) on
// each entry that ENTRIES lists (bench/releases.py writes it: a name, the
// patch, the other files of its release, tab-separated), three ways: with
// its release, alone, and with its release and ROM; per entry the median of
// the per-round ratios, then over the entries their median, quartiles and
// worst, and the peak resident sizes.
//        bench --apply APPLYFLOOR APPLY ROM DIR ROUNDS WAY:PATCH...
// times ips-apply (APPLY --made-for WAY PATCH ROM OUT) against its floor
// (APPLYFLOOR PATCH ROM OUT) on each patch: per patch the median of the
// per-round ratios and both peak sizes, then their median and worst.
#include "measure.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

double median(std::vector<double> v)
{
	std::sort(v.begin(), v.end());
	size_t n = v.size();
	return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Records in the report that the program wrote: its rows, one a line after
// the heading.
long count_rows(const std::string &path)
{
	FILE *fp = fopen(path.c_str(), "rb");
	if (!fp)
		return 0;
	long lines = 0;
	for (int c; (c = getc(fp)) != EOF;)
		lines += c == '\n';
	fclose(fp);
	return lines > 0 ? lines - 1 : 0;
}

} // namespace

// The input that SHAPE:SCALE names in dir: its name (SHAPE-SCALE), its
// path and its size; false, said, when gen has not made it.
bool input_of(const std::string &dir, const std::string &arg, std::string &name, std::string &in, struct stat &st)
{
	name = arg.substr(0, arg.find(':')) + "-" + arg.substr(arg.find(':') + 1);
	in = dir + "/" + name + ".ips";
	if (stat(in.c_str(), &st) == 0)
		return true;
	fprintf(stderr, "bench: no %s\n", in.c_str());
	return false;
}

// The check against the conversion, on each input: both read the whole
// patch (a cut one too), the check says its verdict (0, 1 or 2) and the
// conversion writes its output or refuses (0 or 1).
int check_against(const std::string &check, const std::string &prog, const std::string &dir, int rounds,
                  char **inputs, int n)
{
	const std::string out = dir + "/out.ips";
	printf("%-12s %8s %12s %10s %9s %12s %11s\n", "input", "MiB", "convert ms", "check ms", "x convert",
	       "convert KiB", "check KiB");
	std::vector<double> all;
	for (int i = 0; i < n; i++) {
		std::string arg = inputs[i];
		std::string name, in;
		struct stat st;
		if (!input_of(dir, arg, name, in, st))
			return 1;
		std::vector<double> conv_t, check_t, ratio;
		long conv_rss = 0, check_rss = 0;
		for (int r = 0; r < rounds; r++) {
			timing c{}, k{};
			for (int which = 0; which < 2; which++) {
				unlink(out.c_str());
				if ((which == 0) == (r % 2 == 0))
					c = measure({prog, in, out}, "/dev/null", 1);
				else
					k = measure({check, in}, "/dev/null", 2);
			}
			conv_t.push_back(c.seconds);
			check_t.push_back(k.seconds);
			ratio.push_back(k.seconds / c.seconds);
			conv_rss = std::max(conv_rss, c.rss_kib);
			check_rss = std::max(check_rss, k.rss_kib);
		}
		printf("%-12s %8.1f %12.1f %10.1f %8.2fx %12ld %11ld\n", name.c_str(), double(st.st_size) / 1048576,
		       median(conv_t) * 1e3, median(check_t) * 1e3, median(ratio), conv_rss, check_rss);
		all.push_back(median(ratio));
		fflush(stdout);
	}
	printf("summary: %zu inputs, %d rounds, check to conversion from %.2fx to %.2fx (median %.2fx)\n", all.size(),
	       rounds, *std::min_element(all.begin(), all.end()), *std::max_element(all.begin(), all.end()),
	       median(all));
	unlink(out.c_str());
	return 0;
}

// The check with a ROM against reading and hashing it: the same program
// on the same ROM with a patch of no records.
int rom_against(const std::string &check, int rounds, char **dirs, int n)
{
	printf("%-28s %8s %10s %9s %11s %9s %11s\n", "patch", "ROM MiB", "hash ms", "check ms", "x hash", "alone ms",
	       "check KiB");
	std::vector<double> all;
	for (int i = 0; i < n; i++) {
		std::string dir = dirs[i], rom = dir + "/rom.smc", empty = dir + "/empty.ips";
		if (FILE *f = fopen(empty.c_str(), "wb")) {
			fputs("PATCHEOF", f);
			fclose(f);
		}
		struct stat st;
		if (stat(rom.c_str(), &st) != 0) {
			fprintf(stderr, "bench: no %s\n", rom.c_str());
			return 1;
		}
		for (const char *patch : {"diff.ips", "blocks.ips"}) {
			std::string in = dir + "/" + patch;
			std::vector<double> hash_t, check_t, alone_t, ratio;
			long rss = 0;
			for (int r = 0; r < rounds; r++) {
				timing h{}, k{};
				for (int which = 0; which < 2; which++)
					if ((which == 0) == (r % 2 == 0))
						h = measure({check, empty, rom}, "/dev/null", 2);
					else
						k = measure({check, in, rom}, "/dev/null", 2);
				alone_t.push_back(measure({check, in}, "/dev/null", 2).seconds);
				hash_t.push_back(h.seconds);
				check_t.push_back(k.seconds);
				ratio.push_back(k.seconds / h.seconds);
				rss = std::max(rss, k.rss_kib);
			}
			std::string name = dir.substr(dir.rfind('/') + 1) + "/" + patch;
			printf("%-28s %8.1f %10.1f %9.1f %10.2fx %9.1f %11ld\n", name.c_str(), double(st.st_size) / 1048576,
			       median(hash_t) * 1e3, median(check_t) * 1e3, median(ratio), median(alone_t) * 1e3, rss);
			all.push_back(median(ratio));
			fflush(stdout);
		}
	}
	printf("summary: %zu patches, %d rounds, the check with the ROM to its reading and hashing from %.2fx to %.2fx\n",
	       all.size(), rounds, *std::min_element(all.begin(), all.end()), *std::max_element(all.begin(), all.end()));
	return 0;
}

// One line of bench/releases.py's list: the entry's name, its patch, the
// other files of its release.
struct entry {
	std::string name, patch;
	std::vector<std::string> others;
};

std::vector<entry> read_entries(const char *path)
{
	std::vector<entry> v;
	FILE *fp = fopen(path, "r");
	if (!fp)
		return v;
	std::string line;
	for (int c; (c = getc(fp)) != EOF;) {
		if (c != '\n') {
			line += char(c);
			continue;
		}
		std::vector<std::string> f;
		for (size_t at = 0;;) {
			size_t tab = line.find('\t', at);
			f.push_back(line.substr(at, tab == std::string::npos ? tab : tab - at));
			if (tab == std::string::npos)
				break;
			at = tab + 1;
		}
		line.clear();
		if (f.size() >= 2)
			v.push_back({f[0], f[1], std::vector<std::string>(f.begin() + 2, f.end())});
	}
	fclose(fp);
	return v;
}

// The value at fraction q of v in order (0: the least, 1: the most).
double quantile(std::vector<double> v, double q)
{
	std::sort(v.begin(), v.end());
	return v[size_t(q * double(v.size() - 1) + 0.5)];
}

// The check against its floor on every entry, three ways, interleaved: in
// each round of an entry the floor and the check run in turns, which goes
// first alternating, as the machine's speed drifts.
int against_floors(const std::string &floor, const std::string &check, const std::string &rom, int rounds,
                   const char *list)
{
	std::vector<entry> entries = read_entries(list);
	if (entries.empty()) {
		fprintf(stderr, "bench: no entries in %s\n", list);
		return 1;
	}
	struct way {
		const char *name;
		bool release, rom;
		std::vector<double> ratios, spreads; // per entry: median ratio, its spread over the rounds
		std::vector<std::string> names;
		long check_rss = 0, floor_rss = 0;
		double check_s = 0, floor_s = 0;
	} ways[] = {{"with its release", true, false, {}, {}, {}, 0, 0, 0, 0},
	            {"alone", false, false, {}, {}, {}, 0, 0, 0, 0},
	            {"with its release and ROM", true, true, {}, {}, {}, 0, 0, 0, 0}};
	struct stat st;
	long rom_kib = stat(rom.c_str(), &st) == 0 ? long(st.st_size / 1024) : 0;
	for (const entry &e : entries)
		for (way &w : ways) {
			std::vector<std::string> c = {check}, f = {floor};
			if (w.rom)
				f.insert(f.end(), {"--rom", rom});
			f.push_back(e.patch);
			for (const std::string &o : e.others)
				if (w.release) {
					c.insert(c.end(), {"--release", o});
					f.push_back(o);
				}
			c.push_back(e.patch);
			if (w.rom)
				c.push_back(rom);
			std::vector<double> r, ct, ft;
			for (int k = 0; k < rounds; k++) {
				timing a{}, b{};
				for (int which = 0; which < 2; which++)
					if ((which == 0) == (k % 2 == 0))
						a = measure(c, "/dev/null", 2);
					else
						b = measure(f, "/dev/null");
				r.push_back(a.seconds / b.seconds);
				ct.push_back(a.seconds);
				ft.push_back(b.seconds);
				w.check_rss = std::max(w.check_rss, a.rss_kib);
				w.floor_rss = std::max(w.floor_rss, b.rss_kib);
			}
			double m = median(r);
			w.ratios.push_back(m);
			w.spreads.push_back((*std::max_element(r.begin(), r.end()) - *std::min_element(r.begin(), r.end())) / m);
			w.names.push_back(e.name);
			w.check_s += median(ct);
			w.floor_s += median(ft);
		}
	printf("%-26s %7s %7s %7s %7s %9s %9s %11s %11s\n", "check / floor", "median", "q1", "q3", "worst", "spread",
	       "total ms", "check KiB", "floor KiB");
	for (const way &w : ways) {
		size_t worst = size_t(std::max_element(w.ratios.begin(), w.ratios.end()) - w.ratios.begin());
		printf("%-26s %6.2fx %6.2fx %6.2fx %6.2fx %8.0f%% %4.0f/%-4.0f %11ld %11ld\n", w.name, median(w.ratios),
		       quantile(w.ratios, 0.25), quantile(w.ratios, 0.75), w.ratios[worst], 100 * median(w.spreads),
		       w.check_s * 1e3, w.floor_s * 1e3, w.check_rss, w.floor_rss);
		printf("%-26s worst: %s\n", "", w.names[worst].c_str());
	}
	printf("summary: %zu entries, %d rounds; spread: the median over the entries of (most - least) / median of "
	       "an entry's ratios; total: the check's and the floor's medians summed; the ROM: %ld KiB\n",
	       entries.size(), rounds, rom_kib);
	return 0;
}

// ips-apply against its floor on each patch, in turns as above; DIR holds
// their outputs, removed before each run and at the end.
int apply_against_floor(const std::string &floor, const std::string &apply, const std::string &rom,
                        const std::string &dir, int rounds, char **patches, int n)
{
	const std::string out = dir + "/applied.out";
	struct stat st;
	long rom_kib = stat(rom.c_str(), &st) == 0 ? long(st.st_size / 1024) : 0;
	printf("%-44s %8s %10s %10s %9s %11s %11s\n", "patch", "KiB", "apply ms", "floor ms", "x floor", "apply KiB",
	       "floor KiB");
	std::vector<double> all;
	std::vector<std::string> names;
	for (int i = 0; i < n; i++) {
		std::string arg = patches[i];
		size_t colon = arg.find(':');
		if (colon == std::string::npos) {
			fprintf(stderr, "bench: %s is no WAY:PATCH\n", arg.c_str());
			return 2;
		}
		std::string way = arg.substr(0, colon), patch = arg.substr(colon + 1);
		if (stat(patch.c_str(), &st) != 0) {
			fprintf(stderr, "bench: no %s\n", patch.c_str());
			return 1;
		}
		std::vector<double> r, at, ft;
		long a_rss = 0, f_rss = 0;
		for (int k = 0; k < rounds; k++) {
			timing a{}, b{};
			for (int which = 0; which < 2; which++) {
				unlink(out.c_str());
				if ((which == 0) == (k % 2 == 0))
					a = measure({apply, "--made-for", way, patch, rom, out}, "/dev/null");
				else
					b = measure({floor, patch, rom, out}, "/dev/null");
			}
			r.push_back(a.seconds / b.seconds);
			at.push_back(a.seconds);
			ft.push_back(b.seconds);
			a_rss = std::max(a_rss, a.rss_kib);
			f_rss = std::max(f_rss, b.rss_kib);
		}
		std::string name = patch.substr(patch.rfind('/') + 1);
		if (name.size() > 44)
			name = name.substr(0, 41) + "...";
		printf("%-44s %8ld %10.1f %10.1f %8.2fx %11ld %11ld\n", name.c_str(), long(st.st_size / 1024),
		       median(at) * 1e3, median(ft) * 1e3, median(r), a_rss, f_rss);
		fflush(stdout);
		all.push_back(median(r));
		names.push_back(name);
	}
	unlink(out.c_str());
	size_t worst = size_t(std::max_element(all.begin(), all.end()) - all.begin());
	printf("summary: %zu patches on a ROM of %ld KiB, %d rounds, ips-apply to its floor: median %.2fx, worst %.2fx "
	       "(%s)\n",
	       all.size(), rom_kib, rounds, median(all), all[worst], names[worst].c_str());
	return 0;
}

int main(int argc, char **argv)
{
	if (argc >= 5 && std::string(argv[1]) == "--rom") {
		int rounds = atoi(argv[3]);
		if (rounds < 1) {
			fprintf(stderr, "bench: ROUNDS must be at least 1\n");
			return 2;
		}
		return rom_against(argv[2], rounds, argv + 4, argc - 4);
	}
	if (argc >= 8 && std::string(argv[1]) == "--apply") {
		int rounds = atoi(argv[6]);
		if (rounds < 1) {
			fprintf(stderr, "bench: ROUNDS must be at least 1\n");
			return 2;
		}
		return apply_against_floor(argv[2], argv[3], argv[4], argv[5], rounds, argv + 7, argc - 7);
	}
	if (argc == 7 && std::string(argv[1]) == "--floors") {
		int rounds = atoi(argv[5]);
		if (rounds < 1) {
			fprintf(stderr, "bench: ROUNDS must be at least 1\n");
			return 2;
		}
		return against_floors(argv[2], argv[3], argv[4], rounds, argv[6]);
	}
	if (argc >= 7 && std::string(argv[1]) == "--check") {
		int rounds = atoi(argv[5]);
		if (rounds < 1) {
			fprintf(stderr, "bench: ROUNDS must be at least 1\n");
			return 2;
		}
		return check_against(argv[2], argv[3], argv[4], rounds, argv + 6, argc - 6);
	}
	if (argc < 5) {
		fprintf(stderr,
		        "usage: %s [--check CHECKER] PROGRAM DIR ROUNDS SHAPE:SCALE...\n"
		        "       %s --rom CHECKER ROUNDS DIR...\n"
		        "       %s --floors FLOOR CHECKER ROM ROUNDS ENTRIES\n"
		        "       %s --apply APPLYFLOOR APPLY ROM DIR ROUNDS WAY:PATCH...\n",
		        argv[0], argv[0], argv[0], argv[0]);
		return 2;
	}
	const std::string prog = argv[1], dir = argv[2];
	const int rounds = atoi(argv[3]);
	if (rounds < 1) {
		fprintf(stderr, "bench: ROUNDS must be at least 1\n");
		return 2;
	}
	const std::string out = dir + "/out.ips", report = dir + "/report.txt";

	printf("%-12s %9s %8s %8s %9s %9s %10s %8s %8s\n", "input", "records", "MiB", "copy ms", "x copy", "x copy+rep",
	       "Mrec/s", "MiB/s", "RSS KiB");
	std::vector<double> all;
	for (int i = 4; i < argc; i++) {
		std::string arg = argv[i];
		std::string name, in;
		struct stat st;
		if (!input_of(dir, arg, name, in, st))
			return 1;
		std::vector<double> cp_t, ips_t, to_null, to_file;
		long rss = 0;
		for (int r = 0; r < rounds; r++) {
			// Alternate which runs first: the machine's speed drifts.
			for (int k = 0; k < 2; k++) {
				unlink(out.c_str());
				if ((k == 0) == (r % 2 == 0)) {
					cp_t.push_back(measure({"/bin/dd", "if=" + in, "of=" + out, "bs=1M", "conv=fsync",
					                        "status=none"},
					                       "/dev/null")
					                   .seconds);
				} else {
					timing t = measure({prog, in, out}, "/dev/null");
					ips_t.push_back(t.seconds);
					rss = std::max(rss, t.rss_kib);
				}
			}
			to_null.push_back(ips_t.back() / cp_t.back());
			unlink(out.c_str());
			timing t = measure({prog, in, out}, report.c_str());
			rss = std::max(rss, t.rss_kib);
			to_file.push_back(t.seconds / cp_t.back());
		}
		long records = count_rows(report);
		double mib = double(st.st_size) / 1048576, secs = median(ips_t);
		printf("%-12s %9ld %8.1f %8.1f %8.2fx %8.2fx %10.2f %8.0f %8ld\n", name.c_str(), records, mib,
		       median(cp_t) * 1e3, median(to_null), median(to_file), double(records) / secs / 1e6,
		       mib / secs, rss);
		all.push_back(median(to_null));
		fflush(stdout);
	}
	printf("summary: %zu inputs, %d rounds, ratio to the copy from %.2fx to %.2fx (median %.2fx)\n", all.size(), rounds,
	       *std::min_element(all.begin(), all.end()), *std::max_element(all.begin(), all.end()), median(all));
	unlink(out.c_str());
	unlink(report.c_str());
	return 0;
}
