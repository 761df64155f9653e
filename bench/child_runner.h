// Starts, times and measures child processes from a small process of its
// own. A child's peak resident memory (ru_maxrss) is at least what its
// process held when it was forked, so children forked straight from the
// benchmark would report the benchmark's memory. The runner is forked
// before the benchmark grows, stays small, and forks every child. Kernels
// that count resident pages per processor fold the last few into the
// figure late, so it can read up to one batch (32 pages or more) below
// the child's VmHWM.
#ifndef BENCH_CHILD_RUNNER_H_
#define BENCH_CHILD_RUNNER_H_

#include <sys/types.h>

#include <string>
#include <vector>

struct ChildResult {
  bool exited_zero;
  double seconds;  // from before fork to after wait4
  long peak_kb;    // the child's ru_maxrss
  double user_seconds;    // the child's processor time in user space
  double system_seconds;  // and in the kernel, from its rusage
  long minor_faults;
};

class ChildRunner {
 public:
  // Forks the runner, bound to processor `cpu` (when not negative). Its
  // children start there, in `directory`, with all three standard streams
  // on /dev/null. Exits the benchmark when it cannot.
  ChildRunner(const std::string& directory, int cpu);
  ~ChildRunner();
  ChildRunner(const ChildRunner&) = delete;
  ChildRunner& operator=(const ChildRunner&) = delete;

  // Runs `arguments` (an absolute path first) and waits for it.
  ChildResult Run(const std::vector<std::string>& arguments);

  // The ru_maxrss of a child that exits at once after fork: the least
  // figure any child shows, the larger of this and its own peak.
  long InheritedKb();

 private:
  ChildResult Ask(const std::string& request);

  pid_t runner_ = -1;
  int requests_ = -1;
  int replies_ = -1;
};

#endif  // BENCH_CHILD_RUNNER_H_
