/*
 * Sorts each record by where it lies against the header, counts it, and ORs its kind into two sets
 * of bins, which are later printed as digits.
 */
#include "summary.h"

#include "copier.h"

void summarize(summary &s, const ips_record &in)
{
	uint32_t first = in.off, last = in.len ? in.off + in.len - 1 : in.off;
	// A record that starts inside the header but ends past it is cut; one wholly inside is
	// dropped.
	int bit = first >= header_size ? summary_moved : last >= header_size ? summary_cut : summary_dropped;
	s.records++;
	(bit == summary_moved ? s.moved : bit == summary_cut ? s.cut : s.dropped)++;
	while (last >= s.span) {
		// Merging upward in place works because bin i reads only bins 2i and 2i+1, not yet
		// overwritten. A last byte of 0x900 doubles a span of 0x400 twice, to 0x1000, or 8 bytes a
		// bin.
		for (int i = 0; i < summary_bins / 2; i++)
			s.bins[i] = s.bins[2 * i] | s.bins[2 * i + 1];
		for (int i = summary_bins / 2; i < summary_bins; i++)
			s.bins[i] = 0;
		s.span *= 2;
	}
	uint32_t per = s.span / summary_bins;
	for (uint32_t b = first / per; b <= last / per; b++)
		s.bins[b] |= bit;
	for (uint32_t b = first >> 4; b <= last >> 4 && b < summary_start_bins; b++)
		s.start_bins[b] |= bit;
	if (last + 1 > s.extent)
		s.extent = last + 1;
}

void write_summary(FILE *fp, const summary &s)
{
	fprintf(fp, "ending %s\nrecords %llu\nmoved %llu\ncut %llu\ndropped %llu\nspan %lu\nextent %lu\nbins ",
	        s.ending, (unsigned long long)s.records, (unsigned long long)s.moved, (unsigned long long)s.cut,
	        (unsigned long long)s.dropped, (unsigned long)s.span, (unsigned long)s.extent);
	for (unsigned char b : s.bins)
		fputc('0' + b, fp);
	fputs("\nstart ", fp);
	for (unsigned char b : s.start_bins)
		fputc('0' + b, fp);
	fputc('\n', fp);
}
