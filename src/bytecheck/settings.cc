// Definition of bytecheck's run-wide state; written while the command line
// is read and the inputs are opened, read by the comparison.
#include "src/bytecheck/bytecheck.h"

bytecheck_settings settings;

char const valid_suffixes[] = "kKMGTPEZY0";
