// Turns the engine's UTF-16 back into GBK Text through the GBK tables, with one converter kept
// open for all the matches of a run where the tables are missing: opening a converter per match
// costs more than converting it. Safe to share between threads (copies of a matcher share it).
#pragma once

#include <mutex>
#include <string_view>

#include "text/icu_converter.h"
#include "text/text.h"

namespace tolvaren {

class GbkEncoder {
 public:
  GbkEncoder();
  // `units` in GBK exactly as utf16_to_gbk gives it: "?" for each unit GBK lacks, cut at a NUL.
  Text encode(std::u16string_view units) const;

 private:
  mutable std::mutex mutex_;
  icu::Converter converter_;  // null when ICU could not open it: utf16_to_gbk does the work
};

}  // namespace tolvaren
