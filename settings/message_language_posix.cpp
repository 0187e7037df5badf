// On POSIX systems the environment is the only source of the user's language.
#include "cli/message_language.h"

namespace tolvaren::cli {

std::string system_language() { return {}; }

}  // namespace tolvaren::cli
