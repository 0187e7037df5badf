#include "app/window/font_warm_up.h"

namespace tolvaren {

// Windows keeps its font list in the system: nothing to load ahead.
void warm_up_font_configuration() {}

}  // namespace tolvaren
