// Whether a file's status tells its size.
#pragma once

#include <sys/stat.h>

// Whether ST, the status of descriptor FD, gives the true size of the
// file: a regular file with bytes, on a file system that stores them.
// Process and kernel information files report a size of 0 (or one made
// up) and produce their bytes as they are read; a file of size 0 may be
// one of them on a file system not known here, so its emptiness is for a
// read to confirm.
bool stat_size_is_known(int fd, struct stat const *st);
// Whether a file system of type TYPE (statfs's f_type) makes its files'
// sizes up: process and kernel information produced as it is read.
bool file_system_makes_up_sizes(long type);
