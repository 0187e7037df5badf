// A fresh folder under the system temp directory for one test, removed with its contents.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace tolvaren::testing {

class TempFolder {
 public:
  // A new folder of a random name: create_directory makes it only where nothing is yet.
  TempFolder() {
    std::random_device random;
    do {
      path_ = std::filesystem::temp_directory_path() / ("tolvaren_dl_" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // `name` is UTF-8 (on Windows a path from a narrow string would read the ANSI code page).
  std::filesystem::path operator/(const std::string& name) const {
    return path_ / std::filesystem::path(std::u8string(name.begin(), name.end()));
  }

 private:
  std::filesystem::path path_;
};

// `size` bytes of repeatable noise (a linear congruential generator from `seed`): file content
// in which a misplaced or repeated block shows.
inline std::string file_content(size_t size, uint32_t seed = 12345) {
  std::string data(size, '\0');
  uint32_t state = seed;
  for (char& c : data) {
    state = state * 1103515245 + 12345;
    c = static_cast<char>(state >> 24);
  }
  return data;
}

// Whether this system makes symbolic links (Wine, for one, does not): the tests of what a
// link at a name does skip without them.
inline bool symlinks_supported() {
  static const bool supported = [] {
    const TempFolder folder;
    std::error_code error;
    std::filesystem::create_symlink(folder.path() / "target", folder.path() / "link", error);
    return !error;
  }();
  return supported;
}

inline void write_file(const std::filesystem::path& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace tolvaren::testing
