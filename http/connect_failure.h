// Why no connection to a server came: the kinds a caller words for its user ("the name does not
// resolve", "refused", "timed out"), told apart from libcurl's result and the system's error.
#pragma once

namespace tolvaren {

enum class ConnectFailure {
  none,
  name_not_resolved,  // the host name has no address
  refused,            // the host answered that nothing listens on the port
  timed_out,          // no answer within the time-out
  unreachable,        // any other failure to connect (no route, a set-up failure)
  cancelled,          // the caller's cancel ended it
};

}  // namespace tolvaren
