// Fuzz target of a whole run over a mutated working directory.
//
// Input: the first byte chooses one of the eighteen programs; the rest is
// split at the byte 0x01 into at most four texts: "testsitepre.txt", the
// program's reference predictor file, "referencefamily.txt" and
// "referencegenus.txt" (a text that is not there leaves its file missing;
// further 0x01 bytes belong to the genus file).
//
// Each input is run twice. First in this process, failures caught as
// exceptions, so the fuzzer sees the coverage of the run. Then the built
// program itself runs in the directory as a child process, which must end
// with exit status 0 and an empty standard error and complete output
// files, or with exit status 1 and nothing but well-formed error reports
// on standard error; never with a signal, a sanitizer report or a hang.
//
// The in-process run starts from the tables that the previous input left
// (the frame offers no reset), so its values, and with them a floating-point
// failure, may differ from a fresh run's; it must end cleanly all the same.
// The child always starts fresh.
//
// The in-process run works in a scratch directory, so give the fuzzer an
// absolute -artifact_prefix, or a crash there leaves its input in that
// directory. MODEL_FUZZ_PROGRAM_DIR names another directory of built
// programs; MODEL_FUZZ_RUN_PROGRAMS=0 skips the child runs.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/floating_point.h"
#include "text/output_channel.h"
#include "run/finish_run.h"
#include "run/run_model.h"
#include "text/text_file.h"
#include "fuzz/fuzz_support.h"
#include "variants/program_definitions.h"

extern char** environ;

namespace {

constexpr char kFileSeparator = '\x01';
constexpr int kChildSeconds = 20;

// A complete run leaves records of 24 and 30 bytes in the expected-value
// files and a 20-byte header with 129 records of 23 bytes in the flag files.
struct OutputSize {
  const char* name;
  std::size_t bytes;
};
constexpr OutputSize kCompleteOutputs[] = {{"fbio.txt", 124 * 24},
                                           {"fref.txt", 20 + 129 * 23},
                                           {"gbio.txt", 231 * 30},
                                           {"gref.txt", 20 + 129 * 23}};

struct State {
  std::string work;        // the program's working directory
  std::string capture;     // the child's standard output and error
  std::string program_dir;
  std::vector<std::string> environment;
  std::vector<char*> envp;
  bool run_programs = true;
};
State* g_state = nullptr;

struct InputTexts {
  std::string_view text[4];
  bool present[4] = {false, false, false, false};
};

InputTexts SplitInput(std::string_view rest) {
  InputTexts texts;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (rest.empty() || rest.front() != kFileSeparator) break;
      rest.remove_prefix(1);
    }
    const std::size_t end = i < 3 ? rest.find(kFileSeparator) : std::string_view::npos;
    texts.text[i] = rest.substr(0, end);
    texts.present[i] = true;
    rest.remove_prefix(texts.text[i].size());
  }
  return texts;
}

void WriteInputs(const model::ProgramDefinition& program, const InputTexts& texts) {
  model_fuzz::EmptyDirectory(g_state->work);
  const char* names[4] = {"testsitepre.txt", program.reference_predictor_file,
                          "referencefamily.txt", "referencegenus.txt"};
  for (int i = 0; i < 4; ++i) {
    if (texts.present[i]) model_fuzz::WriteWholeFile(g_state->work + "/" + names[i], texts.text[i]);
  }
}

std::string IncompleteOutput() {
  for (const OutputSize& output : kCompleteOutputs) {
    const std::string content = model_fuzz::ReadWholeFile(g_state->work + "/" + output.name);
    if (content.size() != output.bytes) {
      return std::string(output.name) + " holds " + std::to_string(content.size()) +
             " bytes, not " + std::to_string(output.bytes);
    }
  }
  return {};
}

int LowestFreeDescriptor() {
  const int descriptor = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (descriptor >= 0) close(descriptor);
  return descriptor;
}

void RunInProcess(const model::ProgramDefinition& program, std::string_view input) {
  const int lowest_free_descriptor = LowestFreeDescriptor();
  char here[4096];
  if (getcwd(here, sizeof here) == nullptr) model_fuzz::Finding("getcwd failed");
  if (chdir(g_state->work.c_str()) != 0) model_fuzz::Finding("chdir failed");
  // The echo goes to standard output; the fuzzer's own output stays clean.
  std::fflush(stdout);
  const int saved_output = dup(STDOUT_FILENO);
  const int null_output = open("/dev/null", O_WRONLY | O_CLOEXEC);
  dup2(null_output, STDOUT_FILENO);
  close(null_output);

  bool failed = false;
  // Every run starts from zero tables, as a program does.
  static auto* run = new model::RunState;
  *run = model::RunState{};
  try {
    model::RunModel(program, *run);
  } catch (const model::RunFailure& failure) {
    failed = true;
    const std::string problem = model_fuzz::CheckFailure(failure);
    if (!problem.empty()) model_fuzz::Finding(std::string(program.name) + ": " + problem, input);
  }
  // What FinishRun does, without ending the process; its reports go to the
  // fuzzer's standard error.
  const bool completed = model::CompleteRun(*run, 0) == 0;

  dup2(saved_output, STDOUT_FILENO);
  close(saved_output);
  if (chdir(here) != 0) model_fuzz::Finding("chdir back failed");

  if (!completed) model_fuzz::Finding("completing the open files failed", input);
  if (!failed) {
    const std::string problem = IncompleteOutput();
    if (!problem.empty()) {
      model_fuzz::Finding(std::string(program.name) + " ended normally but " + problem, input);
    }
  }
  if (LowestFreeDescriptor() != lowest_free_descriptor) {
    model_fuzz::Finding("a run left a descriptor open", input);
  }
}

// Waits for the child, at most kChildSeconds; a child still running then is
// a hang.
int WaitForChild(pid_t child, const std::string& program_name, std::string_view input) {
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  if (pidfd >= 0) {
    pollfd watch{pidfd, POLLIN, 0};
    int ready;
    do {
      ready = poll(&watch, 1, kChildSeconds * 1000);
    } while (ready < 0 && errno == EINTR);
    close(pidfd);
    if (ready == 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
      model_fuzz::Finding(program_name + " did not end within " + std::to_string(kChildSeconds) +
                              " s",
                          input);
    }
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) model_fuzz::Finding("waitpid failed");
  }
  return status;
}

void RunProgramAsChild(const model::ProgramDefinition& program, const InputTexts& texts,
                       std::string_view input) {
  WriteInputs(program, texts);
  const std::string out_path = g_state->capture + "/stdout";
  const std::string err_path = g_state->capture + "/stderr";
  const std::string program_path = g_state->program_dir + "/" + program.name;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, g_state->work.c_str());
  char* argv[] = {const_cast<char*>(program.name), nullptr};
  pid_t child = 0;
  const int error = posix_spawn(&child, program_path.c_str(), &actions, nullptr, argv,
                                g_state->envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) model_fuzz::Finding("cannot start " + program_path);

  const std::string name = program.name;
  const int status = WaitForChild(child, name, input);
  const std::string standard_error = model_fuzz::ReadWholeFile(err_path);
  if (WIFSIGNALED(status)) {
    model_fuzz::Finding(name + " ended by signal " + std::to_string(WTERMSIG(status)) +
                            "; its standard error follows, then the input",
                        standard_error + "\n--- input ---\n" + std::string(input));
  }
  const int exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (exit_status == 0) {
    if (!standard_error.empty()) {
      model_fuzz::Finding(name + " ended with status 0 and wrote to standard error",
                          standard_error);
    }
    const std::string problem = IncompleteOutput();
    if (!problem.empty()) model_fuzz::Finding(name + " ended with status 0 but " + problem, input);
    const std::string echo = model_fuzz::ReadWholeFile(out_path);
    if (echo.size() < 2 || echo.compare(echo.size() - 2, 2, "\r\n") != 0) {
      model_fuzz::Finding(name + " ended with status 0 without an ended echo", echo);
    }
    return;
  }
  if (exit_status != 1) {
    model_fuzz::Finding(name + " ended with status " + std::to_string(exit_status) +
                            "; its standard error follows, then the input",
                        standard_error + "\n--- input ---\n" + std::string(input));
  }
  const std::string problem = model_fuzz::CheckErrorReports(standard_error);
  if (!problem.empty()) {
    model_fuzz::Finding(name + " ended with status 1 and a malformed report: " + problem,
                        standard_error);
  }
}

void SetUpChildEnvironment(State& state) {
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    if (text.rfind("ASAN_OPTIONS=", 0) == 0 || text.rfind("UBSAN_OPTIONS=", 0) == 0) continue;
    state.environment.emplace_back(text);
  }
  // Status codes of their own, so that a sanitizer report is never taken
  // for the run's exit status 1.
  state.environment.emplace_back("ASAN_OPTIONS=exitcode=86:detect_leaks=0");
  state.environment.emplace_back("UBSAN_OPTIONS=halt_on_error=1:exitcode=87:print_stacktrace=1");
  for (std::string& entry : state.environment) state.envp.push_back(entry.data());
  state.envp.push_back(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_state = new State;
  g_state->work = model_fuzz::MakeScratchDirectory("run");
  g_state->capture = model_fuzz::MakeScratchDirectory("capture");
  const char* program_dir = std::getenv("MODEL_FUZZ_PROGRAM_DIR");
  g_state->program_dir = program_dir != nullptr ? program_dir : MODEL_PROGRAM_DIR;
  const char* run_programs = std::getenv("MODEL_FUZZ_RUN_PROGRAMS");
  g_state->run_programs = run_programs == nullptr || std::strcmp(run_programs, "0") != 0;
  if (g_state->run_programs) {
    for (const model::ProgramDefinition& program : model::kProgramDefinitions) {
      const std::string path = g_state->program_dir + "/" + program.name;
      if (access(path.c_str(), X_OK) != 0) {
        std::fprintf(stderr,
                     "run_fuzzer: %s is missing; build the programs or set "
                     "MODEL_FUZZ_PROGRAM_DIR (MODEL_FUZZ_RUN_PROGRAMS=0 runs in-process only)\n",
                     path.c_str());
        std::exit(2);
      }
    }
  }
  SetUpChildEnvironment(*g_state);
  model::SetUpFloatingPoint();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const model::ProgramDefinition& program = model::kProgramDefinitions[data[0] % model::kProgramCount];
  const InputTexts texts = SplitInput(input.substr(1));
  WriteInputs(program, texts);
  RunInProcess(program, input);
  if (g_state->run_programs) RunProgramAsChild(program, texts, input);
  return 0;
}
