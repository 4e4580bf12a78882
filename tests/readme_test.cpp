// What a readme says about the ROM its patches are for: which files are
// text, and how each phrasing of the real readmes is read, one row per
// phrasing (all sentences here are written for these tests).
#include "readme.h"
#include "words.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The statements of a text in short: "with", "without", "with size",
// "without tied 0,1", joined by "; ".
std::string summary(const std::string &text, const std::vector<std::string> &names)
{
	// A statement is put as a few words in a fixed order: its way, then size, then the files it is
	// tied to. One that points to a header and is tied to file 0, followed by one that points away
	// from it and is tied to file 1, comes out as "with tied 0; without tied 1". Rows compare the
	// whole string, so they pin the number and order of the statements too. The quoted sentence,
	// st.text, is left out; quotes_the_sentence looks at that.
	std::string s;
	for (const statement &st : readme_statements(text, names)) {
		// The separator is written in front of a statement once something stands before it, so the
		// string has no stray "; " at either end. A text that gives no statement leaves s empty,
		// and that is what a row wants when nothing should be read from its text.
		if (!s.empty())
			s += "; ";
		// Whatever is not points_with is shown as "without". Should the type of way ever gain a
		// third value, it needs its own word here, or rows that want "without" would accept it.
		s += st.way == points_with ? "with" : "without";
		// The rows want this word where a byte or KB count alone told the way: "It should be
		// 1,048,576 bytes." gives "without size", while "Needs a ROM WITHOUT header (1,572,864
		// bytes)." gives plain "without", since the words already say it.
		if (st.size)
			s += " size";
		// The numbers are positions in names, counted from 0. The first brings " tied " with it
		// and the later ones a comma, so {0, 1} adds " tied 0,1" and an empty list adds nothing.
		// The order is the one the reader returned, not sorted here, so a row with two ties would
		// pin that order as well.
		for (size_t i = 0; i < st.tied.size(); i++)
			s += (i ? "," : " tied ") + std::to_string(st.tied[i]);
	}
	return s;
}

// One text with the summary it must give. Rows fill the members by position, so a new member
// belongs at the end with a default value, as names has; put anywhere else it would shift the
// values of the rows already written. The name is used for failure messages and does not reach the
// reader.
struct reading_case {
	const char *name;
	// A std::string and not a pointer, so that a row may compute its text: the row of repeats near
	// the table's end builds its own in a lambda, while the others give a literal.
	std::string text;
	std::string want; // the summary; "" when the text says nothing
	// The patch files that the readme is taken to lie beside, in the order that "tied" counts
	// them. With {"X.ips", "Y.ips"} a sentence about Y.ips is wanted as "tied 1". The default lets
	// a row about wording alone stop after want; such a row then reads its text with no file to
	// tie it to.
	std::vector<std::string> names = {};
};

// Rows come in groups by kind of phrasing, and many stand beside a near twin that must read the
// other way, so a change to the reader that mends one row tends to show its cost in a neighbour.
// The size rows rest on arithmetic: 1,048,576 bytes wants "without size" and 1,049,088, which is
// 512 more, wants "with size". 1,000,000 is 576 past a multiple of 1,024, so it fits neither and
// wants nothing. In KB rounded up, 2,097,152 bytes show as 2,048 and 2,097,664 as 2,049, hence the
// two Explorer rows.
const reading_case readings[] = {
	// words that say it
	{"unheadered", "Patch a clean, unheadered copy of the game.", "without"},
	{"non-headered", "Only non-headered dumps are supported.", "without"},
	{"headerless", "Use with headerless images.", "without"},
	{"headered", "This patch is for headered images only.", "with"},
	{"no header", "You need a dump with NO header.", "without"},
	{"without a copier header", "Apply it to the Japanese game without a copier header.", "without"},
	{"with the usual 512-byte header", "It is meant for a dump with the usual 512-byte header.", "with"},
	{"has a header", "Be sure your file HAS A HEADER.", "with"},
	{"an SMC/SWC header", "Use a dump with an SMC/SWC header.", "with"},
	{"w/o header", "Apply to a ROM w/o header.", "without"},
	{"w/ header", "Apply to a ROM w/ a 0x200-byte header.", "with"},
	{"does have a header", "Make sure the image DOES HAVE a header.", "with"},
	{"does not have a header", "Make sure the image does not have a header.", "without"},
	{"no longer requires a header", "The patch no longer requires a header.", "without"},
	{"neither should have one", "Neither file should have a header.", "without"},
	{"lacks a header", "Note that the original dump lacks a header.", "without"},
	{"header removed", "Use a dump with its header removed.", "without"},
	{"without removing the header", "Patch it without removing the header.", "with"},
	{"Header: None", "Header: None", "without"},
	{"Header: <No>", "Header: <No>", "without"},
	{"Header: Yes", "Header: Yes", "with"},
	{"Header: None with a footnote", "Header: None(*)", ""},
	{"a non-header dump of a size", "A non-header dump should be 2,097,152 bytes.", "without"},

	// Japanese
	{"ヘッダ付き", "ヘッダ付きのROMに当ててください。", "with"},
	{"ヘッダなし", "ヘッダなしのROM用です。", "without"},
	{"ヘッダ無し", "このファイルはヘッダ無し用。", "without"},
	{"ヘッダ有り", "このパッチはヘッダ有りの版用です。", "with"},
	{"ヘッダを削除していない", "ヘッダを削除していないイメージに当ててください。", "with"},
	{"ヘッダを削除した", "ヘッダを削除したROMに当てること。", "without"},
	{"ヘッダが付いていない", "ヘッダが付いていないROMに使ってください。", "without"},
	{"if it has a header, remove it (Japanese)", "ヘッダが付いている場合は、削除してください。", "without"},
	{"both in a bracket", "ヘッダ付きの版に当てて下さい（1,049,088バイトの方。1,048,576はヘッダ無し）", ""},
	{"a data header", "12AB 画面のヘッダ", ""},
	{"a size in Japanese", "再版（2,097,664 バイト）のイメージに当ててください。", "with size"},
	{"a line marked wrong", "× 初版(2,097,152 バイト)\n○ 再版(2,097,664 バイト)", "with size"},

	// what says nothing
	{"both ways", "Works with headered and unheadered images alike.", ""},
	{"with or without", "It runs with or without a header.", ""},
	{"headered or not", "Both headered and non-headered copies work automatically.", ""},
	{"one or the other, bracketed", "Pick the right file (Header or nonHeader)", ""},
	{"does not matter", "It does not matter whether it has a header.", ""},
	{"a question", "Do these dumps even have headers?", ""},
	{"a question in brackets after a statement", "Patch unheadered images only. (Are such images ever headered?)",
	 "without"},
	{"a guess", "Your copy very likely has a header.", ""},
	{"chances are", "The chances are good that your dump has a header.", ""},
	{"a negation before", "This is NOT for headered files.", "without"},
	{"a negated instruction", "Don't use an unheadered copy.", "with"},
	{"failure after", "Headered images will not work.", "without"},
	{"a crash after", "Unheadered copies crash at the title screen.", "with"},
	{"the internal header", "The patch rewrites the internal header of the cartridge.", ""},
	{"the SNES header", "It changes the SNES header title.", ""},
	{"the header checksum", "Fix the header checksum afterwards.", ""},
	{"an IPS header", "The file begins with the IPS header.", ""},
	{"a removal that is not the header's", "X_H.ips = bug fix removal (headered)", "with tied 0",
	 {"X_H.ips", "X_NH.ips"}},

	// conditions
	{"if it has a header, remove it", "If the file you use has a header, you may have to remove it.", "without"},
	{"remove with no object", "If the dump in use has a header, you may need to remove.", "without"},
	{"if it has no header, add one", "If your file has no header, add one first.", "with"},
	{"no comma before the instruction", "If your copy has no header please add 512 empty bytes in front.", "with"},
	{"if it has no header, use the other", "If the image lacks a header apply the second file.", ""},
	{"a cue in a condition alone", "If it has a header, the game shows a title screen.", ""},
	{"a main clause that is no instruction", "If you load it in an emulator, it works with headered files.", ""},
	{"a main clause that is one", "If you load it in an emulator, always use an unheadered file.", "without"},
	{"a size in the main clause", "If you look at the file's properties, it should say 2,097,664 bytes.", "with size"},
	{"a guess after a condition",
	 "To tell if it has a header or not: when the game does not boot, it likely does not have a header.",
	 ""},
	{"a size in a trailing condition",
	 "Explorer shows it as 2,048KB. (It has no header. Remove one if the file shows 2,049KB)",
	 "without size; without"},
	{"remove with no condition", "The utility can remove any headers for you quickly.", ""},
	{"when you add", "Make sure the file is writable when you add its header.", ""},
	{"a smile ends a sentence", "If you use a copier, you already know how :) This one is for headered ROMs.", "with"},

	// sizes
	{"bytes without", "It should be 1,048,576 bytes.", "without size"},
	{"bytes with", "It should be 1,049,088 bytes.", "with size"},
	{"European points", "Size before patching: 1,00 MB (1.049.088 bytes)", "with size"},
	{"mixed separators", "Its size is 3 MB (3.145,728 bytes).", "without size"},
	{"spaces between groups", "It is 2 097 152 bytes long.", "without size"},
	{"plain digits", "Expect 4194304 bytes.", "without size"},
	{"not a bank multiple", "The file is 1,000,000 bytes.", ""},
	{"too small for a ROM", "The file is 131,072 bytes.", ""},
	{"KB as Explorer rounds, whole", "Explorer lists it as 2,048 KB.", "without size"},
	{"KB as Explorer rounds, one more", "Explorer lists it as 2,049 KB.", "with size"},
	{"KB of three digits", "Explorer lists it as 512 KB.", ""},
	{"KB when bytes are given", "It is 2,049 KB (2,097,152 bytes).", "without size"},
	{"bytes used", "Size: 1.00MB (1,049,088 bytes), 1,052,672 bytes used", "with size"},
	{"bytes used alone", "It has 1,048,576 bytes used.", ""},
	{"free space", "The patch leaves 1,048,576 bytes of free space.", ""},
	{"memory", "The game keeps 262,144 bytes in its memory.", ""},
	{"expanding", "The patch expands the ROM to 3,145,728 bytes.", ""},
	{"after patching", "Size after patching (expanded): 3,145,728 bytes", ""},
	{"size and words agree", "Needs a ROM WITHOUT header (1,572,864 bytes).", "without"},
	{"size and words disagree", "Needs a headered ROM (1,048,576 bytes).", ""},

	// negations and failures turn what they govern, in every language
	{"never apply it to a headered ROM", "Never use this patch on a ROM that has a header.", "without"},
	{"will not run on a headered ROM", "This patch will not run on a headered ROM.", "without"},
	{"won't run on an unheadered ROM", "This patch won't run on an unheadered ROM.", "with"},
	{"breaks on a headered copy", "It breaks on a headered copy.", "without"},
	{"a headered ROM hangs at boot", "A headered ROM hangs at boot.", "without"},
	{"not supported", "Unheadered images are not supported.", "with"},
	{"won't crash on", "It won't crash on a headered ROM any more.", "with"},
	{"a negation before its own verb", "Use a ROM that doesn't have a header.", "without"},
	{"a negation of another part does not reach", "The patch does not change the title and needs a headered ROM.",
	 "with"},
	{"is not needed", "A headered ROM is not needed.", "without"},
	{"a negation of something else", "The game does not reset its saves on headered ROMs.", ""},
	{"a negation of the author's doing", "I did not test it on an unheadered ROM.", ""},
	{"not recommended", "It is not recommended to use an unheadered ROM.", "with"},
	{"nothing but", "You don't need anything else but a headered ROM.", "with"},
	{"Spanish: no es para", "Este parche no es para ROMs con header.", "without"},
	{"French: ne fonctionne pas sur", "Il ne fonctionne pas sur une ROM headered.", "without"},
	{"German: funktioniert nicht mit", "Das funktioniert nicht mit einer ROM mit Header.", "without"},
	{"Italian: non usare", "Non usare una ROM con header.", "without"},
	{"Spanish: no aplicar", "No aplicar a una ROM headered.", "without"},
	{"Spanish: sin cabecera", "Aplicar a una ROM sin cabecera.", "without"},
	{"Spanish: con cabecera", "Usa una ROM con cabecera.", "with"},
	{"Spanish: no tiene", "La ROM no tiene cabecera.", "without"},
	{"French: ne marche pas avec", "Ne marche pas avec une ROM headered.", "without"},
	{"French: sans en-tête", "Appliquez le patch sur une ROM sans en-tête.", "without"},
	{"French: ne possède pas d'en-tête", "La ROM ne possède pas d'en-tête.", "without"},
	{"French: avec un en-tête", "Il faut une ROM avec un en-tête.", "with"},
	{"Portuguese: não funciona com", "Não funciona com ROM headered.", "without"},
	{"Portuguese: sem cabeçalho", "Use uma ROM sem cabeçalho.", "without"},
	{"Portuguese: com cabeçalho", "Aplique numa ROM com cabeçalho.", "with"},
	{"German: nicht für", "Nicht für headered ROMs.", "without"},
	{"German: ohne Header", "Den Patch auf eine ROM ohne Header anwenden.", "without"},
	{"German: mit Header", "Benötigt eine ROM mit Header.", "with"},
	{"German: kein Header", "Die ROM darf keinen Header haben.", "without"},
	{"Italian: non funziona con", "Non funziona con una ROM headered.", "without"},
	{"Italian: senza intestazione", "Applica la patch a una ROM senza intestazione.", "without"},
	{"Italian: con header", "Serve una ROM con header.", "with"},
	{"Japanese: 使わないでください", "ヘッダ付きのROMは使わないでください。", "without"},
	{"Japanese: 動きません", "ヘッダなしのROMでは動きません。", "with"},
	{"Japanese: でないと動きません", "ヘッダなしのROMでないと動きません。", "without"},
	{"Japanese: フリーズします", "ヘッダ付きだとフリーズします。", "without"},

	{"must not have", "IMPORTANT: Your ROM must NOT have a header!", "without"},
	{"doesn't require", "This patch doesn't require a header.", "without"},
	{"a header is required", "A header is required.", "with"},
	{"a header is not required", "A header is not required.", "without"},
	{"no header is needed", "No header is needed.", "without"},
	{"the header must be removed", "The header must be removed before patching.", "without"},
	{"patching a headered ROM corrupts it", "Patching a headered ROM will corrupt it.", "without"},
	{"won't work if it has a header", "It won't work if your ROM has a header.", "without"},
	{"if it has a header, the game crashes", "If your ROM has a header, the game will crash.", "without"},
	{"a guess in a condition's outcome", "If the game doesn't boot, your ROM probably has a header.", ""},
	{"a hint on how to check", "If you don't know if your ROM has a header, use a tool to check.", ""},
	{"emulators don't care", "Note that emulators don't care about headers.", ""},

	{"Spanish: no funciona con header", "El parche no funciona con ROMs con header.", "without"},
	{"French: ne doit pas avoir", "Attention : la ROM ne doit pas avoir de header.", "without"},
	{"German: keinen Header haben", "Die ROM sollte keinen Header haben.", "without"},
	{"Italian: non deve avere", "La ROM non deve avere l'header.", "without"},
	{"Portuguese: não pode ter", "A ROM não pode ter header.", "without"},
	{"Japanese: 動作しません after あり", "ヘッダーありのROMでは正常に動作しません。", "without"},
	{"Japanese: 不要", "ヘッダは不要です。", "without"},
	{"Japanese: 必要ありません", "ヘッダは必要ありません。", "without"},
	{"Japanese: 必要です", "ヘッダが必要です。", "with"},
	{"a failure that is a guess", "If you get a black screen, your ROM is probably headered.", ""},
	{"not the headered one", "Make sure to use the headerless version of the ROM, not the headered one.", "without"},
	{"so use a headered one", "An unheadered ROM will not work with this patch, so use a headered one.", "with"},

	// orders about the header
	{"remove the header before patching", "Remove the header before patching.", "without"},
	{"you must strip it", "You must strip the header with a tool first.", "without"},
	{"use a tool to remove it", "Use NSRT to remove the header before you apply the patch.", "without"},
	{"add a header before you apply", "Add a header before you apply the patch.", "with"},
	{"don't remove the header", "Don't remove the header.", "with"},
	{"no need to remove", "No need to remove the header.", "with"},
	{"don't forget to remove", "Don't forget to remove the header!", "without"},
	{"German: a removal negated after its object", "Bitte entfernen Sie den Header nicht, bevor Sie patchen.", "with"},
	{"German: a removal", "Entfernen Sie den Header, bevor Sie patchen.", "without"},
	{"described with its header, told to lose it",
	 "The original ROM is 1,049,088 bytes with its header; take the header off before you patch.", "without"},
	{"remove it if there is one", "Remove the header if there is one.", "without"},
	{"a tool's doing is no order", "The tool will remove all of your headers for you.", ""},
	{"removing a version is not removing the header", "Remove the headered version from your folder.", ""},
	{"Spanish: quita la cabecera", "Quita la cabecera antes de parchear.", "without"},
	{"French: supprimez l'en-tête", "Supprimez l'en-tête avant d'appliquer le patch.", "without"},
	{"German: entferne den Header", "Bitte entferne den Header vorher.", "without"},
	{"Japanese: 削除してください", "パッチを当てる前にヘッダを削除してください。", "without"},
	{"Japanese: 削除しないでください", "ヘッダは削除しないでください。", "with"},

	// what says nothing about this patch's ROM
	{"thanks", "Thanks to Bob for help with the header.", ""},
	{"Spanish thanks", "Gracias a Ana por la ROM sin cabecera.", ""},
	{"problems to do with headers", "IPS is fine: the problems to do with headers go away.", ""},
	{"general knowledge", "Files ending in .smc usually have a header.", ""},
	{"most dumps", "Most dumps today come without a header.", ""},
	{"an emulator's note", "Emulator X has trouble with headers.", ""},
	{"an emulator runs them", "Snes9x runs unheadered ROMs fine.", ""},
	{"a tool asks", "Lunar IPS will ask whether your ROM has a header.", ""},
	{"a tool can add or remove", "NSRT can add or remove a header.", ""},
	{"a tool used in an order still counts", "Use any IPS patcher and apply it to a ROM without a copier header.",
	 "without"},
	{"an old version's history", "The old version came with a header fix.", ""},
	{"what headered ROMs are", "Headered ROMs are 512 bytes larger.", ""},
	{"now both work", "v1.1: Now works with unheadered ROMs too.", ""},
	{"another patch, unnamed", "Also included is a version for headered ROMs.", ""},
	{"two patches, two ways", "The translation needs a ROM without a header, but the music patch needs one with a header.",
	 ""},
	{"the current version's change counts", "v1.2: the patch no longer needs a header.", "without"},
	{"an order under a condition of a tool", "If you use ZSNES, remove the header first.", ""},
	{"a question of one's own", "Does your ROM have a header?", ""},
	{"a language the vocabulary does not hold says nothing", "Gebruik een ROM zonder header.", ""},

	// conditions tied to files
	{"if it has a header, apply X-header",
	 "If your ROM has a header (filesize 3073 KB), apply X-header.ips.", "with tied 0",
	 {"X-header.ips", "X.ips"}},
	{"if it has a header, apply X-header, a size said with \"is\"",
	 "If your ROM has a header (filesize is 3073 KB), apply X-header.ips.", "with tied 0",
	 {"X-header.ips", "X.ips"}},
	{"if it has no header, apply Y", "If your ROM has no header, apply Y.ips.", "without tied 1", {"X.ips", "Y.ips"}},
	{"two lines about two files stay two",
	 "If your ROM has a header, apply A.ips\nIf your ROM has no header, apply B.ips", "with tied 0; without tied 1",
	 {"A.ips", "B.ips"}},
	{"two lines, each naming its file",
	 "A.ips is for a headered ROM\nB.ips is for an unheadered ROM", "with tied 0; without tied 1",
	 {"A.ips", "B.ips"}},

	// ROM tools' tables, with or without a colon
	{"External Header No", "External Header    No", "without"},
	{"Header: SMC", "Header: SMC", "with"},
	{"a size in a tool's table", "File Size          1048576 (100000)", "without size"},
	{"a size in a tool's table, with the header", "File Size          1049088 (100200)", "with size"},

	// sizes of what is not the ROM to patch
	{"added text", "The translation adds 524,288 bytes of text.", ""},
	{"the patch's size", "The patch is 1,048,576 bytes.", ""},
	{"the music", "The music takes 262,144 bytes.", ""},
	{"the ROM the patch is applied to", "Apply the patch to a ROM of 1,048,576 bytes.", "without size"},

	// ties
	{"a file name", "Use game_H.ips for headered copies.", "with tied 0", {"game_H.ips", "game_NH.ips"}},
	{"a file name in another case", "Apply GAME.IPS to a headered copy.", "with tied 0", {"game.ips", "extra.ips"}},
	{"a quoted word of a name", "Take the patch marked \"Header\" for a copy that has a header.", "with tied 0",
	 {"Game (Header).ips", "Game (nonHeader).ips"}},
	{"a word of every name ties nothing", "Apply \"game\" to a headered file.", "with", {"game_a.ips", "game_b.ips"}},
	{"a legend", "Files\n-----\nnh: for copies without a header\nanti: undoes the fix", "without tied 0",
	 {"fix_nh.ips", "fix_anti.ips"}},
	{"legend lines each a statement", "A.ips = main patch (headered)\nB.ips = main patch (unheadered)",
	 "with tied 0; without tied 1", {"A.ips", "B.ips"}},

	// lines and sentences
	{"a wrapped line", "Please check that your image DOES NOT HAVE\nA HEADER before you patch it.", "without"},
	{"paragraphs apart", "It should be headered\n\nthough some are unheadered dumps.", "with; without"},
	{"list items apart", "- for headered ROMs\n- and unheadered ones", "with; without"},
	{"key lines apart", "Header: None\nName: headered edition", "without; with"},
	{"a table row", "Header: None        Bank: HiROM\nChecksum: Good", "without"},
	{"a quote is no key", "Looking at its properties, the\nsize shown is \"Size: 2.00 MB (2,097,664 bytes)\".",
	 "with size"},
	{"an abbreviation", "It needs an unheadered U.S. copy of the game.", "without"},
	{"a sentence on each side", "It is headered. It is not unheadered.", "with; with"},
	{"Japanese lines join without a space", "ヘッダ\n付きのROMです。", "with"},
	{"repeats are kept a few times",
	 [] {
		 // The lambda is called on the spot, while the table is being initialised and before a
		 // test runs, so the row holds a finished string like its neighbours.
		 std::string s;
		 // One hundred equal sentences go in and eight statements are wanted back, which pins the
		 // limit on repeats. The count here has to stay above that limit: with eight copies or
		 // fewer the row would pass even if the reader kept each one.
		 for (int i = 0; i < 100; i++)
			 s += "Use a headered copy. ";
		 return s;
	 }(),
	 "with; with; with; with; with; with; with; with"},
};

// Runs the table through readme_statements and summary. The texts go in as UTF-8, straight to the
// reader of sentences, so a failure here lies in the reading and not in the decoding of a file,
// which the test named text covers.
TEST(readme, statements)
{
	for (const reading_case &row : readings) {
		// The trace lasts until the end of this pass of the loop and is added to a failure inside
		// it. Without it a failed comparison would show two short summaries and not which phrasing
		// they belong to.
		SCOPED_TRACE(row.name);
		// EXPECT and not ASSERT: a row that fails leaves the rest to run, so one change to the
		// vocabulary shows at once the whole list of phrasings it turned.
		EXPECT_EQ(summary(row.text, row.names), row.want);
	}
}

// The classes of phrasing that turned the reader, each in every language
// the vocabulary holds it in (the Japanese ones in Shift-JIS too, read from
// the file's bytes): an order's consequence, "unless", a key that is a
// state, another thing's header, a compound, the ways a game fails, a
// general truth, a word read in its own language only, a removal that holds
// its object, a No-Intro ROM, a copier's format.
struct language_case {
	// Labels for the failure message. Neither is handed to the reader, which gets the text alone
	// and has to find the language from the words; a wrong label here would mislead whoever reads
	// the message but change no result.
	const char *cls, *lang;
	// Holds UTF-8 in by_language and labelled_first, and raw Shift-JIS in shift_jis, so what may
	// be done with it depends on the table. The Shift-JIS rows must pass through readme_text
	// before their sentences can be read. They are built from literals without a length, which
	// works because none of them contains a zero byte.
	std::string text;
	// The same short form that summary gives. It may stay a plain pointer because it is compared
	// with a std::string, which compares the characters; against another pointer the comparison
	// would be of addresses.
	const char *want;
};

// The rows of a class pin one rule, whatever the language. A consequence must back the order
// before it and not turn it: "Use an unheadered ROM or it will not work." stays "without", though
// a failure said of an unheadered ROM by itself means "with". A key is turned by its value:
// "Unheadered ROM: no" is "with" and "Headered ROM required: no" is "without". Classes recur
// further down the table, so look for the other rows of a class before changing what one of them
// wants.
const language_case by_language[] = {
	{"consequence", "en", "Use an unheadered ROM or it will not work.", "without"},
	{"consequence", "en", "You need a headered ROM or it won't work.", "with"},
	{"consequence", "en", "The ROM must be headerless or it will not boot.", "without"},
	{"consequence", "en", "This needs a headered ROM and will not work otherwise.", "with"},
	{"consequence", "en", "Use a headered ROM, otherwise the game will freeze.", "with"},
	{"consequence", "en", "Don't use a headered ROM or it will crash.", "without"},
	{"consequence", "es", "Usa una ROM sin cabecera o no funcionará.", "without"},
	{"consequence", "es", "Necesitas una ROM con cabecera, de lo contrario el juego se cuelga.", "with"},
	{"consequence", "fr", "Utilisez une ROM sans header, sinon le jeu plante.", "without"},
	{"consequence", "fr", "Il faut une ROM avec un en-tête, sinon le jeu ne démarre pas.", "with"},
	{"consequence", "pt", "Use uma ROM sem cabeçalho ou não vai funcionar.", "without"},
	{"consequence", "pt", "Use uma ROM com cabeçalho, senão o jogo trava.", "with"},
	{"consequence", "de", "Benutze ein ROM ohne Header, sonst stürzt das Spiel ab.", "without"},
	{"consequence", "de", "Die ROM braucht einen Header, sonst startet das Spiel nicht.", "with"},
	{"consequence", "it", "Usa una ROM senza header, altrimenti il gioco non parte.", "without"},
	{"consequence", "it", "Serve una ROM con header, altrimenti il gioco si blocca.", "with"},
	{"consequence", "ja", "ヘッダ付きのROMを使ってください。でないと動きません。", "with"},
	{"consequence", "ja", "ヘッダなしのROMを使ってください。そうしないとフリーズします。", "without"},
	{"unless", "en", "The hack only boots unless your ROM has a header.", "without"},
	{"unless", "en", "It works with every ROM except headered ones.", "without"},
	{"unless", "es", "Funciona con todas las ROMs excepto las que tienen cabecera.", "without"},
	{"unless", "fr", "Fonctionne avec toutes les ROMs sauf celles avec un header.", "without"},
	{"unless", "pt", "Funciona com todas as ROMs exceto as com cabeçalho.", "without"},
	{"unless", "de", "Funktioniert mit allen ROMs außer denen mit Header.", "without"},
	{"unless", "it", "Funziona con tutte le ROM tranne quelle con header.", "without"},
	{"unless", "ja", "ヘッダなしのROMでないと動きません。", "without"},
	{"key", "en", "Unheadered ROM: no", "with"},
	{"key", "en", "Headered ROM: yes", "with"},
	{"key", "en", "Header removed: no", "with"},
	{"key", "en", "Header: none", "without"},
	{"key", "es", "ROM sin cabecera: no", "with"},
	{"key", "es", "ROM con cabecera: sí", "with"},
	{"key", "fr", "ROM sans header : non", "with"},
	{"key", "pt", "ROM sem cabeçalho: não", "with"},
	{"key", "de", "ROM ohne Header: nein", "with"},
	{"key", "it", "ROM senza header: no", "with"},
	{"key", "ja", "ヘッダ：なし", "without"},
	{"other header", "en", "The script file's header was rebuilt.", ""},
	{"other header", "en", "The font file has a header.", ""},
	{"other header", "en", "The MSU-1 pack comes with a header.", ""},
	{"other header", "en", "The header of the font file was fixed.", ""},
	{"other header", "es", "La fuente tiene una cabecera.", ""},
	{"other header", "fr", "Le fichier de police a un header.", ""},
	{"other header", "pt", "O arquivo da fonte tem cabeçalho.", ""},
	{"other header", "de", "Die Schriftdatei hat einen Header.", ""},
	{"other header", "it", "Il file del font ha un header.", ""},
	{"other header", "ja", "フォントファイルにはヘッダが付いています。", ""},
	{"compound", "ja", "ヘッダの有無を確認してください。", ""},
	{"failure", "en", "A headered ROM freezes at the title.", "without"},
	{"failure", "en", "A headered ROM shows garbage on screen.", "without"},
	{"failure", "en", "With a headered ROM, the game will not start.", "without"},
	{"failure", "en", "The game cannot be played with a headered ROM.", "without"},
	{"failure", "es", "Con una ROM con cabecera el juego se cuelga.", "without"},
	{"failure", "fr", "Avec une ROM avec header, le jeu plante.", "without"},
	{"failure", "pt", "Com uma ROM com cabeçalho o jogo trava.", "without"},
	{"failure", "de", "Mit einem ROM mit Header startet das Spiel nicht.", "without"},
	{"failure", "it", "Con una ROM con header il gioco si blocca.", "without"},
	{"failure", "ja", "ヘッダ付きのROMではフリーズします。", "without"},
	{"general", "en", "Most dumps found today have no header.", ""},
	{"general", "en", "Dumps these days have no header.", ""},
	{"general", "es", "La mayoría de las ROMs no tienen cabecera.", ""},
	{"general", "fr", "La plupart des ROMs n'ont pas de header.", ""},
	{"general", "pt", "A maioria das ROMs não tem cabeçalho.", ""},
	{"general", "de", "Die meisten ROMs haben keinen Header.", ""},
	{"general", "it", "La maggior parte delle ROM non ha header.", ""},
	{"general", "ja", "ほとんどのROMにはヘッダがありません。", ""},
	{"own words", "es", "El parche se aplica a una ROM sin cabecera.", "without"},
	{"own words", "it", "Il gioco si blocca con una ROM con header.", "without"},
	{"own words", "pt", "O patch não precisa mais de cabeçalho.", "without"},
	{"own words", "fr", "Avec une ROM avec header, le jeu bug.", "without"},
	{"own words", "fr", "Votre ROM a un header.", "with"},
	{"removal", "es", "Si tu ROM tiene cabecera, quítala antes de parchear.", "without"},
	{"removal", "es", "Si tu ROM tiene cabecera, quítalo antes de parchear.", "without"},
	{"removal", "fr", "Si votre ROM a un header, enlevez-le avant de patcher.", "without"},
	{"removal", "pt", "Se a sua ROM tiver cabeçalho, remova-o antes de aplicar.", "without"},
	{"removal", "it", "Se la tua ROM ha un header, rimuovila prima di applicare la patch.", "without"},
	{"removal", "de", "Wenn deine ROM einen Header hat, entferne ihn vor dem Patchen.", "without"},
	{"removal", "ja", "ROMにヘッダが付いている場合は、削除してください。", "without"},
	{"no-intro", "en", "Made from the No-Intro ROM.", "without"},
	{"no-intro", "es", "Hecho para la ROM de No-Intro.", "without"},
	{"no-intro", "fr", "Fait pour la ROM No-Intro.", "without"},
	{"no-intro", "pt", "Feito para a ROM No-Intro.", "without"},
	{"no-intro", "de", "Für die No-Intro ROM.", "without"},
	{"no-intro", "it", "Per la ROM No-Intro.", "without"},
	{"no-intro", "ja", "No-Intro版のROMに当ててください。", "without"},
	{"failure", "en", "Without a header, the game will not boot.", "with"},
	{"failure", "fr", "Sans header, ça ne marche pas.", "with"},
	{"failure", "es", "Sin cabecera, el juego se cuelga.", "with"},
	{"failure", "de", "Ohne Header, stürzt das Spiel ab.", "with"},
	{"failure", "it", "Senza header, il gioco non parte.", "with"},
	{"failure", "pt", "Sem cabeçalho, o jogo trava.", "with"},
	{"other patch", "en", "Without the header, use the other patch.", ""},
	{"other patch", "es", "Sin cabecera, usa el otro parche.", ""},
	{"key", "en", "Headered ROM required: no", "without"},
	{"key", "en", "Unheadered: yes", "without"},
	{"unless", "en", "The game crashes unless the ROM has a header.", "with"},
	{"consequence", "en", "Don't remove the header, otherwise the game will crash.", "with"},
	{"consequence", "en", "Remove the header, otherwise the game will crash.", "without"},
	{"failure", "en", "The ROM, which has a header, crashes.", "without"},
	{"failure", "es", "La ROM, que tiene cabecera, se cuelga.", "without"},
	{"failure", "fr", "La ROM, qui a un header, plante.", "without"},
	{"failure", "de", "Die ROM, die einen Header hat, stürzt ab.", ""},
	{"unless", "de", "Der Patch funktioniert nicht, wenn die ROM einen Header hat.", "without"},
	{"removal", "de", "Wenn deine ROM einen Header hat, entferne ihn.", "without"},
	{"removal", "ja", "ヘッダを外してからパッチを当ててください。", "without"},
	{"own words", "es", "No uses una ROM con cabecera.", "without"},
	{"own words", "it", "Non usate ROM con header.", "without"},
	{"unless", "en", "If you use a headered ROM you will get a black screen.", "without"},
	{"unless", "es", "Si usas una ROM con cabecera el juego se cuelga.", "without"},
	{"key", "en", "Headered: N/A", ""},
	{"key", "ja", "ヘッダ付き：いいえ", "without"},
	{"key", "ja", "ヘッダ無し：はい", "without"},
	{"compound", "ja", "ヘッダありでもなしでも動作します。", ""},
	{"consequence", "fr", "Ne retirez pas le header, sinon le jeu ne marchera pas.", "with"},
	{"consequence", "es", "No quites la cabecera, o el juego no funcionará.", "with"},
	{"consequence", "pt", "Não remova o cabeçalho, senão o jogo não funciona.", "with"},
	{"consequence", "it", "Non rimuovere l'header, altrimenti il gioco non funziona.", "with"},
	{"consequence", "de", "Entferne den Header nicht, sonst funktioniert das Spiel nicht.", "with"},
	{"key", "de", "Ohne Header: nein", "with"},
	{"key", "de", "Header entfernt: nein", "with"},
	{"unless", "en", "Everything works except the intro when using a headered ROM.", ""},
	{"copier", "en", "Converting from SMC format is not needed.", ""},
	{"key", "en", "Not compatible with: headered ROMs", "without"},
	{"key", "en", "Headerless: no (add one with NSRT)", "with"},
	{"no-intro", "en", "Use the No-Intro verified ROM; headered ROMs will not work.", "without"},
	{"failure", "en", "The game, which crashes on headered ROMs, is fixed by this patch.", ""},
	{"failure", "en", "Without the patch, the game crashes on a headered ROM.", ""},
	{"failure", "fr", "Sans le patch, le jeu plante avec une ROM avec header.", ""},
	{"removal", "en", "If the size is 2,097,664 bytes, your ROM has a header; remove it.", "without"},
	{"removal", "en", "If your ROM is 2,097,152 bytes, add a header.", "with"},
	{"another thing's size", "en", "The patch file is 1,048,576 bytes.", ""},
	{"another thing's size", "en", "The MSU-1 pack is 2,097,152 bytes.", ""},
	{"another thing's size", "en", "Game.ips (1,048,576 bytes)", ""},
	{"another thing's size", "es", "El parche ocupa 1.048.576 bytes.", ""},
	{"another thing's size", "fr", "Le patch fait 1 048 576 octets.", ""},
	{"another thing's size", "pt", "O patch tem 1.048.576 bytes.", ""},
	{"another thing's size", "de", "Die Patch-Datei ist 1.048.576 Bytes groß.", ""},
	{"another thing's size", "it", "La patch è di 1.048.576 byte.", ""},
	{"another thing's size", "ja", "パッチファイルは1,048,576バイトです。", ""},
	{"another thing's size", "en", "Apply it to the ROM (1,048,576 bytes).", "without size"},
	{"a clause in another language", "en", "This is the readme of the English translation of the game, and it is in "
	                                       "two languages, el parche es para una ROM sin cabecera.", "without"},
	{"a clause in another language", "fr", "Ce patch est pour une ROM sans header, use it on a ROM with no header.",
	 "without"},
	{"a clause in another language", "de",
	 "Dieser Patch ist für eine ROM ohne Header, it will not work with a headered ROM.", "without"},
	{"copier", "en", "The ROM must be in SMC format.", "with"},
	{"copier", "en", "Use a Super Magicom image of the game.", "with"},
	{"copier", "es", "La ROM debe estar en formato SMC.", "with"},
	{"copier", "fr", "La ROM doit être au format SMC.", "with"},
	{"copier", "pt", "A ROM deve estar no formato SMC.", "with"},
	{"copier", "de", "Die ROM muss im SMC-Format sein.", "with"},
	{"copier", "it", "La ROM deve essere in formato SMC.", "with"},
	{"copier", "ja", "SMC形式のROMに当ててください。", "with"},
	{"copier", "ja", "SMC形式ではないROMに当ててください。", ""},
};

// The Japanese rows above as Shift-JIS bytes.
const language_case shift_jis[] = {
	{"copier", "ja", "\x53\x4d\x43\x8c\x60\x8e\xae\x82\xcc\x52\x4f\x4d\x82\xc9\x93\x96\x82\xc4\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81\x42", "with"},
	{"copier", "ja", "\x53\x4d\x43\x8c\x60\x8e\xae\x82\xc5\x82\xcd\x82\xc8\x82\xa2\x52\x4f\x4d\x82\xc9\x93\x96\x82\xc4\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81\x42", ""},
	{"key", "ja", "\x83\x77\x83\x62\x83\x5f\x95\x74\x82\xab\x81\x46\x82\xa2\x82\xa2\x82\xa6", "without"},
	{"key", "ja", "\x83\x77\x83\x62\x83\x5f\x96\xb3\x82\xb5\x81\x46\x82\xcd\x82\xa2", "without"},
	{"compound", "ja", "\x83\x77\x83\x62\x83\x5f\x82\xa0\x82\xe8\x82\xc5\x82\xe0\x82\xc8\x82\xb5\x82\xc5\x82\xe0\x93\xae\x8d\xec\x82\xb5\x82\xdc\x82\xb7\x81\x42", ""},
	{"removal", "ja", "\x83\x77\x83\x62\x83\x5f\x82\xf0\x8a\x4f\x82\xb5\x82\xc4\x82\xa9\x82\xe7\x83\x70\x83\x62\x83\x60\x82\xf0\x93\x96\x82\xc4\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81\x42", "without"},
	{"another thing's size", "ja", "\x83\x70\x83\x62\x83\x60\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xcd\x31\x2c\x30\x34\x38\x2c\x35\x37\x36\x83\x6f\x83\x43\x83\x67\x82\xc5\x82\xb7\x81\x42", ""},
	{"consequence", "ja", "\x83\x77\x83\x62\x83\x5f\x95\x74\x82\xab\x82\xcc\x52\x4f\x4d\x82\xf0\x8e\x67\x82\xc1\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81\x42\x82\xc5\x82\xc8\x82\xa2\x82\xc6\x93\xae\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81\x42", "with"},
	{"consequence", "ja", "\x83\x77\x83\x62\x83\x5f\x82\xc8\x82\xb5\x82\xcc\x52\x4f\x4d\x82\xf0\x8e\x67\x82\xc1\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81\x42\x82\xbb\x82\xa4\x82\xb5\x82\xc8\x82\xa2\x82\xc6\x83\x74\x83\x8a\x81\x5b\x83\x59\x82\xb5\x82\xdc\x82\xb7\x81\x42", "without"},
	{"unless", "ja", "\x83\x77\x83\x62\x83\x5f\x82\xc8\x82\xb5\x82\xcc\x52\x4f\x4d\x82\xc5\x82\xc8\x82\xa2\x82\xc6\x93\xae\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81\x42", "without"},
	{"key", "ja", "\x83\x77\x83\x62\x83\x5f\x81\x46\x82\xc8\x82\xb5", "without"},
	{"other header", "ja", "\x83\x74\x83\x48\x83\x93\x83\x67\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xc9\x82\xcd\x83\x77\x83\x62\x83\x5f\x82\xaa\x95\x74\x82\xa2\x82\xc4\x82\xa2\x82\xdc\x82\xb7\x81\x42", ""},
	{"compound", "ja", "\x83\x77\x83\x62\x83\x5f\x82\xcc\x97\x4c\x96\xb3\x82\xf0\x8a\x6d\x94\x46\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81\x42", ""},
	{"failure", "ja", "\x83\x77\x83\x62\x83\x5f\x95\x74\x82\xab\x82\xcc\x52\x4f\x4d\x82\xc5\x82\xcd\x83\x74\x83\x8a\x81\x5b\x83\x59\x82\xb5\x82\xdc\x82\xb7\x81\x42", "without"},
	{"general", "ja", "\x82\xd9\x82\xc6\x82\xf1\x82\xc7\x82\xcc\x52\x4f\x4d\x82\xc9\x82\xcd\x83\x77\x83\x62\x83\x5f\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x42", ""},
	{"removal", "ja", "\x52\x4f\x4d\x82\xc9\x83\x77\x83\x62\x83\x5f\x82\xaa\x95\x74\x82\xa2\x82\xc4\x82\xa2\x82\xe9\x8f\xea\x8d\x87\x82\xcd\x81\x41\x8d\xed\x8f\x9c\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81\x42", "without"},
	{"no-intro", "ja", "\x4e\x6f\x2d\x49\x6e\x74\x72\x6f\x94\xc5\x82\xcc\x52\x4f\x4d\x82\xc9\x93\x96\x82\xc4\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81\x42", "without"},
};

// Two passes over different input. The first gives UTF-8 sentences to the reader directly; the
// second starts from the bytes of a file, decodes them with readme_text and reads the result. If a
// Japanese phrasing fails in both, the reading is at fault; if only its Shift-JIS row fails, the
// decoding is the place to look.
TEST(readme, each_class_in_each_language)
{
	for (const language_case &row : by_language) {
		// Class and language are not unique, as several rows share both, so the sentence itself is
		// added to tell which row failed.
		SCOPED_TRACE(std::string(row.cls) + ", " + row.lang + ": " + row.text);
		// No file names are given, so a row here cannot ask for a tie to a file. A phrasing that
		// depends on names belongs in readings, whose rows carry a list of them.
		EXPECT_EQ(summary(row.text, {}), row.want);
	}
	for (const language_case &row : shift_jis) {
		// The text stays out of this trace because its bytes are Shift-JIS and would not show as
		// characters in UTF-8 output. The comparison below still prints the summary that came
		// back.
		SCOPED_TRACE(std::string(row.cls) + ", Shift-JIS");
		// Declared inside the loop, so a row starts with an empty string and cannot be judged by
		// the text decoded for the row before it.
		std::string utf8;
		// ASSERT here, unlike the comparisons: when the bytes are not taken for text there is no
		// sentence to read, and a row that wants "" would then pass for the wrong reason. It
		// leaves the whole test, so the Shift-JIS rows after the failing one are not run. The cast
		// is needed because readme_text takes unsigned bytes with a length, while std::string
		// holds char.
		ASSERT_TRUE(readme_text(reinterpret_cast<const unsigned char *>(row.text.data()), row.text.size(), utf8));
		EXPECT_EQ(summary(utf8, {}), row.want);
	}
}


// Lines written and labelled before they were first read (five for each
// language): 32 were read right, 3 said nothing, none was turned. Two of
// the three were words the vocabulary lacked (tiver, rimuovilo); the third
// says both, in a general truth and an old format, and still says nothing.
const language_case labelled_first[] = {
	{"labelled first", "en", "This hack was built on a clean US ROM without the 512-byte copier header.", "without"},
	{"labelled first", "en", "If you patch a headered ROM the intro will be full of graphical garbage.", "without"},
	{"labelled first", "en", "Please make sure your ROM is headered, or the patch will overwrite the wrong bytes.", "with"},
	{"labelled first", "en", "Most people nowadays have headerless dumps, but this patch still wants the old SMC format.", ""},
	{"labelled first", "en", "Tested on a headerless copy of the 1.1 revision; the 1.0 revision is not supported.", "without"},
	{"labelled first", "es", "El parche debe aplicarse a una ROM sin cabecera, de lo contrario el juego no arrancará.", "without"},
	{"labelled first", "es", "Si tu ROM tiene cabecera, elimínala con un programa como NSRT.", "without"},
	{"labelled first", "es", "Esta traducción solo funciona con ROMs con cabecera.", "with"},
	{"labelled first", "es", "La cabecera del archivo de texto fue modificada.", ""},
	{"labelled first", "es", "Hay que usar la ROM con cabecera, si no, la traducción no funciona.", "with"},
	{"labelled first", "fr", "Ce patch s'applique sur une ROM sans header.", "without"},
	{"labelled first", "fr", "Si votre ROM possède un header, supprimez-le avant d'appliquer le patch.", "without"},
	{"labelled first", "fr", "Le jeu plante au démarrage avec une ROM avec header.", "without"},
	{"labelled first", "fr", "La plupart des ROMs que l'on trouve aujourd'hui n'ont pas de header.", ""},
	{"labelled first", "fr", "Utilisez une ROM avec header, sinon le patch ne fonctionnera pas.", "with"},
	{"labelled first", "pt", "O patch deve ser aplicado numa ROM sem cabeçalho.", "without"},
	{"labelled first", "pt", "Se a ROM tiver cabeçalho, o jogo vai travar na tela título.", "without"},
	{"labelled first", "pt", "Use uma ROM com cabeçalho, caso contrário a tradução não funciona.", "with"},
	{"labelled first", "pt", "Não use ROMs com cabeçalho.", "without"},
	{"labelled first", "pt", "O cabeçalho da fonte foi refeito.", ""},
	{"labelled first", "de", "Der Patch muss auf eine ROM ohne Header angewendet werden.", "without"},
	{"labelled first", "de", "Mit einem ROM mit Header stürzt das Spiel nach dem Intro ab.", "without"},
	{"labelled first", "de", "Falls deine ROM einen Header hat, entferne ihn vorher.", "without"},
	{"labelled first", "de", "Die ROM braucht einen Header, sonst funktioniert der Patch nicht.", "with"},
	{"labelled first", "de", "Die meisten ROMs im Netz haben heutzutage keinen Header.", ""},
	{"labelled first", "it", "La patch va applicata a una ROM senza header.", "without"},
	{"labelled first", "it", "Se la tua ROM ha l'header, rimuovilo prima di applicare la patch.", "without"},
	{"labelled first", "it", "Con una ROM con header il gioco si blocca all'avvio.", "without"},
	{"labelled first", "it", "Serve una ROM con header, altrimenti la patch non funziona.", "with"},
	{"labelled first", "it", "Non usare una ROM senza header.", "with"},
	{"labelled first", "ja", "このパッチはヘッダなしのROM用です。", "without"},
	{"labelled first", "ja", "ヘッダ付きのROMに当てると、タイトル画面でフリーズします。", "without"},
	{"labelled first", "ja", "ROMにヘッダが付いている場合は、取り除いてからパッチを当ててください。", "without"},
	{"labelled first", "ja", "ヘッダーありのROMを使用してください。", "with"},
	{"labelled first", "ja", "フォントのデータにはヘッダが付いています。", ""},
	// Five more, labelled before a later first run (all five read as labelled).
	{"labelled first", "fr", "Ce patch ne fonctionne pas avec une ROM sans en-tête.", "with"},
	{"labelled first", "en", "Header size info: most SNES ROMs from the 90s carried a 512-byte header.", ""},
	{"labelled first", "de", "Die Patch-Datei ist 1.048.576 Bytes groß.", ""},
	{"labelled first", "en", "If you are using the Japanese version 1.1 with a header, use patch_v11_h.ips instead.", ""},
	{"labelled first", "en", "Do not remove the header before applying.", "with"},
};

// Works as the first pass of each_class_in_each_language does, over sentences kept in a table of
// their own. The worth of these rows is that their labels were set before the reader saw them, so
// a row that fails after a change speaks against the change; editing its label to fit would undo
// that.
TEST(readme, lines_labelled_before_they_were_read)
{
	for (const language_case &row : labelled_first) {
		// The class is left out because it is the same in each row of this table; the language and
		// the sentence are what tell the rows apart.
		SCOPED_TRACE(std::string(row.lang) + ": " + row.text);
		EXPECT_EQ(summary(row.text, {}), row.want);
	}
}

// The engine matches words as the sentence is folded: a word written with
// a capital letter or a space at its end would never match, silently.
TEST(readme, vocabulary_is_folded)
{
	// Walks language by language through the sets that word_parts lists. A part_name pairs a
	// printable name with a pointer to a member of language, so l.*p.set is that set in the
	// language at hand. A set added to language but not to word_parts is not visited here, and a
	// capital in it would go unnoticed.
	for (const language &l : languages)
		for (const part_name &p : word_parts)
			for (std::string w : l.*p.set) {
				// Names the language, the set and the word. The checks below look at single bytes
				// and would otherwise report just a false condition, with nothing to find the word
				// by.
				SCOPED_TRACE(std::string(l.name) + ", " + p.name + ": " + w);
				// Goes byte by byte and not by character, which is enough: in UTF-8 the bytes of a
				// longer character are 0x80 or above, so none of them can be mistaken for an ASCII
				// capital or a space.
				for (size_t i = 0; i < w.size(); i++) {
					// d is the byte after c, or 0 at the word's end, which lies outside the range
					// tested for it. Both are unsigned because char may be signed, and 0xC3 would
					// then compare as a negative number. É is C3 89 and fails the second check; é
					// is C3 A9 and passes; × is C3 97 and is let through, being no letter.
					unsigned char c = static_cast<unsigned char>(w[i]), d = i + 1 < w.size() ? w[i + 1] : 0;
					// A space is refused anywhere in the word and not just at its end, so an entry
					// has to be a single word; two words with a space between them fail here.
					EXPECT_FALSE((c >= 'A' && c <= 'Z') || c == ' ');
					// Latin-1's capitals, À to Þ, but ×.
					EXPECT_FALSE(c == 0xC3 && d >= 0x80 && d <= 0x9E && d != 0x97);
				}
			}
	// The loop runs over the addresses of the two sets, since the address is what tells below
	// which set a word came from. A word entered in both sets would have to answer both ways and
	// so fails in one of them.
	for (const word_set *markers : {&markers_with, &markers_without})
		for (std::string w : *markers) {
			SCOPED_TRACE(w);
			// Asks marker_way for a word that is known to be in a set and wants the way of that
			// set. This ties the two lists to the function that uses them: a marker that is listed
			// but not recognised, or taken for its opposite, fails with its own name in the trace.
			EXPECT_EQ(marker_way(w), markers == &markers_with ? points_with : points_without);
		}
}

// Checks st.text, the sentence shown to the user as the ground for a statement, which summary
// leaves out. The first half takes a short sentence that is quoted whole, the second one too long
// for that.
TEST(readme, quotes_the_sentence)
{
	// The blank line parts the introduction from the sentence that counts, so the introduction
	// must not be in the quote. The two spaces after "sure" and the line break after "ROM" should
	// each come out as one space, while the capitals of "HAS" stay, even though words are matched
	// in folded form.
	std::vector<statement> st = readme_statements("Intro line.\n\nMake sure  your ROM\nHAS a header.", {});
	// ASSERT, because the next line reads st[0]: with no statement that would be an access past
	// the end of the vector. The same holds for the second reading further down.
	ASSERT_EQ(st.size(), 1u);
	EXPECT_EQ(st[0].text, "Make sure your ROM HAS a header.");

	// A long sentence is quoted around what it says, cut on characters.
	std::string words;
	// Each round adds 8 bytes, as ä takes two in UTF-8, so this makes 480 bytes. They stand on
	// both sides of the clause, and with its 26 bytes and the full stop the sentence is 987 bytes
	// long, far above the 210 allowed. The ä is there so that a cut made at an arbitrary byte
	// could fall inside a character.
	for (int i = 0; i < 60; i++)
		words += "ä word ";
	// The clause that matters sits in the middle, out of reach of a quote that simply took the
	// start or the end of the sentence. To hold "headered ROM" the quote has to be placed around
	// the words that made the statement.
	st = readme_statements(words + "that needs a headered ROM " + words + ".", {});
	ASSERT_EQ(st.size(), 1u);
	// Counted in bytes, not characters, and with the marks for what was left out included.
	// any_bytes holds quotes to the same number, so the two tests have to be changed together.
	EXPECT_LE(st[0].text.size(), 210u);
	EXPECT_NE(st[0].text.find("headered ROM"), std::string::npos);
	// The ellipsis is one character but three bytes in UTF-8, hence the 3. With 480 bytes before
	// the clause the quote cannot begin where the sentence does, so the mark at the front is
	// required.
	EXPECT_EQ(st[0].text.compare(0, 3, "…"), 0);
	std::string utf8;
	// The quote is read back as if it were a file. A quote cut through an ä would not be valid
	// UTF-8 and could not return unchanged, so the comparison after this one is what shows that
	// the cuts fell between characters.
	EXPECT_TRUE(readme_text(reinterpret_cast<const unsigned char *>(st[0].text.data()), st[0].text.size(), utf8));
	EXPECT_EQ(utf8, st[0].text); // still whole UTF-8
}

// The bytes of a file, whether they are text, and a piece of what they should decode to. A row for
// a file that is not text leaves the last member empty, and the test does not look at it then.
struct text_case {
	const char *name;
	// May hold zero bytes, as the UTF-16 and Word rows do. Those rows are built by helpers or with
	// an explicit length, since a plain literal turned into a std::string ends at its first zero.
	std::string bytes;
	bool text;
	// Looked for anywhere in the decoded text and not compared with the whole of it, so a row can
	// name the words that matter and leave out what surrounds them, such as the line end of the
	// first row.
	std::string has; // the text holds this
};

// Writes UTF-16 with the low byte first, whatever the byte order of the machine, because the bytes
// are taken out by mask and shift and not copied from memory. ヘ is U+30D8 and becomes D8 30; the H
// of "Header" becomes 48 00. Without the mark a reader has to recognise the encoding from the
// bytes alone, which is why the flag exists.
std::string utf16le(const std::u16string &s, bool bom)
{
	std::string out = bom ? "\xFF\xFE" : "";
	// The comma makes both additions one statement, so both belong to the loop. Split into two
	// statements without braces, the second would fall outside it and c would no longer be in
	// scope.
	for (char16_t c : s)
		out += char(c & 0xFF), out += char(c >> 8);
	return out;
}

// The counterpart with the high byte first, so ヘ becomes 30 D8. There is no flag: the mark FE FF
// is written in each case, and the one row that uses this relies on it.
std::string utf16be(const std::u16string &s)
{
	std::string out = "\xFE\xFF";
	for (char16_t c : s)
		out += char(c >> 8), out += char(c & 0xFF);
	return out;
}

// A compound file as Word writes one, reduced to what the reading looks
// at: the magic, a directory entry's name, binary tables, and the text.
std::string word_doc(const std::string &name, const std::string &text)
{
	// Eight bytes that open a compound file, whichever program wrote it, so they cannot tell a
	// Word document from a workbook. The two rows built here carry the same text and differ in
	// name alone, and one must be accepted and the other refused; the name has to decide.
	std::string d = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
	d += std::string(64, '\0');
	// The name goes in as UTF-16 with the low byte first, a zero after each letter, so a search
	// for its plain ASCII letters in a row would not find it. This form is right for ASCII names
	// only, which both callers pass.
	for (char c : name)
		d += c, d += '\0';
	// Filler of 256 bytes, zero except at multiples of 7, where the byte is the index itself: 7 at
	// place 7, 14 at place 14, up to 252. Some of these are printable, yet each stands between
	// zeros, so they form no run that could pass for words.
	for (int i = 0; i < 256; i++)
		d += char(i % 7 ? 0 : i);
	d += text;
	// Control bytes after the text, so that it does not reach the end of the file and the reading
	// has to find where the text stops.
	d += std::string(32, '\x01');
	return d;
}

// Bytes that are no text in any encoding, the same on each run. As 37 is odd, i * 37 % 256 takes
// each of the 256 values once before it repeats, so the 1024 bytes hold every value four times,
// zeros and control bytes included. The values begin 0, 37, 74, so neighbours differ widely.
std::string all_bytes()
{
	std::string s;
	for (int i = 0; i < 1024; i++)
		s += char(i * 37 % 256);
	return s;
}

// Accepted files come first by encoding, then by format, with the refused ones toward the end.
// Some rows exist for a near miss: in "Pok\xe9mon" the bytes E9 6D would also form a valid
// Shift-JIS pair, yet the text is CP1252. In the RTF row 12504 is 0x30D8, ヘ, and the "?" after it
// must vanish. The patch row gives its length, 5 + 8 + 3 = 16 bytes, because its fifth byte is
// followed by a zero, and splits the literal before "EOF" because E would continue the hex escape.
const text_case texts[] = {
	{"ASCII", "Use an unheadered ROM.\r\n", true, "Use an unheadered ROM."},
	{"UTF-8 with its mark", "\xEF\xBB\xBFヘッダ付き", true, "ヘッダ付き"},
	{"empty", "", true, ""},
	{"UTF-16LE with its mark", utf16le(u"Header: None\r\n", true), true, "Header: None"},
	{"UTF-16LE without a mark", utf16le(u"Make sure it has a header.", false), true, "Make sure it has a header."},
	{"UTF-16BE", utf16be(u"ヘッダなし"), true, "ヘッダなし"},
	{"Shift-JIS", "\x83\x77\x83\x62\x83\x5f\x95\x74\x82\xab\x52\x4f\x4d\x97\x70\x82\xc5\x82\xb7\x81\x42", true,
	 "ヘッダ付きROM用です。"},
	{"Shift-JIS, a kanji the readers never needed", "\x83\x77\x83\x62\x83\x5f\x94\x4c", true, "ヘッダ猫"},
	{"Shift-JIS, a pair of no character", "\x83\x77\x85\x40", true, "ヘ〓"},
	{"Shift-JIS, Windows' circled digit", "\x83\x77\x87\x40", true, "ヘ①"},
	{"EUC-JP, a kanji", "\xa5\xd8\xc7\xad", true, "ヘ猫"},
	{"Shift-JIS, a kanji of the table", "\x83\x77\x83\x62\x83\x5f\x96\xb3\x82\xb5", true, "ヘッダ無し"},
	{"Shift-JIS half-width kana", "\x83\x77\xb6\xc5", true, "ヘｶﾅ"},
	{"EUC-JP", "\xa5\xd8\xa5\xc3\xa5\xc0\xc9\xd5\xa4\xad", true, "ヘッダ付き"},
	{"CP1252", "caf\xe9 \x93quoted\x94", true, "café “quoted”"},
	{"CP1252 whose accent pairs up as Shift-JIS would", "Pok\xe9mon needs a headered ROM.", true,
	 "Pokémon needs a headered ROM."},
	{"RTF", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255;}\\f0 Make sure it has a \\b header\\b0 "
	        ".\\par Caf\\'e9}",
	 true, "Make sure it has a header.\n\nCafé"},
	{"RTF, a page header is not text", "{\\rtf1 {\\header Page 1}Body}", true, "Body"},
	{"RTF, \\u with its stand-in", "{\\rtf1\\uc1 \\u12504?\\u12483?\\u12480?}", true, "ヘッダ"},
	{"RTF, a Shift-JIS font", "{\\rtf1\\ansi{\\fonttbl{\\f1\\fcharset128 MS Gothic;}}\\f1 \\'83\\'77\\'83\\'62\\'83\\'5f}",
	 true, "ヘッダ"},
	{"RTF, a line break of a Mac editor", "{\\rtf1 Header: None\\\nBank: HiROM}", true, "Header: None\n\nBank: HiROM"},
	{"HTML", "<html><head><title>T</title><style>p{color:red}</style></head><body><p>Needs a <b>headerless</b> ROM "
	         "&amp; more</p></body></html>",
	 true, "Needs a headerless ROM & more"},
	{"HTML in Shift-JIS",
	 "<html><head><meta charset=\"Shift_JIS\"></head><body>\x83\x77\x83\x62\x83\x5f\x95\x74\x82\xab</body></html>",
	 true, "ヘッダ付き"},
	{"Word 97", word_doc("WordDocument", "This ROM must not have a header.\r"), true,
	 "This ROM must not have a header."},
	{"a compound file that is no Word document", word_doc("Workbook", "This ROM must not have a header.\r"), false,
	 ""},
	{"a binary", all_bytes(), false, ""},
	{"a PDF", "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\n", false, ""},
	{"a PNG", "\x89PNG\r\n\x1a\n", false, ""},
	{"a table of 16-bit numbers", [] {
		 std::string s;
		 // Gives 512 pairs whose second byte is zero, the pattern that UTF-16 text in Latin
		 // letters shows with the low byte first. Read that way, though, eight of nine are U+0081,
		 // a control character, and the ninth is a quotation mark. Zeros in every other place must
		 // therefore not be enough for a file to count as text.
		 for (int i = 0; i < 512; i++)
			 s += i % 9 ? "\x81" : "\x22", s += '\0';
		 return s;
	 }(),
	 false, ""},
	{"an IPS patch", std::string("PATCH\x00\x01\x00\x00\x03\x01\x02\x03" "EOF", 16), false, ""},
};

// Puts each row to two functions: readme_text, which decodes, and is_readme_text, which answers
// without giving the text. Both must agree with the row and so with each other. A format added to
// one of them needs a row here, or the two could drift apart unnoticed.
TEST(readme, text)
{
	for (const text_case &row : texts) {
		SCOPED_TRACE(row.name);
		// Filled beforehand, as by a caller that uses one string for several files. The row's own
		// words must be in it after the call, and "stale" contains none of them, so a call that
		// reports text without storing it fails.
		std::string utf8 = "stale";
		const unsigned char *p = reinterpret_cast<const unsigned char *>(row.bytes.data());
		// The answer is kept in a variable so that a wrong one is reported by EXPECT_EQ and the
		// row goes on to the second function, which may still be right; the pair of results shows
		// where the two part.
		bool text = readme_text(p, row.bytes.size(), utf8);
		EXPECT_EQ(text, row.text);
		// Told without the text, as for a readme of another patch's folder.
		EXPECT_EQ(is_readme_text(p, row.bytes.size()), row.text);
		// Asks what the row expects and not what came back. If a file that is text is refused, the
		// search still runs and its message prints what was in the string; for a file that is not
		// text, the content of the string is left unjudged.
		if (row.text) {
			EXPECT_NE(utf8.find(row.has), std::string::npos) << utf8;
		}
	}
}

// Only the first readme_max bytes are read: what comes after is not there.
TEST(readme, reads_up_to_its_limit)
{
	// Places the limit inside the word: readme_max - 4 spaces and then ten letters make readme_max
	// + 6 bytes, so four letters fit and six do not. Spaces and letters are ASCII, one byte each
	// before and after decoding, which is what allows the size of the result to be compared with
	// the limit directly.
	std::string s(readme_max - 4, ' ');
	s += "unheadered";
	std::string utf8;
	// Has to hold before the rest is looked at: with a result shorter than four bytes, utf8.size()
	// - 4 below would wrap around to a huge position and compare would throw.
	ASSERT_TRUE(readme_text(reinterpret_cast<const unsigned char *>(s.data()), s.size(), utf8));
	EXPECT_EQ(utf8.size(), readme_max);
	EXPECT_EQ(utf8.find("unheadered"), std::string::npos);
	// Together with the size this shows that the cut is exact. The absence of the whole word would
	// also hold if the reader had dropped the last word or trimmed the end; "unhe" in the last
	// four places rules that out.
	EXPECT_EQ(utf8.compare(utf8.size() - 4, 4, "unhe"), 0);
}

// The text of a Shift-JIS readme read to its statement, as a release has it.
TEST(readme, shift_jis_statement)
{
	// The bytes of the Shift-JIS row in texts. That row stops at the decoded sentence, and this
	// test goes on to what the sentence says. The second bytes 77, 62 and 5F of the first three
	// characters are also the ASCII codes of w, b and the underscore, so the word for header is
	// found only if the bytes are taken in pairs.
	std::string sjis = "\x83\x77\x83\x62\x83\x5f\x95\x74\x82\xab\x52\x4f\x4d\x97\x70\x82\xc5\x82\xb7\x81\x42";
	std::string utf8;
	ASSERT_TRUE(readme_text(reinterpret_cast<const unsigned char *>(sjis.data()), sjis.size(), utf8));
	EXPECT_EQ(summary(utf8, {}), "with");
}

// Any bytes: text or not, and statements of bounded number and length.
TEST(readme, any_bytes)
{
	// Chosen to come near to what the reader looks for: the letters of "header", digits and
	// separators that run together into sizes, and the marks that end sentences or open brackets.
	// The last four bytes are those of あ and FF, which UTF-8 does not use. They are drawn one at a
	// time, so most often they form broken sequences.
	const std::string alphabet = "headr (0123456789.,:;?!\"' \n\xE3\x81\x82\xFF";
	std::string s;
	// A fixed start, so the 200000 bytes are the same on every run and platform and a failure can
	// be repeated. The type must stay unsigned and 32 bits wide: the multiplication overflows on
	// purpose, which is defined for unsigned numbers and not for signed ones.
	uint32_t x = 1;
	for (int i = 0; i < 200000; i++) {
		x = x * 1103515245 + 12345;
		// The upper half is used because the low bits of such a generator repeat after a few
		// steps. The first x is 1103527590, shifted right by 16 it is 16838, and modulo the 31
		// characters of the alphabet that is 5, the space after "headr".
		s += alphabet[(x >> 16) % alphabet.size()];
	}
	std::string utf8;
	// The answer is not checked, since either would do for such bytes; the call has to come back
	// without running past the input, at this size and with broken characters throughout.
	readme_text(reinterpret_cast<const unsigned char *>(s.data()), s.size(), utf8);
	// Reads s and not utf8, so the reader of statements meets the broken sequences as they are and
	// not tidied by the decoding. Two file names are given so that the search for ties runs as
	// well. The length of each quote is what is asserted, with the bound that quotes_the_sentence
	// uses.
	for (const statement &st : readme_statements(s, {"a.ips", "b.ips"}))
		EXPECT_LE(st.text.size(), 210u);
}

} // namespace
