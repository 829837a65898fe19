// The run of one pair of ordinary files: a byte comparison when bytes can
// settle the answer, else lines through the engine, then a one-line report
// or the differences in the chosen style. Everything is released here.

#include "src/diff/pair/two_files.h"

#include <unistd.h>

#include <cstdint>

#include "lib/block_read.h"
#include "lib/error.h"
#include "lib/xalloc.h"
#include "src/diff/alloc.h"
#include "src/diff/cli/options.h"
#include "src/diff/cli/settings.h"
#include "src/diff/diff.h"
#include "src/diff/engine/engine.h"
#include "src/diff/formats/formats.h"
#include "src/diff/input/file_size.h"
#include "src/diff/input/input.h"
#include "src/diff/input/mapping.h"
#include "src/diff/lines/lines.h"
#include "src/diff/output/hunks.h"
#include "src/diff/output/messages.h"
#include "src/diff/output/ordered_log.h"
#include "src/diff/output/output.h"

static char const *side_label(input_file const sides[2], int i) {
  return settings.file_label[i] ? settings.file_label[i] : sides[i].name;
}

int briefly_report(int changes, input_file const sides[2]) {
  if (changes == 0) return EXIT_SAME;
  if (!settings.brief && settings.report_format != REPORT_DIFFERENCES &&
      settings.report_format != REPORT_JSON) {
    record_binary_stat(sides);
    return EXIT_TROUBLE;
  }
  if (settings.brief) {
    message("Files %s and %s differ\n", side_label(sides, 0), side_label(sides, 1));
    return changes;
  }
  message("Binary files %s and %s differ\n", side_label(sides, 0), side_label(sides, 1));
  return EXIT_TROUBLE;
}

// Maps both sides or neither; a side mapped alone goes back to an empty
// buffer and its file's start, from where reading starts again.
static bool map_both(input_file sides[2]) {
  if (!map_file(&sides[0])) return false;
  if (map_file(&sides[1])) return true;
  release_buffer(&sides[0]);
  if (lseek(sides[0].desc, 0, SEEK_SET) != 0) pfatal_with_name(sides[0].name);
  sides[0].buffer_size = 8;
  sides[0].buffer = static_cast<char *>(xmalloc(sides[0].buffer_size));
  sides[0].byte_count = 0;
  sides[0].at_eof = false;
  return false;
}

// Byte comparisons read at least this much at a time.
constexpr size_t LEAST_BYTE_BLOCK = 128 * 1024;

// 1 when the two files' bytes differ, else 0. Continues from the first
// blocks the binary test left in the buffers.
static int compare_bytes(input_file sides[2]) {
  if (sides[0].stat.st_size != sides[1].stat.st_size && size_is_known(&sides[0]) &&
      size_is_known(&sides[1]))
    return 1;
  if (sides[0].desc == sides[1].desc) return 0;
  if (map_both(sides))
    return sides[0].byte_count == sides[1].byte_count &&
                   same_contents(&sides[0], &sides[1], sides[0].byte_count)
               ? 0
               : 1;

  size_t const limit = INT64_MAX - 1;
  size_t block = buffer_lcm(8,
                            buffer_lcm(static_cast<size_t>(sides[0].stat.st_blksize),
                                       static_cast<size_t>(sides[1].stat.st_blksize), limit),
                            limit);
  // Whole multiples of the common block, so that every read stays aligned.
  while (block < LEAST_BYTE_BLOCK && block <= limit / 2) block *= 2;

  // The blocks are kept from pair to pair: a tree of small files would
  // otherwise grow and shrink the heap, and fault in fresh zeroed pages,
  // twice for every pair. Page-aligned, which the kernel copies into
  // fastest. The first blocks that the binary test read move along.
  // Per thread, since pairs of a walk are compared on several at once.
  static thread_local char *blocks[2];
  static thread_local size_t blocks_size;
  if (blocks_size < block) {
    for (char *&b : blocks) {
      free(b);
      void *fresh;
      if (posix_memalign(&fresh, 4096, block) != 0) xalloc_die();
      b = static_cast<char *>(fresh);
    }
    blocks_size = block;
  }
  char *own[2];
  size_t own_size[2];
  for (int i = 0; i < 2; i++) {
    own[i] = sides[i].buffer;
    own_size[i] = sides[i].buffer_size;
    memcpy(blocks[i], own[i], sides[i].byte_count);
    sides[i].buffer = blocks[i];
    sides[i].buffer_size = block;
  }
  int changes;
  for (;;) {
    for (int i = 0; i < 2; i++)
      if (sides[i].desc >= 0) file_block_read(&sides[i], block - sides[i].byte_count);
    if (sides[0].byte_count != sides[1].byte_count ||
        memcmp(sides[0].buffer, sides[1].buffer, sides[0].byte_count) != 0) {
      changes = 1;
      break;
    }
    if (sides[0].byte_count != block) {
      changes = 0;
      break;
    }
    sides[0].byte_count = sides[1].byte_count = 0;
  }
  for (int i = 0; i < 2; i++) {
    sides[i].buffer = own[i];
    sides[i].buffer_size = own_size[i];
  }
  return changes;
}

// Whether any hunk of the script holds a line that is not ignorable.
// REQUIRES: ignore_blank_lines or an ignore pattern.
static int reportable_changes(input_file const sides[2], change_record *script,
                              compare_options const *options) {
  for (change_record *next = script; next;) {
    change_record *end = find_change(nullptr, next);
    change_record *rest = end->link;
    end->link = nullptr;
    lin first0, last0, first1, last1;
    int kind = analyze_hunk(sides, next, options, &first0, &last0, &first1, &last1);
    end->link = rest;
    if (kind) return 1;
    next = rest;
  }
  return 0;
}

static void print_differences(input_file const sides[2], change_record *script,
                              compare_options const *options) {
  switch (settings.report_format) {
    case REPORT_DIFFERENCES:
      break;
    case REPORT_JSON:
      print_json_script(sides, script, options, side_label(sides, 0), side_label(sides, 1));
      return;
    default:
      record_text_stat(sides, script, options);
      return;
  }
  switch (settings.output_style) {
    case STYLE_CONTEXT:
      print_context_script(sides, script, false, options);
      break;
    case STYLE_UNIFIED:
      print_context_script(sides, script, true, options);
      break;
    case STYLE_ED:
      print_ed_script(sides, script, options);
      break;
    case STYLE_FORWARD_ED:
      print_forward_ed_script(sides, script, options);
      break;
    case STYLE_RCS:
      print_rcs_script(sides, script, options);
      break;
    case STYLE_IFDEF:
      print_ifdef_script(sides, script, options);
      break;
    case STYLE_SIDE_BY_SIDE:
      print_sidemerge_script(sides, script, options);
      break;
    default:
      print_normal_script(sides, script, options);
      break;
  }
}

// The kept tables (one block for both sides, starting with side 0's
// classes), the class tables and the line tables from their lowest entry.
static void release_line_tables(input_file sides[2]) {
  free(sides[0].kept_class);
  for (int i = 0; i < 2; i++) {
    free(sides[i].line_class);
    free(sides[i].line_starts + sides[i].line_starts_base);
    sides[i].kept_class = sides[i].line_class = nullptr;
    sides[i].line_starts = nullptr;
  }
}

change_record *run_engine(input_file sides[2], compare_options const *options, bool reverse,
                          char **flag_block) {
  lin n0 = sides[0].middle_lines, n1 = sides[1].middle_lines;

  // One zero byte before and after each side's flags stops the engine's
  // scans without bounds tests.
  char *flags = static_cast<char *>(zalloc(static_cast<size_t>(n0 + n1 + 4)));
  sides[0].change_flags = flags + 1;
  sides[1].change_flags = flags + n0 + 3;
  *flag_block = flags;

  discard_confusing_lines(sides, options);
  search_context ctx;
  init_search_context(&ctx, sides, options);
  search_by_algorithm(&ctx, options->algorithm, options->minimal);
  free_search_context(&ctx);
  // The search was the kept classes' last reader.
  free(sides[0].kept_class);
  sides[0].kept_class = sides[1].kept_class = nullptr;
  shift_boundaries(sides);
  change_record *script = reverse ? build_reverse_script(sides) : build_script(sides);
  return script;
}

// What the script of a pair read as text comes to: the one-line report, or
// the differences printed in the chosen style.
static int show_differences(file_pair *pair, change_record *script,
                            compare_options const *options) {
  input_file *sides = pair->side;
  int changes;
  if (hunks_can_be_ignored(options))
    changes = reportable_changes(sides, script, options);
  else
    changes = script != nullptr;

  int status;
  if (settings.brief) {
    status = briefly_report(changes, sides);
  } else if (changes || !settings.no_diff_means_no_output) {
    setup_output(side_label(sides, 0), side_label(sides, 1), pair->parent != nullptr);
    print_differences(sides, script, options);
    finish_output();
    status = changes;
  } else {
    status = EXIT_SAME;
  }

  // ed cannot express a missing final newline; say so rather than let the
  // script silently add one.
  if (settings.output_style == STYLE_ED || settings.output_style == STYLE_FORWARD_ED) {
    for (int i = 0; i < 2; i++) {
      if (sides[i].missing_newline) {
        error(0, 0, "%s: %s\n", side_label(sides, i), _("No newline at end of file"));
        status = EXIT_TROUBLE;
      }
    }
  }
  return status;
}

// A pair of equal files that the line comparison would have printed
// nothing for: only what it says after the output remains.
static int report_identical(input_file const sides[2], compare_options const *options) {
  int status = EXIT_SAME;
  if (options->ed_like) {
    for (int i = 0; i < 2; i++) {
      size_t n = sides[i].byte_count;
      if (n != 0 && sides[i].buffer[n - 1] != '\n') {
        error(0, 0, "%s: %s\n", side_label(sides, i), _("No newline at end of file"));
        status = EXIT_TROUBLE;
      }
    }
  }
  return status;
}

compare_options compare_options_from(diff_settings const *from) {
  compare_options options;
  options.text = from->text;
  options.strip_trailing_cr = from->strip_trailing_cr;
  options.white_space = from->ignore_white_space;
  options.ignore_case = from->ignore_case;
  options.tabsize = from->tabsize;
  options.ed_like = from->output_style == STYLE_ED || from->output_style == STYLE_FORWARD_ED;
  options.context = from->context;
  options.horizon_lines = from->horizon_lines;
  options.only_hunks_shown = from->no_diff_means_no_output;
  options.function_lines = from->function_regexp_list.pattern_text != nullptr;
  options.algorithm = from->diff_algorithm;
  options.minimal = from->minimal;
  options.speed_large_files = from->speed_large_files;
  options.ignore_blank_lines = from->ignore_blank_lines;
  // A pattern that did not compile was reported and dropped.
  bool ignore_pattern = from->ignore_regexp_list.pattern_text && from->ignore_regexp.buffer;
  options.ignore_regexp =
      ignore_pattern ? const_cast<re_pattern_buffer *>(&from->ignore_regexp) : nullptr;
  return options;
}

int diff_2_files(file_pair *pair) {
  input_file *sides = pair->side;
  compare_options options = compare_options_from(&settings);
  // Only a run of one pair maps its files: in a walk, or with several
  // operands, a file shortened while it is compared must cost only its
  // own pair.
  options.map_large_files = !pair->parent && !command_line.from_file && !command_line.to_file;
  options.helper_threads = held_stdout == nullptr;
  int status = EXIT_TROUBLE;
  // Equal files print nothing in these runs, so bytes can settle them.
  bool settle_equal = settings.brief || settings.no_diff_means_no_output;
  switch (read_pair(sides, settings.files_can_be_treated_as_binary, settle_equal, &options)) {
    case PAIR_BINARY: {
      // A read that fails midway leaves no answer; it was reported.
      int changes = compare_bytes(sides);
      status = unreadable(sides) ? EXIT_TROUBLE : briefly_report(changes, sides);
      break;
    }
    case PAIR_UNREADABLE:
      status = EXIT_TROUBLE;
      break;
    case PAIR_IDENTICAL:
      status = report_identical(sides, &options);
      break;
    case PAIR_TEXT: {
      prepare_lines(sides, &options);
      char *flag_block;
      change_record *script =
          run_engine(sides, &options, settings.output_style == STYLE_ED, &flag_block);
      status = show_differences(pair, script, &options);
      release_line_tables(sides);
      free(flag_block);
      while (script) {
        change_record *next = script->link;
        free(script);
        script = next;
      }
      break;
    }
  }

  if (sides[1].buffer != sides[0].buffer) release_buffer(&sides[1]);
  release_buffer(&sides[0]);
  sides[0].buffer = sides[1].buffer = nullptr;
  return status;
}
