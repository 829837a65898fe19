// The hash behind the line classes: the bytes a line contributes under the
// ignore options, taken eight at a time through a keyed multiply-and-fold,
// then the count and a final avalanche. The key is drawn at random once per
// process, so no fixed input makes many lines collide on every run.
#pragma once

#include <cstdint>
#include <cstring>

struct line_hash_key {
  uint64_t start;       // the state before the first word
  uint64_t multiplier;  // odd, so that no factor is lost to low zero bits
};
extern line_hash_key hash_key;

// Draws the key on the first call; later calls keep it, so that a run
// hashes every pair alike.
void key_line_hash();

// Both halves of the 128-bit product folded together: every bit of either
// factor reaches every bit of the result. On x86-64 the one instruction
// that yields both halves is named outright: inside the batched line loop
// the compiler otherwise stores the product to the stack and loads it back
// on every word.
inline uint64_t fold_multiply(uint64_t a, uint64_t b) {
#if defined(__x86_64__)
  uint64_t low, high;
  asm("mulq %3" : "=a"(low), "=d"(high) : "a"(a), "rm"(b) : "cc");
  return low ^ high;
#else
  unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
#endif
}

inline uint64_t hash_word(uint64_t h, uint64_t word) {
  return fold_multiply(h ^ word, hash_key.multiplier);
}

// The count keeps a stream apart from the same stream with zero bytes
// added; the avalanche spreads every bit over the bucket bits (the top
// ones) and the check bits (the bottom ones).
inline uint64_t hash_finish(uint64_t h, uint64_t count) {
  h ^= count;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  return h ^ (h >> 33);
}

// The hash of bytes given one at a time. Little-endian words padded with
// zero bytes, so that it agrees with hash_exact_line on the same bytes.
struct byte_hash {
  uint64_t h = hash_key.start;
  uint64_t word = 0;
  uint64_t count = 0;

  void add(unsigned char c) {
    word |= static_cast<uint64_t>(c) << (8 * (count & 7));
    if ((++count & 7) == 0) {
      h = hash_word(h, word);
      word = 0;
    }
  }
  uint64_t finish() {
    if (count & 7) h = hash_word(h, word);
    return hash_finish(h, count);
  }
};

constexpr uint64_t EACH_BYTE = 0x0101010101010101ULL;

// The top bit of each byte of WORD that is a newline; exact up to the first
// one, which is all the callers use.
inline uint64_t newline_bits(uint64_t word) {
  uint64_t t = word ^ ('\n' * EACH_BYTE);
  return (t - EACH_BYTE) & ~t & (0x80 * EACH_BYTE);
}

inline uint64_t load_word(char const *p) {
  uint64_t w;
  memcpy(&w, p, sizeof w);
  return w;
}

// Every byte of the line at P contributes: hashed a word at a time. Leaves
// P past the newline. REQUIRES: 7 readable bytes after the newline (the
// buffers end in a zero word).
inline uint64_t hash_exact_line(char const *&p) {
  char const *s = p;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  uint64_t h = hash_key.start;
  for (;; s += 8) {
    uint64_t w = load_word(s);
    uint64_t newline = newline_bits(w);
    if (newline) {
      unsigned before = __builtin_ctzll(newline) / 8;
      if (before != 0) h = hash_word(h, w & (~0ULL >> (64 - 8 * before)));
      s += before;
      break;
    }
    h = hash_word(h, w);
  }
  uint64_t count = s - p;
  p = s + 1;
  return hash_finish(h, count);
#else
  byte_hash b;
  for (; *s != '\n'; s++) b.add(static_cast<unsigned char>(*s));
  p = s + 1;
  return b.finish();
#endif
}

// Whether the lines at A and B hold the same bytes, newline included.
// REQUIRES: as for hash_exact_line, on both.
inline bool same_bytes(char const *a, char const *b) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // B is never read past its newline's word: up to there it equals A.
  for (;; a += 8, b += 8) {
    uint64_t wa = load_word(a), wb = load_word(b);
    uint64_t newline = newline_bits(wa), differ = wa ^ wb;
    if (differ) return newline && __builtin_ctzll(newline) / 8 < __builtin_ctzll(differ) / 8;
    if (newline) return true;
  }
#else
  for (; *a == *b; a++, b++)
    if (*a == '\n') return true;
  return false;
#endif
}
