// Drawing the key of the line hash: from the kernel's random source, or,
// where that is unavailable, from whatever differs between runs.
#include "src/diff/lines/line_hash.h"

#include <sys/random.h>
#include <time.h>
#include <unistd.h>

line_hash_key hash_key;

namespace {

bool keyed;

// splitmix64: spreads weak entropy over all the bits.
uint64_t spread(uint64_t &state) {
  uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

}  // namespace

namespace {

void draw_key() {
  uint64_t words[2];
  if (getrandom(words, sizeof words, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof words)) {
    // The clock, the process and the address-space layout still make a key
    // that another run cannot predict from the input alone.
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t state = static_cast<uint64_t>(now.tv_sec) * 1000000007ULL ^
                     static_cast<uint64_t>(now.tv_nsec) ^ static_cast<uint64_t>(getpid()) << 32 ^
                     reinterpret_cast<uintptr_t>(&now) ^ reinterpret_cast<uintptr_t>(&keyed);
    words[0] = spread(state);
    words[1] = spread(state);
  }
  hash_key.start = words[0];
  hash_key.multiplier = words[1] | 1;
  keyed = true;
}

}  // namespace

void key_line_hash() {
  // Once, also when pairs are compared on several threads at a time.
  static bool const drawn = (draw_key(), true);
  (void)drawn;
}
