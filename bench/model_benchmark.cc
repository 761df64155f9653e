// Times each program's whole run on one working directory and compares it
// with the time `cat` takes to read the same four input files.
//
//   model_benchmark PROGRAM_DIR DATA_DIR [RUNS] [PROGRAM...]
//
// For each program: RUNS runs (default 50) in a scratch copy of DATA_DIR,
// each preceded by one run of cat over the four files the program reads,
// so drift of the machine touches both alike. Prints the median wall time
// of each, their ratio, and the program's peak resident memory (ru_maxrss
// of the child). Exits 1 when a run fails, 0 otherwise; the targets (at
// most 2x the cat time, under 8 MB) are reported, not enforced.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

const char* const kAllPrograms[] = {
    "VESK_A_S", "VESK_A_R", "VESK_S_S", "VESK_S_R", "VESK_B_S", "VESK_B_R",
    "TULM_A_S", "TULM_A_R", "TULM_S_S", "TULM_S_R", "TULM_B_S", "TULM_B_R",
    "PIRL_A_S", "PIRL_A_R", "PIRL_S_S", "PIRL_S_R", "PIRL_B_S", "PIRL_B_R"};

constexpr const char* kInputNames[] = {"testsitepre.txt", "referencepre_S.txt",
                                       "referencepre_R.txt", "referencefamily.txt",
                                       "referencegenus.txt"};

constexpr double kTimeRatioTarget = 2.0;
constexpr long kPeakMemoryTargetKb = 8 * 1024;

struct RunResult {
  bool exited_zero;
  double seconds;
  long peak_kb;
};

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Starts `argv` in `directory` with all three standard streams on
// /dev/null and waits for it, collecting its resource use.
RunResult Run(const std::vector<std::string>& arguments, const std::string& directory) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  const double start = Now();
  pid_t child = 0;
  const int error = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(error));
    std::exit(1);
  }
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
  }
  const double seconds = Now() - start;
  return RunResult{WIFEXITED(status) && WEXITSTATUS(status) == 0, seconds, usage.ru_maxrss};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

bool CopyFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  out << in.rdbuf();
  return static_cast<bool>(out);
}

std::string FindCat() {
  for (const char* path : {"/usr/bin/cat", "/bin/cat"}) {
    if (access(path, X_OK) == 0) return path;
  }
  std::fprintf(stderr, "no cat found\n");
  std::exit(1);
}

void RemoveOutputs(const std::string& work) {
  for (const char* name : {"fbio.txt", "fref.txt", "gbio.txt", "gref.txt"}) {
    unlink((work + "/" + name).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PROGRAM_DIR DATA_DIR [RUNS] [PROGRAM...]\n", argv[0]);
    return 2;
  }
  const std::string program_dir = argv[1];
  const std::string data_dir = argv[2];
  const int runs = argc > 3 ? std::atoi(argv[3]) : 50;
  if (runs < 1) {
    std::fprintf(stderr, "RUNS must be at least 1\n");
    return 2;
  }
  std::vector<std::string> programs;
  for (int i = 4; i < argc; ++i) programs.push_back(argv[i]);
  if (programs.empty()) programs.assign(std::begin(kAllPrograms), std::end(kAllPrograms));

  char pattern[] = "/tmp/model-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string work = pattern;
  for (const char* name : kInputNames) {
    if (!CopyFile(data_dir + "/" + name, work + "/" + name)) {
      std::fprintf(stderr, "cannot copy %s/%s\n", data_dir.c_str(), name);
      return 1;
    }
  }
  const std::string cat = FindCat();

  std::printf("%d runs each on %s\n", runs, data_dir.c_str());
  std::printf("%-9s %12s %12s %7s %10s  %s\n", "program", "median ms", "cat ms", "ratio",
              "peak KB", "targets");
  bool all_ran = true;
  int misses = 0;
  for (const std::string& program : programs) {
    const std::string path = program_dir + "/" + program;
    const char reference_letter = program.back();
    const std::vector<std::string> cat_arguments = {
        cat, "testsitepre.txt", std::string("referencepre_") + reference_letter + ".txt",
        "referencefamily.txt", "referencegenus.txt"};
    // One run of each first: the files and the binaries in the page cache.
    Run(cat_arguments, work);
    Run({path}, work);
    std::vector<double> program_times;
    std::vector<double> cat_times;
    long peak_kb = 0;
    bool ran = true;
    for (int i = 0; i < runs; ++i) {
      cat_times.push_back(Run(cat_arguments, work).seconds);
      // Each run writes its outputs afresh: replacing the files of the run
      // before costs what the file system takes to free their blocks (much,
      // on a disk mounted with online discard), which is no part of reading.
      RemoveOutputs(work);
      const RunResult result = Run({path}, work);
      ran = ran && result.exited_zero;
      program_times.push_back(result.seconds);
      peak_kb = std::max(peak_kb, result.peak_kb);
    }
    const double program_ms = Median(program_times) * 1e3;
    const double cat_ms = Median(cat_times) * 1e3;
    const double ratio = program_ms / cat_ms;
    const bool time_ok = ratio <= kTimeRatioTarget;
    const bool memory_ok = peak_kb < kPeakMemoryTargetKb;
    if (!time_ok || !memory_ok) ++misses;
    std::printf("%-9s %12.3f %12.3f %7.2f %10ld  %s%s%s\n", program.c_str(), program_ms, cat_ms,
                ratio, peak_kb, time_ok ? "time ok" : "TIME MISSED",
                memory_ok ? ", memory ok" : ", MEMORY MISSED", ran ? "" : ", RUN FAILED");
    all_ran = all_ran && ran;
  }
  std::printf("%d of %zu programs missed a target\n", misses, programs.size());

  for (const char* name : kInputNames) unlink((work + "/" + name).c_str());
  RemoveOutputs(work);
  rmdir(work.c_str());
  return all_ran ? 0 : 1;
}
