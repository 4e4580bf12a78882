// What the page shows of a conversion, as data the converter gives when it
// is asked (IPS_HEADERLESS_RESULTS names the file): how it ended, how many
// records of each kind it moved, cut or dropped, and a picture of where
// they lay. The report itself stays as it is; the page reads none of its
// rows, as a report has millions of them.
#ifndef SUMMARY_H
#define SUMMARY_H

#include "ips_record.h"

#include <cstdint>
#include <cstdio>

// The picture: bins over [0, span), span doubling (and bins merging) to
// hold the last byte written; and the first 4 KiB, the header with it, in
// bins of 16 bytes. Each bin holds a bit for each kind of record in it.
const int summary_bins = 512, summary_start_bins = 256;
enum { summary_moved = 1, summary_cut = 2, summary_dropped = 4 };

struct summary {
	const char *ending = "unread";
	uint64_t records = 0, moved = 0, cut = 0, dropped = 0;
	uint32_t span = 0x400, extent = 0;
	unsigned char bins[summary_bins] = {}, start_bins[summary_start_bins] = {};
};

// Counts the record as read (before it moved) and marks where it lay.
void summarize(summary &s, const ips_record &in);

// The summary as lines of "name value" to fp: ending, records, moved, cut,
// dropped, span, extent, then bins and start, one digit 0 to 7 per bin.
void write_summary(FILE *fp, const summary &s);

#endif
