// Archives made at test time by 7-Zip (p7zip-full), read by the checker's
// reader and compared byte for byte: a Deflate64 zip with Info-ZIP's unzip,
// which reads method 9 too, and 7z archives of each method real releases
// use with the files they were made of. Arguments: 7z, then unzip.
#include "unpack.h"

#include "patch.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::string seven_zip, unzip;

std::string sh_quoted(const std::string &s)
{
	return "'" + s + "'";
}

// What a shell command prints, and whether it exited 0.
bool output_of(const std::string &cmd, std::string &out)
{
	FILE *fp = popen(cmd.c_str(), "r");
	if (!fp)
		return false;
	out = slurp_stream(fp);
	return pclose(fp) == 0;
}

struct folder {
	std::string path;
	folder()
	{
		char t[] = "/tmp/ips-unpack-XXXXXX";
		path = mkdtemp(t);
	}
	~folder() { std::filesystem::remove_all(path); }
};

// Files that make a deflater use what Deflate64 adds: matches farther back
// than 32 KiB and longer than 258 bytes.
std::vector<std::pair<std::string, std::string>> release_files()
{
	std::string noise;
	uint32_t x = 12345;
	for (int i = 0; i < 40000; i++) {
		x = x * 1103515245 + 12345;
		noise += char(x >> 24);
	}
	std::string far = noise + std::string(1000, 'z') + noise + noise.substr(0, 3000);
	std::string patch = magic + plain(0x8000, noise.substr(0, 5000)) + rle(0x20000, 4000, 0xFF) + marker;
	return {{"readme.txt", "Apply this patch only to an unheadered ROM.\n"},
	        {"far.bin", far},
	        {"Game (unheadered).ips", patch},
	        {"empty.txt", ""}};
}

void write_files(const folder &dir, const std::vector<std::pair<std::string, std::string>> &files)
{
	for (const auto &f : files) {
		FILE *fp = fopen((dir.path + "/" + f.first).c_str(), "wb");
		ASSERT_TRUE(fp);
		fwrite(f.second.data(), 1, f.second.size(), fp);
		fclose(fp);
	}
}

std::string names_of(const std::vector<std::pair<std::string, std::string>> &files)
{
	std::string s;
	for (const auto &f : files)
		s += " " + sh_quoted(f.first);
	return s;
}

TEST(unpack_tools, deflate64_as_unzip_reads_it)
{
	folder dir;
	auto files = release_files();
	write_files(dir, files);
	std::string out, zip = dir.path + "/r.zip";
	ASSERT_TRUE(output_of("cd " + sh_quoted(dir.path) + " && " + sh_quoted(seven_zip) + " a -tzip -mm=Deflate64 r.zip" +
	                          names_of(files) + " 2>&1",
	                      out))
		<< out;
	std::string listed;
	ASSERT_TRUE(output_of(sh_quoted(unzip) + " -v " + sh_quoted(zip), listed));
	EXPECT_NE(listed.find("Def64"), std::string::npos) << "7z did not use Deflate64:\n" << listed;
	std::vector<archive_file> got;
	std::string why;
	ASSERT_TRUE(unpack_file(zip.c_str(), got, why)) << why;
	ASSERT_EQ(got.size(), files.size());
	for (const archive_file &f : got) {
		SCOPED_TRACE(f.path);
		std::string theirs;
		ASSERT_TRUE(output_of(sh_quoted(unzip) + " -p " + sh_quoted(zip) + " " + sh_quoted(f.path), theirs));
		EXPECT_EQ(std::string(f.bytes.begin(), f.bytes.end()), theirs);
	}
}

TEST(unpack_tools, seven_zip_methods)
{
	// LZMA2 is 7-Zip's own; LZMA, PPMd and BCJ2 (for programs) are in older
	// releases, and a solid block holds several files in one stream.
	const char *methods[] = {"-m0=LZMA2", "-m0=LZMA", "-m0=PPMd", "-m0=BCJ2 -m1=LZMA", "-m0=BZip2", "-ms=off"};
	auto files = release_files();
	for (const char *m : methods) {
		SCOPED_TRACE(m);
		folder dir;
		write_files(dir, files);
		std::string out, archive = dir.path + "/r.7z";
		ASSERT_TRUE(output_of("cd " + sh_quoted(dir.path) + " && " + sh_quoted(seven_zip) + " a -t7z " + m + " r.7z" +
		                          names_of(files) + " 2>&1",
		                      out))
			<< out;
		std::vector<archive_file> got;
		std::string why;
		bool ok = unpack_file(archive.c_str(), got, why);
		if (!unpack_reads(pack_7z)) {
			EXPECT_FALSE(ok);
			EXPECT_NE(why.find("unpack it and give its files"), std::string::npos) << why;
			continue;
		}
		ASSERT_TRUE(ok) << why;
		ASSERT_EQ(got.size(), files.size());
		for (const archive_file &f : got) {
			SCOPED_TRACE(f.path);
			bool found = false;
			for (const auto &mine : files)
				if (mine.first == f.path) {
					found = true;
					EXPECT_EQ(std::string(f.bytes.begin(), f.bytes.end()), mine.second);
				}
			EXPECT_TRUE(found);
		}
	}
}

TEST(unpack_tools, a_seven_zip_file_past_64_mib_is_listed_not_read)
{
	// The bounds hold for libarchive's formats too: a 7z whose file is
	// past 64 MiB is listed, not read.
	if (!unpack_reads(pack_7z))
		GTEST_SKIP() << "this build reads no 7z";
	// A whole number of 64 KiB, and one byte more: libarchive skips them
	// in two ways.
	for (size_t size : {size_t(65) << 20, (size_t(65) << 20) + 1}) {
		SCOPED_TRACE(size);
		folder dir;
		std::string big(size, '\0');
		write_files(dir, {{"big.bin", big}, {"p.ips", magic + marker}});
		std::string out;
		ASSERT_TRUE(output_of("cd " + sh_quoted(dir.path) + " && " + sh_quoted(seven_zip) + " a -t7z r.7z big.bin p.ips 2>&1", out))
			<< out;
		std::vector<archive_file> got;
		std::string why;
		ASSERT_TRUE(unpack_file((dir.path + "/r.7z").c_str(), got, why)) << why;
		ASSERT_EQ(got.size(), 2u);
		for (const archive_file &f : got)
			if (f.path == "big.bin") {
				EXPECT_TRUE(f.bytes.empty());
				EXPECT_NE(f.unread.find("larger than 64 MiB"), std::string::npos) << f.unread;
			} else {
				EXPECT_EQ(std::string(f.bytes.begin(), f.bytes.end()), magic + marker);
			}
	}
}

} // namespace

int main(int argc, char **argv)
{
	testing::InitGoogleTest(&argc, argv);
	if (argc != 3) {
		fprintf(stderr, "usage: unpack_tools_test 7z unzip\n");
		return 2;
	}
	seven_zip = argv[1];
	unzip = argv[2];
	return RUN_ALL_TESTS();
}
