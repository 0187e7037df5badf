// On POSIX systems the environment is the only source of the user's language.
#include "settings/message_language.h"

namespace tolvaren {

std::string system_language() { return {}; }

}  // namespace tolvaren
