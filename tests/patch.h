// Building IPS patches byte by byte for the tests, from the file format alone.
#ifndef TESTS_PATCH_H
#define TESTS_PATCH_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

inline const std::string magic = "PATCH";
inline const std::string marker = "EOF";

inline std::string be16(uint32_t v)
{
	return {char(v >> 8 & 0xFF), char(v & 0xFF)};
}

inline std::string be24(uint32_t v)
{
	return {char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
}

inline std::string plain(uint32_t off, const std::string &payload)
{
	return be24(off) + be16(uint32_t(payload.size())) + payload;
}

inline std::string rle(uint32_t off, uint32_t run, unsigned char fill)
{
	return be24(off) + be16(0) + be16(run) + std::string(1, char(fill));
}

// "00 0A ff" as bytes.
inline std::string hex(const char *s)
{
	std::string bytes;
	char *end;
	for (unsigned long v; (v = strtoul(s, &end, 16)), end != s; s = end)
		bytes += char(v);
	return bytes;
}

// What is left of a stream.
inline std::string slurp_stream(FILE *fp)
{
	std::string s;
	char buf[65536];
	for (size_t n; (n = fread(buf, 1, sizeof buf, fp)) > 0;)
		s.append(buf, n);
	return s;
}

// A whole file, or nothing when it cannot be read.
inline std::string slurp(const std::string &path)
{
	std::string s;
	if (FILE *fp = fopen(path.c_str(), "rb")) {
		s = slurp_stream(fp);
		fclose(fp);
	}
	return s;
}

#endif
