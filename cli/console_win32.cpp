// The console on Windows. Narrow console output goes through the ANSI code page (936 on a
// Chinese Windows), which cannot hold every character of a title: so a stream that ends in a
// console hands its UTF-8 over as UTF-16. A pipe or a file gets the UTF-8 bytes themselves.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>
#include <streambuf>

#include "cli/console.h"

namespace tolvaren::cli {

namespace {

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && ::GetConsoleMode(handle, &mode);
}

// Collects UTF-8 and writes the complete characters to the console as UTF-16; a character cut
// at the end of the buffer waits for its remaining bytes.
class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) {}

 protected:
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return sync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
    pending_ += static_cast<char>(c);
    if (c == '\n' || pending_.size() >= 4096) return sync() == 0 ? c : traits_type::eof();
    return c;
  }

  std::streamsize xsputn(const char* data, std::streamsize size) override {
    pending_.append(data, static_cast<size_t>(size));
    if (pending_.find('\n') != std::string::npos || pending_.size() >= 4096) {
      if (sync() != 0) return 0;
    }
    return size;
  }

  int sync() override {
    size_t complete = pending_.size();
    // Back off a UTF-8 sequence that is not complete yet.
    for (size_t back = 1; back <= 3 && back <= pending_.size(); ++back) {
      const auto byte = static_cast<unsigned char>(pending_[pending_.size() - back]);
      if ((byte & 0xC0) == 0x80) continue;
      const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      if (length > back) complete = pending_.size() - back;
      break;
    }
    if (complete == 0) return 0;
    const int units = ::MultiByteToWideChar(CP_UTF8, 0, pending_.data(), static_cast<int>(complete), nullptr, 0);
    std::wstring wide(static_cast<size_t>(units), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, pending_.data(), static_cast<int>(complete), wide.data(), units);
    pending_.erase(0, complete);
    const wchar_t* at = wide.data();
    DWORD left = static_cast<DWORD>(wide.size());
    while (left > 0) {
      DWORD written = 0;
      if (!::WriteConsoleW(console_, at, left, &written, nullptr) || written == 0) return -1;
      at += written;
      left -= written;
    }
    return 0;
  }

 private:
  HANDLE console_;
  std::string pending_;
};

void route(std::ostream& stream, DWORD which, FILE* file) {
  HANDLE handle = ::GetStdHandle(which);
  if (is_console(handle)) {
    // The progress lines move the cursor with the terminal's escape sequences.
    DWORD mode = 0;
    ::GetConsoleMode(handle, &mode);
    ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    static ConsoleBuffer* buffers[2] = {};
    ConsoleBuffer*& buffer = buffers[which == STD_OUTPUT_HANDLE ? 0 : 1];
    buffer = new ConsoleBuffer(handle);  // lives as long as the program
    stream.rdbuf(buffer);
  } else {
    ::_setmode(::_fileno(file), _O_BINARY);
  }
}

}  // namespace

void prepare_standard_streams() {
  ::_setmode(::_fileno(stdin), _O_BINARY);
  route(std::cout, STD_OUTPUT_HANDLE, stdout);
  route(std::cerr, STD_ERROR_HANDLE, stderr);
}

bool standard_error_is_terminal() { return is_console(::GetStdHandle(STD_ERROR_HANDLE)); }

int standard_input_fd() { return ::_fileno(stdin); }

}  // namespace tolvaren::cli
