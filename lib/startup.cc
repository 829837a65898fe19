// The start-up sequence shared by all four programs.
#include "lib/startup.h"

#include <clocale>

#include "lib/c_stack.h"
#include "lib/error.h"
#include "lib/progname.h"
#include "lib/xalloc.h"

#ifndef LW_LOCALEDIR
#define LW_LOCALEDIR "/usr/local/share/locale"
#endif

char const Version[] = "3.3";
char const package_name[] = "Linewright";

void program_startup(char const *argv0, void (*stack_action)(int)) {
  exit_failure = EXIT_TROUBLE;
  set_program_name(argv0);
  setlocale(LC_ALL, "");
  bindtextdomain("linewright", LW_LOCALEDIR);
  textdomain("linewright");
  c_stack_action(stack_action);
  install_new_handler();
}
