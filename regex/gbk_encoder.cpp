// GBK text of match spans through one open converter.
#include "regex/gbk_encoder.h"

#include <string>

#include "text/charset.h"

namespace tolvaren {

GbkEncoder::GbkEncoder() : converter_(icu::open_gbk()) {}

Text GbkEncoder::encode(std::u16string_view units) const {
  if (!converter_) return utf16_to_gbk(units);
  units = units.substr(0, units.find(u'\0'));
  std::string gbk;
  const std::lock_guard<std::mutex> hold(mutex_);
  if (!icu::encode_append(converter_.get(), units, true, gbk)) {
    ucnv_resetFromUnicode(converter_.get());
    return Text();
  }
  return Text(std::move(gbk));
}

}  // namespace tolvaren
