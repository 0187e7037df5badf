/*
 * Returns the version string the build defines as TOLVAREN_VERSION; compilation stops when the
 * build leaves it undefined.
 */
#include "app/version.h"

#ifndef TOLVAREN_VERSION
#error "TOLVAREN_VERSION must give the program's version, e.g. 1.3"
#endif

namespace tolvaren {

const char* program_version() { return TOLVAREN_VERSION; }

}  // namespace tolvaren
