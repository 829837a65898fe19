// The byte-count parser: bases, multiplier suffixes, overflow, and where
// parsing stops.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "src/bytecheck/bytecheck.h"

namespace {

// Feeds literal texts to xstrtoumax and checks the returned code, the stored number and the end
// position against expected ones. Cases runs its table with base 0 and the suffix set
// valid_suffixes, while the smaller tests vary the suffix set, the base or the end pointer. The
// codes can be combined as bits: "1Z:2" both overflows and leaves ":2", so its row expects the two
// codes joined.
constexpr uintmax_t max = UINTMAX_MAX;

TEST(BytecheckXstrtoumax, Cases) {
  struct {
    char const *text;
    int want_result;
    // With text left over this is still the count read so far, suffix applied: "1K:2" gives 1024.
    // An overflow gives the largest value.
    uintmax_t want_value;
    char const *want_rest;  // the text left at the end position
  } const cases[] = {
      {"0", PARSE_OK, 0, ""},
      {"123", PARSE_OK, 123, ""},
      {"0x10", PARSE_OK, 16, ""},
      {"0X1f", PARSE_OK, 31, ""},
      {"010", PARSE_OK, 8, ""},
      {"  7", PARSE_OK, 7, ""},
      {"+5", PARSE_OK, 5, ""},
      {"18446744073709551615", PARSE_OK, max, ""},
      {"18446744073709551616", PARSE_OVERFLOW, max, ""},
      // Units: 1024 by default, 1000 with B or D, 1024 again with iB.
      {"K", PARSE_OK, 1024, ""},
      {"k", PARSE_OK, 1024, ""},
      {"1K", PARSE_OK, 1024, ""},
      {"1kB", PARSE_OK, 1000, ""},
      {"1KB", PARSE_OK, 1000, ""},
      {"1kD", PARSE_OK, 1000, ""},
      {"1KiB", PARSE_OK, 1024, ""},
      {"2M", PARSE_OK, 2 * 1048576, ""},
      {"1MB", PARSE_OK, 1000000, ""},
      {"1G", PARSE_OK, 1073741824, ""},
      {"1GB", PARSE_OK, 1000000000, ""},
      {"1T", PARSE_OK, uintmax_t{1} << 40, ""},
      {"1TB", PARSE_OK, 1000000000000, ""},
      {"1P", PARSE_OK, uintmax_t{1} << 50, ""},
      {"1E", PARSE_OK, uintmax_t{1} << 60, ""},
      {"1EB", PARSE_OK, 1000000000000000000, ""},
      {"15E", PARSE_OK, uintmax_t{15} << 60, ""},
      {"0x10K", PARSE_OK, 16384, ""},
      {"0Z", PARSE_OK, 0, ""},
      {"0Y", PARSE_OK, 0, ""},
      {"16E", PARSE_OVERFLOW, max, ""},
      {"1Z", PARSE_OVERFLOW, max, ""},
      {"Z", PARSE_OVERFLOW, max, ""},
      {"1Y", PARSE_OVERFLOW, max, ""},
      {"1ZB", PARSE_OVERFLOW, max, ""},
      // Not a count at all.
      {"", PARSE_INVALID, 0, nullptr},
      {"x", PARSE_INVALID, 0, nullptr},
      {"-1", PARSE_INVALID, 0, nullptr},
      {"  -0", PARSE_INVALID, 0, nullptr},
      {"+-1", PARSE_INVALID, 0, nullptr},
      // A lone suffix stands for 1 only as the text's first character.
      {" K", PARSE_INVALID, 0, nullptr},
      {"\tk", PARSE_INVALID, 0, nullptr},
      {" 1K", PARSE_OK, 1024, ""},
      // A count followed by something else.
      {"1x", PARSE_BAD_SUFFIX, 1, "x"},
      {"5:", PARSE_BAD_SUFFIX, 5, ":"},
      {"5:7", PARSE_BAD_SUFFIX, 5, ":7"},
      {"1K:2", PARSE_BAD_SUFFIX, 1024, ":2"},
      {"1Ki", PARSE_BAD_SUFFIX, 1024, "i"},
      {"1KiBx", PARSE_BAD_SUFFIX, 1024, "x"},
      {"1KK", PARSE_BAD_SUFFIX, 1024, "K"},
      {"1 ", PARSE_BAD_SUFFIX, 1, " "},
      {"08", PARSE_BAD_SUFFIX, 0, "8"},
      {"0x", PARSE_BAD_SUFFIX, 0, "x"},
      {"1Z:2", PARSE_OVERFLOW | PARSE_BAD_SUFFIX, max, ":2"},
  };
  for (auto const &c : cases) {
    // No row expects 12345, so a parser that returned without storing a number would fail the
    // value check.
    uintmax_t value = 12345;
    char const *end = nullptr;
    int result = xstrtoumax(c.text, &end, 0, &value, valid_suffixes);
    EXPECT_EQ(result, c.want_result) << "'" << c.text << "'";
    // Rows that are not a count promise neither a value nor an end, so their 0 and nullptr are not
    // compared.
    if (result == PARSE_INVALID) continue;
    EXPECT_EQ(value, c.want_value) << "'" << c.text << "'";
    ASSERT_NE(end, nullptr) << "'" << c.text << "'";
    EXPECT_STREQ(end, c.want_rest) << "'" << c.text << "'";
  }
}

TEST(BytecheckXstrtoumax, SecondSuffixNeedsZeroInTheSet) {
  uintmax_t value;
  char const *end;
  // Without '0' in the set the k is taken alone as 1024 and the B is left over; in the table the
  // same text gives 1000.
  EXPECT_EQ(xstrtoumax("1kB", &end, 0, &value, "kK"), PARSE_BAD_SUFFIX);
  EXPECT_EQ(value, 1024u);
  EXPECT_STREQ(end, "B");
}

TEST(BytecheckXstrtoumax, LetterOutsideTheSetIsABadSuffix) {
  uintmax_t value;
  char const *end;
  // The number before an unknown letter is kept, unmultiplied.
  EXPECT_EQ(xstrtoumax("3M", &end, 0, &value, "kK0"), PARSE_BAD_SUFFIX);
  EXPECT_EQ(value, 3u);
  EXPECT_STREQ(end, "M");
  // With no digits in front there is no number to keep, so the same letter makes the whole text
  // invalid.
  EXPECT_EQ(xstrtoumax("M", &end, 0, &value, "kK0"), PARSE_INVALID);
}

TEST(BytecheckXstrtoumax, NoSuffixSet) {
  uintmax_t value;
  // A null end pointer is allowed, and a null set accepts no suffix.
  EXPECT_EQ(xstrtoumax("12", nullptr, 0, &value, nullptr), PARSE_OK);
  EXPECT_EQ(value, 12u);
  EXPECT_EQ(xstrtoumax("1k", nullptr, 0, &value, nullptr), PARSE_BAD_SUFFIX);
  EXPECT_EQ(xstrtoumax("k", nullptr, 0, &value, nullptr), PARSE_INVALID);
}

TEST(BytecheckXstrtoumax, ExplicitBase) {
  uintmax_t value;
  // Base 10 turns off the octal reading of the leading 0, which gives 8 in the table.
  EXPECT_EQ(xstrtoumax("010", nullptr, 10, &value, valid_suffixes), PARSE_OK);
  EXPECT_EQ(value, 10u);
  // Base 16 needs no 0x in front: 15 * 16 + 15 is 255.
  EXPECT_EQ(xstrtoumax("ff", nullptr, 16, &value, valid_suffixes), PARSE_OK);
  EXPECT_EQ(value, 255u);
}

}  // namespace
