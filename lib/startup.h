// The start-up sequence every program runs before parsing options.
#pragma once

// Sets exit_failure to 2, the program name, the locale, the message
// catalogue and the stack-overflow guard (with ACTION, may be null), and
// makes `operator new` failures end with "memory exhausted".
void program_startup(char const *argv0, void (*stack_action)(int));
