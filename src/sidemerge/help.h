// sidemerge's help and version texts, and the reply help of the prompt.
#pragma once

void usage(void);
void print_version(void);
// The reply help of the merge prompt, on standard error.
void give_help(void);
