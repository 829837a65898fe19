// The definition of diff's run-wide settings record (documented in
// settings.h).
#include "src/diff/cli/settings.h"

diff_settings settings;
