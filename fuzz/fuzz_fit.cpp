// Fuzzes the ROM's evidence: every input laid as a patch on a generated
// game (tests/bed.h), without a copier header and with one, against its
// promises: the ROM comes back as it was, a ROM already patched decides
// nothing, a way is given only with a clue of weight behind it, and the
// verdict it joins keeps a cut patch "cannot tell".
#include "bed.h"
#include "fit.h"
#include "fuzz.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p, size_t n)
{
	static const bed::rom game = bed::make_rom(0x40000, false, 3);
	static bed::bytes roms[2] = {game.game, bed::with_header(game.game)};
	static const bed::bytes kept[2] = {roms[0], roms[1]};
	for (int k = 0; k < 2; k++) {
		rom_fit f = fit_rom(p, n, roms[k].data(), roms[k].size(), {});
		check(roms[k] == kept[k], "the ROM was not put back as it was");
		check(!f.already || f.way == points_neither, "an already patched ROM decided");
		bool weighed = false;
		for (const clue &c : f.clues)
			weighed = weighed || (c.way == f.way && c.weight >= 3);
		check(f.way == points_neither || weighed, "the ROM decided with no strong clue");
		const clue cut = {points_neither, 0, "cut", &note_cut};
		check(with_rom({cannot_tell, {cut}}, f).v == cannot_tell, "a cut patch was given a verdict");
	}
	return 0;
}
