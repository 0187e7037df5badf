// ICU converters for the charset layer: an owning handle, opening by name with the program's
// GBK rule (every name for code page 936 opens ICU's "windows-936-2000", which decodes exactly
// as Windows does), and the growable output buffers the conversions write into.
#pragma once

#include <unicode/ucnv.h>

#include <memory>
#include <string>
#include <string_view>

namespace tolvaren::icu {

struct ConverterClose {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterClose>;  // null when ICU could not open it

// The converter for `name` (compared without regard to case, ICU aliases accepted); null for a
// name ICU does not know. A name for code page 936 (gbk, cp936, gb2312, ...) gives the GBK
// converter of open_gbk().
Converter open_by_name(const char* name);

// The GBK converter. Encoding writes one "?" per UTF-16 unit it cannot map, default-ignorable
// characters (U+00AD, U+200B, U+FEFF) included; no look-alike fallbacks. Null only when ICU
// lacks its data.
Converter open_gbk();

// True when `converter` is the GBK converter.
bool is_gbk(const UConverter* converter);

// Encodes `units` with `encoder` and appends the bytes to `out`, growing it as needed; `flush`
// ends the stream. Returns false on a conversion error the encoder's callback did not absorb.
bool encode_append(UConverter* encoder, std::u16string_view units, bool flush, std::string& out);

// Decodes `bytes` with `decoder` and appends the UTF-16 units to `out`; `flush` ends the stream.
// Returns false on a conversion error the decoder's callback did not absorb.
bool decode_append(UConverter* decoder, std::string_view bytes, bool flush, std::u16string& out);

// All of `bytes` decoded by `decoder` and encoded by `encoder` in one pass, straight into the
// result (ICU skips the UTF-16 pivot for UTF-8 into GBK). `size_hint`: the expected output size;
// the result grows past it when needed. Empty on a conversion error no callback absorbed.
std::string transcode(UConverter* encoder, UConverter* decoder, std::string_view bytes,
                      size_t size_hint);

}  // namespace tolvaren::icu
