#include "app/window/font_warm_up.h"

#include <fontconfig/fontconfig.h>

namespace tolvaren {

// Fontconfig reads its configuration and font caches on first use; Qt then finds them built.
void warm_up_font_configuration() { FcInit(); }

}  // namespace tolvaren
