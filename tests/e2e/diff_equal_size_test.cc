// Two regular files of one size: compared as bytes first, and large ones
// mapped instead of read. Whatever path a pair takes, diff must say exactly
// what it says when one side comes through a pipe, which is read, never
// mapped and never settled by bytes. The contents are made to sit on the
// edges that matter: a size of whole pages (no room behind the data in the
// file's last page), no final newline, carriage returns, NUL bytes, and
// pairs of one size that differ early or only in their last byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

// Lines of varied length up to about SIZE bytes, then cut or padded to
// exactly SIZE bytes; LAST is the final byte.
std::string text_of_size(size_t size, char last, char const *line_end = "\n") {
  std::string s;
  for (int i = 0; s.size() < size; i++)
    s += "line " + std::to_string(i) + std::string(i % 37, 'x') + line_end;
  s.resize(size);
  s.back() = last;
  return s;
}

struct content_pair {
  char const *title;
  std::string a, b;
};

std::vector<content_pair> content_pairs() {
  size_t const page = 4096;
  size_t const large = 300 * 1024 + 123;  // past the size from which files are mapped
  std::vector<content_pair> pairs;
  auto same = [&](char const *title, std::string const &s) { pairs.push_back({title, s, s}); };
  same("small", "one\ntwo\nthree\n");
  same("small without a final newline", "one\ntwo\nthree");
  same("large", text_of_size(large, '\n'));
  same("large without a final newline", text_of_size(large, 'z'));
  same("large of whole pages", text_of_size(80 * page, '\n'));
  same("large of whole pages without a final newline", text_of_size(80 * page, 'z'));
  same("large with carriage returns", text_of_size(large, '\n', "\r\n"));
  std::string binary = text_of_size(large, '\n');
  binary[100] = '\0';
  same("large with a NUL byte", binary);
  std::string early = text_of_size(large, '\n');
  early[10] = '#';
  pairs.push_back({"large, one size, differing early", text_of_size(large, '\n'), early});
  std::string late = text_of_size(80 * page, '\n');
  late[late.size() - 2] = '#';
  pairs.push_back({"whole pages, one size, differing before the last newline",
                   text_of_size(80 * page, '\n'), late});
  pairs.push_back({"whole pages, one size, differing in the last byte",
                   text_of_size(80 * page, '\n'), text_of_size(80 * page, 'z')});
  return pairs;
}

std::vector<std::vector<std::string>> const option_sets = {
    {},
    {"-u"},
    {"-c"},
    {"-q"},
    {"-s"},
    {"-q", "-s"},
    {"-e"},
    {"-f"},
    {"-n"},
    {"-y", "-W", "60"},
    {"-y", "--suppress-common-lines"},
    {"-D", "NAME"},
    {"--unchanged-line-format=%L", "--old-line-format=", "--new-line-format="},
    {"--unchanged-group-format=", "--changed-group-format=%<"},
    {"-i", "-q"},
    {"-b", "-s"},
    {"--strip-trailing-cr"},
    {"-a", "-u"},
    {"--paginate", "-s"},
};

std::string shown(std::vector<std::string> const &args) {
  std::string s;
  for (auto const &a : args) {
    s += ' ';
    s += a;
  }
  return s;
}

// Runs diff on the files A and B with ARGS, and again with side 0 read
// through a pipe (never mapped, never compared on threads); both runs must
// say the same. Returns the run on the files.
run_result expect_as_read_path(std::string const &a, std::string const &b,
                               std::string const &a_contents, std::vector<std::string> const &args,
                               std::string const &title) {
  run_options files;
  files.args = args;
  files.args.insert(files.args.end(), {"--label=old", "--label=new", a, b});
  files.env = {"LC_ALL=C"};
  run_options piped = files;
  piped.args.end()[-2].assign(1, '-');
  piped.stdin_data = a_contents;
  run_result got = run_program("diff", files), want = run_program("diff", piped);
  std::string where = title;
  where += ':';
  where += shown(args);
  EXPECT_EQ(got.out, want.out) << where;
  EXPECT_EQ(got.err, want.err) << where;
  EXPECT_EQ(got.status, want.status) << where;
  return got;
}

TEST(DiffEqualSize, SaysWhatTheReadPathSays) {
  for (auto const &pair : content_pairs()) {
    scratch_dir dir;
    std::string a = dir.write("a", pair.a), b = dir.write("b", pair.b);
    for (auto const &options : option_sets) expect_as_read_path(a, b, pair.a, options, pair.title);
  }
}

// Pairs large enough to be compared on several threads (from 32 MiB on),
// in windows of 4 MiB: equal, or differing in the first, a middle or the
// last window.
TEST(DiffEqualSize, LargePairsSayWhatTheReadPathSays) {
  size_t const size = 32 * 1024 * 1024 + 3 * 1024 * 1024 + 321;
  size_t const window = 4 * 1024 * 1024;
  std::string base = text_of_size(size, '\n');
  auto changed = [&](size_t at) {
    std::string s = base;
    s[at] = s[at] == '#' ? '%' : '#';
    return s;
  };
  std::vector<content_pair> pairs = {
      {"equal", base, base},
      {"differing in the first window", base, changed(10)},
      {"differing in a middle window", base, changed(4 * window + 77)},
      {"differing in the last window", base, changed(size - 2)},
      {"differing in the last byte", base, changed(size - 1)},
  };
  for (auto const &pair : pairs) {
    scratch_dir dir;
    std::string a = dir.write("a", pair.a), b = dir.write("b", pair.b);
    for (std::vector<std::string> const &options :
         std::vector<std::vector<std::string>>{{}, {"-u"}, {"-q"}, {"-s"}}) {
      run_result got = expect_as_read_path(a, b, pair.a, options, pair.title);
      EXPECT_EQ(got.status, pair.a == pair.b ? 0 : 1) << pair.title << shown(options);
    }
  }
}

}  // namespace
