/*
 * Keeps one process that forks, runs and times a child for each request. Run joins its arguments
 * into one string, and Ask sends it down a pipe behind its length, then blocks until a Reply comes
 * back on a second pipe. Serve, on the far side, handles one request at a time, so replies need no
 * tag to match them. Closing the request pipe ends its loop.
 */
#include "bench/child_runner.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern char** environ;

namespace {

// A request is its length and then NUL-terminated arguments; an empty
// request asks for a child that exits at once. The reply is one struct.
struct Reply {
  // Holds 0 or 1. The struct crosses the pipe as raw bytes, which works because both ends are
  // forks of one program.
  int32_t exited_zero;
  int64_t nanoseconds;
  int64_t peak_kb;
  int64_t user_nanoseconds;
  int64_t system_nanoseconds;
  int64_t minor_faults;
};

constexpr std::size_t kMaxRequest = 8192;
constexpr std::size_t kMaxArguments = 32;

// The runner's only buffers, so that it touches as little memory as it can.
char request_bytes[kMaxRequest];
// The extra slot is for the null pointer that must end an argument vector.
char* request_arguments[kMaxArguments + 1];

int64_t NowNanoseconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int64_t Nanoseconds(const timeval& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + static_cast<int64_t>(t.tv_usec) * 1000;
}

bool ReadFully(int fd, void* to, std::size_t count) {
  char* bytes = static_cast<char*>(to);
  while (count > 0) {
    const ssize_t got = read(fd, bytes, count);
    if (got < 0 && errno == EINTR) continue;
    // Zero means the writers have closed the pipe, so a value cut short also gives false.
    if (got <= 0) return false;
    bytes += got;
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

bool WriteFully(int fd, const void* from, std::size_t count) {
  const char* bytes = static_cast<const char*>(from);
  while (count > 0) {
    const ssize_t written = write(fd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

// Splits the request in place into an argument vector.
bool SplitRequest(std::size_t length) {
  std::size_t count = 0;
  for (std::size_t start = 0; start < length;) {
    if (count == kMaxArguments) return false;
    request_arguments[count++] = request_bytes + start;
    // For "ls\0-l\0", 6 bytes, start goes 0, 3, 6 and the loop ends with two arguments. The NUL
    // that Serve puts after the request stops strlen even when the last argument lacks its own.
    start += std::strlen(request_bytes + start) + 1;
  }
  request_arguments[count] = nullptr;
  return true;
}

// The runner's loop; it leaves with _exit, never returning into the
// benchmark's own code or flushing its buffers.
[[noreturn]] void Serve(int requests, int replies, const char* directory, int cpu) {
  const int null = open("/dev/null", O_RDWR);
  if (null < 0 || chdir(directory) != 0) _exit(1);
  if (cpu >= 0) {
    cpu_set_t only;
    CPU_ZERO(&only);
    CPU_SET(cpu, &only);
    if (sched_setaffinity(0, sizeof only, &only) != 0) _exit(1);
  }
  // dup2 leaves close-on-exec off on the copies, so the three streams survive execve, unlike the
  // pipe ends.
  for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
  close(null);
  for (;;) {
    uint32_t length = 0;
    // End of input here is the normal way out; a request that breaks off later exits with 1.
    if (!ReadFully(requests, &length, sizeof length)) _exit(0);
    // A length of 8191 is the most accepted, which leaves a byte for the NUL.
    if (length >= kMaxRequest || !ReadFully(requests, request_bytes, length)) _exit(1);
    request_bytes[length] = '\0';
    if (!SplitRequest(length)) _exit(1);
    const int64_t start = NowNanoseconds();
    const pid_t child = fork();
    if (child < 0) _exit(1);
    if (child == 0) {
      if (length == 0) _exit(0);
      execve(request_arguments[0], request_arguments, environ);
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0) {
      if (errno != EINTR) _exit(1);
    }
    const int64_t end = NowNanoseconds();
    // A child killed by a signal has no exit status and counts as not exited zero.
    const Reply reply{WIFEXITED(status) && WEXITSTATUS(status) == 0,
                      end - start,
                      usage.ru_maxrss,
                      Nanoseconds(usage.ru_utime),
                      Nanoseconds(usage.ru_stime),
                      usage.ru_minflt};
    if (!WriteFully(replies, &reply, sizeof reply)) _exit(1);
  }
}

}  // namespace

ChildRunner::ChildRunner(const std::string& directory, int cpu) {
  int to_runner[2];
  int from_runner[2];
  if (pipe2(to_runner, O_CLOEXEC) != 0 || pipe2(from_runner, O_CLOEXEC) != 0) {
    std::perror("pipe");
    std::exit(1);
  }
  std::fflush(nullptr);
  runner_ = fork();
  if (runner_ < 0) {
    std::perror("fork");
    std::exit(1);
  }
  if (runner_ == 0) {
    // Without this the runner would hold a write end of its own request pipe and never see its
    // end.
    close(to_runner[1]);
    close(from_runner[0]);
    Serve(to_runner[0], from_runner[1], directory.c_str(), cpu);
  }
  close(to_runner[0]);
  close(from_runner[1]);
  // A runner that died shows as a failed request, not as a signal. Set
  // after the fork: an ignored signal stays ignored across exec.
  signal(SIGPIPE, SIG_IGN);
  requests_ = to_runner[1];
  replies_ = from_runner[0];
}

ChildRunner::~ChildRunner() {
  // Must come before waitpid: the runner sits in a read until this end closes, so waiting first
  // would hang.
  close(requests_);
  close(replies_);
  int status = 0;
  while (waitpid(runner_, &status, 0) < 0 && errno == EINTR) {
  }
}

ChildResult ChildRunner::Run(const std::vector<std::string>& arguments) {
  std::string request;
  for (const std::string& argument : arguments) {
    request += argument;
    request += '\0';
  }
  return Ask(request);
}

long ChildRunner::InheritedKb() { return Ask(std::string()).peak_kb; }

ChildResult ChildRunner::Ask(const std::string& request) {
  const uint32_t length = static_cast<uint32_t>(request.size());
  Reply reply{};
  // The size is checked first, so a request that is too long sends nothing.
  if (request.size() >= kMaxRequest || !WriteFully(requests_, &length, sizeof length) ||
      !WriteFully(requests_, request.data(), request.size()) ||
      !ReadFully(replies_, &reply, sizeof reply)) {
    std::fprintf(stderr, "the child runner failed\n");
    std::exit(1);
  }
  return ChildResult{reply.exited_zero != 0,
                     static_cast<double>(reply.nanoseconds) * 1e-9,
                     static_cast<long>(reply.peak_kb),
                     static_cast<double>(reply.user_nanoseconds) * 1e-9,
                     static_cast<double>(reply.system_nanoseconds) * 1e-9,
                     static_cast<long>(reply.minor_faults)};
}
