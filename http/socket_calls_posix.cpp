#include <poll.h>

#include "http/socket_calls.h"

namespace tolvaren {

bool any_socket_readable(const std::vector<curl_socket_t>& sockets) {
  std::vector<pollfd> polled;
  for (const curl_socket_t socket : sockets) polled.push_back({socket, POLLIN, 0});
  return !polled.empty() && ::poll(polled.data(), polled.size(), 0) != 0;
}

int errno_of_socket_error(long os_error) { return static_cast<int>(os_error); }

}  // namespace tolvaren
