// The program's standard streams and arguments, set up the platform's way before the run:
// console_posix.cpp leaves them as they are; console_win32.cpp writes UTF-16 to a console
// (WriteConsoleW) and the UTF-8 bytes unchanged to a pipe or a file, and sets every standard
// stream to binary mode. The arguments come from settings/process_arguments.h.
#pragma once

#include <string>
#include <vector>

namespace tolvaren::cli {

// Makes std::cin, std::cout and std::cerr carry UTF-8 bytes unchanged (to a console, as its
// characters).
void prepare_standard_streams();

// Whether standard error is a terminal (a console on Windows).
bool standard_error_is_terminal();

// The descriptor of standard input.
int standard_input_fd();

}  // namespace tolvaren::cli
