// The one instance of trimerge's settings, at its defaults until the command
// line is parsed.
#include "src/trimerge/settings.h"

trimerge_settings settings;
