// The ROM in hand as evidence: generated ROMs (tests/bed.h) and patches made
// for them, a row for each rule of the ROM's and for each thing that would
// fool them; then the ROM's evidence joined to the verdict.
#include "bed.h"
#include "digest.h"
#include "fit.h"
#include "release.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using bed::bytes;

// What a row lays on what: the user's ROM, the patch, the release's hashes.
struct laid_out {
	bytes rom;
	std::string patch;
	std::vector<named_hash> named;
};

const bed::rom &game()
{
	static const bed::rom g = bed::make_rom(0x80000, false, 7);
	return g;
}

std::string patch_for(const bytes &m, bed::maker how, bool with)
{
	return bed::patch_of(game().game, m, how, with ? 512 : 0);
}

bytes hack(bed::hack h, uint32_t amount, bool fix_sum)
{
	return bed::hacked(game(), h, amount, fix_sum, 11);
}

named_hash result_crc(const bytes &m)
{
	return {hash_crc32, crc32_hex(crc32_add(0, m.data(), m.size())), role_result, state_unsaid, "readme.txt",
	        "CRC32 after patching: ...", "", false};
}

struct fit_case {
	const char *name;
	laid_out (*make)();
	pointing want;      // where the ROM's evidence decides
	bool or_nothing;    // or it decides nothing: a guard, where it must only never decide the other way
	int rule;           // a clue of this rule points want (-1: none in particular)
	bool already;
};

const fit_case cases[] = {
	{"diff runs made without the header, on a ROM without",
	 [] { return laid_out{game().game, patch_for(hack(bed::edits, 2048, false), bed::differ, false), {}}; },
	 points_without, false, fit_bytes, false},
	{"diff runs made with the header, on a ROM with it",
	 [] {
		 return laid_out{bed::with_header(game().game), patch_for(hack(bed::edits, 2048, false), bed::differ, true), {}};
	 },
	 points_with, false, fit_bytes, false},
	{"diff runs made with the header, on a ROM without",
	 [] { return laid_out{game().game, patch_for(hack(bed::edits, 2048, false), bed::differ, true), {}}; },
	 points_with, false, fit_bytes, false},
	// Merged runs carry unchanged bytes, but begin and end with changed ones.
	{"runs merged across small gaps",
	 [] { return laid_out{game().game, patch_for(hack(bed::edits, 16384, false), bed::merger, false), {}}; },
	 points_without, false, fit_edges, false},
	{"text swapped in the same letters",
	 [] { return laid_out{game().game, patch_for(hack(bed::text_swap, 4096, false), bed::differ, true), {}}; },
	 points_with, false, fit_bytes, false},
	{"whole blocks, far above chance",
	 [] { return laid_out{game().game, patch_for(hack(bed::edits, 1024, false), bed::block_writer, false), {}}; },
	 points_without, false, fit_blocks, false},
	{"the result's sum is the checksum the patch writes, where its bytes are few",
	 [] { return laid_out{game().game, patch_for(hack(bed::edits, 8, true), bed::differ, true), {}}; },
	 points_with, false, fit_checksum, false},
	{"the result has the hash the readme names",
	 [] {
		 bytes m = hack(bed::edits, 8, false);
		 return laid_out{game().game, patch_for(m, bed::differ, false), {result_crc(m)}};
	 },
	 points_without, false, fit_result, false},

	// guards
	{"data only past the ROM's end",
	 [] { return laid_out{game().game, patch_for(hack(bed::past_end, 65536, false), bed::differ, false), {}}; },
	 points_neither, false, -1, false},
	{"data only into fill",
	 [] { return laid_out{game().game, patch_for(hack(bed::into_fill, 8192, false), bed::differ, true), {}}; },
	 points_neither, false, -1, false},
	{"single small records",
	 [] { return laid_out{game().game, patch_for(hack(bed::edits, 12, false), bed::differ, false), {}}; },
	 points_neither, false, -1, false},
	{"another game's ROM",
	 [] {
		 return laid_out{bed::make_rom(0x80000, false, 99).game, patch_for(hack(bed::edits, 4096, false), bed::differ, false),
		                 {}};
	 },
	 points_neither, false, -1, false},
	{"an expanded ROM",
	 [] {
		 bytes rom = game().game;
		 rom.resize(rom.size() * 2, 0xFF);
		 return laid_out{rom, patch_for(hack(bed::edits, 4096, false), bed::differ, true), {}};
	 },
	 points_with, true, -1, false},
	{"another revision, a few bytes changed",
	 [] {
		 bytes rom = game().game;
		 for (size_t i = 0; i < rom.size(); i += 97)
			 rom[i] ^= 0x40;
		 return laid_out{rom, patch_for(hack(bed::edits, 4096, false), bed::differ, false), {}};
	 },
	 points_without, true, -1, false},
	{"another revision, 512 bytes taken out at its middle",
	 [] {
		 bytes rom = game().game;
		 rom.erase(rom.begin() + 0x40000, rom.begin() + 0x40200);
		 rom.resize(game().game.size(), 0xFF);
		 return laid_out{rom, patch_for(hack(bed::edits, 4096, false), bed::differ, false), {}};
	 },
	 points_without, true, -1, false},
	{"another revision, 512 bytes put in at its middle",
	 [] {
		 bytes rom = game().game;
		 rom.insert(rom.begin() + 0x40000, 512, 0x33);
		 rom.resize(game().game.size());
		 return laid_out{rom, patch_for(hack(bed::edits, 4096, false), bed::differ, true), {}};
	 },
	 points_with, true, -1, false},
	{"a ROM that is already patched",
	 [] {
		 bytes m = hack(bed::edits, 4096, true);
		 return laid_out{m, patch_for(m, bed::differ, false), {}};
	 },
	 points_neither, false, fit_already, true},
};

TEST(fit, rules_and_guards)
{
	for (const fit_case &c : cases) {
		SCOPED_TRACE(c.name);
		laid_out l = c.make();
		const bytes before = l.rom;
		rom_fit f = fit_rom(reinterpret_cast<const unsigned char *>(l.patch.data()), l.patch.size(), l.rom.data(),
		                    l.rom.size(), l.named);
		EXPECT_TRUE(l.rom == before); // patched in place to sum and hash, and put back
		std::string said;
		for (const clue &k : f.clues)
			said += std::string(k.rule ? k.rule->name : "-") + ": " + k.text + "\n";
		SCOPED_TRACE(said);
		EXPECT_TRUE(f.weighed);
		if (c.or_nothing)
			EXPECT_TRUE(f.way == c.want || f.way == points_neither);
		else
			EXPECT_EQ(f.way, c.want);
		EXPECT_EQ(f.already, c.already);
		if (c.rule >= 0) {
			bool found = false;
			for (const clue &k : f.clues)
				found = found || (k.rule == &fit_rules[c.rule] && (k.way == c.want || c.want == points_neither));
			EXPECT_TRUE(found);
		}
	}
}

TEST(fit, nothing_to_weigh)
{
	std::string p = "PATCHEOF";
	bytes rom = game().game;
	EXPECT_FALSE(fit_rom(reinterpret_cast<const unsigned char *>(p.data()), p.size(), rom.data(), rom.size(), {}).weighed);
	bytes nes = rom;
	nes[0] = 'N', nes[1] = 'E', nes[2] = 'S', nes[3] = 0x1A;
	std::string q = patch_for(hack(bed::edits, 2048, false), bed::differ, false);
	EXPECT_FALSE(fit_rom(reinterpret_cast<const unsigned char *>(q.data()), q.size(), nes.data(), nes.size(), {}).weighed);
}

// What ips-apply reads before it writes its result: under each reading,
// whether the result's sum agrees with the checksum the patch writes, and
// whether it has the result hash the release names.
TEST(fit, the_result_checked_at_each_reading)
{
	bytes m = hack(bed::edits, 8, true);
	std::string p = patch_for(m, bed::differ, true);
	bytes rom = game().game;
	// The hashes outlive the fit, which points into them.
	const std::vector<named_hash> named = {result_crc(m)};
	rom_fit f = fit_rom(reinterpret_cast<const unsigned char *>(p.data()), p.size(), rom.data(), rom.size(), named);
	EXPECT_TRUE(f.at.with.writes_sum && f.at.with.sum_known && f.at.with.sum_good);
	EXPECT_TRUE(f.at.without.sum_known && !f.at.without.sum_good);
	EXPECT_EQ(f.at.with.result, 1);
	ASSERT_NE(f.at.with.hit, nullptr);
	EXPECT_EQ(f.at.with.hit->where, "readme.txt");
	EXPECT_EQ(f.at.without.result, 0);
	// On the ROM with the header, the same.
	bytes headered = bed::with_header(game().game);
	f = fit_rom(reinterpret_cast<const unsigned char *>(p.data()), p.size(), headered.data(), headered.size(), named);
	EXPECT_TRUE(f.at.with.sum_good && !f.at.without.sum_good);
	EXPECT_EQ(f.at.with.result, 1);
	EXPECT_EQ(f.way, points_with);
}

// The exact tails, where a rounding would decide: one term, and the sums
// that add to 1.
TEST(fit, tails)
{
	EXPECT_NEAR(tail_below(0, 270, 0.05), std::pow(0.95, 270), 1e-12);
	EXPECT_NEAR(tail_above(3, 3, 0.5), 0.125, 1e-12);
	EXPECT_NEAR(tail_below(10, 100, 0.1) + tail_above(11, 100, 0.1), 1, 1e-9);
	EXPECT_EQ(tail_above(0, 10, 0.1), 1);
	EXPECT_EQ(tail_below(0, 10, 0), 1);
}

// The ROM's evidence joined to the verdict of the patch and its release.
struct join_case {
	const char *name;
	judgement before;
	verdict want;
	fit_rule_id rule; // the closing note's
	const char *note; // and it holds this
};

rom_fit decided_without()
{
	static const std::string p = patch_for(hack(bed::edits, 2048, false), bed::differ, false);
	bytes rom = game().game;
	return fit_rom(reinterpret_cast<const unsigned char *>(p.data()), p.size(), rom.data(), rom.size(), {});
}

TEST(fit, joined_to_the_verdict)
{
	const clue readme_with = {points_with, release_rules[rule_readme].weight, "readme.txt: \"for a headered ROM\"",
	                          &release_rules[rule_readme]};
	const clue weak_with = {points_with, 1, "a weak clue", nullptr};
	const clue cut = {points_neither, 0, "the patch ends inside record 3", &note_cut};
	const join_case joins[] = {
		{"the ROM decides where nothing else does", {cannot_tell, {}}, made_without, fit_decided,
		 "the ROM decided: its own bytes show the patch was made for it without the header: of "},
		{"a weak clue against does not stop it", {cannot_tell, {weak_with}}, made_without, fit_decided, "the ROM decided"},
		{"it agrees with the bytes", {made_without, {}}, made_without, fit_agrees, "agree"},
		{"a readme it contradicts: cannot tell, quoting both", {made_with, {readme_with}}, cannot_tell, fit_against,
		 "say it was made without the header (of "},
		{"a readme vote against that decided nothing", {cannot_tell, {readme_with}}, cannot_tell, fit_against,
		 "\"readme.txt: \"for a headered ROM\"\" says the other way"},
		{"a patch cut short", {cannot_tell, {cut}}, cannot_tell, fit_against, "cut short"},
	};
	rom_fit f = decided_without();
	ASSERT_EQ(f.way, points_without);
	for (const join_case &c : joins) {
		SCOPED_TRACE(c.name);
		judgement j = with_rom(c.before, f);
		EXPECT_EQ(j.v, c.want);
		ASSERT_FALSE(j.clues.empty());
		EXPECT_EQ(j.clues.back().rule, &fit_rules[c.rule]);
		EXPECT_NE(j.clues.back().text.find(c.note), std::string::npos) << j.clues.back().text;
	}
}

} // namespace
