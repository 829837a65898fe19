// The running program's own folder, read from /proc/self/exe.
#include "lib/beside_self.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "lib/xalloc.h"

char *executable_folder(void) {
  size_t size = 256;
  char *buffer = static_cast<char *>(xmalloc(size));
  ssize_t length;
  // A name that fills the buffer may have been cut short: try a larger one.
  while ((length = readlink("/proc/self/exe", buffer, size)) >= 0 &&
         static_cast<size_t>(length) >= size)
    buffer = static_cast<char *>(x2realloc(buffer, &size));
  if (length < 0) {
    free(buffer);
    return nullptr;
  }
  buffer[length] = '\0';
  char *slash = strrchr(buffer, '/');
  if (buffer[0] != '/' || !slash) {
    free(buffer);
    return nullptr;
  }
  // The root folder keeps its slash.
  slash[slash == buffer ? 1 : 0] = '\0';
  return buffer;
}

char const *program_beside_self(char const *name) {
  char *folder = executable_folder();
  if (!folder) return name;
  size_t folder_length = strlen(folder), name_length = strlen(name);
  char *path = static_cast<char *>(xmalloc(folder_length + name_length + 2));
  memcpy(path, folder, folder_length);
  path[folder_length] = '/';
  memcpy(path + folder_length + 1, name, name_length + 1);
  free(folder);
  struct stat st;
  if (stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, X_OK) == 0) return path;
  free(path);
  return name;
}
