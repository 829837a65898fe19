// bytecheck's reports on generated files, checked against a byte-by-byte
// reference computed here: the first difference with its line, the full -l
// listing, and the EOF notice, for sizes around word and block boundaries,
// and for streams that deliver their bytes in pieces.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

struct expected {
  std::string out, err;
  int status;
};

// What a plain run reports.
expected reference_first(std::string const &n0, std::string const &n1, std::string const &d0,
                         std::string const &d1) {
  size_t common = std::min(d0.size(), d1.size());
  long long line = 1;
  for (size_t i = 0; i < common; i++) {
    if (d0[i] != d1[i]) {
      char buf[200];
      snprintf(buf, sizeof buf, "%s %s differ: char %zu, line %lld\n", n0.c_str(), n1.c_str(),
               i + 1, line);
      return {buf, "", 1};
    }
    if (d0[i] == '\n') line++;
  }
  if (d0.size() != d1.size())
    return {"", "bytecheck: EOF on " + (d0.size() < d1.size() ? n0 : n1) + "\n", 1};
  return {"", "", 0};
}

// What -l (optionally with -b) lists; WIDTH_BOUND is the largest byte
// number the listing allows for.
expected reference_listing(std::string const &n0, std::string const &n1, std::string const &d0,
                           std::string const &d1, long long width_bound) {
  int width = snprintf(nullptr, 0, "%lld", width_bound);
  size_t common = std::min(d0.size(), d1.size());
  expected e{"", "", 0};
  for (size_t i = 0; i < common; i++) {
    if (d0[i] == d1[i]) continue;
    char buf[100];
    snprintf(buf, sizeof buf, "%*zu %3o %3o\n", width, i + 1, static_cast<unsigned char>(d0[i]),
             static_cast<unsigned char>(d1[i]));
    e.out += buf;
    e.status = 1;
  }
  if (d0.size() != d1.size()) {
    e.err = "bytecheck: EOF on " + (d0.size() < d1.size() ? n0 : n1) + "\n";
    e.status = 1;
  }
  return e;
}

std::string random_text(std::mt19937 &rng, size_t n) {
  std::string s(n, '\0');
  for (auto &c : s) c = rng() % 16 == 0 ? '\n' : static_cast<char>('a' + rng() % 26);
  return s;
}

// A variant of TEXT with the bytes at AT changed.
std::string changed(std::string text, std::vector<size_t> const &at) {
  for (size_t i : at)
    if (i < text.size()) text[i] = text[i] == '\n' ? 'N' : static_cast<char>(text[i] ^ 0x20);
  return text;
}

void expect_run(std::string const &tag, std::vector<std::string> const &args,
                std::string const &cwd, expected const &want, std::string const &stdin_data = "") {
  run_options o;
  o.args = args;
  o.argv0 = "bytecheck";
  o.cwd = cwd;
  o.stdin_data = stdin_data;
  o.env = {"LC_ALL=C", "LANGUAGE"};
  run_result r = run_program("bytecheck", o);
  EXPECT_EQ(r.out, want.out) << tag;
  EXPECT_EQ(r.err, want.err) << tag;
  EXPECT_EQ(r.status, want.status) << tag;
}

TEST(BytecheckReference, GeneratedPairs) {
  scratch_dir dir;
  std::mt19937 rng(7);
  // The program reads 256 KiB blocks; a difference or an end may fall
  // just before, at or after a block edge.
  size_t const block = 256 * 1024;
  size_t const sizes[] = {0,    1,    7,    8,         9,     31,        32,           33,
                          4095, 4096, 4097, block - 1, block, block + 1, 2 * block + 5};
  for (size_t n : sizes) {
    std::string base = random_text(rng, n);
    struct variant {
      char const *name;
      std::string text;
    };
    std::vector<variant> variants = {
        {"equal", base},
        {"first byte", changed(base, {0})},
        {"last byte", changed(base, {n - 1})},
        {"around words", changed(base, {7, 8, 15, 16, 17})},
        {"around the block edge", changed(base, {block - 2, block - 1, block, block + 1})},
        {"scattered", changed(base, {n / 3, n / 2, n / 2 + 1, n - 2})},
        {"shorter", base.substr(0, n / 2)},
        {"longer, changed", changed(base + "tail\n", {n / 4})},
    };
    dir.write("base", base);
    for (auto const &v : variants) {
      std::string tag = "size " + std::to_string(n) + ", " + v.name;
      dir.write("other", v.text);
      expect_run(tag, {"base", "other"}, dir.path(),
                 reference_first("base", "other", base, v.text));
      expect_run(tag + ", reversed", {"other", "base"}, dir.path(),
                 reference_first("other", "base", v.text, base));
      long long bound = static_cast<long long>(std::min(base.size(), v.text.size()));
      expect_run(tag + ", -l", {"-l", "base", "other"}, dir.path(),
                 reference_listing("base", "other", base, v.text, bound));
      expected silent = reference_first("base", "other", base, v.text);
      expect_run(tag + ", -s", {"-s", "base", "other"}, dir.path(), {"", "", silent.status});
      // Through a pipe, whose blocks arrive in pieces; only the regular
      // file bounds the listing width.
      expect_run(tag + ", pipe", {"base", "-"}, dir.path(),
                 reference_first("base", "-", base, v.text), v.text);
      expect_run(tag + ", pipe -l", {"-l", "base", "-"}, dir.path(),
                 reference_listing("base", "-", base, v.text, static_cast<long long>(n)), v.text);
      // The pipe first: what it has delivered is compared as it comes,
      // so either side may hold bytes over to the next round.
      expect_run(tag + ", pipe first", {"-", "base"}, dir.path(),
                 reference_first("-", "base", v.text, base), v.text);
      expect_run(tag + ", pipe first -l", {"-l", "-", "base"}, dir.path(),
                 reference_listing("-", "base", v.text, base, static_cast<long long>(n)), v.text);
    }
  }
}

TEST(BytecheckReference, SkipsAndLimits) {
  scratch_dir dir;
  std::mt19937 rng(11);
  size_t const n = 600000;
  std::string a = random_text(rng, n);
  std::string b = changed(a, {5, 300000, 599999});
  dir.write("a", a);
  dir.write("b", b);
  struct {
    size_t skip0, skip1, limit;  // limit 0: none
  } const cases[] = {
      {0, 0, 0},     {6, 6, 0},           {300001, 300001, 0}, {1, 0, 0},
      {0, 1, 0},     {262144, 262144, 0}, {0, 0, 300000},      {0, 0, 300001},
      {100, 100, 5}, {599999, 599999, 0}, {700000, 0, 0},      {262143, 262145, 1000},
  };
  for (auto const &c : cases) {
    std::string d0 = a.substr(std::min(c.skip0, n));
    std::string d1 = b.substr(std::min(c.skip1, n));
    std::vector<std::string> opts = {"-i", std::to_string(c.skip0) + ":" + std::to_string(c.skip1)};
    long long bound = static_cast<long long>(std::min(d0.size(), d1.size()));
    if (c.limit) {
      d0 = d0.substr(0, std::min(d0.size(), c.limit));
      d1 = d1.substr(0, std::min(d1.size(), c.limit));
      opts.push_back("-n");
      opts.push_back(std::to_string(c.limit));
      bound = std::min(bound, static_cast<long long>(c.limit));
    }
    std::string tag = "skips " + std::to_string(c.skip0) + ":" + std::to_string(c.skip1) +
                      " limit " + std::to_string(c.limit);
    auto with = [&](std::vector<std::string> extra) {
      std::vector<std::string> args = opts;
      args.insert(args.end(), extra.begin(), extra.end());
      return args;
    };
    expect_run(tag, with({"a", "b"}), dir.path(), reference_first("a", "b", d0, d1));
    expect_run(tag + ", -l", with({"-l", "a", "b"}), dir.path(),
               reference_listing("a", "b", d0, d1, bound));
    // The same skip on a pipe is made by reading.
    long long pipe_bound =
        static_cast<long long>(std::min(n - std::min(c.skip0, n), c.limit ? c.limit : n));
    expect_run(tag + ", pipe", with({"a", "-"}), dir.path(), reference_first("a", "-", d0, d1), b);
    expect_run(tag + ", pipe -l", with({"-l", "a", "-"}), dir.path(),
               reference_listing("a", "-", d0, d1, pipe_bound), b);
  }
}

// Feeds DATA into the FIFO at PATH in pieces of the sizes in PIECES (in
// turn), pausing after each so that the reader mostly finds one piece per
// read. Gives up quietly when no reader comes or the reader goes away.
void feed_in_pieces(std::string const &path, std::string const &data,
                    std::vector<size_t> const &pieces) {
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
  int fd = -1;
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((fd = open(path.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
    if (errno != ENXIO || std::chrono::steady_clock::now() > deadline) return;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  for (size_t at = 0, k = 0; at < data.size(); k++) {
    size_t n = std::min(pieces[k % pieces.size()], data.size() - at);
    if (write(fd, data.data() + at, n) != static_cast<ssize_t>(n)) break;
    at += n;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  close(fd);
}

// Streams on either side or both, delivered in pieces of uneven sizes: each
// round compares only what both sides hold, and the rest is carried over at
// any offset, so a difference or an end may fall anywhere in a held-over
// stretch. The reports must be those of the same bytes in files.
TEST(BytecheckReference, StreamsInPieces) {
  scratch_dir dir;
  std::mt19937 rng(23);
  size_t const n = 9000;
  std::string const base = random_text(rng, n);
  std::vector<std::string> const others = {
      base,
      changed(base, {0}),
      changed(base, {31, 32, 63, 64, 4095, 4096, 4097, 8191}),
      changed(base, {n - 1}),
      base.substr(0, 4096),
      base.substr(0, 4133),
      changed(base, {4000}).substr(0, 4100),
      base + "tail\n",
  };
  std::vector<size_t> const pieces[2] = {{1, 31, 32, 33, 7, 63, 64, 65, 500},
                                         {64, 3, 33, 1, 4097, 9, 32, 31, 200}};
  std::string const fifo[2] = {dir / "fifo0", dir / "fifo1"};
  for (auto const &f : fifo) ASSERT_EQ(mkfifo(f.c_str(), 0600), 0);
  dir.write("base", base);
  enum { FILE_THEN_STREAM, STREAM_THEN_FILE, TWO_STREAMS, STDIN_THEN_STREAM };
  for (size_t v = 0; v < others.size(); v++) {
    std::string const &other = others[v];
    dir.write("other", other);
    for (int layout : {FILE_THEN_STREAM, STREAM_THEN_FILE, TWO_STREAMS, STDIN_THEN_STREAM}) {
      for (long long limit : {-1LL, 4097LL, 5000LL}) {
        for (bool listing : {false, true}) {
          std::string d0 = base, d1 = other;
          std::vector<std::string> args;
          if (listing) args.push_back("-l");
          if (limit >= 0) {
            args.push_back("-n");
            args.push_back(std::to_string(limit));
            d0 = d0.substr(0, static_cast<size_t>(limit));
            d1 = d1.substr(0, static_cast<size_t>(limit));
          }
          bool const stream[2] = {layout != FILE_THEN_STREAM, layout != STREAM_THEN_FILE};
          std::string names[2] = {stream[0] ? fifo[0] : "base", stream[1] ? fifo[1] : "other"};
          std::string stdin_path;
          if (layout == STDIN_THEN_STREAM) {
            stdin_path = fifo[0];
            names[0] = "-";
          }
          args.push_back(names[0]);
          args.push_back(names[1]);
          // Only a regular file bounds the listing width.
          long long bound = limit >= 0 ? limit : INT64_MAX;
          if (!stream[0]) bound = std::min(bound, static_cast<long long>(base.size()));
          if (!stream[1]) bound = std::min(bound, static_cast<long long>(other.size()));
          std::vector<std::thread> feeders;
          if (stream[0]) feeders.emplace_back(feed_in_pieces, fifo[0], base, pieces[0]);
          if (stream[1]) feeders.emplace_back(feed_in_pieces, fifo[1], other, pieces[1]);
          std::string tag = "variant " + std::to_string(v) + ", layout " + std::to_string(layout) +
                            ", limit " + std::to_string(limit) + (listing ? ", -l" : "");
          run_options o;
          o.args = args;
          o.argv0 = "bytecheck";
          o.cwd = dir.path();
          o.stdin_path = stdin_path;
          o.env = {"LC_ALL=C", "LANGUAGE"};
          run_result r = run_program("bytecheck", o);
          for (auto &t : feeders) t.join();
          expected want = listing ? reference_listing(names[0], names[1], d0, d1, bound)
                                  : reference_first(names[0], names[1], d0, d1);
          EXPECT_FALSE(r.timed_out) << tag;
          EXPECT_EQ(r.out, want.out) << tag;
          EXPECT_EQ(r.err, want.err) << tag;
          EXPECT_EQ(r.status, want.status) << tag;
        }
      }
    }
  }
}

}  // namespace
