/*
 * Returns argv unchanged as strings, program name first.
 */
#include "settings/process_arguments.h"

namespace tolvaren {

std::vector<std::string> process_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace tolvaren
