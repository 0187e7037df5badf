// The program's version, as the build names it (the CMake project version).
#pragma once

namespace tolvaren {

const char* program_version();

}  // namespace tolvaren
