// The system's reason for a failed file or stream operation (an errno value) in the run's
// language: the common ones from the catalogue, any other as the C library says it.
#pragma once

#include <string>

namespace tolvaren::cli {

std::string system_error_words(int error);

}  // namespace tolvaren::cli
