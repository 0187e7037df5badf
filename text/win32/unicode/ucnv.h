// The few calls of ICU's converter interface that text/ and regex/ make, for the Windows build,
// which has no ICU: icu_converter_win32.cpp implements them over Windows' code page 936 and the
// program's own rules for malformed input, which give the bytes ICU gives on Linux. Only the
// Windows build has this folder on its include path.
#pragma once

#include <cstdint>

typedef char16_t UChar;
typedef int8_t UBool;

enum UErrorCode {
  U_ZERO_ERROR = 0,
  U_ILLEGAL_ARGUMENT_ERROR = 1,
  U_BUFFER_OVERFLOW_ERROR = 15,
};

inline bool U_SUCCESS(UErrorCode code) { return code <= U_ZERO_ERROR; }
inline bool U_FAILURE(UErrorCode code) { return code > U_ZERO_ERROR; }

struct UConverter;

void ucnv_close(UConverter* converter);
const char* ucnv_getName(const UConverter* converter, UErrorCode* status);
void ucnv_resetToUnicode(UConverter* converter);
void ucnv_resetFromUnicode(UConverter* converter);
// Converts from *source up to source_limit into *target up to target_limit, advancing both;
// U_BUFFER_OVERFLOW_ERROR when the target filled up before the source ended. `flush`: the input
// ends here (an unfinished character becomes a substitute, else it waits for the next call).
void ucnv_toUnicode(UConverter* converter, UChar** target, const UChar* target_limit,
                    const char** source, const char* source_limit, int32_t* offsets, UBool flush,
                    UErrorCode* status);
void ucnv_fromUnicode(UConverter* converter, char** target, const char* target_limit,
                      const UChar** source, const UChar* source_limit, int32_t* offsets,
                      UBool flush, UErrorCode* status);
