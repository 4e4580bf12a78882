// The generated test bed (tests/bed.h): per kind and size of patch, and
// whether its maker fixed the internal checksum or kept the old one, how
// often the verdict is right, cannot tell, or wrong, from the patch's bytes
// alone and with the ROM in hand, each patch made for the ROM with the
// header and without, and judged with the user's ROM in either form. Then
// how often chance gives a verdict: patches of random hooks, whose bytes
// mean nothing, judged by their bytes alone.
// Usage: bed [ROUNDS [CHANCE]]   (default 6 ROMs per cell, 20000 chance patches)
//        bed --write DIR SIZE    a game of SIZE bytes as DIR/rom.smc (with a
//                                copier header) and DIR/rom.sfc (without),
//                                and patches for it: DIR/diff.ips (made
//                                without the header) and DIR/blocks.ips
//                                (whole blocks, made with it)
#include "bed.h"
#include "fit.h"
#include "verdict.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

struct kind {
	const char *name;
	bed::hack hack;
	bed::maker maker;
};

const kind kinds[] = {
	{"edits, diff runs", bed::edits, bed::differ},
	{"edits, merged runs", bed::edits, bed::merger},
	{"edits, whole blocks", bed::edits, bed::block_writer},
	{"hooks into free space", bed::hooks, bed::differ},
	{"text swaps", bed::text_swap, bed::differ},
	{"data past the end", bed::past_end, bed::differ},
	{"into fill only", bed::into_fill, bed::differ},
};
const uint32_t sizes[] = {24, 256, 4096, 65536};

struct tally {
	unsigned right = 0, unknown = 0, wrong = 0;
	void add(verdict v, bool with)
	{
		if (v == cannot_tell)
			unknown++;
		else if ((v == made_with) == with)
			right++;
		else
			wrong++;
	}
};

bool write(const std::string &path, const void *p, size_t n)
{
	FILE *f = fopen(path.c_str(), "wb");
	bool ok = f && fwrite(p, 1, n, f) == n;
	return f && fclose(f) == 0 && ok;
}

int write_bed(const std::string &dir, uint32_t size)
{
	bed::rom g = bed::make_rom(size, false, 1);
	bed::bytes m = bed::hacked(g, bed::edits, 65536, true, 2), headered = bed::with_header(g.game);
	std::string diff = bed::patch_of(g.game, m, bed::differ, 0), blocks = bed::patch_of(g.game, m, bed::block_writer, 512);
	bool ok = write(dir + "/rom.smc", headered.data(), headered.size()) &&
	          write(dir + "/rom.sfc", g.game.data(), g.game.size()) && write(dir + "/diff.ips", diff.data(), diff.size()) &&
	          write(dir + "/blocks.ips", blocks.data(), blocks.size());
	if (!ok)
		fprintf(stderr, "bed: cannot write into %s\n", dir.c_str());
	return ok ? 0 : 1;
}

judgement bytes_of(const std::string &p)
{
	evidence e;
	gather_bytes(reinterpret_cast<const unsigned char *>(p.data()), p.size(), e);
	return judge(e);
}

} // namespace

int main(int argc, char **argv)
{
	if (argc == 4 && strcmp(argv[1], "--write") == 0)
		return write_bed(argv[2], uint32_t(strtoul(argv[3], nullptr, 0)));
	unsigned rounds = argc > 1 ? unsigned(atoi(argv[1])) : 6, chance_n = argc > 2 ? unsigned(atoi(argv[2])) : 20000;
	const uint32_t rom_sizes[] = {0x80000, 0x100000, 0x180000, 0x200000};
	printf("%-24s %6s %-5s  %-21s %-21s %-21s\n", "kind", "size", "sum", "bytes alone", "ROM alone", "with the ROM");
	printf("%-24s %6s %-5s  %-21s %-21s %-21s\n", "", "", "", "right/unknown/wrong", "right/unknown/wrong",
	       "right/unknown/wrong");
	tally all[3];
	for (const kind &k : kinds)
		for (uint32_t size : sizes)
			for (int fixed = 0; fixed < 2; fixed++) {
				tally t[3];
				for (unsigned n = 0; n < rounds; n++) {
					unsigned seed = n * 7919 + size + 131 * unsigned(fixed);
					bed::rom g = bed::make_rom(rom_sizes[n % 4], n % 2, seed);
					bed::bytes m = bed::hacked(g, k.hack, size, fixed, seed + 1);
					bed::bytes headered = bed::with_header(g.game);
					for (int with = 0; with < 2; with++) {
						std::string p = bed::patch_of(g.game, m, k.maker, with ? 512 : 0);
						judgement b = bytes_of(p);
						const unsigned char *pb = reinterpret_cast<const unsigned char *>(p.data());
						for (int user = 0; user < 2; user++) {
							bed::bytes &rom = user ? headered : g.game;
							rom_fit f = fit_rom(pb, p.size(), rom.data(), rom.size(), {});
							t[0].add(b.v, with);
							t[1].add(f.way == points_with ? made_with : f.way == points_without ? made_without : cannot_tell,
							         with);
							t[2].add(with_rom(b, f).v, with);
						}
					}
				}
				printf("%-24s %6u %-5s ", k.name, size, fixed ? "fixed" : "kept");
				for (int i = 0; i < 3; i++) {
					printf(" %5u/%5u/%5u      ", t[i].right, t[i].unknown, t[i].wrong);
					all[i].right += t[i].right, all[i].unknown += t[i].unknown, all[i].wrong += t[i].wrong;
				}
				putchar('\n');
			}
	printf("%-24s %6s %-5s ", "all", "", "");
	for (int i = 0; i < 3; i++)
		printf(" %5u/%5u/%5u      ", all[i].right, all[i].unknown, all[i].wrong);
	putchar('\n');

	// Chance: random hooks mean nothing, so any verdict is chance's, and so
	// is any the ROM gives (another game's ROM, or the patch's own moved).
	// The strong landing rule as it was (3 landings, twice the best null
	// shift and more, 3 times the other reading) is counted beside.
	unsigned by_bytes = 0, by_rom = 0, strong = 0, strong_before = 0;
	std::mt19937 r(5);
	for (unsigned n = 0; n < chance_n; n++) {
		uint32_t size = rom_sizes[n % 4], records = 5 + r() % 400;
		std::string p = "PATCH";
		for (uint32_t k = 0; k < records; k++) {
			uint32_t len = 2 + r() % 7, at = r() % (size - len);
			std::string b;
			for (uint32_t i = 0; i < len; i++)
				b += char(r());
			bed::record(p, at, reinterpret_cast<const unsigned char *>(b.data()), len);
		}
		p += "EOF";
		evidence e;
		gather_bytes(reinterpret_cast<const unsigned char *>(p.data()), p.size(), e);
		judgement b = judge(e);
		by_bytes += b.v != cannot_tell;
		if (b.v != cannot_tell) {
			fprintf(stderr, "chance verdict, patch %u:", n);
			for (const clue &c : b.clues)
				fprintf(stderr, " [%s]", c.rule ? c.rule->name : "-");
			fputc('\n', stderr);
		}
		for (const clue &c : b.clues)
			strong += c.rule && strcmp(c.rule->name, "landings") == 0;
		bool before = false;
		for (int kind = 0; kind < n_kinds; kind++)
			for (int m = 0; m < n_maps; m++) {
				unsigned counts[n_shifts];
				if (count_landings(e, pointer_kind(kind), snes_map(m), counts))
					for (int k = 0; k < 2; k++)
						before = before || (counts[k - least_shift] >= 3 && lands_at(counts, k, 1 - k));
			}
		strong_before += before;
		if (n % 10 == 0) {
			bed::rom other = bed::make_rom(size, n % 2, 300000 + n);
			rom_fit f = fit_rom(reinterpret_cast<const unsigned char *>(p.data()), p.size(), other.game.data(),
			                    other.game.size(), {});
			by_rom += f.way != points_neither;
		}
	}
	printf("random hooks, %u patches: %u got a verdict from their bytes; the strong landing rule fired in %u, "
	       "as it was in %u; on another game's ROM (every 10th), %u from the ROM\n",
	       chance_n, by_bytes, strong, strong_before, by_rom);
	return all[2].wrong || all[1].wrong ? 1 : 0;
}
