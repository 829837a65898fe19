// Stub: to be written.
#include "src/diff/diff.h"

#include <cstdlib>

// The normal, ed and RCS printers all abort the process without walking the script.
void print_normal_script(change_record *script) { abort(); }
void print_ed_script(change_record *script) { abort(); }
void pr_forward_ed_script(change_record *script) { abort(); }
void print_rcs_script(change_record *script) { abort(); }
