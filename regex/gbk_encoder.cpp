// GBK text of match spans through the GBK tables, or one open converter.
#include "regex/gbk_encoder.h"

#include <string>

#include "text/charset.h"
#include "text/charset_table.h"

namespace tolvaren {

GbkEncoder::GbkEncoder() : converter_(icu::open_gbk()) {}

Text GbkEncoder::encode(std::u16string_view units) const {
  if (!converter_) return utf16_to_gbk(units);
  units = units.substr(0, units.find(u'\0'));
  std::string gbk;
  // The tables need no lock; the converter is the way when they are missing.
  if (gbk_table::encode_append(units, gbk)) return Text(std::move(gbk));
  const std::lock_guard<std::mutex> hold(mutex_);
  if (!icu::encode_append(converter_.get(), units, true, gbk)) {
    ucnv_resetFromUnicode(converter_.get());
    return Text();
  }
  return Text(std::move(gbk));
}

}  // namespace tolvaren
