// What both programs print about their files: names shown as one line,
// the reason a name cannot be opened, and a failure as one line.
#include "message.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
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

struct open_case {
	const char *name;
	const char *file;
	int err;
	std::string want;
};

const std::string no_wildcards =
	"this program does not expand wildcards (* and ?), and no file has this name: name each file";

const open_case open_cases[] = {
	{"a name that is not there", "none.ips", ENOENT, strerror(ENOENT)},
	{"a pattern that matched nothing", "*.ips", ENOENT, no_wildcards},
	{"a ? that matched nothing", "game?.ips", ENOENT, no_wildcards},
	// Windows refuses * and ? in a name with this.
	{"a pattern as Windows refuses it", "*.ips", EINVAL,
	 "this program does not expand wildcards (* and ?): name each file"},
	{"a file named with a * that cannot be read", "*.ips", EACCES, strerror(EACCES)},
};

TEST(message, open_failures)
{
	for (const open_case &c : open_cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(open_failure(c.file, c.err), c.want);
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
