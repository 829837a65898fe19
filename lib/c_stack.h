// The stack-overflow guard: an alternate signal stack and a SIGSEGV handler
// that tells a stack overflow (exit 2) from other faults (re-raised).
#pragma once

// ACTION (or a no-op when null) runs in the handler with 0 for a stack
// overflow, else the signal number. Returns 0, or -1 when it cannot be set up.
int c_stack_action(void (*action)(int));
