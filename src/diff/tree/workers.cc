// The pool of worker threads of a directory walk. The main thread still does
// every step that decides what the walk prints and in which order (listing,
// sorting, merging, the status of each entry, every notice about entries),
// and hands on only the reading and comparing of two regular files. Each
// pair handed on gets its entry in the ordered log, placed where its output
// would have come with one thread; at most a few entries per worker wait at
// any time, so that memory stays bounded and the output keeps flowing.
//
// The status of a directory is known only once all its pairs are written:
// each directory walked with workers has a record that the statuses of its
// pairs fold into as they are written, and whose end, written in its turn,
// makes the flush a directory that differs ends with.
#include "src/diff/tree/workers.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <cstdlib>
#include <cstring>

#include "lib/error.h"
#include "lib/xalloc.h"
#include "src/diff/cli/settings.h"
#include "src/diff/output/ordered_log.h"
#include "src/diff/output/stdout.h"

struct walk_directory {
  int deferred;           // worst status of its pairs written so far from workers
  walk_directory *outer;  // the directory it is in, or null for the outermost
  // Its names and status, the parent of the pairs handed on; its parent is
  // the outer directory's, so that a worker that meets a directory (an
  // entry listed as a file, replaced since) walks it as the main thread
  // would, loops told.
  file_pair names;
};

struct walk_task {
  file_pair pair;
  pair_task task;
  log_entry *entry;
  walk_directory *directory;
  walk_task *next;
};

// Pairs go to the workers in batches of this many, so that a tree of small
// files does not wake a worker for every pair.
constexpr size_t BATCH = 8;
// Batches that may wait to be written, per worker.
constexpr size_t BATCHES_PER_WORKER = 3;

struct walk_batch {
  walk_task *tasks;
  walk_batch *next;
};

static pthread_mutex_t queue_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t queue_filled = PTHREAD_COND_INITIALIZER;
static walk_batch *queue_front;
static walk_batch **queue_back = &queue_front;
static int idle_workers;

// Set on the main thread while it walks with workers; a worker walks a
// directory it meets on its own, as one thread would.
static thread_local bool walking_thread;

// Main thread only.
static int workers;
static bool workers_tried;
static walk_directory *innermost;
// The batch being filled.
static walk_task *batch_front;
static walk_task **batch_back = &batch_front;
static size_t batch_size;

static void *work(void *) {
  // A stack overflow on a worker is reported as on the main thread: the
  // handler needs a stack of its own on every thread.
  stack_t alternate;
  alternate.ss_sp = malloc(SIGSTKSZ > 65536 ? SIGSTKSZ : 65536);
  alternate.ss_size = SIGSTKSZ > 65536 ? SIGSTKSZ : 65536;
  alternate.ss_flags = 0;
  if (alternate.ss_sp) sigaltstack(&alternate, nullptr);
  for (;;) {
    pthread_mutex_lock(&queue_lock);
    while (!queue_front) {
      idle_workers++;
      pthread_cond_wait(&queue_filled, &queue_lock);
      idle_workers--;
    }
    walk_batch *b = queue_front;
    queue_front = b->next;
    if (!queue_front) queue_back = &queue_front;
    pthread_mutex_unlock(&queue_lock);

    for (walk_task *t = b->tasks; t;) {
      walk_task *next = t->next;
      hold_output_in(t->entry);
      int status = t->task(&t->pair);
      char *names[2] = {const_cast<char *>(t->pair.side[0].name),
                        const_cast<char *>(t->pair.side[1].name)};
      finish_held_entry(status, &t->directory->deferred);
      free(names[0]);
      free(names[1]);
      free(t);
      t = next;
    }
    free(b);
  }
  return nullptr;
}

// Starts the pool once; a system that gives no thread leaves the walk to
// the main thread.
static bool start_workers(void) {
  if (workers_tried) return workers > 0;
  workers_tried = true;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  for (int i = 0; i < settings.jobs; i++) {
    pthread_t thread;
    if (pthread_create(&thread, &attributes, work, nullptr) != 0) break;
    workers++;
  }
  pthread_attr_destroy(&attributes);
  return workers > 0;
}

// Hands the batch being filled to the workers.
static void send_batch(void) {
  if (!batch_front) return;
  walk_batch *b = static_cast<walk_batch *>(xmalloc(sizeof *b));
  b->tasks = batch_front;
  b->next = nullptr;
  batch_front = nullptr;
  batch_back = &batch_front;
  batch_size = 0;
  pthread_mutex_lock(&queue_lock);
  *queue_back = b;
  queue_back = &b->next;
  if (idle_workers > 0) pthread_cond_signal(&queue_filled);
  pthread_mutex_unlock(&queue_lock);
}

bool begin_walk_directory(file_pair const *pair) {
  if (settings.jobs <= 1) return false;
  if (!pair->parent) {
    walking_thread = true;
    // What every thread reads lazily is settled before any starts.
    prepare_stdout();
    tzset();
    start_held_output(send_batch);
  } else if (!walking_thread || !innermost) {
    return false;
  }
  size_t lengths[2] = {strlen(pair->side[0].name) + 1, strlen(pair->side[1].name) + 1};
  walk_directory *d =
      static_cast<walk_directory *>(xmalloc(sizeof *d + lengths[0] + lengths[1]));
  memset(d, 0, sizeof *d);
  char *copies = reinterpret_cast<char *>(d + 1);
  for (int i = 0; i < 2; i++) {
    memcpy(copies, pair->side[i].name, lengths[i]);
    d->names.side[i].name = copies;
    d->names.side[i].desc = pair->side[i].desc;
    d->names.side[i].stat = pair->side[i].stat;
    copies += lengths[i];
  }
  d->names.parent = innermost ? &innermost->names : nullptr;
  d->outer = innermost;
  innermost = d;
  return true;
}

int end_walk_directory(file_pair const *pair, int status) {
  walk_directory *d = innermost;
  innermost = d->outer;
  if (!pair->parent) {
    end_held_output();
    walking_thread = false;
    if (status < d->deferred) status = d->deferred;
    free(d);
    return status;
  }
  hold_directory_end(status, &d->deferred, &d->outer->deferred, d);
  // What is left of the directory goes out now, so that a stretch of the
  // walk with nothing to hand on does not hold it back.
  send_batch();
  return status;
}

bool hand_to_worker(file_pair const *pair, pair_task task) {
  if (!walking_thread || !innermost || !start_workers()) return false;
  walk_task *t = static_cast<walk_task *>(xmalloc(sizeof *t));
  t->pair = *pair;
  t->pair.parent = &innermost->names;
  t->task = task;
  t->directory = innermost;
  t->entry = add_held_entry();
  t->next = nullptr;
  *batch_back = t;
  batch_back = &t->next;
  if (++batch_size == BATCH) send_batch();
  size_t most = BATCHES_PER_WORKER * BATCH * static_cast<size_t>(workers);
  write_held_output(held_entries_pending() >= most);
  return true;
}
