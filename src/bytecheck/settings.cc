// Definitions of bytecheck's run-wide state; written while the command line
// is read and the inputs are opened, read by the comparison.
#include "src/bytecheck/bytecheck.h"

char const *file[2];
int file_desc[2];
struct stat stat_buf[2];
uintmax_t ignore_initial[2];
uintmax_t bytes = UINTMAX_MAX;
int comparison_type = MODE_FIRST_DIFFERENCE;
bool opt_print_bytes;
size_t buf_size;
uint64_t *buffer[2];

char const valid_suffixes[] = "kKMGTPEZY0";
