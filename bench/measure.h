// Runs a program and measures it: its time and its peak resident size,
// as the benchmarks take them.
#ifndef BENCH_MEASURE_H
#define BENCH_MEASURE_H

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

struct timing {
	double seconds;
	long rss_kib;
};

// Runs argv with its standard output to report, and measures it; any exit
// status up to most is a result, a higher one or a signal a failure.
inline timing measure(const std::vector<std::string> &args, const char *report, int most = 0)
{
	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init(&fa);
	posix_spawn_file_actions_addopen(&fa, 1, report, O_WRONLY | O_CREAT | O_TRUNC, 0644);
	std::vector<char *> argv;
	for (const std::string &a : args)
		argv.push_back(const_cast<char *>(a.c_str()));
	argv.push_back(nullptr);
	timespec t0, t1;
	clock_gettime(CLOCK_MONOTONIC, &t0);
	pid_t pid;
	if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) {
		fprintf(stderr, "bench: cannot run %s\n", argv[0]);
		exit(1);
	}
	int ws;
	rusage ru;
	wait4(pid, &ws, 0, &ru);
	clock_gettime(CLOCK_MONOTONIC, &t1);
	posix_spawn_file_actions_destroy(&fa);
	if (!WIFEXITED(ws) || WEXITSTATUS(ws) > most) {
		fprintf(stderr, "bench: %s failed\n", argv[0]);
		exit(1);
	}
	return {double(t1.tv_sec - t0.tv_sec) + double(t1.tv_nsec - t0.tv_nsec) * 1e-9, ru.ru_maxrss};
}

#endif
