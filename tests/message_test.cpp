#include "message.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

struct shown_case {
	const char *name;
	std::string raw, want;
	size_t cap = shown_max;
};

// Each row a name that a wrong decoder would show otherwise: the bytes of a
// valid character kept whole, an escape for each byte of what is not one.
const shown_case shown_cases[] = {
	{"plain ASCII", "game.ips", "game.ips"},
	{"line feed, tab, return", "a\nb\tc\rd", "a\\nb\\tc\\rd"},
	{"other C0 controls and DEL", "\x01\x1b[2J\x7f", "\\x01\\x1b[2J\\x7f"},
	{"two, three and four bytes", "\xc3\xbc\xe3\x83\xad\xf0\x9f\x8e\xae", "\xc3\xbc\xe3\x83\xad\xf0\x9f\x8e\xae"},
	{"U+00A0, just past the C1 controls", "\xc2\xa0", "\xc2\xa0"},
	{"U+0080 and U+009F", "\xc2\x80" "\xc2\x9f", "\\xc2\\x80\\xc2\\x9f"},
	{"U+2028 and U+2029", "\xe2\x80\xa8" "\xe2\x80\xa9", "\\xe2\\x80\\xa8\\xe2\\x80\\xa9"},
	{"U+2027 and U+202A", "\xe2\x80\xa7" "\xe2\x80\xaa", "\xe2\x80\xa7\xe2\x80\xaa"},
	{"a lone C1 byte", "\x9b" "1m", "\\x9b1m"},
	{"a continuation byte without a lead", "a\x80" "b", "a\\x80b"},
	{"overlong forms", "\xc0\xaf" "\xe0\x80\xaf", "\\xc0\\xaf\\xe0\\x80\\xaf"},
	{"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
	{"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
	{"U+10FFFF itself", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
	{"bytes never in UTF-8", "\xfe\xff", "\\xfe\\xff"},
	{"a sequence cut by the name's end", "a\xe2\x80", "a\\xe2\\x80"},
	{"a sequence cut by an ASCII byte", "\xe3\x83" "a", "\\xe3\\x83a"},
	// A name too long for the buffer ends before the character that does
	// not fit, never inside it or its escape.
	{"cut before a character", "ab\xc3\xbc", "ab", 4},
	{"cut before an escape", "ab\n", "ab", 4},
	{"cut at the room's end", "abc", "abc", 4},
	{"no room", "abc", "", 1},
};

TEST(message, shown_names)
{
	for (const shown_case &c : shown_cases) {
		SCOPED_TRACE(c.name);
		char buf[shown_max];
		EXPECT_EQ(shown(c.raw.c_str(), buf, c.cap), c.want);
	}
}

// A failure is its text and one line feed, however long the text.
TEST(message, say_writes_one_line)
{
	FILE *fp = tmpfile();
	ASSERT_TRUE(fp);
	std::string name(100000, 'n');
	EXPECT_EQ(say(fp, 3, "cannot open %s: %s", "x.ips", "gone"), 3);
	EXPECT_EQ(say(fp, 1, "%s", name.c_str()), 1);
	rewind(fp);
	char line[1 << 17];
	ASSERT_TRUE(fgets(line, sizeof line, fp));
	EXPECT_EQ(std::string(line), "cannot open x.ips: gone\n");
	ASSERT_TRUE(fgets(line, sizeof line, fp));
	std::string cut = line;
	EXPECT_EQ(cut.back(), '\n');
	EXPECT_EQ(cut.substr(0, cut.size() - 1), name.substr(0, cut.size() - 1)) << "a cut text, then the line feed";
	EXPECT_FALSE(fgets(line, sizeof line, fp));
	fclose(fp);
}

} // namespace
