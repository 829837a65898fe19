// The time stamp of the context and unified file headers: the two formats
// in use, %N, and the seconds-and-nanoseconds form for times that local
// time cannot represent or whose year the formatter cannot print.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "src/diff/formats/format_context.h"
#include "src/diff/cli/settings.h"

namespace {

std::string stamp(char const *format, long long seconds, long nanoseconds) {
  settings.time_format = format;
  timespec t;
  t.tv_sec = static_cast<time_t>(seconds);
  t.tv_nsec = nanoseconds;
  char text[43];
  format_file_time(text, &t);
  return text;
}

char const *const unified = "%Y-%m-%d %H:%M:%S.%N %z";
char const *const context = "%a %b %e %T %Y";

TEST(DiffTimeStamp, FormatsAndFallback) {
  setenv("TZ", "UTC0", 1);
  tzset();
  struct {
    char const *title;
    char const *format;
    long long seconds;
    long nanoseconds;
    char const *text;
  } const cases[] = {
      {"the epoch, unified", unified, 0, 5, "1970-01-01 00:00:00.000000005 +0000"},
      {"the epoch, context", context, 0, 0, "Thu Jan  1 00:00:00 1970"},
      {"before the epoch", unified, -1, 999999999, "1969-12-31 23:59:59.999999999 +0000"},
      {"the last year the formatter can print", unified, 67767976233273600LL, 0,
       "2147483647-12-29 00:00:00.000000000 +0000"},
      // Found: the year came out negative.
      {"a year past the formatter's range, unified", unified, 67768036191676799LL, 1,
       "67768036191676799.000000001"},
      {"a year past the formatter's range, context", context, 67768036191676799LL, 0,
       "67768036191676799.000000000"},
      {"beyond local time", unified, 67768036191676800LL, 7, "67768036191676800.000000007"},
  };
  for (auto const &c : cases)
    EXPECT_EQ(stamp(c.format, c.seconds, c.nanoseconds), c.text) << c.title;
  unsetenv("TZ");
  tzset();
}

}  // namespace
