// Fuzzes the checker in one process: every input is gathered twice by
// gather_patch and once record by record (without its queue), and each is
// judged, and the judgement must keep its promises: the same every time, never
// "with" for a patch that writes an iNES header, "cannot tell" for a cut
// patch, and a verdict only with the weight behind it that the decision
// asks for.
#include "fuzz.h"
#include "verdict.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

// Each evidence takes one large zeroed block, three a run. Under
// AddressSanitizer a large allocation and its free each write the block's
// whole shadow (1.4 MB for 10.75 MiB) on pages faulted in afresh: two thirds
// of a run's time, and 140 runs a second. The link (CMakeLists.txt) sends
// calloc, realloc and free here: a large block, once freed, is kept and
// handed out again to a calloc of its size, zeroed as calloc's are, by
// giving the kernel back only the pages that the run touched. What is lost
// is AddressSanitizer's watch over a kept block between two uses.
extern "C" void *__real_calloc(size_t n, size_t size);
extern "C" void *__real_realloc(void *p, size_t size);
extern "C" void __real_free(void *p);

namespace {
const size_t kept_least = 1 << 20;
struct kept_block {
	void *p;
	size_t size;
	bool in_use;
};
kept_block kept[8];

kept_block *kept_of(void *p)
{
	for (kept_block &b : kept)
		if (p && b.p == p)
			return &b;
	return nullptr;
}

// Zeros, as a fresh calloc's: the whole pages inside the block are given
// back (read again as zeros), the ends that share a page with the
// allocator's own bytes are cleared by hand.
void clear(const kept_block &b)
{
	const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
	uintptr_t from = uintptr_t(b.p), to = from + b.size;
	uintptr_t inner_from = (from + page - 1) & ~(page - 1), inner_to = to & ~(page - 1);
	if (inner_from >= inner_to) {
		memset(b.p, 0, b.size);
		return;
	}
	memset(b.p, 0, inner_from - from);
	memset(reinterpret_cast<void *>(inner_to), 0, to - inner_to);
	check(madvise(reinterpret_cast<void *>(inner_from), inner_to - inner_from, MADV_DONTNEED) == 0,
	      "cannot give back a kept block's pages");
}
} // namespace

extern "C" void *__wrap_calloc(size_t n, size_t size)
{
	if (size && n > SIZE_MAX / size)
		return __real_calloc(n, size);
	size_t total = n * size;
	if (total < kept_least)
		return __real_calloc(n, size);
	for (kept_block &b : kept)
		if (b.p && !b.in_use && b.size == total) {
			b.in_use = true;
			return b.p;
		}
	void *p = __real_calloc(n, size);
	for (kept_block &b : kept)
		if (p && !b.p) {
			b = {p, total, true};
			break;
		}
	return p;
}

extern "C" void __wrap_free(void *p)
{
	if (kept_block *b = kept_of(p)) {
		clear(*b);
		b->in_use = false;
		return;
	}
	__real_free(p);
}

extern "C" void *__wrap_realloc(void *p, size_t size)
{
	kept_block *b = kept_of(p);
	if (!b)
		return __real_realloc(p, size);
	void *q = __real_realloc(nullptr, size);
	if (q) {
		memcpy(q, p, size < b->size ? size : b->size);
		__wrap_free(p);
	}
	return q;
}

static std::string in_path;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	in_path = fuzz_folder("ips-check-fuzz") + "/in.ips";
	return 0;
}

static int gather_file(evidence &e)
{
	int fd = open(in_path.c_str(), O_RDONLY);
	check(fd >= 0, "cannot open the input");
	int got = gather_patch(fd, e);
	close(fd);
	return got;
}

// The same records through gather, one by one, as read_record reads them.
static void gather_records(evidence &e)
{
	static unsigned char buf[1 << 16];
	static ips_record rec;
	int fd = open(in_path.c_str(), O_RDONLY);
	check(fd >= 0, "cannot open the input");
	reader r = make_reader(fd, buf, sizeof buf);
	check(ips_read_magic(r), "no magic on the second reading");
	int got;
	while ((got = read_record(r, rec)) == ips_read)
		check(gather(e, rec), "no room for the evidence");
	if (got == ips_cut || got == ips_cut_offset) {
		e.cut = got;
		if (got == ips_cut)
			e.claimed = {rec.off, rec.off + (rec.len ? rec.len : 1) - 1};
	}
	close(fd);
}

static bool same(const judgement &a, const judgement &b)
{
	if (a.v != b.v || a.clues.size() != b.clues.size())
		return false;
	for (size_t i = 0; i < a.clues.size(); i++)
		if (a.clues[i].way != b.clues[i].way || a.clues[i].weight != b.clues[i].weight ||
		    a.clues[i].text != b.clues[i].text || a.clues[i].rule != b.clues[i].rule)
			return false;
	return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	FILE *fp = fopen(in_path.c_str(), "wb");
	check(fp && fwrite(data, 1, size, fp) == size && fclose(fp) == 0, "cannot write the input");

	evidence a, b, c;
	int got = gather_file(a);
	check(got == gather_file(b), "gathered twice, the outcomes differ");
	bool is_patch = size >= 5 && memcmp(data, "PATCH", 5) == 0;
	check(got == (is_patch ? 0 : 1), "the magic was misread");
	if (got != 0)
		return 0;
	gather_records(c);

	// b's judgement is also a's judged a second time, on evidence that is
	// its equal.
	judgement j = judge(a);
	check(same(j, judge(b)), "gathered or judged twice, the judgements differ");
	check(same(j, judge(c)), "gathered record by record, the judgement differs");

	int with = 0, without = 0;
	for (const clue &k : j.clues) {
		check(k.weight >= 0 && k.weight <= 3, "a weight out of range");
		check((k.weight == 0) == (k.way == points_neither), "a note with weight, or a clue without");
		(k.way == points_with ? with : without) += k.way == points_neither ? 0 : k.weight;
	}
	if (a.ines.count)
		check(j.v != made_with, "\"with\" for a patch that writes an iNES header");
	if (a.cut)
		check(j.v == cannot_tell, "a verdict on a cut patch");
	if (j.v == made_with)
		check(with >= 3 && without <= 1 && with >= 4 * without, "\"with\" without the weight for it");
	if (j.v == made_without)
		check(without >= 3 && with <= 1 && without >= 4 * with, "\"without\" without the weight for it");
	return 0;
}
