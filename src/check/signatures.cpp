#include "signatures.h"

#include <cstring>

// Each with why it is here where that is not plain: a PDF may be all
// ASCII, and the other binaries are caught by their control bytes anyway,
// but are named so that a short one is not taken for text.
static const file_signature signatures[] = {
	{"PATCH", 5, content_ips},
	{"BPS1", 4, content_bps},
	{"UPS1", 4, content_ups},
	{"\xD6\xC3\xC4", 3, content_xdelta},
	{"{\\rtf", 5, content_rtf},
	{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8, content_compound},
	{"%PDF", 4, content_binary},
	{"\x89PNG", 4, content_binary},
	{"GIF8", 4, content_binary},
	{"\xFF\xD8\xFF", 3, content_binary}, // JPEG
	{"PK\x03\x04", 4, content_binary},   // zip
	{"\x7F" "ELF", 4, content_binary},
	{"Rar!", 4, content_binary},
	{"7z\xBC\xAF", 4, content_binary},
};

const file_signature *signature_of(const unsigned char *p, size_t n)
{
	for (const file_signature &s : signatures)
		if (n >= s.len && memcmp(p, s.magic, s.len) == 0)
			return &s;
	return nullptr;
}
