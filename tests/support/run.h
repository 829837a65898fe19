// Running a built program as a test would from a shell: arguments, stdin
// bytes, environment, working directory and a time limit; the result is
// stdout, stderr and the exit status (or the signal that ended it).
#pragma once

#include <string>
#include <vector>

// 1 in sanitizer builds (LW_SANITIZE, LW_FUZZ): their shadow memory needs far
// more address space than any useful RLIMIT_AS, so tests that set
// address_space_limit skip themselves there.
#ifndef LW_SANITIZED
#define LW_SANITIZED 0
#endif

struct run_options {
  std::vector<std::string> args;  // argv[1..]
  std::string stdin_data;         // bytes fed to stdin
  bool close_stdin = false;       // run with descriptor 0 closed
  std::string stdin_path;         // when set, stdin is this file instead
  long long stdin_offset = 0;     // with stdin_path: the read position stdin starts at
  std::string stdout_path;        // when set, stdout goes to this file (e.g. /dev/full)
  bool close_stdout = false;      // run with descriptor 1 closed
  bool close_stdout_reader = false;  // stdout is a pipe whose reader is gone
  // stderr into the same pipe as stdout (2>&1): out holds both, in order
  bool merge_stderr = false;
  bool ignore_sigpipe = false;    // start the child with SIGPIPE ignored
  std::vector<std::string> env;   // NAME=VALUE added or replaced; "NAME" alone removes
  bool clear_env = false;         // start from an empty environment (PATH kept)
  std::string cwd;                // working directory; empty: the test's own
  int timeout_seconds = 60;       // the child is killed after this long
  long long address_space_limit = 0;  // RLIMIT_AS in bytes; 0: none
  std::string argv0;              // argv[0]; empty: the program path
};

struct run_result {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;   // the signal that ended it, or 0
  bool timed_out = false;
};

// Path of a program built into the build's bin directory.
std::string bin_path(std::string const &name);

// Runs PROGRAM (a path, or a bare name looked up in the build's bin
// directory) with OPTIONS. The build's bin directory comes first on PATH so
// that programs that start diff find this project's.
run_result run_program(std::string const &program, run_options const &options);

// The path of PROGRAM found on the search path, or "" when it is missing
// (tests that need a tool skip then).
std::string find_on_path(std::string const &program);

// The ASAN_OPTIONS entry for a program run under strace: the leak check of
// sanitizer builds cannot work under ptrace and would fail the run.
std::string asan_options_under_ptrace();

// Convenience: run with arguments only.
run_result run_program(std::string const &program, std::vector<std::string> const &args);
