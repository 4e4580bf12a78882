#include "detop.h"

void detop(const ips_record &in, ips_record &out)
{
	int skip = 0; // leading bytes of the record that lie in the header

	out.off = in.off;
	out.len = in.len;
	out.is_rle = in.is_rle;
	if (in.off < header_size) {
		out.off = 0;
		skip = (int)(header_size - in.off);
		out.len = in.len <= skip ? 0 : (uint16_t)(in.len - skip);
	} else {
		out.off = in.off - header_size;
	}

	if (out.len == 0)
		return;
	if (out.is_rle) {
		out.data[0] = in.payload[0];
		out.payload = out.data;
	} else {
		// The kept bytes are where in holds them; nothing needs a copy.
		out.payload = in.payload + skip;
	}
}
