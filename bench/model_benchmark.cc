// Times each program's whole run on one working directory against the
// floor of the job (floor_run: the same system calls, nothing parsed) and
// against `cat` reading the same four input files.
//
//   model_benchmark PROGRAM_DIR DATA_DIR [RUNS] [PROGRAM...]
//
// PROGRAM_DIR holds the programs and floor_run. For each program and each
// of two cases, outputs present (the files of the run before are kept and
// cut) and outputs absent (removed before each run, untimed), RUNS triples
// (default 300) of program, floor and cat run interleaved, so drift of the
// machine touches all three alike. Prints the medians, the ratio of the
// program's median to the floor's, the quartiles of the ratio within each
// triple, and the peak resident memory (ru_maxrss) of program and floor.
// Exits 1 when a run fails, 0 otherwise.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/child_runner.h"

namespace {

const char* const kAllPrograms[] = {
    "VESK_A_S", "VESK_A_R", "VESK_S_S", "VESK_S_R", "VESK_B_S", "VESK_B_R",
    "TULM_A_S", "TULM_A_R", "TULM_S_S", "TULM_S_R", "TULM_B_S", "TULM_B_R",
    "PIRL_A_S", "PIRL_A_R", "PIRL_S_S", "PIRL_S_R", "PIRL_B_S", "PIRL_B_R"};

constexpr const char* kInputNames[] = {"testsitepre.txt", "referencepre_S.txt",
                                       "referencepre_R.txt", "referencefamily.txt",
                                       "referencegenus.txt"};
constexpr const char* kOutputNames[] = {"fbio.txt", "fref.txt", "gbio.txt", "gref.txt"};

constexpr int kDefaultRuns = 300;

struct Samples {
  std::vector<double> program_seconds;
  std::vector<double> floor_seconds;
  std::vector<double> cat_seconds;
  std::vector<double> ratios;  // program / floor within one triple
  std::vector<double> program_user, program_system, floor_user, floor_system;
  std::vector<double> program_faults, floor_faults;
  long program_peak_kb = 0;
  long floor_peak_kb = 0;
  bool all_ran = true;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double Mean(const std::vector<double>& values) {
  double sum = 0.0;
  for (const double value : values) sum += value;
  return sum / static_cast<double>(values.size());
}

// The value below which `fraction` of the values lie (nearest rank).
double Quantile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
  return values[rank];
}

bool CopyFile(const std::string& from, const std::string& to) {
  const int in = open(from.c_str(), O_RDONLY);
  if (in < 0) return false;
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  bool ok = out >= 0;
  char buffer[4096];
  for (ssize_t got; ok && (got = read(in, buffer, sizeof buffer)) != 0;) {
    ok = got > 0 && write(out, buffer, static_cast<std::size_t>(got)) == got;
  }
  close(in);
  if (out >= 0 && close(out) != 0) ok = false;
  return ok;
}

std::string FindCat() {
  for (const char* path : {"/usr/bin/cat", "/bin/cat"}) {
    if (access(path, X_OK) == 0) return path;
  }
  std::fprintf(stderr, "no cat found\n");
  std::exit(1);
}

void RemoveOutputs(const std::string& work) {
  for (const char* name : kOutputNames) unlink((work + "/" + name).c_str());
}

// The floor's command: the program's reference letter and the byte counts
// of the outputs the program has just written.
std::vector<std::string> FloorCommand(const std::string& floor, char reference_letter,
                                      const std::string& work) {
  std::vector<std::string> command = {floor, std::string(1, reference_letter)};
  for (const char* name : kOutputNames) {
    struct stat status;
    const long bytes = stat((work + "/" + name).c_str(), &status) == 0 ? status.st_size : 0;
    command.push_back(std::to_string(bytes));
  }
  return command;
}

Samples TimeCase(ChildRunner& runner, const std::vector<std::string>& program,
                 const std::vector<std::string>& floor, const std::vector<std::string>& cat,
                 bool outputs_absent, const std::string& work, int runs) {
  Samples samples;
  for (int i = 0; i < runs; ++i) {
    if (outputs_absent) RemoveOutputs(work);
    const ChildResult program_run = runner.Run(program);
    if (outputs_absent) RemoveOutputs(work);
    const ChildResult floor_run = runner.Run(floor);
    const ChildResult cat_run = runner.Run(cat);
    samples.program_seconds.push_back(program_run.seconds);
    samples.floor_seconds.push_back(floor_run.seconds);
    samples.cat_seconds.push_back(cat_run.seconds);
    samples.ratios.push_back(program_run.seconds / floor_run.seconds);
    samples.program_user.push_back(program_run.user_seconds);
    samples.program_system.push_back(program_run.system_seconds);
    samples.floor_user.push_back(floor_run.user_seconds);
    samples.floor_system.push_back(floor_run.system_seconds);
    samples.program_faults.push_back(static_cast<double>(program_run.minor_faults));
    samples.floor_faults.push_back(static_cast<double>(floor_run.minor_faults));
    samples.program_peak_kb = std::max(samples.program_peak_kb, program_run.peak_kb);
    samples.floor_peak_kb = std::max(samples.floor_peak_kb, floor_run.peak_kb);
    samples.all_ran = samples.all_ran && program_run.exited_zero && floor_run.exited_zero &&
                      cat_run.exited_zero;
  }
  return samples;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PROGRAM_DIR DATA_DIR [RUNS] [PROGRAM...]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 3 ? std::atoi(argv[3]) : kDefaultRuns;
  if (runs < 1) {
    std::fprintf(stderr, "RUNS must be at least 1\n");
    return 2;
  }
  // Made absolute: the children start in the scratch directory.
  char* const absolute_program_dir = realpath(argv[1], nullptr);
  if (absolute_program_dir == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const std::string program_dir = absolute_program_dir;
  std::free(absolute_program_dir);
  const std::string data_dir = argv[2];
  char pattern[] = "/tmp/model-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string work = pattern;
  // Now, while the benchmark is at its smallest: every child's peak
  // memory is at least what the runner holds. All children run on the
  // processor the benchmark started on: moved between processors, the
  // runs spread about twice as widely on a busy machine.
  const int cpu = sched_getcpu();
  ChildRunner runner(work, cpu);

  std::vector<std::string> programs;
  for (int i = 4; i < argc; ++i) programs.push_back(argv[i]);
  if (programs.empty()) programs.assign(std::begin(kAllPrograms), std::end(kAllPrograms));
  for (const char* name : kInputNames) {
    if (!CopyFile(data_dir + "/" + name, work + "/" + name)) {
      std::fprintf(stderr, "cannot copy %s/%s\n", data_dir.c_str(), name);
      return 1;
    }
  }
  const std::string floor = program_dir + "/floor_run";
  const std::string cat = FindCat();

  std::printf("%d runs each of program, floor and cat, interleaved, on %s, processor %d\n",
              runs, data_dir.c_str(), cpu);
  std::printf("ms: median wall time of a run, from fork to wait4\n");
  std::printf("ratio: median program time / median floor time; IQR: quartiles of\n");
  std::printf("  program time / floor time within each triple; vs cat: program / cat medians\n");
  std::printf("KB: largest ru_maxrss of the child over the runs: the larger of its own peak\n");
  std::printf("  and the %ld KB it holds when forked (what a child that exits at once shows)\n\n",
              runner.InheritedKb());
  std::printf("%-9s %-8s %9s %9s %9s %6s %12s %6s %8s %8s\n", "program", "outputs", "prog ms",
              "floor ms", "cat ms", "ratio", "IQR", "vs cat", "prog KB", "floor KB");

  bool all_ran = true;
  double largest_ratio = 0.0;
  std::string largest_where;
  for (const std::string& name : programs) {
    const std::vector<std::string> program = {program_dir + "/" + name};
    const char reference_letter = name.back();
    const std::vector<std::string> cat_command = {
        cat, "testsitepre.txt", std::string("referencepre_") + reference_letter + ".txt",
        "referencefamily.txt", "referencegenus.txt"};
    // One run of each first, with the files and binaries then in the page
    // cache; the floor writes as many bytes as the program has written.
    RemoveOutputs(work);
    if (access(program[0].c_str(), X_OK) != 0 || !runner.Run(program).exited_zero) {
      std::printf("%-9s RUN FAILED\n", name.c_str());
      all_ran = false;
      continue;
    }
    const std::vector<std::string> floor_command = FloorCommand(floor, reference_letter, work);
    runner.Run(floor_command);
    runner.Run(cat_command);
    for (const bool outputs_absent : {false, true}) {
      const Samples samples =
          TimeCase(runner, program, floor_command, cat_command, outputs_absent, work, runs);
      const double program_ms = Median(samples.program_seconds) * 1e3;
      const double floor_ms = Median(samples.floor_seconds) * 1e3;
      const double cat_ms = Median(samples.cat_seconds) * 1e3;
      const double ratio = program_ms / floor_ms;
      const char* const outputs = outputs_absent ? "absent" : "present";
      char quartiles[32];
      std::snprintf(quartiles, sizeof quartiles, "%.2f..%.2f", Quantile(samples.ratios, 0.25),
                    Quantile(samples.ratios, 0.75));
      std::printf("%-9s %-8s %9.3f %9.3f %9.3f %6.2f %12s %6.2f %8ld %8ld%s\n", name.c_str(),
                  outputs, program_ms, floor_ms, cat_ms, ratio, quartiles, program_ms / cat_ms,
                  samples.program_peak_kb, samples.floor_peak_kb,
                  samples.all_ran ? "" : "  RUN FAILED");
      // The kernel's accounting of processor time is coarse for one run;
      // the means over the runs are what it is good for.
      std::printf("%-9s %-8s cpu ms user+system: program %.3f+%.3f, floor %.3f+%.3f;"
                  " minor faults %.0f, floor %.0f\n",
                  "", "", Mean(samples.program_user) * 1e3, Mean(samples.program_system) * 1e3,
                  Mean(samples.floor_user) * 1e3, Mean(samples.floor_system) * 1e3,
                  Median(samples.program_faults), Median(samples.floor_faults));
      std::fflush(stdout);
      if (ratio > largest_ratio) {
        largest_ratio = ratio;
        largest_where = name + ", outputs " + outputs;
      }
      all_ran = all_ran && samples.all_ran;
    }
  }
  if (!largest_where.empty()) {
    std::printf("largest ratio to the floor: %.2f (%s)\n", largest_ratio, largest_where.c_str());
  }

  for (const char* name : kInputNames) unlink((work + "/" + name).c_str());
  RemoveOutputs(work);
  rmdir(work.c_str());
  return all_ran ? 0 : 1;
}
