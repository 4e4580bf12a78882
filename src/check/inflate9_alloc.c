/* zlib's decoder of Deflate64 (third_party/zlib/contrib/infback9) falls back
 * on zlib's own allocator, which a system zlib keeps to itself; the build
 * gives it these names instead, the same allocator, so that it links the
 * same against any zlib. */
#include <stdlib.h>

void *ips_zcalloc(void *opaque, unsigned items, unsigned size)
{
	(void)opaque;
	return calloc(items, size);
}

void ips_zcfree(void *opaque, void *ptr)
{
	(void)opaque;
	free(ptr);
}
