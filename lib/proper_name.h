// Author names for the version text, spelt in the locale's character set.
#pragma once

// NAME_UTF8 converted to the locale's character set when it can be shown
// there, else NAME_ASCII. The result lives until the program ends.
char const *proper_name_utf8(char const *name_ascii, char const *name_utf8);
