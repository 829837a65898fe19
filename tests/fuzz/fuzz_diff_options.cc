// Fuzz target for diff's command line: the data is an argument vector (words
// separated by NUL bytes) run as a whole diff in a child process over a
// small scratch tree; the child must end with status 0, 1 or 2, and explain
// a 2. The child's coverage is handed back to the parent
// so that the fuzzer is guided by what option parsing did.
#include <fcntl.h>
#include <ftw.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/error.h"
#include "lib/startup.h"
#include "src/diff/diff.h"
#include "src/diff/output/messages.h"
#include "src/diff/cli/options.h"
#include "src/diff/tree/pairing.h"
#include "tests/fuzz/coverage_bounds.h"

extern "C" {
void __sanitizer_set_death_callback(void (*callback)(void));
[[noreturn]] void __real_exit(int status);
[[noreturn]] void __wrap_exit(int status);
}

namespace {

constexpr size_t max_words = 24;
constexpr int child_seconds = 10;
constexpr int sanitizer_status = 99;  // a sanitizer report in the child

bool in_child = false;
uint8_t *counters = nullptr;         // this process's coverage counters
uint8_t *shared_counters = nullptr;  // the child's counters, seen by the parent
size_t counter_count = 0;
std::string base;                    // scratch directory: the tree and the child's output
std::string tree;                    // base/tree, where the child runs

void hand_back_coverage() {
  if (shared_counters) memcpy(shared_counters, counters, counter_count);
}

void child_died() { _exit(sanitizer_status); }

void put(std::string const &name, std::string const &contents) {
  std::string path = tree + "/" + name;
  FILE *f = fopen(path.c_str(), "w");
  if (!f) abort();
  fwrite(contents.data(), 1, contents.size(), f);
  fclose(f);
}

// A few files and two small directory trees to compare.
void make_tree() {
  char templ[] = "/tmp/lw-fuzz-options-XXXXXX";
  if (!mkdtemp(templ)) abort();
  base = templ;
  tree = base + "/tree";
  mkdir(tree.c_str(), 0755);
  for (char const *d : {"d1", "d2", "d1/sub", "d2/sub", "d2/only"}) {
    mkdir((tree + "/" + d).c_str(), 0755);
  }
  put("a", "one\ntwo\nthree\nfour\nfive\nsix\nseven\n");
  put("b", "one\nTWO\nthree\n\nfive  \nsix\tx\nseven\neight");
  put("c", "one\ntwo\nthree\nfour\nfive\nsix\nseven\n");
  put("bin", std::string("bin\0ary\n", 8));
  put("empty", "");
  put("crlf", "one\r\ntwo\r\nthree\r\n");
  put("pats", "*.o\nsub\n");
  put("d1/x", "x\ny\n");
  put("d2/x", "x\nz\n");
  put("d1/y.o", "object\n");
  put("d1/sub/z", "same\n");
  put("d2/sub/z", "same\n");
  put("d2/w", "w\n");
  put("d2/only/q", "q\n");
  if (symlink("a", (tree + "/link").c_str()) != 0) abort();
}

int remove_entry(char const *path, struct stat const *, int, FTW *) { return remove(path); }

// Runs at the parent's exit only: children leave through _exit.
void remove_tree() {
  if (!base.empty()) nftw(base.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

// Keeps the child inside the scratch tree: no absolute names, no "..".
std::string confine(std::string word) {
  for (size_t i = 0; i < word.size(); i++) {
    if (word[i] == '/' && (i == 0 || word[i - 1] == '=')) word[i] = '_';
    if (word[i] == '.' && i + 1 < word.size() && word[i + 1] == '.') word[i] = '_';
  }
  return word;
}

[[noreturn]] void run_diff(std::vector<std::string> const &words) {
  in_child = true;
  __sanitizer_set_death_callback(child_died);
  signal(SIGALRM, SIG_DFL);  // a hang ends the child by this signal, not the fuzzer's handler
  alarm(child_seconds);
  if (chdir(tree.c_str()) != 0) _exit(125);
  int null_in = open("/dev/null", O_RDONLY);
  // The output lies outside the tree: a diff that read its own growing
  // output would only measure the fuzzer's patience.
  int out = open((base + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int err = open((base + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (null_in < 0 || out < 0 || err < 0) _exit(125);
  dup2(null_in, 0);
  dup2(out, 1);
  dup2(err, 2);
  std::vector<char *> argv;
  static char name[] = "diff";
  argv.push_back(name);
  for (auto const &w : words) argv.push_back(const_cast<char *>(w.c_str()));
  argv.push_back(nullptr);
  int argc = static_cast<int>(argv.size()) - 1;
  program_startup(argv[0], nullptr);
  int first_operand = parse_options(argc, argv.data());
  derive_settings(argc, argv.data(), first_operand);
  int status = compare_operands(argc, argv.data(), first_operand);
  print_message_queue();
  check_stdout();
  exit(status);
}

std::string child_output(char const *name) {
  std::string text;
  FILE *f = fopen((base + "/" + name).c_str(), "r");
  if (!f) return text;
  char buf[4096];
  size_t got;
  while ((got = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
  fclose(f);
  return text;
}

}  // namespace

// Every exit of the child goes through here: hand back the coverage, then
// leave without running the fuzzer's own exit handlers.
void __wrap_exit(int status) {
  if (!in_child) __real_exit(status);
  fflush(nullptr);
  hand_back_coverage();
  _exit(status);
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  make_tree();
  atexit(remove_tree);
  counters = coverage_counters(&counter_count);
  if (counters) {
    void *m =
        mmap(nullptr, counter_count, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (m != MAP_FAILED) shared_counters = static_cast<uint8_t *>(m);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size) {
  if (size > 2048) return 0;
  std::vector<std::string> words;
  std::string all(reinterpret_cast<char const *>(data), size);
  size_t start = 0;
  while (start <= all.size() && words.size() < max_words) {
    size_t nul = all.find('\0', start);
    if (nul == std::string::npos) nul = all.size();
    words.push_back(confine(all.substr(start, nul - start)));
    start = nul + 1;
  }

  if (shared_counters) memset(shared_counters, 0, counter_count);
  fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) abort();
  if (pid == 0) run_diff(words);
  int wstatus;
  // The fuzzer's timeout alarm may interrupt the wait.
  while (waitpid(pid, &wstatus, 0) < 0) {
    if (errno != EINTR) abort();
  }
  if (shared_counters) {
    for (size_t i = 0; i < counter_count; i++) {
      if (shared_counters[i] > counters[i]) counters[i] = shared_counters[i];
    }
  }

  bool ok = WIFEXITED(wstatus) && WEXITSTATUS(wstatus) <= 2;
  std::string err = child_output("stderr.txt");
  // Trouble is always explained; binary files that differ are reported on
  // standard output.
  if (ok && WEXITSTATUS(wstatus) == 2 && err.empty() &&
      child_output("stdout.txt").find("Binary files ") == std::string::npos) {
    fprintf(stderr, "fuzz_diff_options: status 2 without a message\n");
    ok = false;
  }
  if (!ok) {
    fprintf(stderr, "fuzz_diff_options: diff");
    for (auto const &w : words) fprintf(stderr, " '%s'", w.c_str());
    if (WIFEXITED(wstatus)) {
      fprintf(stderr, "\nended with status %d%s\n", WEXITSTATUS(wstatus),
              WEXITSTATUS(wstatus) == sanitizer_status ? " (sanitizer report)" : "");
    } else {
      fprintf(stderr, "\nended by signal %d\n", WTERMSIG(wstatus));
    }
    fprintf(stderr, "--- its standard error:\n%s---\n", err.c_str());
    abort();
  }
  return 0;
}
