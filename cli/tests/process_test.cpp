// The tolvaren-cli program itself, run as a child process: what only the whole process shows,
// its signals and its standard output's descriptor.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>

#include "cli/tests/cli_fixture.h"

extern char** environ;

namespace tolvaren::cli::testing {
namespace {

struct Child {
  pid_t pid = -1;
  std::filesystem::path err_file;
};

struct Ended {
  int status = 0;
  std::string err;
};

class ProcessTest : public CliTest {
 protected:
  // Starts tolvaren-cli ARGS with `in` and `out` as its standard input and output; standard
  // error goes to a file. The environment is the test's own without a site or settings of the
  // user's, and with the fixture's locale (none unless a test sets one) in place of its own.
  Child start(const std::vector<std::string>& args, int in, int out) {
    Child child;
    child.err_file = folder_ / ("err" + std::to_string(children_++));
    std::vector<std::string> arguments = {TOLVAREN_CLI_PROGRAM};
    arguments.insert(arguments.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = {"HOME=" + folder_.string()};
    for (char** v = environ; *v != nullptr; ++v) {
      const std::string_view variable(*v);
      if (!variable.starts_with("HOME=") && !variable.starts_with("TOLVAREN_SITE=") &&
          !variable.starts_with("XDG_CONFIG_HOME=") && !variable.starts_with("LANG") &&
          !variable.starts_with("LC_")) {
        variables.emplace_back(variable);
      }
    }
    for (const auto& [name, value] : env_) {
      if (name != "HOME") variables.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, child.err_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_EQ(posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return child;
  }

  static Ended wait(const Child& child) {
    Ended ended;
    EXPECT_EQ(waitpid(child.pid, &ended.status, 0), child.pid);
    ended.err = read_file(child.err_file);
    return ended;
  }

  // Whether the child has installed its handler of `signal` (the SigCgt mask in /proc).
  static bool catches(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("SigCgt:")) {
        return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
      }
    }
    return false;
  }

  // Sends `signal` once the child catches it, again until it ends (a signal that lands just
  // before a blocking call does not end that call), and waits for its end.
  Ended stop_with(const Child& child, int signal) {
    int status = 0;
    for (bool ready = false; !ready;) {
      ready = catches(child.pid, signal);
      if (!ready && waitpid(child.pid, &status, WNOHANG) == child.pid) {
        ADD_FAILURE() << "ended before the signal: " << read_file(child.err_file);
        return {status, read_file(child.err_file)};
      }
    }
    for (;;) {
      kill(child.pid, signal);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (waitpid(child.pid, &status, WNOHANG) == child.pid) break;
    }
    Ended ended;
    ended.status = status;
    ended.err = read_file(child.err_file);
    return ended;
  }

  int children_ = 0;
};

struct Descriptor {
  explicit Descriptor(int fd) : fd(fd) {}
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
  int fd;
};

// Ctrl+C and SIGTERM end a wait for a FIFO's writer and for input that never comes, with 130
// and 143 as a shell reports the signals.
TEST_F(ProcessTest, CtrlCAndSigtermEndAWaitForTheListWith130And143) {
  const std::filesystem::path fifo = folder_ / "list.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const Descriptor null_in(open("/dev/null", O_RDONLY | O_CLOEXEC));
  const Descriptor null_out(open("/dev/null", O_WRONLY | O_CLOEXEC));
  for (const int signal : {SIGINT, SIGTERM}) {
    const Child waiting =
        start({"get", "-o", folder_.string(), "--from-file", fifo.string()}, null_in.fd, null_out.fd);
    const Ended ended = stop_with(waiting, signal);
    ASSERT_TRUE(WIFEXITED(ended.status)) << ended.status;
    EXPECT_EQ(WEXITSTATUS(ended.status), 128 + signal) << ended.err;

    int endless[2];
    ASSERT_EQ(pipe2(endless, O_CLOEXEC), 0);
    const Descriptor writer(endless[1]);
    const Descriptor reader(endless[0]);
    const Child reading = start({"get", "-o", folder_.string(), "--from-file", "-"}, reader.fd,
                                null_out.fd);
    const Ended read_ended = stop_with(reading, signal);
    ASSERT_TRUE(WIFEXITED(read_ended.status)) << read_ended.status;
    EXPECT_EQ(WEXITSTATUS(read_ended.status), 128 + signal) << read_ended.err;
  }
}

// A full device fails the run with a message; a pipe whose reader has gone ends it by SIGPIPE
// without a word, as other programs end in `| head`.
TEST_F(ProcessTest, AFullOutputFailsAndAClosedPipeEndsQuietly) {
  const Descriptor null_in(open("/dev/null", O_RDONLY | O_CLOEXEC));
  const Descriptor full(open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_GE(full.fd, 0);
  const Ended failed = wait(start({"--site", site_->host(), "search", "国家"}, null_in.fd, full.fd));
  ASSERT_TRUE(WIFEXITED(failed.status)) << failed.status;
  EXPECT_EQ(WEXITSTATUS(failed.status), kExitFailed);
  EXPECT_NE(failed.err.find("cannot write to standard output"), std::string::npos) << failed.err;

  int closed[2];
  ASSERT_EQ(pipe2(closed, O_CLOEXEC), 0);
  close(closed[0]);
  const Descriptor writer(closed[1]);
  const Ended quiet = wait(start({"--site", site_->host(), "search", "国家"}, null_in.fd, writer.fd));
  ASSERT_TRUE(WIFSIGNALED(quiet.status)) << quiet.status;
  EXPECT_EQ(WTERMSIG(quiet.status), SIGPIPE);
  EXPECT_EQ(quiet.err, "");
}

// The program chooses its language from the environment it is started with, its help and
// CLI11's own usage errors included.
TEST_F(ProcessTest, TheLocaleChoosesTheLanguageOfHelpAndUsageErrors) {
  const Descriptor null_in(open("/dev/null", O_RDONLY | O_CLOEXEC));
  struct Case {
    std::string lang;
    std::string usage;  // the help's usage line
    std::string unexpected;
  };
  for (const Case& c : {Case{"zh_CN.UTF-8", "\n用法: tolvaren-cli", "多余的参数：bogus"},
                        Case{"C.UTF-8", "\nUsage: tolvaren-cli", "This argument was not expected: bogus"}}) {
    env_["LANG"] = c.lang;
    const std::filesystem::path help_file = folder_ / "help.txt";
    const Descriptor help_out(open(help_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    const Ended help = wait(start({"--help"}, null_in.fd, help_out.fd));
    EXPECT_TRUE(WIFEXITED(help.status) && WEXITSTATUS(help.status) == kExitOk) << help.err;
    EXPECT_NE(read_file(help_file).find(c.usage), std::string::npos) << c.lang << ": " << read_file(help_file);

    const Descriptor null_out(open("/dev/null", O_WRONLY | O_CLOEXEC));
    const Ended usage = wait(start({"search", "GB", "bogus"}, null_in.fd, null_out.fd));
    EXPECT_TRUE(WIFEXITED(usage.status) && WEXITSTATUS(usage.status) == kExitUsage) << usage.err;
    EXPECT_NE(usage.err.find(c.unexpected), std::string::npos) << c.lang << ": " << usage.err;
  }
}

}  // namespace
}  // namespace tolvaren::cli::testing
