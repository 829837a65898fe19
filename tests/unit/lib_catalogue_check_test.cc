// The bounds check of compiled message catalogues, on catalogues built byte
// by byte in either byte order and then damaged one field at a time.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "lib/catalogue_check.h"
#include "tests/support/files.h"

namespace {

// Field offsets of the header words.
enum {
  // Byte offsets of seven 32-bit words, which make up the 28-byte header that build starts from.
  MAGIC = 0,
  REVISION = 4,
  COUNT = 8,
  ORIGINALS = 12,
  TRANSLATIONS = 16,
  HASH_SIZE = 20,
  HASH_TABLE = 24
};

// A catalogue image with the byte order used to read and write its words. Neither word nor put
// grows or checks the string, so the four bytes at the given offset must already exist.
struct catalogue {
  std::string bytes;
  bool big_endian;

  // Takes the most significant byte first, which is at + 3 in little-endian order: de 12 04 95
  // reads as 0x950412de. The cast to unsigned char matters, as a negative char would spread its
  // sign bit over the higher bytes.
  uint32_t word(size_t at) const {
    uint32_t w = 0;
    for (int i = 0; i < 4; i++) {
      unsigned char b = static_cast<unsigned char>(bytes[at + (big_endian ? i : 3 - i)]);
      w = w << 8 | b;
    }
    return w;
  }
  void put(size_t at, uint32_t w) {
    for (int i = 0; i < 4; i++)
      bytes[at + (big_endian ? 3 - i : i)] = static_cast<char>(w >> (8 * i));
  }
};

// The header, both tables, a hash table of HASH_SLOTS entries naming each
// string in turn, then the strings with their NULs.
catalogue build(std::vector<std::pair<std::string, std::string>> const &messages, bool big_endian,
                uint32_t hash_slots = 5) {
  catalogue c{std::string(28, '\0'), big_endian};
  uint32_t n = static_cast<uint32_t>(messages.size());
  // Each table entry is 8 bytes, a length and then an offset. With three messages the originals
  // start at 28, the translations at 52 and the hash table at 76; five slots of 4 bytes then put
  // the first string at 96.
  uint32_t originals = 28, translations = originals + 8 * n, hash = translations + 8 * n;
  c.bytes.resize(hash + 4 * hash_slots);
  c.put(MAGIC, 0x950412de);
  c.put(REVISION, 0);
  c.put(COUNT, n);
  c.put(ORIGINALS, originals);
  c.put(TRANSLATIONS, translations);
  c.put(HASH_SIZE, hash_slots);
  c.put(HASH_TABLE, hash);
  // A slot holds a string number counted from 1, with 0 for an empty slot, so three messages in
  // five slots give 1, 2, 3, 0, 0. HASH_SLOTS must be at least the message count for each string
  // to be named.
  for (uint32_t i = 0; i < hash_slots; i++) c.put(hash + 4 * i, i < n ? i + 1 : 0);
  for (uint32_t i = 0; i < n; i++) {
    for (int side = 0; side < 2; side++) {
      std::string const &text = side == 0 ? messages[i].first : messages[i].second;
      uint32_t table = side == 0 ? originals : translations;
      // Taken before the text is appended, so it is where the text will begin. The length stored
      // below leaves out the NUL.
      uint32_t offset = static_cast<uint32_t>(c.bytes.size());
      c.bytes += text;
      c.bytes += '\0';
      c.put(table + 8 * i, static_cast<uint32_t>(text.size()));
      c.put(table + 8 * i + 4, offset);
    }
  }
  return c;
}

// The damage cases address entries 1 and 2 by fixed offsets, so this list needs at least three
// messages.
std::vector<std::pair<std::string, std::string>> const messages = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"Files %s and %s differ\n", "Dateien %s und %s sind verschieden\n"},
    {"write failed", "Schreiben fehlgeschlagen"},
};

bool sound(catalogue const &c) {
  return catalogue_is_sound(reinterpret_cast<unsigned char const *>(c.bytes.data()),
                            c.bytes.size());
}

// Each damage function changes a fresh, intact catalogue. Table offsets set to the size less 8
// leave room for one entry where three are needed. The count 0x20000000 times 8 is 2^32, which
// would wrap to 0 in 32 bits and make the tables seem to fit.
TEST(CatalogueCheck, Cases) {
  struct check_case {
    char const *name;
    std::function<void(catalogue &)> damage;
    bool sound;
  } const cases[] = {
      {"intact", [](catalogue &) {}, true},
      {"no hash table",
       [](catalogue &c) {
         c.put(HASH_SIZE, 0);
         c.put(HASH_TABLE, 0);
       },
       true},
      {"minor revision", [](catalogue &c) { c.put(REVISION, 1); }, true},
      {"no messages",
       [](catalogue &c) {
         c.put(COUNT, 0);
         c.put(HASH_SIZE, 0);
       },
       true},
      {"empty", [](catalogue &c) { c.bytes.clear(); }, false},
      {"header cut short", [](catalogue &c) { c.bytes.resize(27); }, false},
      {"wrong magic", [](catalogue &c) { c.put(MAGIC, 0x950412df); }, false},
      {"major revision 1", [](catalogue &c) { c.put(REVISION, 0x10000); }, false},
      {"cut before the strings end", [](catalogue &c) { c.bytes.resize(c.bytes.size() - 1); },
       false},
      {"original table past the end",
       [](catalogue &c) { c.put(ORIGINALS, static_cast<uint32_t>(c.bytes.size()) - 8); }, false},
      {"translation table past the end",
       [](catalogue &c) { c.put(TRANSLATIONS, static_cast<uint32_t>(c.bytes.size()) - 8); }, false},
      {"count past the tables", [](catalogue &c) { c.put(COUNT, 0x20000000); }, false},
      {"hash table past the end",
       [](catalogue &c) { c.put(HASH_SIZE, static_cast<uint32_t>(c.bytes.size())); }, false},
      {"hash entry past the count",
       [](catalogue &c) { c.put(c.word(HASH_TABLE) + 4, c.word(COUNT) + 1); }, false},
      {"translation offset past the end",
       [](catalogue &c) {
         // Entry 1 starts 8 bytes into the table and its offset word follows its length, hence 12.
         c.put(c.word(TRANSLATIONS) + 12, static_cast<uint32_t>(c.bytes.size()));
       },
       false},
      {"original length past the end",
       [](catalogue &c) { c.put(c.word(ORIGINALS) + 8, static_cast<uint32_t>(c.bytes.size())); },
       false},
      {"length and offset wrapping around",
       [](catalogue &c) {
         // Added in 32 bits, 0xffffffff + 2 is 1, which looks like a position inside the file. The
         // check has to refuse the entry despite that.
         c.put(c.word(TRANSLATIONS) + 8, 0xffffffff);
         c.put(c.word(TRANSLATIONS) + 12, 2);
       },
       false},
      {"translation without its NUL",
       [](catalogue &c) {
         // Entry 1's offset plus its length is the position of its NUL. Overwriting that byte
         // leaves all lengths and offsets in range, so only a look at the terminator can find the
         // damage.
         uint32_t entry = c.word(TRANSLATIONS) + 8;
         c.bytes[c.word(entry + 4) + c.word(entry)] = '#';
       },
       false},
      {"original without its NUL",
       [](catalogue &c) {
         uint32_t entry = c.word(ORIGINALS) + 16;
         c.bytes[c.word(entry + 4) + c.word(entry)] = '#';
       },
       false},
  };
  for (bool big_endian : {false, true}) {
    for (auto const &k : cases) {
      SCOPED_TRACE(std::string(k.name) + (big_endian ? ", big-endian" : ", little-endian"));
      catalogue c = build(messages, big_endian);
      // Checked before the damage, so that a refusal afterwards can only come from the damaged
      // field.
      ASSERT_TRUE(sound(c));
      k.damage(c);
      EXPECT_EQ(sound(c), k.sound);
    }
  }
}

TEST(CatalogueCheck, Files) {
  scratch_dir dir;
  std::string const intact = build(messages, false).bytes;
  // Writing a file inside it makes d exist as a directory for the last row.
  dir.write("d/inside", "");
  // Absent is kept apart from broken: only the path that was never written counts as absent, while
  // an empty file and a directory are both broken.
  struct file_case {
    char const *name;
    std::string path;
    catalogue_state want;
  } const cases[] = {
      {"missing", dir / "missing.mo", CATALOGUE_ABSENT},
      {"intact", dir.write("intact.mo", intact), CATALOGUE_SOUND},
      {"cut short", dir.write("short.mo", intact.substr(0, intact.size() / 2)), CATALOGUE_BROKEN},
      {"empty", dir.write("empty.mo", ""), CATALOGUE_BROKEN},
      {"a directory", dir / "d", CATALOGUE_BROKEN},
  };
  for (auto const &k : cases) EXPECT_EQ(check_catalogue_file(k.path.c_str()), k.want) << k.name;
}

}  // namespace
