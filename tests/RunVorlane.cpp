#ifndef _WIN32

#include "RunVorlane.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace {

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The descriptors of one run, closed on every way out of RunVorlane.
struct TRunFds {
  int Out[2] = {-1, -1};
  int Err[2] = {-1, -1};
  int DevFull = -1;

  TRunFds() = default;
  TRunFds(const TRunFds&) = delete;
  TRunFds& operator=(const TRunFds&) = delete;
  ~TRunFds() {
    for (int* fd : {&Out[0], &Out[1], &Err[0], &Err[1], &DevFull}) CloseIfOpen(*fd);
  }
};

}  // namespace

TRunResult RunVorlane(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                      TStdout stdoutMode, int timeoutSeconds) {
  TRunResult result;
  // Everything the child needs is prepared before the fork.
  std::vector<std::string> argStrings{VORLANE_EXE};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : argStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const std::string dir = workDir.string();

  TRunFds fds;
  if (pipe(fds.Out) != 0 || pipe(fds.Err) != 0) throw std::runtime_error("pipe failed");
  if (stdoutMode == TStdout::DevFull) {
    fds.DevFull = open("/dev/full", O_WRONLY);
    if (fds.DevFull < 0) throw std::runtime_error("cannot open /dev/full");
  }
  // Nobody will ever read what the child writes to a closed pipe; the reading
  // end goes before the fork so the child does not hold it open either.
  if (stdoutMode == TStdout::ClosedPipe) CloseIfOpen(fds.Out[0]);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int err = stdoutMode == TStdout::Merged ? fds.Out[1] : fds.Err[1];
    if (dup2(fds.DevFull >= 0 ? fds.DevFull : fds.Out[1], 1) < 0 || dup2(err, 2) < 0) _exit(126);
    for (int fd : {fds.Out[0], fds.Out[1], fds.Err[0], fds.Err[1], fds.DevFull})
      if (fd > 2) close(fd);
    execv(argv[0], argv.data());
    _exit(127);
  }
  CloseIfOpen(fds.Out[1]);
  CloseIfOpen(fds.Err[1]);
  CloseIfOpen(fds.DevFull);
  // Only a captured standard output is read; /dev/full leaves the pipe unused.
  if (stdoutMode != TStdout::Capture && stdoutMode != TStdout::Merged) CloseIfOpen(fds.Out[0]);

  pollfd polled[2] = {{fds.Out[0], POLLIN, 0}, {fds.Err[0], POLLIN, 0}};
  int* owners[2] = {&fds.Out[0], &fds.Err[0]};
  std::string* sinks[2] = {&result.Stdout, &result.Stderr};
  int stillOpen = (fds.Out[0] >= 0) + (fds.Err[0] >= 0);
  bool pollFailed = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  while (stillOpen > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.TimedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    int ready = poll(polled, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      // Cannot wait for output any more: end the child rather than block in
      // waitpid on a process that may be stuck writing to a full pipe.
      pollFailed = true;
      kill(pid, SIGKILL);
      break;
    }
    for (int k = 0; k < 2; ++k) {
      if (polled[k].fd < 0 || polled[k].revents == 0) continue;
      char buffer[65536];
      ssize_t got = read(polled[k].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[k]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        CloseIfOpen(*owners[k]);
        polled[k].fd = -1;
        --stillOpen;
      }
    }
  }
  CloseIfOpen(fds.Out[0]);
  CloseIfOpen(fds.Err[0]);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.RawStatus = result.Status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.Signal = WTERMSIG(status);
  if (pollFailed) throw std::runtime_error("poll failed while reading the output of vorlane");
  return result;
}

#endif
