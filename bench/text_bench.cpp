// Throughput of the text primitives on large mixed GBK texts.
// find_text is measured against memmem over the same buffer; the linear primitives are run at
// 4 MiB and 64 MiB so the two times can be compared (64 MiB should take about 16x as long).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "text/text.h"

namespace tolvaren {
namespace {

constexpr size_t kMiB = 1 << 20;
const std::string kNeedle = "Content-Type";

// Mixed GBK: ASCII words, double-byte characters with high and with ASCII trail bytes,
// full-width spaces, ';' separators every few dozen bytes. Every 256 KiB the needle stands
// behind a lead byte (so its first byte is a trail byte: a byte-level hit that is no match);
// the only real occurrence is at the very end.
std::string mixed_gbk(size_t size, bool with_needle) {
  static const char* const kPieces[] = {
      "href=", "abc", " ", "\xB0\xA1", "\xB1\xEA\xCC\xE2", "\x81\x40", "\x81\x61", "\xA1\xA1",
      "\xD6\xD0\xB9\xFA", "GB/T 50001", "\xA3\xBA", "\x95\x5C", ";"};
  std::mt19937 rng(42);
  std::uniform_int_distribution<size_t> pick(0, std::size(kPieces) - 1);
  std::string s;
  s.reserve(size + 64);
  size_t next_decoy = 256 * 1024;
  while (s.size() + 32 < size) {
    if (with_needle && s.size() >= next_decoy) {
      s += "\x81" + kNeedle;
      next_decoy += 256 * 1024;
    }
    s += kPieces[pick(rng)];
  }
  while (s.size() + kNeedle.size() < size) s += 'x';
  if (with_needle) s += kNeedle;
  return s;
}

const std::string& search_buffer() {
  static const std::string buffer = mixed_gbk(64 * kMiB, true);
  return buffer;
}

// Baseline: memmem finding every byte-level occurrence up to the last one, as find_text must.
void BM_memmem_64MiB(benchmark::State& state) {
  const std::string& buf = search_buffer();
  for (auto _ : state) {
    const char* from = buf.data();
    const char* end = buf.data() + buf.size();
    const void* last = nullptr;
    while (const void* hit = memmem(from, static_cast<size_t>(end - from), kNeedle.data(), kNeedle.size())) {
      last = hit;
      from = static_cast<const char*>(hit) + 1;
    }
    benchmark::DoNotOptimize(last);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buf.size()));
}
BENCHMARK(BM_memmem_64MiB)->Unit(benchmark::kMillisecond);

void BM_find_text_64MiB(benchmark::State& state) {
  const Text text(search_buffer());
  const Text needle(kNeedle);
  const bool fold = state.range(0) != 0;
  position found = 0;
  for (auto _ : state) {
    found = find_text(text, needle, 1, fold);
    benchmark::DoNotOptimize(found);
  }
  if (found != text_len(text) - text_len(needle) + 1) state.SkipWithError("wrong position");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * search_buffer().size()));
  state.SetLabel(fold ? "case-insensitive" : "exact");
}
BENCHMARK(BM_find_text_64MiB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ---- Linear primitives at 4 MiB and 64 MiB ----

void size_args(benchmark::internal::Benchmark* b) {
  b->Arg(4)->Arg(64)->Iterations(20)->Unit(benchmark::kMillisecond);
}

// Touches a buffer larger than the last-level cache outside the timed region, so every
// iteration finds its input and output in memory rather than in cache, as a fresh page would
// be in real use. Without it the 4 MiB runs work from cache and the 64 MiB runs from memory.
// Reads only: a written scratch buffer would leave the caches full of dirty lines, whose write-back
// would then be charged to the timed primitive.
void evict_caches() {
  static const std::vector<char> scratch(256 * kMiB, 1);
  unsigned sum = 0;
  for (size_t i = 0; i < scratch.size(); i += 64) sum += static_cast<unsigned char>(scratch[i]);
  benchmark::DoNotOptimize(sum);
}

// Times `op` once an iteration, with cold caches. The previous iteration's result is freed while
// the timing is paused: freeing it is the caller's cost, not the primitive's, and for
// split_text's 1.7 million pieces of 64 MiB glibc's free is itself superlinear (its chunks are
// spread over a heap far larger than the caches), which would hide the primitive's own growth.
template <typename Op>
void run_cold(benchmark::State& state, Op op) {
  auto result = op();  // warm-up: the heap holds its pages
  for (auto _ : state) {
    state.PauseTiming();
    result = decltype(result)();
    evict_caches();
    state.ResumeTiming();
    result = op();
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * state.range(0) * kMiB));
}

void BM_replace_text(benchmark::State& state) {
  const Text text(mixed_gbk(static_cast<size_t>(state.range(0)) * kMiB, false));
  run_cold(state, [&] { return replace_text(text, ";", ", "); });
}
BENCHMARK(BM_replace_text)->Apply(size_args);

void BM_split_text(benchmark::State& state) {
  const Text text(mixed_gbk(static_cast<size_t>(state.range(0)) * kMiB, false));
  run_cold(state, [&] { return split_text(text, ";"); });
}
BENCHMARK(BM_split_text)->Apply(size_args);

void BM_concat_text(benchmark::State& state) {
  const size_t half = static_cast<size_t>(state.range(0)) * kMiB / 2;
  const Text a(std::string(half, 'a'));
  const Text b(mixed_gbk(half, false));
  run_cold(state, [&] { return concat_text({a, Text(), b}); });
}
BENCHMARK(BM_concat_text)->Apply(size_args);

void BM_concat_bytes(benchmark::State& state) {
  const size_t half = static_cast<size_t>(state.range(0)) * kMiB / 2;
  const Bytes a(std::string(half, '\0'));
  const Bytes b(mixed_gbk(half, false));
  run_cold(state, [&] { return concat_bytes({a.view(), b.view()}); });
}
BENCHMARK(BM_concat_bytes)->Apply(size_args);

void BM_trim_spaces(benchmark::State& state) {
  const std::string frame = "\xA1\xA1  \xA1\xA1 ";
  const Text text(frame + mixed_gbk(static_cast<size_t>(state.range(0)) * kMiB, false) + frame);
  run_cold(state, [&] { return trim_spaces(text); });
}
BENCHMARK(BM_trim_spaces)->Apply(size_args);

}  // namespace
}  // namespace tolvaren

// Freed memory stays in the heap, so every size measures the primitive itself. By default glibc
// maps each block above 32 MiB afresh (and the kernel zeroes every page of it on first touch)
// while it recycles 4 MiB blocks, which would make the 64 MiB runs look superlinear.
int main(int argc, char** argv) {
  if (std::getenv("TEXT_BENCH_DEFAULT_MALLOC") == nullptr) {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
