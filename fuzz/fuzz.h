// What the fuzzers share: failing loudly, and a folder for the input.
#ifndef FUZZ_FUZZ_H
#define FUZZ_FUZZ_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// A broken promise: libFuzzer keeps the input that made it.
inline void check(bool ok, const char *what)
{
	if (!ok) {
		fprintf(stderr, "fuzz: %s\n", what);
		abort();
	}
}

// A new folder for the input, memory-backed where there is such a folder:
// the input is written anew every run.
inline std::string fuzz_folder(const char *name)
{
	std::string shm = std::string("/dev/shm/") + name + "-XXXXXX", tmp = std::string("/tmp/") + name + "-XXXXXX";
	std::string &tmpl = access("/dev/shm", W_OK) == 0 ? shm : tmp;
	check(mkdtemp(&tmpl[0]) != nullptr, "cannot make a folder");
	return tmpl;
}

#endif
