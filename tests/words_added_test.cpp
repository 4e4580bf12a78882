// The checker built with one more language, Dutch, and one more English
// word of failure, given as data alone (tests/words_added): the reader
// reads them, with no change to its code.
#include "readme.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string read(const std::string &text)
{
	std::string s;
	for (const statement &st : readme_statements(text, {}))
		s += std::string(s.empty() ? "" : "; ") + (st.way == points_with ? "with" : "without");
	return s;
}

TEST(words_added, a_language_added_by_its_file_is_read)
{
	EXPECT_EQ(read("Gebruik een ROM zonder header."), "without");
	EXPECT_EQ(read("Deze patch werkt niet met een ROM met header."), "without");
}

TEST(words_added, a_word_added_to_a_file_is_read)
{
	EXPECT_EQ(read("A headered ROM fizzles at the title screen."), "without");
}

} // namespace
