// The stack-overflow guard.
#include "lib/c_stack.h"

// TODO(lib): alternate stack, SIGSEGV handler, fault classification.
int c_stack_action(void (*)(int)) { return 0; }
