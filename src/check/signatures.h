// What a file is, told by its first bytes: one table of the signatures the
// checker knows, for the release's patches and for the files a readme
// reader must not take for text.
#ifndef SIGNATURES_H
#define SIGNATURES_H

#include <cstddef>

enum content_kind {
	content_ips,      // an IPS patch
	content_bps,      // a BPS patch
	content_ups,      // a UPS patch
	content_xdelta,   // VCDIFF, as xdelta writes it
	content_rtf,      // Rich Text: a readme, in its own markup
	content_compound, // an OLE compound file: a Word 97 document, or a spreadsheet, an installer
	content_binary,   // a picture, an archive, a program, a PDF: never text
};

struct file_signature {
	const char *magic;
	size_t len;
	content_kind kind;
};

// The row whose signature the n bytes at p begin with, or null.
const file_signature *signature_of(const unsigned char *p, size_t n);

#endif
