// What the program says, as the tests expect it.
#ifndef TESTS_TEXTS_H
#define TESTS_TEXTS_H

#include <cstddef>
#include <string>

inline const std::string heading = "CHUNK | BEFORE          | AFTER           | RLE   \n";
inline const std::string invalid = "invalid input file.\n\n";

inline std::string clash_line(size_t chunk)
{
	return "chunk " + std::to_string(chunk) +
	       " cannot be moved to 454f46: its offset would read as the end marker";
}

#endif
