#include "releases.h"

#include "platform.h"

bool is_archive(const char *name)
{
	unsigned char head[8];
	int fd = open_for_size(name);
	if (fd < 0)
		return false;
	long got = read_file(fd, head, sizeof head);
	close_file(fd);
	return got > 0 && packing_of(head, size_t(got)) != pack_none;
}

// A file whole, up to the largest entry an archive's is compared with.
static bool read_whole(const char *name, std::vector<unsigned char> &bytes)
{
	int fd = open_input(name);
	uint64_t size;
	if (fd < 0)
		return false;
	bool ok = size_of(fd, size) && size <= entry_most;
	if (ok) {
		bytes.resize(size_t(size));
		for (size_t got = 0; ok && got < bytes.size();) {
			long k = read_file(fd, bytes.data() + got, bytes.size() - got);
			ok = k > 0;
			got += ok ? size_t(k) : 0;
		}
	}
	close_file(fd);
	return ok;
}

bool release_files(const std::vector<std::string> &release, const std::vector<unsigned char> *mine,
                   std::vector<release_file> &files, std::vector<std::vector<archive_file>> &unpacked,
                   std::string &my_path, std::string &failed, std::string &why)
{
	// Entries are pointed to: no archive's list may move once filled.
	unpacked.reserve(unpacked.size() + release.size());
	bool placed = false;
	for (const std::string &f : release) {
		if (!is_archive(f.c_str())) {
			files.push_back({f, nullptr, ""});
			continue;
		}
		unpacked.emplace_back();
		std::vector<archive_file> &inside = unpacked.back();
		if (!unpack_file(f.c_str(), inside, why)) {
			failed = f;
			return false;
		}
		if (is_document(inside)) {
			// A Word or OpenDocument readme: one file, read as one.
			inside.clear();
			files.push_back({f, nullptr, ""});
			continue;
		}
		const archive_file *me = nullptr;
		for (const archive_file &a : inside)
			if (!placed && mine && a.unread.empty() && a.bytes == *mine)
				me = &a;
		if (me) {
			placed = true;
			my_path = me->path;
		}
		for (const archive_file &a : inside)
			if (&a != me)
				files.push_back({me ? a.path : f + "/" + a.path, &a.bytes, a.unread});
	}
	return true;
}

bool read_patch_release(const char *patch_path, const std::vector<std::string> &release, patch_release &pr,
                        std::string &failed, std::string &why)
{
	bool any_archive = false;
	for (const std::string &f : release)
		any_archive = any_archive || is_archive(f.c_str());
	// The patch is compared with the archives' entries, to find where in
	// one of them it is.
	bool held = any_archive && read_whole(patch_path, pr.mine);
	std::string my_path = patch_path;
	bool read = release_files(release, held ? &pr.mine : nullptr, pr.files, pr.unpacked, my_path, failed, why);
	pr.patch = {my_path, held ? &pr.mine : nullptr, ""};
	return read;
}
