// probe_connection against loopback ports that listen, refuse and never answer, and a name that
// does not resolve.
#include "http/connect_probe.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include "tests/faults/hostile_site.h"

namespace tolvaren {
namespace {

using namespace std::chrono_literals;

// A port that listens and never accepts: the kernel completes the handshake all the same.
class ListeningPort {
 public:
  ListeningPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    port_ = testing::bind_to_free_port(fd_);
    ::listen(fd_, 8);
  }
  ~ListeningPort() { ::close(fd_); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/x"; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(ConnectProbe, OpensAConnectionToAListeningPort) {
  ListeningPort port;
  const ConnectProbe probe = probe_connection(Text(port.url()), 5000ms, nullptr);
  EXPECT_EQ(probe.failure, ConnectFailure::none);
  EXPECT_EQ(probe.address, "127.0.0.1");
  EXPECT_GE(probe.connect_time, probe.name_time);
}

TEST(ConnectProbe, TellsTheWaysAConnectionFails) {
  testing::RefusingPort refusing;
  EXPECT_EQ(probe_connection(Text("http://" + refusing.host()), 5000ms, nullptr).failure,
            ConnectFailure::refused);

  testing::UnreachablePort unreachable;
  EXPECT_EQ(probe_connection(Text("http://" + unreachable.host()), 300ms, nullptr).failure,
            ConnectFailure::timed_out);

  EXPECT_EQ(probe_connection(Text("http://no-such-host.invalid:80/"), 5000ms, nullptr).failure,
            ConnectFailure::name_not_resolved);
}

TEST(ConnectProbe, EndsOnTheCancelFlag) {
  testing::UnreachablePort unreachable;
  const std::atomic<bool> cancel{true};
  EXPECT_EQ(probe_connection(Text("http://" + unreachable.host()), 60000ms, &cancel).failure,
            ConnectFailure::cancelled);
}

}  // namespace
}  // namespace tolvaren
