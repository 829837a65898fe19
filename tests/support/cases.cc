// Table rows that run diff on a pair of small files.
#include "tests/support/cases.h"

#include "tests/support/files.h"

// Runs diff from inside the scratch directory, so its headers and messages name the operands as
// plain "a" and "b", not by a path that expected output could not spell out.
run_result run_diff_on_pair(std::string const &file0, std::string const &file1,
                            std::vector<std::string> const &args,
                            std::vector<std::string> const &env) {
  scratch_dir dir;
  dir.write("a", file0);
  dir.write("b", file1);
  run_options o;
  o.argv0 = "diff";
  o.args = args;
  o.args.push_back("a");
  o.args.push_back("b");
  o.cwd = dir.path();
  o.env = env;
  return run_program("diff", o);
}

void expect_run(run_result const &r, std::string const &out, std::string const &err, int status) {
  // EXPECT rather than ASSERT, so one failing run reports every mismatch together.
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.out, out);
  EXPECT_EQ(r.err, err);
  EXPECT_EQ(r.status, status);
}
