// The checker's vocabulary: the words with which readmes and file names
// say which ROM a patch is for, as data, for each language. Each
// language's words are a file of src/check/words/, of which the build
// makes the table languages (cmake/words.cmake); the parts a word may
// play are the word sets of struct language below, and nowhere else. The
// readme's sentence engine (readme.cpp) and the name reader (names.cpp)
// read only these tables: a word or a language is added in its file,
// never in their code.
#ifndef WORDS_H
#define WORDS_H

#include "clue.h"

#include <cstddef>
#include <string_view>

// A list of words, its length taken from the array it is made of.
struct word_set {
	const char *const *first = nullptr, *const *last = nullptr;
	const char *const *begin() const { return first; }
	const char *const *end() const { return last; }
};
template <size_t N> constexpr word_set set_of(const char *const (&w)[N])
{
	return {w, w + N};
}

// One language's words, by the part they play in a sentence. Words are
// written folded: lower case, accents kept. In a spaced language each is
// a whole word of the sentence; in Japanese, a run of its text.
struct language {
	const char *name = "";
	bool spaced = true;
	bool fallback = false;  // the language of a text whose words tell none
	word_set words;         // common words of the language's sentences: they tell it, and play no part
	word_set header;        // the copier header: "header", "cabecera", "ヘッダ"
	word_set with;          // before a header: "with", "con", "avec"; in Japanese, after it: 付き, あり
	word_set with_about;    // "trouble with", "to do with": a "with" that is not the ROM's
	word_set without;       // before a header: "without", "sin"; in Japanese, after it: なし, 無し
	word_set none;          // a determiner that denies the header: "no", "kein"
	word_set mods;          // what may stand between those and the header: "a", "the", "512-byte"
	word_set particles;     // between the header and what it says, in Japanese: が, の, を
	word_set have;          // has, needs, requires: "a ROM that has a header"; in Japanese, 付い, あり
	word_set lack;          // lacks: "a ROM that lacks a header"
	word_set needed;        // after the header: "a header is required"
	word_set negations;     // not, never, ne, pas, nicht, non; ない, ません
	word_set post_negations; // those that follow the verb they deny: "ne marche pas", "läuft nicht"
	word_set auxiliaries;   // between a negation and its verb: "does not even have"
	word_set failures;      // crash, freeze: "a headered ROM crashes" says the other way
	word_set acts;          // work, run, boot: "will not run on a headered ROM" says the other way
	word_set fors;          // for: "not for headered ROMs" says the other way
	word_set guesses;       // probably, may: a guess is no statement
	word_set neutrals;      // whether, both: either way, so no way
	word_set conditions;    // if, when, si, wenn; 場合, なら
	word_set unlesses;      // unless: the condition that must hold, said the other way
	word_set excepts;       // except: the same, of the ROM right after it
	word_set elses;         // or, otherwise, else, sonst: after an order, what happens when it is not followed
	word_set instructions;  // must, should, use, apply: the main clause of a condition tells
	word_set leads;         // what may come before an order in its clause: "please", "you must"
	word_set removals;      // remove, delete: an order to remove the header says without
	word_set removes_it;    // a removal that holds its object: quítala, rimuovila
	word_set phrasal;       // removals only with a particle after them: "take the header off"
	word_set particles_off; // that particle: off, out, away
	word_set pronouns;      // what stands for the header after a removal: "remove it"
	word_set by_means;      // before a tool, that it is used, not speaking: "with", "using", "via"
	word_set ors;           // "headered or unheadered": both, so neither
	word_set additions;     // add: an order to add one says with
	word_set removed;       // after the header: "header removed"; in Japanese, 削除 (then done or not)
	word_set done;          // in Japanese, after 削除: した, 済 (it was done)
	word_set thanks;        // a thanks is about a person, not the ROM
	word_set history;       // old versions and other groups' releases
	word_set general;       // usually, most: what is true of ROMs in general
	word_set tools;         // emulators and ROM tools: what they do is not what the patch needs
	word_set others;        // "also", "another": with a patch word, a sentence about another patch
	word_set files;         // patch, version, file: what "another" may be
	word_set not_rom;       // a sentence of these states no size of the ROM to patch: memory, expanding
	word_set sized_other;   // nor of these, unless it names the ROM too: the patch, text, music
	word_set rom;           // the ROM: "ROM", "image", "dump", "your"
	word_set to_patch;      // the ROM as it is before patching: "before", "unpatched"
	word_set other_headers; // a header that is not the copier's: "internal", "SNES"
	word_set things;        // what else has a header: a font, a script, a save, an MSU-1 pack
	word_set ofs;           // of: "the header of the font"
	word_set header_parts;  // "header checksum": a part of another header
	word_set turns;         // but, however: a clause ends there
	word_set ands;          // and: a negation before it does not reach past it
	word_set databases;     // No-Intro: a set whose dumps have no header, so a ROM of it is one without
	word_set copiers;       // SMC, SWC: a copier, whose format is a ROM with the header
	word_set copier_names;  // Magicom, SWC: a copier whose image or dump is so too (not SMC, also a file's ending)
	word_set formats;       // format, formato: with a copier's name, a ROM with the header
	word_set compounds;     // in Japanese, a run that holds a word of with or without and is neither: 有無
	word_set results;       // translated, patched: beside the ROM, or as a hash's key, the ROM once patched
	word_set originals;     // original, unpatched: beside those, the ROM before it is
	word_set avoid;         // bad, wrong: a dump or a revision not to use
	word_set not_roms;      // archive, pack, changelog: what a hash may be of that is no ROM
	word_set onlys;         // only: "only Rev 1 works", the one revision of several hashes
	word_set yours;         // your, you: the reader's ROM, of which a statement speaks for this patch
	word_set selves;        // this, patch, hack: the release's own patch
	word_set relatives;     // which, that: "the ROM, which has a header, crashes"
	word_set yes;           // the answers to a key that is a state: "Unheadered ROM: no"
	word_set no;            // (and its no)
};

struct language_list {
	const language *first, *last;
	const language *begin() const { return first; }
	const language *end() const { return last; }
};
extern const language_list languages;

// Each part's name, as the files of words write it.
struct part_name {
	const char *name;
	word_set language::*set;
};
struct part_names {
	const part_name *first, *last;
	const part_name *begin() const { return first; }
	const part_name *end() const { return last; }
};
extern const part_names word_parts;

// The markers a name or a readme's word says a ROM with its header by,
// or without it, written whole ("unheadered", "nohdr"); a word that
// differs from a long one by a letter is a misspelling of it.
extern const word_set markers_with, markers_without;
// The short markers a name ends in: "_H", "(NH)", "_hdr".
extern const word_set suffixes_with, suffixes_without;
// In a name: the words that say "no" or "with" before a header word
// ("no_hdr", "nonHeader", "with header"), and what may stand between.
extern const word_set name_negations, name_with, name_header, name_fillers;
// Abbreviations that end with a point but do not end a sentence.
extern const word_set abbreviations;
// Keys of a "key: value" line that name no patch ("Note:", "Size:").
extern const word_set not_keys;
// Keys of a ROM tool's table whose value is the ROM's size in bytes.
extern const word_set size_keys;
// What "Header: X" says: none, or one.
extern const word_set header_none, header_some;

// The way a marker word points (lower case, hyphens and underscores
// taken out): with, without, or neither when it is no marker.
pointing marker_way(std::string_view word);

// Whether w is one of the set.
bool in_set(std::string_view w, const word_set &s);

#endif
