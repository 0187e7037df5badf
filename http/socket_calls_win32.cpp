#include <winsock2.h>

#include <cerrno>

#include "http/socket_calls.h"

namespace tolvaren {

bool any_socket_readable(const std::vector<curl_socket_t>& sockets) {
  std::vector<WSAPOLLFD> polled;
  for (const curl_socket_t socket : sockets) polled.push_back({socket, POLLRDNORM, 0});
  return !polled.empty() && ::WSAPoll(polled.data(), static_cast<ULONG>(polled.size()), 0) != 0;
}

int errno_of_socket_error(long os_error) {
  switch (os_error) {
    case WSAECONNREFUSED: return ECONNREFUSED;
    case WSAETIMEDOUT: return ETIMEDOUT;
    case WSAECONNRESET: return ECONNRESET;
    case WSAECONNABORTED: return ECONNABORTED;
    case WSAEHOSTUNREACH: return EHOSTUNREACH;
    case WSAENETUNREACH: return ENETUNREACH;
    case WSAENETDOWN: return ENETDOWN;
    case WSAEADDRNOTAVAIL: return EADDRNOTAVAIL;
    default: return static_cast<int>(os_error);
  }
}

}  // namespace tolvaren
