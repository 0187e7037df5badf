// On Windows a user rarely sets LANG: the display language of the user's account decides then.
#include "settings/message_language.h"

#include <windows.h>

namespace tolvaren {

std::string system_language() {
  switch (PRIMARYLANGID(GetUserDefaultUILanguage())) {
    case LANG_CHINESE: return "zh_CN";
    case LANG_ENGLISH: return "en_US";
    default: return "en";
  }
}

}  // namespace tolvaren
