// The chunk report: its heading, then one row per record read, before and
// after the move.
#ifndef REPORT_H
#define REPORT_H

#include "ips_record.h"
#include "stream.h"

#include <cinttypes>
#include <cstddef>

// What the rows look like; format_row writes exactly this, filled with the
// chunk number, the two ranges and "Y" or "N" for an RLE record.
const char row_format[] = "%5" PRIu64 " | %06x - %06x | %06x - %06x | %s\n";
const char heading_format[] = "%-5s | %-15s | %-15s | %-6s\n";

// Longest row: a chunk number of 20 digits and four of 7 hex digits. The
// report's writer holds at least this many bytes.
const size_t row_max = 80;

void report_heading(writer &w);
void report_row(writer &w, uint64_t chunkno, const ips_record &in, const ips_record &out);

// Writes the row of chunk chunkno into buf, which holds row_max bytes;
// returns its length. A row is printed for every record, so this does
// without printf's parsing of the format each time.
size_t format_row(char *buf, uint64_t chunkno, const ips_record &in, const ips_record &out);

#endif
