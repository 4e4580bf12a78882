// Running the built program from the tests, in a folder of its own.
#ifndef TESTS_RUN_H
#define TESTS_RUN_H

#include "patch.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The program, perhaps behind a runner such as valgrind: the test's arguments.
inline std::vector<std::string> command;

// Where the program's standard output goes: a pipe read to its end; a pipe
// whose reader goes away at once; a non-blocking pipe whose reader starts
// late; nowhere, with standard input closed too; a full device; the output
// file itself, as "> out.ips" would, or as ">> out.ips" would, alone and
// with standard error too; the input, as ">> in.ips" would; the input with
// standard error too, as ">> in.ips 2>&1" would.
enum class report_to { pipe, gone, slow, closed, full, output, output_appended, output_with_errors, input, input_with_errors };

// Whether the program is a Windows one, run under Wine.
inline bool windows_program()
{
	const std::string &p = command.back();
	return p.size() > 4 && p.compare(p.size() - 4, 4, ".exe") == 0;
}

// The program's name as it sees itself: Wine shows it a path on drive Z:.
inline std::string invoked_name()
{
	std::string name = command.back();
	if (!windows_program())
		return name;
	for (char &c : name)
		if (c == '/')
			c = '\\';
	return "Z:" + name;
}

inline void spit(const std::string &path, const std::string &bytes)
{
	FILE *fp = fopen(path.c_str(), "wb");
	ASSERT_TRUE(fp) << path;
	fwrite(bytes.data(), 1, bytes.size(), fp);
	fclose(fp);
}

inline bool exists(const std::string &path)
{
	struct stat st;
	return lstat(path.c_str(), &st) == 0;
}

struct result {
	int status;
	std::string report;
	std::string errors;
};

// Runs the command with args in dir, behind the wrapper's arguments if any;
// standard error goes to a file there.
inline result run_once(const std::string &dir, const std::vector<std::string> &args, report_to to,
                       const std::vector<std::string> &wrapper = {})
{
	int fd[2];
	if (pipe(fd) != 0)
		return {-1, "", "pipe failed"};
	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init(&fa);
	posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
	posix_spawn_file_actions_addopen(&fa, 2, "stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
	if (to == report_to::slow)
		fcntl(fd[1], F_SETFL, O_NONBLOCK);
	if (to == report_to::pipe || to == report_to::gone || to == report_to::slow)
		posix_spawn_file_actions_adddup2(&fa, fd[1], 1);
	else if (to == report_to::full)
		posix_spawn_file_actions_addopen(&fa, 1, "/dev/full", O_WRONLY, 0);
	else if (to == report_to::output)
		posix_spawn_file_actions_addopen(&fa, 1, "out.ips", O_WRONLY | O_CREAT | O_TRUNC, 0644);
	else if (to == report_to::output_appended || to == report_to::output_with_errors)
		posix_spawn_file_actions_addopen(&fa, 1, "out.ips", O_WRONLY | O_APPEND, 0);
	else if (to == report_to::input || to == report_to::input_with_errors)
		posix_spawn_file_actions_addopen(&fa, 1, "in.ips", O_WRONLY | O_APPEND, 0);
	else {
		posix_spawn_file_actions_addclose(&fa, 0);
		posix_spawn_file_actions_addclose(&fa, 1);
	}
	if (to == report_to::input_with_errors || to == report_to::output_with_errors)
		posix_spawn_file_actions_adddup2(&fa, 1, 2);
	posix_spawn_file_actions_addclose(&fa, fd[0]);
	posix_spawn_file_actions_addclose(&fa, fd[1]);

	std::vector<char *> argv;
	for (const std::string &a : wrapper)
		argv.push_back(const_cast<char *>(a.c_str()));
	for (const std::string &a : command)
		argv.push_back(const_cast<char *>(a.c_str()));
	for (const std::string &a : args)
		argv.push_back(const_cast<char *>(a.c_str()));
	argv.push_back(nullptr);
	pid_t pid;
	int failed = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&fa);
	close(fd[1]);
	if (to == report_to::gone)
		close(fd[0]);
	result r{-1, "", ""};
	if (to == report_to::slow)
		usleep(300000); // the program fills the pipe and must wait for room
	char buf[4096];
	if (to != report_to::gone) {
		for (ssize_t n; (n = read(fd[0], buf, sizeof buf)) > 0;)
			r.report.append(buf, size_t(n));
		close(fd[0]);
	}
	if (failed)
		return {-1, r.report, "cannot start " + command[0]};
	int ws;
	waitpid(pid, &ws, 0);
	r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
	r.errors = slurp(dir + "/stderr.txt");
	return r;
}

// As run_once, but a run that Wine failed to start is run again. With its
// output in a pipe and its errors in a file, none of the programs ends with
// status 1 having printed nothing, or only Wine's own words; once in some
// thousand runs on a busy machine Wine did.
inline result run(const std::string &dir, const std::vector<std::string> &args, report_to to,
                  const std::vector<std::string> &wrapper = {})
{
	auto wine_failed = [&](const result &r) {
		return to == report_to::pipe && windows_program() && r.status == 1 && r.report.empty() &&
		       (r.errors.empty() || r.errors.compare(0, 4, "wine") == 0);
	};
	result r = run_once(dir, args, to, wrapper);
	for (int again = 0; again < 2 && wine_failed(r); again++) {
		fprintf(stderr, "Wine ended with status 1 and printed %s; run again\n",
		        r.errors.empty() ? "nothing" : r.errors.c_str());
		r = run_once(dir, args, to, wrapper);
	}
	return r;
}

// A fresh folder for one case, removed afterwards.
struct scratch_dir {
	std::string path;
	scratch_dir()
	{
		char tmpl[] = "/tmp/ips-cli-XXXXXX";
		path = mkdtemp(tmpl) ? tmpl : "";
	}
	~scratch_dir()
	{
		std::error_code e;
		if (!path.empty() && std::filesystem::remove_all(path, e) == static_cast<std::uintmax_t>(-1))
			fprintf(stderr, "cannot remove %s: %s\n", path.c_str(), e.message().c_str());
	}
};

// A test program's main: its arguments after GoogleTest's are the command.
inline int run_tests(int argc, char **argv)
{
	testing::InitGoogleTest(&argc, argv);
	if (argc < 2) {
		fprintf(stderr, "usage: %s PROGRAM [ARG...]\n", argv[0]);
		return 2;
	}
	command.assign(argv + 1, argv + argc);
	return RUN_ALL_TESTS();
}

#endif
