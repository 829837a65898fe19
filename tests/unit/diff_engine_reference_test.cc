// The engine against a slow, literal reference: discarding, the recursive
// middle-snake search with its heuristic and cost limit, sliding and the
// script, written plainly with bounds-checked tables. Seeded random pairs
// must give the same flags and changes at every stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "src/diff/diff.h"
#include "src/diff/engine/engine.h"
#include "tests/unit/diff_pair_fixture.h"

namespace {

typedef std::vector<lin> sequence;

// Flags with a zero entry before index 0 and one after the last line.
struct flag_row {
  // The extra zero at each end is a stop for loops that walk over flagged lines in either
  // direction.
  std::vector<char> cells;
  explicit flag_row(size_t n) : cells(n + 2, 0) {}
  // Accepts -1 through n, because the leading zero shifts indices by one; at() throws outside that
  // range. Sliding reads both end cells, so the shift and the two spare cells must stay together.
  char &operator[](lin i) { return cells.at(i + 1); }
  std::vector<char> lines() const { return std::vector<char>(cells.begin() + 1, cells.end() - 1); }
};

struct reference_change {
  lin line0, line1, deleted, inserted;
  bool operator==(reference_change const &) const = default;
};

// ---------------------------------------------------------------- discarding

void reference_discard(sequence const cls[2], lin class_count, bool use_minimal, flag_row *flags[2],
                       sequence kept_class[2], sequence kept_index[2]) {
  // Class numbers index these tables directly, so they must lie in 0 to class_count - 1. Both
  // sides are counted before any line is marked, because a line's mark depends on how often its
  // class occurs on the other side.
  std::vector<lin> count[2] = {std::vector<lin>(class_count, 0), std::vector<lin>(class_count, 0)};
  for (int f = 0; f < 2; f++)
    for (lin c : cls[f]) count[f].at(c)++;
  std::vector<char> marks[2];
  for (int f = 0; f < 2; f++) {
    lin n = cls[f].size();
    // The threshold m starts at 5 and doubles for each factor of four in n from 256 lines up. With
    // n = 255, t goes 3, 0 and m stays 5; with n = 1024, t goes 16, 4, 1, 0 and m becomes 20.
    lin m = 5, t = n / 64;
    for (;;) {
      t = t / 4;
      if (t > 0)
        m = 2 * m;
      else
        break;
    }
    for (lin i = 0; i < n; i++) {
      lin other = count[1 - f].at(cls[f][i]);
      // 1 marks a line whose class is absent from the other side, 2 is provisional for a class
      // occurring there more than m times, and 0 keeps the line. The second pass settles which
      // provisional marks survive.
      marks[f].push_back(other == 0 ? 1 : other > m ? 2 : 0);
    }
  }
  for (int f = 0; f < 2; f++) {
    std::vector<char> &mk = marks[f];
    lin n = mk.size();
    lin i = 0;
    while (i < n) {
      // A provisional mark counts only inside a run that begins with a definite 1, so one met here
      // is cancelled. A run therefore starts at a 1 below.
      if (mk[i] == 2) {
        mk[i] = 0;
        i++;
        continue;
      }
      if (mk[i] == 0) {
        i++;
        continue;
      }
      // The run [i, j) is extended over nonzero marks, then its trailing provisional marks are
      // cancelled. That backward loop needs no lower bound because mk[i] is 1. Marks 1 2 2 1 2
      // leave a run of length 4 with twos equal to 2.
      lin j = i, twos = 0;
      while (j < n && mk.at(j) != 0) twos += mk.at(j++) == 2;
      while (mk.at(j - 1) == 2) mk.at(--j) = 0, twos--;
      lin length = j - i;
      // When more than a quarter of the run is provisional, those marks are all cancelled. A run
      // of 8 tolerates two of them (8 > 8 is false) but not three (12 > 8).
      if (4 * twos > length) {
        for (lin k = i; k < j; k++)
          if (mk.at(k) == 2) mk.at(k) = 0;
      } else {
        // The stretch length that cancels provisional marks grows roughly with the square root of
        // the run. Length 15 gives t = 3 and need = 2; length 64 gives t = 16, 4, 1, doubles need
        // twice to 4 and ends at 5.
        lin need = 1, t = length / 4;
        while (t / 4 > 0) t = t / 4, need = need * 2;
        need = need + 1;
        // Every maximal stretch of at least NEED provisional marks goes.
        for (lin k = i; k < j;) {
          if (mk.at(k) != 2) {
            k++;
            continue;
          }
          lin e = k;
          while (e < j && mk.at(e) == 2) e++;
          if (e - k >= need)
            for (lin q = k; q < e; q++) mk.at(q) = 0;
          k = e;
        }
        // Provisional marks near either end of the run are cancelled, first walking from the front
        // and then from the back. The walk stops at three definite marks in a row, or at the first
        // definite mark from the ninth position on. In 1 1 2 1 1 1 2 1, the front walk clears the
        // first 2 and stops before the second.
        for (int backwards = 0; backwards < 2; backwards++) {
          lin ones = 0;
          for (lin k = 0; k < length; k++) {
            char &x = mk.at(backwards ? i + length - 1 - k : i + k);
            if (k >= 8 && x == 1) break;
            if (x == 2) {
              x = 0;
              ones = 0;
            } else if (x == 0) {
              ones = 0;
            } else if (++ones == 3) {
              break;
            }
          }
        }
      }
      // Trailing marks cancelled above lie at or after j and are now zero, so the outer loop steps
      // over them as ordinary lines.
      i = j;
    }
  }
  for (int f = 0; f < 2; f++) {
    kept_class[f].clear();
    kept_index[f].clear();
    for (lin i = 0; i < lin(cls[f].size()); i++) {
      // A minimal comparison ignores the marks and keeps every line, leaving the flags untouched.
      // Otherwise both definite and surviving provisional marks drop the line and flag it as
      // changed. kept_index records the original position, which the search needs to set flags
      // later.
      if (use_minimal || marks[f][i] == 0) {
        kept_class[f].push_back(cls[f][i]);
        kept_index[f].push_back(i);
      } else {
        (*flags[f])[i] = 1;
      }
    }
  }
}

// ---------------------------------------------------------------- the search

struct reference_search {
  // xv and yv hold the kept classes of the two sides; xi and yi map positions in them back to
  // original line numbers. The search works in kept positions and translates only when it sets a
  // flag.
  sequence xv, yv, xi, yi;
  flag_row *flags0, *flags1;
  bool heuristic;
  lin cost_limit;
  // For a diagonal d = x - y, fd holds the furthest x reached from the start and bd the smallest x
  // reached from the end. Recursive calls share the tables, since a call has finished with them
  // before its halves are searched.
  std::vector<lin> fd, bd;
  lin offset;
  // These counters show which way diag ended, so the test can verify that its inputs exercise
  // those branches.
  int exact_splits = 0, heuristic_splits = 0, backward_heuristic_splits = 0, limit_splits = 0;

  lin &F(lin d) { return fd.at(d + offset); }
  lin &B(lin d) { return bd.at(d + offset); }

  // A point dividing the box in two. before and after become find_minimal for the halves on their
  // respective sides of the point.
  struct split {
    lin x, y;
    bool before, after;
  };

  reference_search(sequence const kc[2], sequence const ki[2], flag_row *f0, flag_row *f1,
                   bool use_heuristic)
      : xv(kc[0]),
        yv(kc[1]),
        xi(ki[0]),
        yi(ki[1]),
        flags0(f0),
        flags1(f1),
        heuristic(use_heuristic) {
    // Diagonals run from -|yv| to |xv|, with one extra at each end for the sentinels. That is |xv|
    // + |yv| + 3 entries, and offset maps the lowest, -|yv| - 1, to index 0.
    lin D = lin(xv.size()) + lin(yv.size()) + 3;
    fd.assign(D, 0);
    bd.assign(D, 0);
    offset = lin(yv.size()) + 1;
    // k counts the base-4 digits of D, so 1 << k approximates its square root. The floor of 256
    // applies until D reaches 65536, where k = 9 gives 512.
    lin k = 0;
    for (lin t = D; t != 0; t /= 4) k++;
    cost_limit = std::max<lin>(256, lin(1) << k);
  }

  // Finds a split point by advancing forward and backward searches one edit at a time until they
  // meet. Without find_minimal it may settle for a good point earlier. compareseq calls it after
  // stripping common ends, so both ranges are nonempty and their first and last lines differ.
  split diag(lin xoff, lin xlim, lin yoff, lin ylim, bool find_minimal) {
    lin dmin = xoff - ylim, dmax = xlim - yoff, fmid = xoff - yoff, bmid = xlim - ylim;
    // The parity of the cost equals the parity of the difference between the two lengths. When it
    // is odd, the searches can first meet during a forward pass, otherwise during a backward one,
    // so each pass tests for overlap in just one case.
    bool odd = (fmid - bmid) % 2 != 0;
    F(fmid) = xoff;
    lin fmin = fmid, fmax = fmid;
    B(bmid) = xlim;
    lin bmin = bmid, bmax = bmid;
    for (lin e = 1;; e++) {
      bool big = false;
      // The diagonal range widens by one until it reaches the edge of the box, then moves inwards
      // so that the parity still alternates with e. The -1 beyond a widened edge loses to any real
      // position, and also replaces a value left by an earlier call.
      if (fmin > dmin) {
        fmin--;
        F(fmin - 1) = -1;
      } else {
        fmin++;
      }
      if (fmax < dmax) {
        fmax++;
        F(fmax + 1) = -1;
      } else {
        fmax--;
      }
      for (lin d = fmax; d >= fmin; d -= 2) {
        lin lo = F(d - 1), hi = F(d + 1);
        // A step from diagonal d + 1 consumes a line of y and keeps x; one from d - 1 consumes a
        // line of x. The larger x wins, with ties going to the latter: neighbours 5 and 5 give 6,
        // while 4 and 6 also give 6.
        lin x0 = lo < hi ? hi : lo + 1;
        lin x = x0, y = x0 - d;
        while (x < xlim && y < ylim && xv.at(x) == yv.at(y)) x++, y++;
        // A run of more than 20 equal lines in this round is needed before the heuristic is tried.
        if (x - x0 > 20) big = true;
        F(d) = x;
        // B(d) is current only inside the backward range, hence the range test before it is read.
        // Once the forward x reaches or passes it, the paths meet and both halves may be searched
        // minimally.
        if (odd && bmin <= d && d <= bmax && B(d) <= x) {
          exact_splits++;
          return {x, y, true, true};
        }
      }
      if (bmin > dmin) {
        // The backward pass mirrors the forward one: it seeks the smallest x, so its sentinel is
        // the largest value, which loses the comparison.
        bmin--;
        B(bmin - 1) = INT64_MAX;
      } else {
        bmin++;
      }
      if (bmax < dmax) {
        bmax++;
        B(bmax + 1) = INT64_MAX;
      } else {
        bmax--;
      }
      for (lin d = bmax; d >= bmin; d -= 2) {
        lin lo = B(d - 1), hi = B(d + 1);
        lin x0 = lo < hi ? lo : hi - 1;
        lin x = x0, y = x0 - d;
        while (x > xoff && y > yoff && xv.at(x - 1) == yv.at(y - 1)) x--, y--;
        if (x0 - x > 20) big = true;
        B(d) = x;
        if (!odd && fmin <= d && d <= fmax && x <= F(d)) {
          exact_splits++;
          return {x, y, true, true};
        }
      }
      // A minimal search skips both shortcuts below, so it ends only when the paths meet.
      if (find_minimal) continue;
      if (e > 200 && big && heuristic) {
        bool found = false;
        lin best = 0;
        split s{};
        for (lin d = fmax; d >= fmin; d -= 2) {
          // v is the number of lines consumed on both sides together, (x - xoff) + (y - yoff),
          // written in terms of the diagonal. It must exceed twelve times the cost plus the drift
          // from the starting diagonal: at e = 201 and dd = 0, more than 2412 lines.
          lin dd = d - fmid, x = F(d), y = x - d, v = 2 * (x - xoff) - dd;
          if (v > 12 * (e + std::abs(dd)) && (!found || v > best) && x >= xoff + 20 && x < xlim &&
              y >= yoff + 20 && y < ylim) {
            bool equal = true;
            // The point must end a run of 20 matching lines. The bounds tested above keep these
            // reads inside the box. Among qualifying points the largest v wins, and the first one
            // met wins a tie.
            for (lin k = 1; k <= 20; k++) equal = equal && xv.at(x - k) == yv.at(y - k);
            if (equal) found = true, best = v, s = {x, y, true, false};
          }
        }
        // A forward candidate is returned at once, so backward candidates are considered only when
        // there is none. The half already crossed at known cost stays minimal and the rest may use
        // shortcuts.
        if (found) {
          heuristic_splits++;
          return s;
        }
        for (lin d = bmax; d >= bmin; d -= 2) {
          // Here v measures progress from the end, (xlim - x) + (ylim - y), and the 20 matching
          // lines must follow the point instead of preceding it.
          lin dd = d - bmid, x = B(d), y = x - d, v = 2 * (xlim - x) + dd;
          if (v > 12 * (e + std::abs(dd)) && (!found || v > best) && x > xoff && x <= xlim - 20 &&
              y > yoff && y <= ylim - 20) {
            bool equal = true;
            for (lin k = 0; k < 20; k++) equal = equal && xv.at(x + k) == yv.at(y + k);
            if (equal) found = true, best = v, s = {x, y, false, true};
          }
        }
        if (found) {
          heuristic_splits++;
          backward_heuristic_splits++;
          return s;
        }
      }
      if (e == cost_limit) {
        limit_splits++;
        bool have_f = false, have_b = false;
        lin fx = 0, fy = 0, bx = 0, by = 0;
        for (lin d = fmax; d >= fmin; d -= 2) {
          // A furthest point can lie one step outside the box, so x is limited first and then y,
          // moving along the same diagonal. With ylim = 10 and d = 3, a point (14, 11) becomes
          // (13, 10).
          lin x = std::min(F(d), xlim), y = x - d;
          if (y > ylim) x = ylim + d, y = ylim;
          if (!have_f || x + y > fx + fy) have_f = true, fx = x, fy = y;
        }
        for (lin d = bmax; d >= bmin; d -= 2) {
          lin x = std::max(xoff, B(d)), y = x - d;
          if (y < yoff) x = yoff + d, y = yoff;
          if (!have_b || x + y < bx + by) have_b = true, bx = x, by = y;
        }
        // The direction that covered more lines supplies the split, and a tie goes to the backward
        // one. Only the half it crossed is then searched minimally.
        if ((xlim + ylim) - (bx + by) < (fx + fy) - (xoff + yoff)) return {fx, fy, true, false};
        return {bx, by, false, true};
      }
    }
  }

  // Flags the lines of a box that are not matched. Equal lines at both ends are stripped first; if
  // one side is then empty, what remains on the other is all changed. Otherwise diag divides the
  // box and both halves are handled the same way.
  void compareseq(lin xoff, lin xlim, lin yoff, lin ylim, bool find_minimal) {
    while (xoff < xlim && yoff < ylim && xv.at(xoff) == yv.at(yoff)) xoff++, yoff++;
    while (xoff < xlim && yoff < ylim && xv.at(xlim - 1) == yv.at(ylim - 1)) xlim--, ylim--;
    if (xoff == xlim) {
      for (lin y = yoff; y < ylim; y++) (*flags1)[yi.at(y)] = 1;
    } else if (yoff == ylim) {
      for (lin x = xoff; x < xlim; x++) (*flags0)[xi.at(x)] = 1;
    } else {
      split s = diag(xoff, xlim, yoff, ylim, find_minimal);
      compareseq(xoff, s.x, yoff, s.y, s.before);
      compareseq(s.x, xlim, s.y, ylim, s.after);
    }
  }
};

// ---------------------------------------------------------------- sliding

void reference_shift(sequence const cls[2], flag_row *flags[2]) {
  // Side 0 is slid completely before side 1, so the second pass sees the flags the first one
  // moved. Both engines must use this order to agree.
  for (int f = 0; f < 2; f++) {
    // Both sides must have equally many unflagged lines. j follows the unflagged line of the other
    // side that pairs with line i, and stepping over flagged lines maintains that pairing.
    flag_row &ch = *flags[f], &oth = *flags[1 - f];
    sequence const &c = cls[f];
    lin n = c.size(), i = 0, j = 0;
    for (;;) {
      while (i < n && !ch[i]) {
        while (oth[j]) j++;
        j++;
        i++;
      }
      if (i == n) break;
      lin start = i;
      while (i < n && ch[i]) i++;
      while (oth[j]) j++;
      lin length, corresponding;
      do {
        length = i - start;
        // The run [start, i) moves up one line when the line above it equals its last line, which
        // leaves the edit equivalent. If it then touches an earlier run, the two merge. j steps
        // back to the previous unflagged partner.
        while (start > 0 && c.at(start - 1) == c.at(i - 1)) {
          ch[start - 1] = 1;
          ch[i - 1] = 0;
          start--;
          i--;
          while (start > 0 && ch[start - 1]) start--;
          j--;
          while (oth[j]) j--;
        }
        // corresponding remembers an end position at which the run sits beside a change on the
        // other side; n means none has been found.
        corresponding = oth[j - 1] ? i : n;
        // Moving down flags line i and unflags the first line of the run, merging with a following
        // run on contact. The last position beside a change on the other side is remembered, so
        // the lowest one wins.
        while (i != n && c.at(start) == c.at(i)) {
          ch[start] = 0;
          ch[i] = 1;
          start++;
          i++;
          while (i < n && ch[i]) i++;
          j++;
          while (oth[j]) {
            j++;
            corresponding = i;
          }
        }
      } while (length != i - start);
      // The last pass merged nothing, so the run can retrace its downward moves without comparing
      // classes again. With no remembered position, corresponding is n, the loop does not run and
      // the run stays as low as it can go.
      while (corresponding < i) {
        ch[start - 1] = 1;
        ch[i - 1] = 0;
        start--;
        i--;
        j--;
        while (oth[j]) j--;
      }
    }
  }
}

// Unchanged lines pair up in order; each stretch between pairs is a change.
std::vector<reference_change> reference_script(flag_row &f0, flag_row &f1, lin n0, lin n1) {
  std::vector<reference_change> script;
  lin i0 = 0, i1 = 0;
  while (i0 < n0 || i1 < n1) {
    // Flagged lines adjoining on both sides form one record, whose count is zero on a side without
    // any. Flags 0 1 0 against 0 0 give the single change {1, 1, 1, 0}.
    if ((i0 < n0 && f0[i0]) || (i1 < n1 && f1[i1])) {
      lin s0 = i0, s1 = i1;
      while (i0 < n0 && f0[i0]) i0++;
      while (i1 < n1 && f1[i1]) i1++;
      script.push_back({s0, s1, i0 - s0, i1 - s1});
    } else {
      i0++, i1++;
    }
  }
  return script;
}

// ---------------------------------------------------------------- the fast code

struct fast_run {
  // Zeroed so that the destructor's free is harmless when discarding was not run, as in the
  // sliding test.
  input_file sides[2] = {};
  sequence cls[2];
  std::vector<char> flag_block;
  change_record *script = nullptr;

  std::vector<narrow_class> narrow_cls[2];

  // NARROW: the classes in 32 bits, as the line stage stores them when the
  // pair allows.
  fast_run(sequence const &a, sequence const &b, lin class_count, bool narrow) {
    cls[0] = a;
    cls[1] = b;
    for (int f = 0; f < 2; f++) {
      narrow_cls[f].assign(cls[f].begin(), cls[f].end());
      sides[f].narrow_classes = narrow;
      sides[f].line_class = narrow ? static_cast<void *>(narrow_cls[f].data()) : cls[f].data();
      sides[f].middle_lines = cls[f].size();
      sides[f].class_count = class_count;
    }
    // Each side gets a zero before and after its flags. With 3 and 2 lines the block has 9 cells:
    // side 0 uses 1 to 3 and side 1 uses 6 to 7.
    flag_block.assign(a.size() + b.size() + 4, 0);
    sides[0].change_flags = flag_block.data() + 1;
    sides[1].change_flags = flag_block.data() + a.size() + 3;
  }
  ~fast_run() {
    free(sides[0].kept_class);
    while (script) {
      // The link is read before its record is released.
      change_record *next = script->link;
      free(script);
      script = next;
    }
  }
  std::vector<char> flags(int f) const {
    return std::vector<char>(sides[f].change_flags, sides[f].change_flags + cls[f].size());
  }
  sequence kept_classes(int f) const {
    sequence kept;
    // class_at reads the entry at the width chosen for this side, so the results compare directly
    // with the reference for both widths.
    for (lin k = 0; k < sides[f].kept_count; k++)
      kept.push_back(class_at(&sides[f], sides[f].kept_class, k));
    return kept;
  }
  // The kept lines are the lines that discarding left unflagged.
  sequence kept_indices(int f) const {
    // Meaningful only between discarding and the search, because the search sets further flags in
    // the same array.
    sequence kept;
    for (lin i = 0; i < sides[f].middle_lines; i++)
      if (!sides[f].change_flags[i]) kept.push_back(i);
    return kept;
  }
  std::vector<reference_change> changes() const {
    std::vector<reference_change> list;
    for (change_record const *c = script; c; c = c->link)
      list.push_back({c->line0, c->line1, c->deleted, c->inserted});
    return list;
  }
};

// ---------------------------------------------------------------- inputs

// Lines drawn in stretches: some stretches mostly from a few common
// classes (they repeat, and occur on both sides), some mostly from classes
// of their own side only, so that every discarding rule has runs to act on.
sequence stretchy_sequence(std::mt19937_64 &rng, size_t length, lin alphabet, lin &next_unique,
                           bool uniques) {
  sequence s;
  while (s.size() < length) {
    size_t stretch = 1 + rng() % 40;
    // The percentage is drawn anew for each stretch, from wholly common to wholly unique lines.
    // next_unique is shared by both sequences of a pair, so a class drawn from it independently
    // for one is not drawn again for the other.
    unsigned unique_percent = uniques ? std::vector<unsigned>{0, 5, 60, 90, 100}[rng() % 5] : 0;
    for (size_t k = 0; k < stretch && s.size() < length; k++)
      s.push_back(rng() % 100 < unique_percent ? next_unique++ : 1 + lin(rng() % alphabet));
  }
  return s;
}

// Copies a with random edits. A roll below percent replaces the line with a common one, adds a
// line after it, replaces it with a unique one if allowed, or drops it, according to roll % 4. At
// percent 5, rolls 0 and 4 replace, 1 adds, 2 replaces and 3 drops.
sequence mutated(std::mt19937_64 &rng, sequence const &a, lin alphabet, unsigned percent,
                 lin &next_unique, bool uniques) {
  sequence b;
  for (lin c : a) {
    unsigned roll = rng() % 100;
    if (roll >= percent) {
      b.push_back(c);
    } else if (roll % 4 == 0) {
      b.push_back(1 + rng() % alphabet);
    } else if (roll % 4 == 1) {
      b.push_back(c);
      b.push_back(uniques && rng() % 2 ? next_unique++ : 1 + lin(rng() % alphabet));
    } else if (roll % 4 == 2) {
      b.push_back(uniques ? next_unique++ : 1 + lin(rng() % alphabet));
    }
  }
  return b;
}

class DiffEngineReference : public ::testing::Test {};

// Summed over all comparisons so the test can check its coverage at the end. shifted counts
// comparisons in which sliding changed a flag, not the number of moves.
struct totals {
  int exact = 0, heuristic = 0, heuristic_backward = 0, limit = 0, discarded = 0, shifted = 0;
};

// Runs both engines on A and B and compares every stage.
void compare_engines(sequence const &a, sequence const &b, lin class_count, bool use_minimal,
                     bool use_heuristic, bool narrow, std::string const &what, totals &seen) {
  SCOPED_TRACE(what);
  compare_options options;
  options.minimal = use_minimal;
  options.speed_large_files = use_heuristic;
  sequence cls[2] = {a, b};

  // The reference adds to these rows stage by stage, as the engine does in its flag block. A
  // comparison after each stage therefore ties a mismatch to the stage that caused it.
  flag_row r0(a.size()), r1(b.size());
  flag_row *rows[2] = {&r0, &r1};
  sequence kept_class[2], kept_index[2];
  reference_discard(cls, class_count, use_minimal, rows, kept_class, kept_index);

  fast_run fast(a, b, class_count, narrow);
  discard_confusing_lines(fast.sides, &options);
  for (int f = 0; f < 2; f++) {
    ASSERT_EQ(fast.sides[f].kept_count, lin(kept_class[f].size())) << "side " << f;
    ASSERT_EQ(fast.kept_classes(f), kept_class[f]) << "kept classes, side " << f;
    ASSERT_EQ(fast.kept_indices(f), kept_index[f]) << "kept indices, side " << f;
    ASSERT_EQ(fast.flags(f), rows[f]->lines()) << "discard flags, side " << f;
    seen.discarded += lin(cls[f].size()) - lin(kept_class[f].size());
  }

  reference_search ref(kept_class, kept_index, &r0, &r1, use_heuristic);
  ref.compareseq(0, kept_class[0].size(), 0, kept_class[1].size(), use_minimal);
  search_context ctx;
  init_search_context(&ctx, fast.sides, &options);
  // Checked before searching, since differing limits could lead to different splits and obscure
  // the cause of a later flag mismatch.
  ASSERT_EQ(ctx.cost_limit, ref.cost_limit);
  compareseq(0, fast.sides[0].kept_count, 0, fast.sides[1].kept_count, use_minimal, &ctx);
  free_search_context(&ctx);
  ASSERT_EQ(fast.flags(0), r0.lines()) << "search flags, side 0";
  ASSERT_EQ(fast.flags(1), r1.lines()) << "search flags, side 1";
  seen.exact += ref.exact_splits;
  seen.heuristic += ref.heuristic_splits;
  seen.heuristic_backward += ref.backward_heuristic_splits;
  seen.limit += ref.limit_splits;

  std::vector<char> before[2] = {r0.lines(), r1.lines()};
  reference_shift(cls, rows);
  shift_boundaries(fast.sides);
  ASSERT_EQ(fast.flags(0), r0.lines()) << "sliding, side 0";
  ASSERT_EQ(fast.flags(1), r1.lines()) << "sliding, side 1";
  seen.shifted += before[0] != r0.lines() || before[1] != r1.lines();

  fast.script = build_script(fast.sides);
  ASSERT_EQ(fast.changes(), reference_script(r0, r1, a.size(), b.size()));
}

TEST_F(DiffEngineReference, every_stage_matches_the_reference) {
  struct {
    char const *name;
    size_t length;
    lin alphabet;
    unsigned percent;  // 0: two independent sequences
    bool uniques;      // lines whose class occurs on one side only
    int rounds;
  } const shapes[] = {
      {"tiny, few classes", 12, 2, 0, true, 300},
      {"small, unrelated", 80, 3, 0, true, 150},
      {"small, close", 150, 4, 15, true, 150},
      {"medium, unrelated, past the cost limit", 1500, 3, 0, true, 12},
      {"large, unrelated, past the cost limit", 4000, 4, 0, true, 4},
      {"large, close, many edits", 4000, 3, 35, true, 4},
      {"large, long snakes for the heuristic", 6000, 400, 10, true, 4},
      {"large, repeats and long snakes", 5000, 12, 8, true, 4},
      {"large, nothing to discard, long snakes", 12000, 3000, 6, false, 6},
      {"large, nothing to discard, many edits", 8000, 1000, 12, false, 6},
      {"large, nothing to discard, few classes", 6000, 40, 10, false, 6},
      {"larger, nothing to discard, long snakes", 20000, 5000, 5, false, 6},
      {"larger, nothing to discard, short snakes", 20000, 200, 9, false, 6},
  };
  // The fixed seed makes a failure repeatable. Changing a shape, its rounds or the order of draws
  // also changes the inputs that follow.
  std::mt19937_64 rng(20261221);
  totals seen;
  for (auto const &shape : shapes) {
    for (int round = 0; round < shape.rounds; round++) {
      // Common classes are 1 to alphabet and unique ones start above them. After both sequences
      // are built, next_unique exceeds every class used and so serves as class_count.
      lin next_unique = shape.alphabet + 1;
      sequence a = stretchy_sequence(rng, rng() % (shape.length + 1), shape.alphabet, next_unique,
                                     shape.uniques);
      sequence b = shape.percent
                       ? mutated(rng, a, shape.alphabet, shape.percent, next_unique, shape.uniques)
                       : stretchy_sequence(rng, rng() % (shape.length + 1), shape.alphabet,
                                           next_unique, shape.uniques);
      // Swapping gives the second side the original and the first side the edits. It first happens
      // in the fifth round, so shapes with four rounds are not swapped.
      if (round % 5 == 4) std::swap(a, b);
      for (bool use_minimal : {false, true}) {
        for (bool use_heuristic : {false, true}) {
          // Both widths of class numbers, on alternate rounds.
          bool narrow = round % 2 == 0;
          std::string what = std::string(shape.name) + " round " + std::to_string(round) +
                             (use_minimal ? " -d" : "") + (use_heuristic ? " -H" : "") +
                             (narrow ? " narrow" : " wide");
          compare_engines(a, b, next_unique, use_minimal, use_heuristic, narrow, what, seen);
          // A failed ASSERT leaves only compare_engines, so the test must stop itself here.
          if (HasFatalFailure()) return;
        }
      }
    }
  }
  // The inputs reach every kind of split and every stage.
  EXPECT_GT(seen.exact, 0);
  EXPECT_GT(seen.heuristic, 0);
  EXPECT_GT(seen.limit, 0);
  EXPECT_GT(seen.discarded, 0);
  EXPECT_GT(seen.shifted, 0);
  // The backward count is reported but not required to be positive.
  std::printf("splits: %d exact, %d heuristic (%d backward), %d at the cost limit; %d discarded\n",
              seen.exact, seen.heuristic, seen.heuristic_backward, seen.limit, seen.discarded);
}

// Sliding on arbitrary flags (any set of changes whose unchanged lines pair
// up), not only those a search leaves.
TEST_F(DiffEngineReference, sliding_matches_the_reference_on_any_flags) {
  std::mt19937_64 rng(424242);
  for (int round = 0; round < 4000; round++) {
    // With at most three classes, neighbouring lines are often equal and runs have many chances to
    // slide and merge.
    lin alphabet = 1 + rng() % 3;
    size_t n0 = rng() % 30, n1 = rng() % 30;
    sequence cls[2];
    for (size_t k = 0; k < n0; k++) cls[0].push_back(1 + rng() % alphabet);
    for (size_t k = 0; k < n1; k++) cls[1].push_back(1 + rng() % alphabet);
    // The same number of lines stays unflagged on both sides, as sliding requires. With lengths 5
    // and 3 and unchanged = 2, three lines are flagged on one side and one on the other.
    size_t unchanged = std::min(n0, n1) ? rng() % (std::min(n0, n1) + 1) : 0;
    flag_row r0(n0), r1(n1);
    flag_row *rows[2] = {&r0, &r1};
    for (int f = 0; f < 2; f++) {
      std::vector<lin> order(cls[f].size());
      for (size_t k = 0; k < order.size(); k++) order[k] = k;
      std::shuffle(order.begin(), order.end(), rng);
      for (size_t k = unchanged; k < order.size(); k++) (*rows[f])[order[k]] = 1;
    }
    fast_run fast(cls[0], cls[1], alphabet + 1, round % 2 == 0);
    // The flags are copied without the end zeros, which the fast block already has. This must
    // precede reference_shift, which alters the rows in place.
    std::copy(r0.cells.begin() + 1, r0.cells.end() - 1, fast.sides[0].change_flags);
    std::copy(r1.cells.begin() + 1, r1.cells.end() - 1, fast.sides[1].change_flags);
    reference_shift(cls, rows);
    shift_boundaries(fast.sides);
    ASSERT_EQ(fast.flags(0), r0.lines()) << "round " << round;
    ASSERT_EQ(fast.flags(1), r1.lines()) << "round " << round;
    fast.script = build_script(fast.sides);
    ASSERT_EQ(fast.changes(), reference_script(r0, r1, n0, n1)) << "round " << round;
  }
}

}  // namespace
