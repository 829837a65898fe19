// Operand pairing: the rules that turn the operands into pairs of names,
// what each of two names denotes, the rules under which a missing file
// stands for an empty one, and how the pair is compared (two files, two
// directories, or a notice about entries that cannot be compared).
#include "src/diff/tree/pairing.h"

#include <fcntl.h>
#include <limits.h>
#include <time.h>
#include <unistd.h>

#include "lib/error.h"
#include "lib/open_input.h"
#include "lib/xalloc.h"
#include "src/diff/cli/options.h"
#include "src/diff/cli/settings.h"
#include "src/diff/diff.h"
#include "src/diff/input/file_size.h"
#include "src/diff/input/input.h"
#include "src/diff/output/messages.h"
#include "src/diff/output/stdout.h"
#include "src/diff/pair/two_files.h"
#include "src/diff/tree/dirs.h"
#include "src/diff/tree/file_identity.h"
#include "src/diff/tree/standard_input.h"
#include "src/diff/tree/workers.h"

// The descriptor of the folder that side I of a nested PAIR is listed in,
// for calls relative to it, or -1. Only for a name the system could also
// take whole, so that every name reaches what it would reach whole, and
// fails as it would.
static int folder_desc(file_pair const *pair, int i) {
  if (!pair->parent || strlen(pair->side[i].name) >= PATH_MAX) return -1;
  return listing_desc(pair->parent, i);
}

// The error number recorded in a descriptor marker, or 0 for none.
static int recorded_error(int desc) { return desc <= -3 ? -3 - desc : 0; }

static char const *label_or_name(file_pair const *pair, int i) {
  return settings.file_label[i] ? settings.file_label[i] : pair->side[i].name;
}

// Status of side I, following links unless told not to, by its name or,
// when DIR_DESC is not -1, by its last component relative to the directory
// open there. Standard input counts only from its current position when it
// is a regular file.
static void get_status(input_file *side, int dir_desc) {
  if (strcmp(side->name, "-") == 0) {
    side->desc = STDIN_FILENO;
    if (fstat(STDIN_FILENO, &side->stat) != 0) {
      side->desc = -3 - errno;
      return;
    }
    if (S_ISREG(side->stat.st_mode)) {
      off_t position = lseek(STDIN_FILENO, 0, SEEK_CUR);
      if (position < 0) {
        side->desc = -3 - errno;
      } else {
        off_t rest = side->stat.st_size - position;
        side->stat.st_size = rest > 0 ? rest : 0;
      }
    }
    set_mtime_to_now(&side->stat);
    return;
  }
  int r;
  if (dir_desc >= 0)
    r = fstatat(dir_desc, last_component(side->name), &side->stat,
                settings.no_dereference_symlinks ? AT_SYMLINK_NOFOLLOW : 0);
  else
    r = settings.no_dereference_symlinks ? lstat(side->name, &side->stat)
                                         : stat(side->name, &side->stat);
  if (r != 0) side->desc = -3 - errno;
}

// Whether side I of a pair counts as absent under -N or -P: an empty
// regular file without permissions, or, for an operand, a missing file
// or a closed standard input compared with something that exists.
static bool counts_as_absent(file_pair const *pair, int i) {
  input_file const *side = &pair->side[i];
  mode_t const permissions = S_IRWXU | S_IRWXG | S_IRWXO;
  if (side->desc == FD_NOT_OPENED && S_ISREG(side->stat.st_mode) &&
      (side->stat.st_mode & permissions) == 0 && side->stat.st_size == 0)
    return true;
  int e = recorded_error(side->desc);
  int other = pair->side[1 - i].desc;
  return (e == ENOENT || e == EBADF) && !pair->parent &&
         (other == FD_NOT_OPENED || other == STDIN_FILENO);
}

static char const *file_type(struct stat const *st) {
  if (S_ISREG(st->st_mode)) return st->st_size == 0 ? _("regular empty file") : _("regular file");
  if (S_ISDIR(st->st_mode)) return _("directory");
  if (S_ISBLK(st->st_mode)) return _("block special file");
  if (S_ISCHR(st->st_mode)) return _("character special file");
  if (S_ISFIFO(st->st_mode)) return _("fifo");
  if (S_ISLNK(st->st_mode)) return _("symbolic link");
  if (S_ISSOCK(st->st_mode)) return _("socket");
  return _("weird file");
}

static char *xreadlink(char const *name) {
  size_t size = 128;
  for (;;) {
    char *buffer = static_cast<char *>(xmalloc(size));
    ssize_t length = readlink(name, buffer, size);
    if (length < 0) {
      int e = errno;
      free(buffer);
      errno = e;
      return nullptr;
    }
    // A target that fills the buffer may have been cut short.
    if (static_cast<size_t>(length) < size) {
      buffer[length] = '\0';
      return buffer;
    }
    free(buffer);
    if (size > SIZE_MAX / 2) xalloc_die();
    size *= 2;
  }
}

static void type_mismatch_notice(file_pair const *pair) {
  message5(N_("File %s is a %s while file %s is a %s\n"), label_or_name(pair, 0),
           file_type(&pair->side[0].stat), label_or_name(pair, 1), file_type(&pair->side[1].stat));
}

// A nested pair that is not two files to read: an entry on one side only,
// or two entries of different kinds.
static int not_two_files_notice(file_pair const *pair) {
  input_file const *side = pair->side;
  if (side[0].desc == FD_ABSENT || side[1].desc == FD_ABSENT) {
    int present = side[0].desc == FD_ABSENT ? 1 : 0;
    message_only_in(present, pair->parent->side[present].name,
                    last_component(side[present].name));
  } else {
    type_mismatch_notice(pair);
  }
  return EXIT_DIFFERENT;
}

// Both sides are links (or one is absent). REQUIRES: no_dereference_symlinks.
static int compare_links(file_pair const *pair) {
  if (pair->side[0].desc == FD_ABSENT || pair->side[1].desc == FD_ABSENT) {
    // A link present on one side only has no content to compare with an
    // empty file: inside a walk it is an entry on one side only; for
    // operands the absent side stands for a link with an empty target,
    // which no real link has.
    int present = pair->side[0].desc == FD_ABSENT ? 1 : 0;
    if (pair->parent) {
      message_only_in(present, pair->parent->side[present].name,
                      last_component(pair->side[present].name));
    } else {
      message(N_("Symbolic links %s and %s differ\n"), pair->side[0].name, pair->side[1].name);
    }
    return EXIT_DIFFERENT;
  }
  char *target[2] = {nullptr, nullptr};
  for (int i = 0; i < 2; i++) {
    target[i] = xreadlink(pair->side[i].name);
    if (!target[i]) {
      perror_with_name(pair->side[i].name);
      free(target[0]);
      return EXIT_TROUBLE;
    }
  }
  int status = EXIT_SAME;
  if (strcmp(target[0], target[1]) != 0) {
    message(N_("Symbolic links %s and %s differ\n"), pair->side[0].name, pair->side[1].name);
    status = EXIT_DIFFERENT;
  }
  free(target[0]);
  free(target[1]);
  return status;
}

// Opens side I by its name, without waiting should it be a FIFO, and takes
// the status of what was opened: the name may have been replaced since its
// status was taken. Returns false, having said why, when it cannot be
// opened or is no longer a file to read.
static bool open_side(file_pair *pair, int i) {
  input_file *side = &pair->side[i];
  struct stat st;
  // A link is never followed where links are compared as links.
  int flags = settings.no_dereference_symlinks ? O_NOFOLLOW : 0;
  int dir_desc = folder_desc(pair, i);
  int fd = dir_desc >= 0 ? open_input_at(dir_desc, last_component(side->name), flags, &st)
                         : open_input(side->name, flags, &st);
  if (fd < 0) {
    perror_with_name(side->name);
    return false;
  }
  side->desc = fd;
  side->stat = st;
  if (S_ISDIR(st.st_mode)) {
    // The pair was classified as two files; a directory has no text.
    errno = EISDIR;
    perror_with_name(side->name);
    return false;
  }
  if (S_ISFIFO(st.st_mode) && !pair->parent && wait_for_fifo_writer(fd) != 0) {
    perror_with_name(side->name);
    return false;
  }
  return true;
}

// Opens what still needs opening, compares the two files, closes them.
static int compare_opened_files(file_pair *pair) {
  int status = EXIT_SAME;
  input_file *side = pair->side;
  if (side[0].desc == FD_NOT_OPENED && !open_side(pair, 0)) status = EXIT_TROUBLE;
  if (side[1].desc == FD_NOT_OPENED) {
    if (side[0].desc != FD_ABSENT && same_file(&side[0].stat, &side[1].stat) &&
        same_file_attributes(&side[0].stat, &side[1].stat)) {
      side[1].desc = side[0].desc;
      side[1].stat = side[0].stat;
    } else if (!open_side(pair, 1)) {
      status = EXIT_TROUBLE;
    }
  }
  // Inside a walk only regular files are read: what turned into something
  // else since its status was taken is told as the walk tells such entries,
  // and never read, so that a FIFO cannot hold the walk.
  if (status == EXIT_SAME && pair->parent &&
      !(S_ISREG(side[0].stat.st_mode) && S_ISREG(side[1].stat.st_mode))) {
    status = not_two_files_notice(pair);
  } else if (status == EXIT_SAME) {
    status = diff_2_files(pair);
  }
  if (side[0].desc >= 0 && close(side[0].desc) != 0) {
    perror_with_name(side[0].name);
    status = EXIT_TROUBLE;
  }
  if (side[1].desc >= 0 && side[1].desc != side[0].desc && close(side[1].desc) != 0) {
    perror_with_name(side[1].name);
    status = EXIT_TROUBLE;
  }
  return status;
}

// Not a status: the pair is two files whose contents decide
// (compare_opened_files).
constexpr int COMPARE_CONTENTS = -1;

// Compares two directories, or a directory with an absent side; on worker
// threads when the run has them. *FLUSHED tells that the flush the pair
// ends with, should it differ, is taken care of.
static int compare_directories(file_pair *pair, bool *flushed) {
  if (!begin_walk_directory(pair)) return diff_dirs(pair, compare_files);
  int status = end_walk_directory(pair, diff_dirs(pair, compare_files));
  *flushed = pair->parent != nullptr;
  return status;
}

// The first classification rule that holds decides. REQUIRES: STATUS is
// the status after the sides were examined. Returns COMPARE_CONTENTS for
// two files to read.
static int classify_and_compare(file_pair *pair, int status, bool *flushed) {
  input_file *side = pair->side;
  bool absent[2] = {side[0].desc == FD_ABSENT, side[1].desc == FD_ABSENT};
  bool dir[2] = {S_ISDIR(side[0].stat.st_mode), S_ISDIR(side[1].stat.st_mode)};
  bool link[2] = {S_ISLNK(side[0].stat.st_mode), S_ISLNK(side[1].stat.st_mode)};
  bool plain[2] = {S_ISREG(side[0].stat.st_mode) || link[0],
                   S_ISREG(side[1].stat.st_mode) || link[1]};

  if (status == EXIT_TROUBLE) return status;
  if (absent[0] && absent[1]) return EXIT_SAME;
  if (!absent[0] && !absent[1] && settings.no_diff_means_no_output &&
      same_file(&side[0].stat, &side[1].stat) && same_file_attributes(&side[0].stat, &side[1].stat))
    return EXIT_SAME;
  if (dir[0] && dir[1] && (!pair->parent || (!absent[0] && !absent[1]))) {
    if (settings.output_style == STYLE_IFDEF) fatal(N_("-D option not supported with directories"));
    if (pair->parent && !settings.recursive) {
      message(N_("Common subdirectories: %s and %s\n"), side[0].name, side[1].name);
      return EXIT_SAME;
    }
    return compare_directories(pair, flushed);
  }
  if (dir[0] != dir[1] || (pair->parent && !(plain[0] && plain[1]))) {
    if ((absent[0] || absent[1]) && (dir[0] || dir[1]) && settings.recursive &&
        (settings.new_file || (settings.unidirectional_new_file && absent[0])))
      return compare_directories(pair, flushed);
    // Only nested pairs have an absent side here: an absent operand has the
    // other's type.
    return not_two_files_notice(pair);
  }
  if (link[0] || link[1]) {
    if (link[0] && link[1]) return compare_links(pair);
    type_mismatch_notice(pair);
    return EXIT_DIFFERENT;
  }
  if (settings.files_can_be_treated_as_binary && S_ISREG(side[0].stat.st_mode) &&
      S_ISREG(side[1].stat.st_mode) && side[0].stat.st_size != side[1].stat.st_size &&
      size_is_known(&side[0]) && size_is_known(&side[1])) {
    message(N_("Files %s and %s differ\n"), label_or_name(pair, 0), label_or_name(pair, 1));
    return EXIT_DIFFERENT;
  }
  return COMPARE_CONTENTS;
}

// What every pair ends with: the notice of identical files, or the flush
// that gets the differences of a pair out before the next is compared.
static void finish_pair(file_pair const *pair, int status) {
  if (status == EXIT_SAME) {
    if (settings.report_identical_files && !S_ISDIR(pair->side[0].stat.st_mode))
      message(N_("Files %s and %s are identical\n"), label_or_name(pair, 0),
              label_or_name(pair, 1));
  } else if (flush_stdout() != 0) {
    pfatal_with_name(_("standard output"));
  }
}

// The part of a pair of two files that may run on a worker thread.
static int compare_and_finish(file_pair *pair) {
  int status = compare_opened_files(pair);
  finish_pair(pair, status);
  return status;
}

static int examine_and_compare(file_pair *pair_record, bool *handed);
static int compare_listed_pair(file_pair *pair);

int compare_files(file_pair const *parent, char const *name0, char const *name1) {
  // An entry on one side only that cannot stand for an empty file.
  if ((!name0 || !name1) && !(settings.unidirectional_new_file && name1) && !settings.new_file) {
    int present = name0 ? 0 : 1;
    message_only_in(present, parent->side[present].name, present ? name1 : name0);
    return EXIT_DIFFERENT;
  }

  file_pair pair;
  memset(&pair, 0, sizeof pair);
  pair.parent = parent;
  input_file *side = pair.side;
  char const *entry[2] = {name0 ? name0 : name1, name1 ? name1 : name0};
  char *joined[2] = {nullptr, nullptr};
  for (int i = 0; i < 2; i++) {
    side[i].desc = (i == 0 ? name0 : name1) ? FD_NOT_OPENED : FD_ABSENT;
    if (parent) {
      joined[i] = file_name_concat(parent->side[i].name, entry[i]);
      side[i].name = joined[i];
    } else {
      side[i].name = entry[i];
    }
  }

  // Two entries listed as regular files are most of a walk: a worker takes
  // them whole, status and all, and with them their names.
  if (parent && name0 && name1 && listed_as_regular(name0) && listed_as_regular(name1) &&
      hand_to_worker(&pair, compare_listed_pair))
    return EXIT_SAME;
  bool handed = false;
  int status = examine_and_compare(&pair, &handed);
  if (!handed) {
    free(joined[0]);
    free(joined[1]);
  }
  return status;
}

// The rest of compare_files, once the pair has its names: the status of
// each side, the rules about absent sides, the classification and the
// comparison. *HANDED tells that the pair went to a worker, with its names.
static int examine_and_compare(file_pair *pair_record, bool *handed) {
  file_pair &pair = *pair_record;
  file_pair const *parent = pair.parent;
  input_file *side = pair.side;
  for (int i = 0; i < 2; i++) {
    if (side[i].desc == FD_ABSENT) continue;
    if (i == 1 && side[0].desc != FD_ABSENT && strcmp(side[0].name, side[1].name) == 0) {
      side[1].desc = side[0].desc;
      side[1].stat = side[0].stat;
      continue;
    }
    get_status(&side[i], folder_desc(&pair, i));
  }

  for (int i = 0; i < 2; i++)
    if ((settings.new_file || (i == 0 && settings.unidirectional_new_file)) &&
        counts_as_absent(&pair, i))
      side[i].desc = FD_ABSENT;

  // An absent side has the type of the file it is compared with.
  for (int i = 0; i < 2; i++) {
    if (side[i].desc != FD_ABSENT) continue;
    memset(&side[i].stat, 0, sizeof side[i].stat);
    side[i].stat.st_mode = side[1 - i].stat.st_mode;
  }

  // A name given for both sides made one inquiry; its error is told once.
  int status = EXIT_SAME;
  for (int i = 0; i < 2; i++) {
    if (int e = recorded_error(side[i].desc)) {
      status = EXIT_TROUBLE;
      if (i == 1 && side[0].desc == side[1].desc && strcmp(side[0].name, side[1].name) == 0)
        continue;
      errno = e;
      perror_with_name(side[i].name);
    }
  }

  // A directory against a file at the top level: compare the file with
  // its namesake inside the directory.
  char *member = nullptr;
  if (status == EXIT_SAME && !parent &&
      S_ISDIR(side[0].stat.st_mode) != S_ISDIR(side[1].stat.st_mode)) {
    int d = S_ISDIR(side[0].stat.st_mode) ? 0 : 1;
    input_file *file = &side[1 - d];
    member = find_dir_file_pathname(side[d].name, last_component(file->name));
    side[d].name = member;
    if (strcmp(file->name, "-") == 0) fatal(N_("cannot compare '-' to a directory"));
    int r = settings.no_dereference_symlinks ? lstat(member, &side[d].stat)
                                             : stat(member, &side[d].stat);
    if (r != 0) {
      perror_with_name(member);
      status = EXIT_TROUBLE;
    }
    // The member is opened by its name, also when the directory was stdin.
    side[d].desc = FD_NOT_OPENED;
  }

  bool flushed = false;
  status = classify_and_compare(&pair, status, &flushed);
  if (status == COMPARE_CONTENTS) {
    // A worker that takes the pair takes its names too; its status comes
    // through the walk's log.
    if (parent && hand_to_worker(&pair, compare_and_finish)) {
      free(member);
      *handed = true;
      return EXIT_SAME;
    }
    status = compare_opened_files(&pair);
  }
  if (!flushed) finish_pair(&pair, status);

  free(member);
  return status;
}

// A pair handed on before its status was taken, on a worker.
static int compare_listed_pair(file_pair *pair) {
  bool handed = false;
  return examine_and_compare(pair, &handed);
}

void set_mtime_to_now(struct stat *st) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  st->st_mtim = now;
}

int compare_operands(int argc, char **argv, int first_operand) {
  char const *from_file = command_line.from_file;
  char const *to_file = command_line.to_file;
  int operands = argc - first_operand;
  if (from_file && to_file) fatal(N_("--from-file and --to-file both specified"));

  if (from_file || to_file) {
    // Every pair that names "-" reads the same text, though each closes
    // standard input after it.
    char const *fixed = from_file ? from_file : to_file;
    int stdin_pairs = 0;
    for (int i = first_operand; i < argc; i++)
      if (strcmp(fixed, "-") == 0 || strcmp(argv[i], "-") == 0) stdin_pairs++;
    kept_input kept = {-1, -1};
    if (stdin_pairs > 1) kept = keep_standard_input();

    int status = EXIT_SAME;
    for (int i = first_operand; i < argc; i++) {
      restore_standard_input(&kept);
      int s = from_file ? compare_files(nullptr, from_file, argv[i])
                        : compare_files(nullptr, argv[i], to_file);
      if (status < s) status = s;
    }
    release_standard_input(&kept);
    return status;
  }

  if (operands < 2) try_help(N_("missing operand after '%s'"), argv[argc - 1]);
  if (operands > 2) try_help(N_("extra operand '%s'"), argv[first_operand + 2]);
  return compare_files(nullptr, argv[first_operand], argv[first_operand + 1]);
}
