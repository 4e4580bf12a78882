// Moving a record past the 512-byte header that the target loses.
#ifndef DETOP_H
#define DETOP_H

#include "copier.h"
#include "ips_record.h"

// Sets out to in moved 0x200 bytes toward the start. What falls inside the
// header is cut away; out.len 0 means nothing of the record remains.
// out.payload points at exactly the kept bytes, among in's, so that a short
// record never carries bytes that a longer one left; an RLE record's fill
// byte goes to out.data[0].
void detop(const ips_record &in, ips_record &out);

#endif
