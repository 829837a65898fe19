// Fuzz target for bytecheck's byte counts: xstrtoumax against a slow,
// obviously correct reference, and the skip parser, whose rejections end
// the process (checked in a child). Input layout: a selector byte (bit 0:
// file index, bit 1: ':' as delimiter instead of NUL), then the text.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "src/bytecheck/bytecheck.h"

#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "fuzz_bytecheck_numbers: check failed at line %d: %s\n", \
              __LINE__, #cond);                                                \
      abort();                                                                 \
    }                                                                          \
  } while (0)

extern "C" {
[[noreturn]] void __real_exit(int status);
[[noreturn]] void __wrap_exit(int status);
}

namespace {

bool in_child = false;

struct parse_result {
  int flags;
  uintmax_t value;
  size_t end;  // offset where parsing stopped
};

// Multiplies *X by BASE to the POWER, saturating; true on overflow.
bool scale(uintmax_t *x, unsigned base, int power) {
  bool overflow = false;
  for (int i = 0; i < power; i++) {
    unsigned __int128 product = static_cast<unsigned __int128>(*x) * base;
    if (product > UINTMAX_MAX) {
      *x = UINTMAX_MAX;
      overflow = true;
    } else {
      *x = static_cast<uintmax_t>(product);
    }
  }
  return overflow;
}

// The count syntax, digit by digit: optional white space and '+', a number
// in base 0 (0x hex, 0 octal, else decimal), then one of k K M G T P E Z Y,
// optionally followed by B or D (powers of 1000) or iB (powers of 1024).
parse_result reference_parse(std::string const &text) {
  parse_result r = {PARSE_INVALID, 0, 0};
  size_t at = 0;
  while (at < text.size() && isspace(static_cast<unsigned char>(text[at]))) at++;
  if (at < text.size() && text[at] == '-') return r;
  if (at < text.size() && text[at] == '+') at++;
  unsigned radix = 10;
  size_t digits = at;
  if (at < text.size() && text[at] == '0') {
    radix = 8;
    if (at + 2 < text.size() && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
        isxdigit(static_cast<unsigned char>(text[at + 2]))) {
      radix = 16;
      digits = at + 2;
    }
  }
  auto digit_value = [&](char c) -> int {
    int v = isdigit(static_cast<unsigned char>(c)) ? c - '0'
            : isxdigit(static_cast<unsigned char>(c)) ? tolower(c) - 'a' + 10
                                                       : 99;
    return v < static_cast<int>(radix) ? v : -1;
  };
  size_t p = digits;
  uintmax_t value = 0;
  bool overflow = false;
  while (p < text.size() && digit_value(text[p]) >= 0) {
    unsigned __int128 next = static_cast<unsigned __int128>(value) * radix + digit_value(text[p]);
    if (next > UINTMAX_MAX) overflow = true; else value = static_cast<uintmax_t>(next);
    p++;
  }
  int flags = PARSE_OK;
  if (p == digits) {
    // No digit at all: a suffix letter as the very first character counts
    // as 1 (so " K" and "+K" are not counts).
    if (text.empty() || !strchr("kKMGTPEZY", text[0])) return r;
    p = 0;
    value = 1;
  }
  if (overflow) {
    value = UINTMAX_MAX;
    flags = PARSE_OVERFLOW;
  }
  if (p == text.size()) return {flags, value, p};
  char letter = text[p];
  char const *letters = "kKMGTPEZY";
  char const *where = strchr(letters, letter);
  if (!where) return {flags | PARSE_BAD_SUFFIX, value, p};
  int power = where - letters < 2 ? 1 : where - letters;
  unsigned base = 1024;
  size_t used = 1;
  if (p + 1 < text.size()) {
    if (text[p + 1] == 'B' || text[p + 1] == 'D') {
      base = 1000;
      used = 2;
    } else if (text[p + 1] == 'i' && p + 2 < text.size() && text[p + 2] == 'B') {
      used = 3;
    }
  }
  if (scale(&value, base, power)) flags |= PARSE_OVERFLOW;
  p += used;
  if (p < text.size()) flags |= PARSE_BAD_SUFFIX;
  return {flags, value, p};
}

// specify_ignore_initial in a child with stderr silenced; its exit status
// (0 when it returned).
int skip_parse_status(int f, std::string const &text, char delimiter) {
  pid_t pid = fork();
  CHECK(pid >= 0);
  if (pid == 0) {
    in_child = true;
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 2);
    char const *at = text.c_str();
    specify_ignore_initial(f, &at, delimiter);
    _exit(0);
  }
  int status;
  // The fuzzer's timeout alarm may interrupt the wait.
  pid_t got;
  while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  CHECK(got == pid);
  CHECK(WIFEXITED(status));
  return WEXITSTATUS(status);
}

}  // namespace

// The child's usage-error exit must not run the fuzzer's exit handlers,
// which would take any exit for a failure of the target.
void __wrap_exit(int status) {
  if (!in_child) __real_exit(status);
  fflush(nullptr);
  _exit(status);
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size) {
  if (size < 1 || size > 64) return 0;
  int const f = data[0] & 1;
  char const delimiter = data[0] & 2 ? ':' : '\0';
  std::string text(reinterpret_cast<char const *>(data) + 1, size - 1);
  text = text.substr(0, text.find('\0'));  // the parser sees a C string

  parse_result want = reference_parse(text);
  char const *end = nullptr;
  uintmax_t value = 12345;
  int flags = xstrtoumax(text.c_str(), &end, 0, &value, valid_suffixes);
  if (flags != want.flags) {
    fprintf(stderr, "text '%s': flags %d, expected %d\n", text.c_str(), flags, want.flags);
  }
  CHECK(flags == want.flags);
  if (want.flags != PARSE_INVALID) {
    if (value != want.value) {
      fprintf(stderr, "text '%s': value %ju, expected %ju\n", text.c_str(), value, want.value);
    }
    CHECK(value == want.value);
    CHECK(end == text.c_str() + want.end);
  }
  // Without an end position the answer is the same.
  uintmax_t value2 = 12345;
  CHECK(xstrtoumax(text.c_str(), nullptr, 0, &value2, valid_suffixes) == flags);
  if (flags != PARSE_INVALID) CHECK(value2 == value);

  // The skip parser accepts exactly the counts that end at the delimiter and
  // fit in a signed 64-bit position; every value only raises the skip.
  bool accept = (want.flags == PARSE_OK ||
                 (want.flags == PARSE_BAD_SUFFIX && want.end < text.size() && text[want.end] == delimiter)) &&
                want.value <= static_cast<uintmax_t>(INT64_MAX);
  if (accept) {
    uintmax_t before = data[0] & 4 ? 1000 : 0;
    settings = {};
    settings.ignore_initial[f] = before;
    settings.ignore_initial[1 - f] = 7;
    char const *at = text.c_str();
    specify_ignore_initial(f, &at, delimiter);
    CHECK(settings.ignore_initial[f] == (want.value > before ? want.value : before));
    CHECK(settings.ignore_initial[1 - f] == 7);
    CHECK(at == text.c_str() + want.end);
  } else if ((data[0] & 0x18) == 0x18) {
    // Rejections exit; check a sample of them, as each costs a process.
    CHECK(skip_parse_status(f, text, delimiter) == 2);
  }
  return 0;
}
