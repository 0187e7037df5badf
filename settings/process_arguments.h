// The program's arguments as UTF-8, read the platform's way: process_arguments_posix.cpp takes
// argv as it is; process_arguments_win32.cpp reads the command line as UTF-16
// (GetCommandLineW), since narrow arguments go through the ANSI code page, which cannot hold
// every character of a path or a title. Both programs start from it.
#pragma once

#include <string>
#include <vector>

namespace tolvaren {

// The arguments as UTF-8, the program's name first.
std::vector<std::string> process_arguments(int argc, char** argv);

}  // namespace tolvaren
