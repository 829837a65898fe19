// The one instance of sidemerge's settings.
#include "src/sidemerge/settings.h"

sidemerge_settings settings;
