// Fuzzes what the checker reads of a ROM's identity: the hashes a readme's
// text names, a BPS or UPS file's CRC32s, and the ROM's hashes and internal
// header, each against its promises: every hash named has the digits of its
// kind, in upper case; the hashes of a file are the same in pieces of any
// size; and the lines said of them are single lines.
#include "digest.h"
#include "fuzz.h"
#include "hashes.h"
#include "rom.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

static std::string rom_path;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	rom_path = fuzz_folder("ips-identity-fuzz") + "/rom.sfc";
	return 0;
}

static bool one_line(const std::string &s)
{
	return s.find('\n') == std::string::npos && s.find('\r') == std::string::npos;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p, size_t n)
{
	std::string text((const char *)p, n);
	std::vector<named_hash> named = hashes_in_text(text, {"game.ips", "game-rev1.ips"}, "readme.txt");
	for (const named_hash &h : sibling_hashes(p, n, "game.bps"))
		named.push_back(h);
	static const size_t digits[] = {8, 32, 40};
	for (const named_hash &h : named) {
		check(h.hex.size() == digits[h.kind], "a hash of the wrong length for its kind");
		for (char c : h.hex)
			check((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'), "a hash that is not upper-case hex");
		check(one_line(h.quote), "a quote of more than one line");
	}

	// The input as a ROM: read from a file, and hashed in two pieces.
	int fd = open(rom_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	check(fd >= 0 && write(fd, p, n) == ssize_t(n), "cannot write the ROM");
	close(fd);
	fd = open(rom_path.c_str(), O_RDONLY);
	rom_identity id;
	check(read_rom(fd, n, false, id), "cannot read the ROM");
	close(fd);
	digest d;
	digest_start(d);
	digest_add(d, p, n / 3);
	digest_add(d, p + n / 3, n - n / 3);
	hashes h = digest_end(d);
	check(h.crc32 == id.whole.crc32 && memcmp(h.md5, id.whole.md5, 16) == 0 && memcmp(h.sha1, id.whole.sha1, 20) == 0,
	      "the hashes differ in pieces");
	rom_match m = match_rom(id, named);
	if (m.named)
		check(one_line(rom_line(id, m, named)), "a rom: line of more than one line");
	return 0;
}
