// The window's one conversion of the core's UTF-8 texts (titles, reasons, names, settings values)
// to Qt's strings. Invalid UTF-8 becomes replacement characters, never an error.
#pragma once

#include <QString>
#include <string_view>

namespace tolvaren {

inline QString from_utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace tolvaren
