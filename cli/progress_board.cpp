/*
 * Keeps one status line per running download at the bottom of standard error, with event lines
 * scrolling above them; when not live it prints plain lines. Each redraw erases the drawn_ lines
 * with cursor escapes and writes lines_ again in id order, which is start order.
 */
#include "cli/progress_board.h"

#include "cli/messages.h"
#include "cli/window_words.h"
#include "cli/commands.h"
#include "download/progress_text.h"

namespace tolvaren::cli {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(200);
constexpr size_t kNameCharacters = 32;  // of a name on a live line

// The first `limit` characters of UTF-8 text, with "…" when cut.
std::string shorten(const std::string& text, size_t limit) {
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Continuation bytes (10xxxxxx) are not counted, so the cut falls at the start of the
    // (limit+1)th character: with limit 32, a 40-character name keeps 32 characters and gains the
    // ellipsis.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (++characters > limit) return text.substr(0, i) + "…";
  }
  return text;
}

}  // namespace

ProgressBoard::ProgressBoard(std::ostream& err, bool live) : err_(err), live_(live) {}

int ProgressBoard::start(const std::string& name) {
  std::lock_guard<std::mutex> guard(mutex_);
  const int id = next_id_++;
  names_[id] = one_line(name);
  if (!live_) {
    err_ << fill(_("started: %1"), {names_[id]}) << "\n" << std::flush;
    return id;
  }
  lines_[id] = shorten(names_[id], kNameCharacters);
  redraw();
  return id;
}

void ProgressBoard::update(int id, const DownloadProgress& progress) {
  // live_ is const, so it is read without the lock.
  if (!live_) return;
  std::lock_guard<std::mutex> guard(mutex_);
  const auto name = names_.find(id);
  if (name == names_.end()) return;
  lines_[id] = shorten(name->second, kNameCharacters) + "  " + amount_words(progress) + "  " +
               rate_words(progress);
  // Progress redraws at most once per 200 ms, while start, finish and event redraw at once.
  if (std::chrono::steady_clock::now() - last_draw_ >= kRedrawInterval) redraw();
}

void ProgressBoard::finish(int id) {
  std::lock_guard<std::mutex> guard(mutex_);
  names_.erase(id);
  if (!live_) return;
  lines_.erase(id);
  redraw();
}

void ProgressBoard::event(const std::string& text) {
  const std::string line = one_line(text);
  std::lock_guard<std::mutex> guard(mutex_);
  if (!live_) {
    err_ << line << "\n" << std::flush;
    return;
  }
  erase();
  err_ << line << "\n";
  redraw();
}

void ProgressBoard::erase() {
  // Up to the first live line, and everything below it cleared.
  if (drawn_ > 0) err_ << "\x1b[" << drawn_ << "F";
  err_ << "\r\x1b[J";
  drawn_ = 0;
}

void ProgressBoard::redraw() {
  erase();
  for (const auto& [id, line] : lines_) err_ << line << "\x1b[K\n";
  drawn_ = static_cast<int>(lines_.size());
  err_ << std::flush;
  last_draw_ = std::chrono::steady_clock::now();
}

}  // namespace tolvaren::cli
