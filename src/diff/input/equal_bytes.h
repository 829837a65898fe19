// Whether two large files hold equal bytes, read on several threads at once
// (equal_bytes.cc): one thread cannot move the bytes of two files of
// hundreds of megabytes out of the page cache as fast as the memory can.
#pragma once

#include <cstddef>

// Fewer bytes than this are compared by one thread: starting the others
// would cost about what they save.
constexpr size_t THREADS_FROM = 32 * 1024 * 1024;

// How many threads share COUNT bytes cut into windows of WINDOW bytes: no
// more than there are windows, than the CPUs this process may run on, and
// than it takes to keep the memory busy.
int comparison_threads(size_t count, size_t window);

// The index of the first window of WINDOW bytes of [0, COUNT) that does not
// read back equal from the open files A and B (its bytes differ, a read
// fails or a file ends inside it), or the number of windows when every one
// is equal. THREADS threads, the caller one of them, take the windows in
// order, and each stops as soon as a window before its own is found
// unequal. Nothing is reported: the caller reads the window found again by
// itself, so that what it holds (which difference, which side fails, with
// which error) comes out as one thread scanning from the start finds it.
// Read with pread: the descriptors' offsets stay, and no page of the files
// is mapped.
// REQUIRES: WINDOW > 0, THREADS > 0.
size_t first_unequal_window(int a, int b, size_t count, size_t window, int threads);
// The same for two files mapped at A and B: each block's pages are read in
// (a page that cannot be read makes its window unequal), compared, and
// given back at once.
// REQUIRES: A and B start on a page; WINDOW is a whole number of pages.
size_t first_unequal_window_mapped(char const *a, char const *b, size_t count, size_t window,
                                   int threads);
