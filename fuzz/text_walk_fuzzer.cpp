// The character-aware primitives of text/text.h against the plain reference walk: searches,
// replacing, splitting, case folding and space trimming on arbitrary bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "fuzz_check.h"
#include "reference_walk.h"
#include "text/text.h"

using namespace tolvaren;
namespace ref = tolvaren::reference;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const bool fold_case = in.ConsumeBool();
  // The start runs from -2 to 300, so negative starts and starts past the end of the text reach
  // find_text and replace_text as well as starts inside it.
  const int32_t start = in.ConsumeIntegralInRange<int32_t>(-2, 300);
  // A count of -1 picks the split_text overload without a limit, and the reference gets INT32_MAX
  // in its place; replace_text receives the same -1 unchanged.
  const int32_t count = in.ConsumeIntegralInRange<int32_t>(-1, 5);
  const std::string sub = ref::as_text(in.ConsumeRandomLengthString(8));
  const std::string repl = ref::as_text(in.ConsumeRandomLengthString(4));
  const std::string s = ref::as_text(in.ConsumeRemainingBytesAsString());
  const Text text(s);

  FUZZ_CHECK(find_text(text, Text(sub), start, fold_case) == ref::find(s, sub, start, fold_case));
  FUZZ_CHECK(find_text_reverse(text, Text(sub), fold_case) == ref::find_reverse(s, sub, fold_case));
  // The flag passed to replace is the opposite of the one the searches get, and the reference is
  // given that same opposite value.
  FUZZ_CHECK(replace_text(text, Text(sub), Text(repl), start, count, !fold_case).bytes() ==
             ref::replace(s, sub, repl, start, count, !fold_case));

  const TextArray pieces = count < 0 ? split_text(text, Text(sub)) : split_text(text, Text(sub), count);
  const std::vector<std::string> want = ref::split(s, sub, count < 0 ? INT32_MAX : count);
  FUZZ_CHECK(pieces.count() == static_cast<int32_t>(want.size()));
  // TextArray counts from 1, so piece i is compared with want[i - 1].
  for (int32_t i = 1; i <= pieces.count(); ++i) FUZZ_CHECK(pieces[i].bytes() == want[i - 1]);

  FUZZ_CHECK(to_lower(text).bytes() == ref::to_lower(s));
  FUZZ_CHECK(trim_spaces(text).bytes() == ref::trim(s));
  FUZZ_CHECK(remove_spaces(text).bytes() == ref::remove_spaces(s));
  return 0;
}
