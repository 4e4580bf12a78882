// The checker's words: the tables the build makes are those of the files
// of words, each part and each word in its place; and a word or a language
// given by data alone is read (words_added_test, built from the same files
// and tests/words_added).
#include "readme.h"
#include "words.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct data_line {
	std::string part;
	std::vector<std::string> words;
};

// A file of words, as cmake/words.cmake reads it.
std::vector<data_line> read_words(const std::string &path, std::string &name)
{
	std::ifstream in(path);
	std::vector<data_line> lines;
	std::string l;
	while (std::getline(in, l)) {
		std::istringstream ws(l);
		data_line d;
		if (!(ws >> d.part) || d.part[0] == '#')
			continue;
		std::string w;
		while (ws >> w)
			d.words.push_back(w);
		if (d.part == "name")
			name = d.words.empty() ? "" : l.substr(l.find(d.words[0]));
		else if (d.part != "spaced" && d.part != "fallback")
			lines.push_back(d);
	}
	return lines;
}

std::vector<std::string> files_in(const std::string &dir)
{
	std::vector<std::string> out;
	if (DIR *d = opendir(dir.c_str())) {
		while (dirent *e = readdir(d)) {
			std::string n = e->d_name;
			if (n.size() > 4 && n.substr(n.size() - 4) == ".txt")
				out.push_back(dir + "/" + n);
		}
		closedir(d);
	}
	return out;
}

TEST(words, the_tables_are_the_files_of_words)
{
	std::vector<std::string> files = files_in(WORDS_DIR);
	ASSERT_FALSE(files.empty());
	EXPECT_EQ(size_t(languages.end() - languages.begin()), files.size());
	for (const std::string &path : files) {
		SCOPED_TRACE(path);
		std::string name;
		std::vector<data_line> lines = read_words(path, name);
		const language *lang = nullptr;
		for (const language &l : languages)
			if (name == l.name)
				lang = &l;
		ASSERT_NE(lang, nullptr);
		// Each part's words in the order the file gives them, over its lines.
		for (const part_name &p : word_parts) {
			std::vector<std::string> want, got;
			for (const data_line &d : lines)
				if (d.part == p.name)
					want.insert(want.end(), d.words.begin(), d.words.end());
			for (const char *w : lang->*p.set)
				got.push_back(w);
			EXPECT_EQ(got, want) << p.name;
		}
		// And no line of a part the checker does not have.
		for (const data_line &d : lines) {
			bool known = false;
			for (const part_name &p : word_parts)
				known |= d.part == p.name;
			EXPECT_TRUE(known) << d.part;
		}
	}
}

} // namespace
