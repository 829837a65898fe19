// Stream operations that end the program, with its clean-up, when they
// fail: a merge must never go on after losing input or output.
#include "lib/system.h"
#include "src/sidemerge/fatal.h"
#include "src/sidemerge/streams.h"

FILE *ck_fopen(char const *name, char const *mode) {
  FILE *stream = fopen(name, mode);
  if (!stream) pfatal_with_name(name);
  return stream;
}

void ck_fclose(FILE *stream) {
  if (fclose(stream) != 0) pfatal_with_name("fclose");
}

size_t ck_fread(char *buffer, size_t size, FILE *stream) {
  size_t got = fread(buffer, 1, size, stream);
  if (got == 0 && ferror(stream)) pfatal_with_name(_("read failed"));
  return got;
}

void ck_fwrite(char const *buffer, size_t size, FILE *stream) {
  if (size && fwrite(buffer, 1, size, stream) != size) pfatal_with_name(_("write failed"));
}

void ck_fflush(FILE *stream) {
  if (fflush(stream) != 0) pfatal_with_name(_("write failed"));
}
