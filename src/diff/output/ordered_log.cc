// The ordered log behind a walk on several threads. Each entry is a string
// of events (bytes for standard output, a flush, a diagnostic, a check of
// the write error indicator, the end of an open line, the end of a
// directory); each thread writes standard output through a stream of its
// own whose buffer empties into its current entry. Only the main thread
// links entries into the log and writes them out, in order, through the
// real stdout FILE, so that its buffer fills and empties where it would
// have with one thread. A fatal diagnostic on a worker finishes its entry
// and stops the worker; the run ends when that entry's turn comes, after
// everything before it was written, as it would have with one thread.
#include "src/diff/output/ordered_log.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "lib/error.h"
#include "lib/system.h"

enum : unsigned char {
  EVENT_BYTES,       // size_t length, then the bytes
  EVENT_FLUSH,       //
  EVENT_DIAGNOSTIC,  // size_t length, then the text
  EVENT_CHECK,       //
  EVENT_LINE_CLOSE,  //
  EVENT_LINE_OPEN,   //
  EVENT_DIR_END,     // a directory_end record
};

struct directory_end {
  int sync;
  int const *deferred;
  int *outer;
  void *release;
};

struct log_entry {
  char *events;
  size_t used;
  size_t allocated;
  size_t bytes_event;  // offset of the last event when it is EVENT_BYTES, else SIZE_MAX
  int status;          // folded into *fold when written
  int *fold;
  int fatal_status;     // not 0: the run ends with this status after the entry
  bool out_of_memory;   // the entry lost an event for want of memory, and is fatal
  bool task;            // handed to another thread (not the main thread's own)
  std::atomic<bool> finished;
  log_entry *next;
};

thread_local FILE *held_stdout;
static thread_local log_entry *thread_entry;
static thread_local bool main_thread;

// A worker that finishes an entry wakes the main thread only when it waits.
static pthread_mutex_t log_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t entry_finished = PTHREAD_COND_INITIALIZER;
static std::atomic<bool> main_waiting;
static void (*before_waiting)(void);

// The log, front to back, and the main thread's own entry, always the last
// one. Only the main thread reads or changes these.
static log_entry *log_front;
static log_entry *log_back;
static log_entry *main_entry;
static size_t pending;
static FILE *main_stream;

// Standard output, as written, ends inside a line.
static bool real_line_open;

void note_real_line_open(void) { real_line_open = true; }

void close_real_line(void) {
  if (real_line_open) {
    putc_unlocked('\n', stdout);
    real_line_open = false;
  }
}

static log_entry *new_entry(void) {
  void *room = calloc(1, sizeof(log_entry));
  if (!room) {
    error(exit_failure, 0, "%s", _("memory exhausted"));
    abort();
  }
  log_entry *e = new (room) log_entry();
  e->bytes_event = SIZE_MAX;
  return e;
}

static void mark_finished(log_entry *e) {
  e->finished.store(true);
  if (main_waiting.load()) {
    pthread_mutex_lock(&log_lock);
    pthread_cond_signal(&entry_finished);
    pthread_mutex_unlock(&log_lock);
  }
}

static void wait_until_finished(log_entry *e) {
  if (e->finished.load(std::memory_order_acquire)) return;
  if (before_waiting) before_waiting();
  pthread_mutex_lock(&log_lock);
  main_waiting.store(true);
  while (!e->finished.load()) pthread_cond_wait(&entry_finished, &log_lock);
  main_waiting.store(false);
  pthread_mutex_unlock(&log_lock);
}

[[noreturn]] static void end_with_entry(log_entry *e);

// The run cannot go on on this thread: the main thread writes what is before
// ENTRY and ENTRY itself and ends the run; a worker hands it over and stops.
[[noreturn]] static void stop_here(log_entry *e) {
  if (main_thread) {
    // Everything before the main thread's entry was handed out earlier.
    for (;;) write_held_output(true);
  }
  mark_finished(e);
  for (;;) pause();
}

// Room for N more bytes of events in E; false when there is no memory.
static bool reserve(log_entry *e, size_t n) {
  if (e->allocated - e->used >= n) return true;
  size_t size = e->allocated ? e->allocated : 256;
  while (size - e->used < n) {
    if (size > SIZE_MAX / 2) return false;
    size *= 2;
  }
  char *grown = static_cast<char *>(realloc(e->events, size));
  if (!grown) return false;
  e->events = grown;
  e->allocated = size;
  return true;
}

[[noreturn]] static void lost_memory(log_entry *e) {
  e->out_of_memory = true;
  e->fatal_status = exit_failure;
  stop_here(e);
}

static void put_event(log_entry *e, unsigned char kind, void const *data, size_t size) {
  if (!reserve(e, 1 + size)) lost_memory(e);
  e->events[e->used] = static_cast<char>(kind);
  if (size) memcpy(e->events + e->used + 1, data, size);
  e->used += 1 + size;
  e->bytes_event = SIZE_MAX;
}

static void put_text_event(log_entry *e, unsigned char kind, char const *text, size_t length) {
  if (!reserve(e, 1 + sizeof length + length)) lost_memory(e);
  char *p = e->events + e->used;
  *p = static_cast<char>(kind);
  memcpy(p + 1, &length, sizeof length);
  memcpy(p + 1 + sizeof length, text, length);
  e->used += 1 + sizeof length + length;
  e->bytes_event = SIZE_MAX;
}

static void put_bytes(log_entry *e, char const *bytes, size_t length) {
  if (length == 0) return;
  if (e->bytes_event == SIZE_MAX) {
    size_t at = e->used;
    put_text_event(e, EVENT_BYTES, bytes, length);
    e->bytes_event = at;
    return;
  }
  // Bytes after bytes lengthen the last event.
  if (!reserve(e, length)) lost_memory(e);
  size_t so_far;
  memcpy(&so_far, e->events + e->bytes_event + 1, sizeof so_far);
  so_far += length;
  memcpy(e->events + e->bytes_event + 1, &so_far, sizeof so_far);
  memcpy(e->events + e->used, bytes, length);
  e->used += length;
}

static ssize_t write_to_entry(void *, char const *bytes, size_t length) {
  put_bytes(thread_entry, bytes, length);
  return static_cast<ssize_t>(length);
}

static FILE *open_holding_stream(void) {
  cookie_io_functions_t io = {nullptr, write_to_entry, nullptr, nullptr};
  FILE *s = fopencookie(nullptr, "w", io);
  if (!s) {
    error(exit_failure, 0, "%s", _("memory exhausted"));
    abort();
  }
  return s;
}

// The stream's buffered bytes go into the thread's entry first, so that the
// event comes after them.
static void settle_stream(void) { fflush_unlocked(held_stdout); }

static void on_diagnostic(char const *text, size_t length, int status) {
  settle_stream();
  log_entry *e = thread_entry;
  put_text_event(e, EVENT_DIAGNOSTIC, text, length);
  if (status == 0) return;
  e->fatal_status = status;
  stop_here(e);
}

// What one thread would have left on the way out of a fatal error: the
// streams flushed. The other threads are left as they are: nothing of theirs
// may be written, and no clean-up may run under them.
static void leave_now(int status) {
  fflush(stdout);
  fflush(stderr);
  _exit(status);
}

void start_held_output(void (*before_wait)(void)) {
  before_waiting = before_wait;
  if (!main_stream) main_stream = open_holding_stream();
  main_entry = log_front = log_back = new_entry();
  pending = 0;
  thread_entry = main_entry;
  main_thread = true;
  held_stdout = main_stream;
  held_diagnostic = on_diagnostic;
  fatal_exit = leave_now;
}

log_entry *add_held_entry(void) {
  settle_stream();
  log_entry *e = new_entry();
  e->task = true;
  pending++;
  if (main_entry->used == 0) {
    // The main thread has held nothing since its last task: the new entry
    // goes before its (empty) entry.
    e->next = main_entry;
    if (log_front == main_entry) {
      log_front = e;
    } else {
      log_entry *p = log_front;
      while (p->next != main_entry) p = p->next;
      p->next = e;
    }
    return e;
  }
  main_entry->finished.store(true);
  log_entry *next_main = new_entry();
  main_entry->next = e;
  e->next = next_main;
  log_back = main_entry = next_main;
  thread_entry = main_entry;
  return e;
}

size_t held_entries_pending(void) { return pending; }

static void write_events(log_entry const *e) {
  char const *p = e->events;
  char const *end = p + e->used;
  while (p < end) {
    unsigned char kind = static_cast<unsigned char>(*p++);
    size_t length = 0;
    if (kind == EVENT_BYTES || kind == EVENT_DIAGNOSTIC) {
      memcpy(&length, p, sizeof length);
      p += sizeof length;
    }
    switch (kind) {
      case EVENT_BYTES:
        fwrite_unlocked(p, 1, length, stdout);
        break;
      case EVENT_FLUSH:
        if (fflush(stdout) != 0) error(EXIT_TROUBLE, errno, "%s", _("standard output"));
        break;
      case EVENT_DIAGNOSTIC:
        put_diagnostic(p, length);
        break;
      case EVENT_CHECK:
        if (ferror_unlocked(stdout)) error(EXIT_TROUBLE, 0, "%s", _("write failed"));
        break;
      case EVENT_LINE_CLOSE:
        close_real_line();
        break;
      case EVENT_LINE_OPEN:
        note_real_line_open();
        break;
      case EVENT_DIR_END: {
        directory_end d;
        memcpy(&d, p, sizeof d);
        p += sizeof d;
        int status = d.sync > *d.deferred ? d.sync : *d.deferred;
        if (status != EXIT_SAME && fflush(stdout) != 0)
          error(EXIT_TROUBLE, errno, "%s", _("standard output"));
        if (d.outer && *d.outer < status) *d.outer = status;
        free(d.release);
        break;
      }
    }
    p += length;
  }
}

// Writes E with the main thread's holding off, so that a fatal error while
// writing ends the run at once, as it would have with one thread.
static void write_entry(log_entry *e) {
  FILE *held = held_stdout;
  log_entry *own = thread_entry;
  held_stdout = nullptr;
  held_diagnostic = nullptr;
  write_events(e);
  if (e->fold && *e->fold < e->status) *e->fold = e->status;
  if (e->out_of_memory) error(exit_failure, 0, "%s", _("memory exhausted"));
  if (e->fatal_status) end_with_entry(e);
  held_stdout = held;
  thread_entry = own;
  held_diagnostic = on_diagnostic;
}

static void end_with_entry(log_entry *e) { end_after_diagnostic(e->fatal_status); }

void write_held_output(bool wait) {
  for (;;) {
    log_entry *e = log_front;
    if (e == main_entry) {
      // Everything before it is written: what the main thread holds can go
      // out now, and its entry stays for what follows.
      settle_stream();
      write_entry(e);
      e->used = 0;
      e->bytes_event = SIZE_MAX;
      return;
    }
    if (!wait && !e->finished.load(std::memory_order_acquire)) return;
    wait_until_finished(e);
    wait = false;
    write_entry(e);
    if (e->task) pending--;
    log_front = e->next;
    free(e->events);
    e->~log_entry();
    free(e);
  }
}

void end_held_output(void) {
  while (log_front != main_entry) write_held_output(true);
  write_held_output(false);
  settle_stream();
  free(main_entry->events);
  main_entry->~log_entry();
  free(main_entry);
  main_entry = log_front = log_back = nullptr;
  thread_entry = nullptr;
  held_stdout = nullptr;
  held_diagnostic = nullptr;
  fatal_exit = nullptr;
  before_waiting = nullptr;
}

void hold_output_in(log_entry *entry) {
  if (!held_stdout) held_stdout = open_holding_stream();
  thread_entry = entry;
  held_diagnostic = on_diagnostic;
}

void finish_held_entry(int status, int *fold) {
  settle_stream();
  log_entry *e = thread_entry;
  e->status = status;
  e->fold = fold;
  thread_entry = nullptr;
  mark_finished(e);
}

// An event of this thread's entry, after the standard output written
// before it.
static void hold_event(unsigned char kind, void const *data, size_t size) {
  settle_stream();
  put_event(thread_entry, kind, data, size);
}

void hold_flush(void) { hold_event(EVENT_FLUSH, nullptr, 0); }

void hold_write_check(void) { hold_event(EVENT_CHECK, nullptr, 0); }

void hold_line_close(void) { hold_event(EVENT_LINE_CLOSE, nullptr, 0); }

void hold_line_open(void) { hold_event(EVENT_LINE_OPEN, nullptr, 0); }

void hold_directory_end(int sync, int const *deferred, int *outer, void *release) {
  directory_end d = {sync, deferred, outer, release};
  hold_event(EVENT_DIR_END, &d, sizeof d);
}
