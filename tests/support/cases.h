// Table rows that run a program and check its stdout, stderr and status
// byte for byte; rows that run diff on a pair of small files written to a
// fresh scratch directory as "a" and "b".
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/run.h"

// Runs diff (argv[0] "diff") with ARGS and then the operands "a" and "b" in
// a fresh scratch directory that holds FILE0 as "a" and FILE1 as "b"; ENV
// as in run_options.
run_result run_diff_on_pair(std::string const &file0, std::string const &file1,
                            std::vector<std::string> const &args,
                            std::vector<std::string> const &env = {});

// The environment of the command-line tables: the C locale's messages,
// untranslated, without POSIXLY_CORRECT.
inline std::vector<std::string> const cli_env = {"LC_ALL=C", "LANGUAGE", "POSIXLY_CORRECT"};

// Checks that R ran to its end with exactly OUT, ERR and STATUS.
void expect_run(run_result const &r, std::string const &out, std::string const &err, int status);

// A row of a two-file table whose stderr is most often empty.
struct pair_case {
  char const *name;
  std::string file0;              // written to "a"
  std::string file1;              // written to "b"
  std::vector<std::string> args;  // operands a and b are appended
  std::string out;
  int status;
  std::string err = "";
  std::vector<std::string> env = {};  // NAME=VALUE for the run
};

// Runs each row of CASES on its pair and checks it, the row's name traced.
// A row has name, file0, file1, args (operands a and b are appended), out
// and status; where its type has err, stderr must be that (otherwise
// empty); where it has env, that is added after BASE_ENV. ALSO, when set,
// checks more of each run.
template <class Case>
void run_pair_cases(std::vector<Case> const &cases, std::vector<std::string> const &base_env = {},
                    std::function<void(run_result const &)> const &also = {}) {
  for (Case const &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> env = base_env;
    if constexpr (requires { c.env; }) env.insert(env.end(), c.env.begin(), c.env.end());
    run_result r = run_diff_on_pair(c.file0, c.file1, c.args, env);
    if constexpr (requires { c.err; })
      expect_run(r, c.out, c.err, c.status);
    else
      expect_run(r, c.out, "", c.status);
    if (also) also(r);
  }
}
