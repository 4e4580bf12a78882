// Fuzzes the reader of a release's archive in memory: any input is read or
// refused, within the bounds, with a reason; what it reads
// is the same every time; and a document's text is read without fault.
// Inputs that begin as a zip are the ones that reach past the first check.
#include "fuzz.h"
#include "unpack.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p, size_t n)
{
	std::vector<archive_file> files, again;
	std::string why, why_again;
	bool ok = unpack(p, n, files, why);
	check(unpack(p, n, again, why_again) == ok && why == why_again, "not the same twice");
	if (!ok) {
		// (A name in it may hold a line feed: the program shows it escaped.)
		check(!why.empty(), "a refusal that does not say why");
		check(files.empty(), "files kept beside a refusal");
	} else {
		check(files.size() <= files_most, "more files than the bound");
		uint64_t total = 0;
		for (size_t i = 0; i < files.size(); i++) {
			check(files[i].bytes.size() <= entry_most, "a file past the bound");
			check(files[i].bytes == again[i].bytes && files[i].path == again[i].path, "not the same twice");
			check(files[i].unread.empty() || files[i].bytes.empty(), "bytes kept of a file not read");
			total += files[i].bytes.size();
		}
		check(total <= all_most, "more bytes than the bound");
	}
	std::string text;
	document_text(p, n, text);
	return 0;
}
