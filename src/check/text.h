// A readme's bytes as text: which files of a release are readable text,
// and that text as UTF-8, whatever coding or format it was written in.
// Pure functions over bytes, linear in time and memory.
#ifndef TEXT_H
#define TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>

// readme_text reads at most this many bytes of a file: the readmes of real
// releases are under 200 KiB, and what a readme says about the ROM comes
// near its start. A caller need not read more.
const size_t readme_max = 4 << 20;

// What a file of a release is, told by its content: readable text (plain
// text in UTF-8/UTF-16/Shift-JIS/EUC-JP/CP1252, RTF, HTML, Word 97 .doc), or
// not (a binary, a PDF, ...). On true, utf8 holds the text as UTF-8.
bool readme_text(const unsigned char *p, size_t n, std::string &utf8);
// What readme_text returns, without writing the text.
bool is_readme_text(const unsigned char *p, size_t n);

// The code point of the UTF-8 sequence at p (n bytes left), with its
// length in len; len is 0 where the bytes are not strict UTF-8 (overlong,
// a surrogate, cut short). The checker's one reader of UTF-8.
uint32_t utf8_at(const unsigned char *p, size_t n, size_t &len);

// c appended to s as UTF-8.
void put_utf8(std::string &s, uint32_t c);

#endif
