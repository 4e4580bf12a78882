// Every BPS and UPS patch in the real releases given (zips, read by the
// checker's own reader): its header and its own CRC32 read, and applied
// to a source of zeros of the size it names, no action reaches outside
// the files. Without the ROMs, the result cannot be the target: that is
// the one ending expected.
#include "delta.h"
#include "unpack.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::string folder;

TEST(delta_real, every_patch_reads_and_stays_in_bounds)
{
	std::vector<std::string> zips;
	DIR *d = opendir(folder.c_str());
	ASSERT_NE(d, nullptr) << folder;
	while (dirent *e = readdir(d)) {
		std::string n = e->d_name;
		if (n.size() > 4 && n.compare(n.size() - 4, 4, ".zip") == 0)
			zips.push_back(folder + "/" + n);
	}
	closedir(d);
	int seen = 0;
	for (const std::string &z : zips) {
		std::vector<archive_file> files;
		std::string why;
		if (!unpack_file(z.c_str(), files, why))
			continue;
		for (const archive_file &f : files) {
			delta_info info;
			if (!f.unread.empty() || !read_delta(f.bytes.data(), f.bytes.size(), info))
				continue;
			SCOPED_TRACE(z + ": " + f.path);
			seen++;
			std::vector<unsigned char> zeros(size_t(info.source_size)), target;
			EXPECT_EQ(apply_delta(f.bytes.data(), f.bytes.size(), info, zeros.data(), zeros.size(), target),
			          delta_bad_target);
			EXPECT_EQ(target.size(), info.target_size);
		}
	}
	EXPECT_GT(seen, 0) << "no BPS or UPS patch in " << folder;
}

} // namespace

int main(int argc, char **argv)
{
	testing::InitGoogleTest(&argc, argv);
	if (argc != 2) {
		fprintf(stderr, "usage: %s <folder of release zips>\n", argv[0]);
		return 2;
	}
	folder = argv[1];
	return RUN_ALL_TESTS();
}
