// The window's one conversion of the core's UTF-8 texts (titles, reasons, names, settings values)
// to Qt's strings, and of Qt's strings to and from paths through the core's (files/
// file_system.h: on Windows, std::string would be read in the ANSI code page and mangle a
// Chinese folder). Invalid UTF-8 becomes replacement characters, never an error.
#pragma once

#include <QString>
#include <filesystem>
#include <string_view>

#include "files/file_system.h"

namespace tolvaren {

inline QString from_utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::filesystem::path to_path(const QString& path) { return path_from_utf8(path.toStdString()); }

inline QString from_path(const std::filesystem::path& path) { return from_utf8(utf8_of(path)); }

}  // namespace tolvaren
