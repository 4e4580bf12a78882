// The tables of the 8-bit codings a readme may be written in, made by
// tools/charsets from Python's codecs into charsets.cpp.
#ifndef CHARSETS_H
#define CHARSETS_H

#include <cstdint>

// The JIS rows cp932 reaches (EUC-JP uses the first 94 of them).
const unsigned jis_row_count = 120;
extern const uint16_t cp1252_high[32];
extern const uint16_t cp437_high[128];
extern const uint16_t jis_rows[jis_row_count * 94];

#endif
