// Stream operations that end the program, with its clean-up, when they
// fail: a merge must never go on after losing input or output.
#include "src/sidemerge/sidemerge.h"

FILE *ck_fopen(char const *name, char const *mode) {
  FILE *stream = fopen(name, mode);
  if (!stream) perror_fatal(name);
  return stream;
}

void ck_fclose(FILE *stream) {
  if (fclose(stream) != 0) perror_fatal("fclose");
}

size_t ck_fread(char *buffer, size_t size, FILE *stream) {
  size_t got = fread(buffer, 1, size, stream);
  if (got == 0 && ferror(stream)) perror_fatal(_("read failed"));
  return got;
}

void ck_fwrite(char const *buffer, size_t size, FILE *stream) {
  if (size && fwrite(buffer, 1, size, stream) != size) perror_fatal(_("write failed"));
}

void ck_fflush(FILE *stream) {
  if (fflush(stream) != 0) perror_fatal(_("write failed"));
}
