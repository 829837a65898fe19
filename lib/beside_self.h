// Files installed beside the running program: the suite's own diff next to
// trimerge and sidemerge, the catalogues under ../share/locale. Found from
// the executable itself, so a build tree, an install prefix and an unpacked
// package all work wherever they are.
#pragma once

// The folder holding this process's executable, as /proc/self/exe names it,
// in a new allocation; null when that cannot be read.
char *executable_folder(void);

// The path of the regular executable file NAME in the folder of this
// process's executable, in a new allocation, when there is one; otherwise
// NAME itself, which execvp then looks up on the search path.
char const *program_beside_self(char const *name);
