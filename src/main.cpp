// ips-headerless: converts an IPS patch made for a file that carries a
// 512-byte header into a patch for the same file without that header.
#include "convert.h"
#include "platform.h"

#include <cstdio>

int main(int argc, char **argv)
{
	if (!ready_standard_streams())
		return exit_fail;
	argv = utf8_args(argc, argv);
	if (argc < 3) {
		printf("usage: %s <input.ips> <output.ips>\n", argc > 0 ? argv[0] : "ips-headerless");
		return exit_ok;
	}
	return convert(argv[1], argv[2]);
}
