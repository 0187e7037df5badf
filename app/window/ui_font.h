// The program's user-interface font: the desktop's default font, with a CJK face behind it when
// the default face itself has no Chinese characters (fontconfig would otherwise pick any CJK
// face it finds, often a brush script).
#pragma once

namespace tolvaren {

// Requires: a QApplication exists. Changes the application font only when needed.
void apply_cjk_ui_font();

}  // namespace tolvaren
