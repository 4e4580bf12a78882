// Fuzzes the checker in one process: every input is gathered twice by
// gather_patch and once record by record (without its queue), and judged,
// and the judgement must keep its promises: the same every time, never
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
#include <unistd.h>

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
		    a.clues[i].text != b.clues[i].text || strcmp(a.clues[i].rule, b.clues[i].rule) != 0)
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

	judgement j = judge(a);
	check(same(j, judge(a)), "judged twice, the judgements differ");
	check(same(j, judge(b)), "gathered twice, the judgements differ");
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
