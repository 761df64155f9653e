/*
 * Drains the open files, then the console, folding failures into the exit status.
 */
#include "run/finish_run.h"

#include <cstdlib>

#include "run/error_report.h"

namespace model {

int CompleteRun(RunState& run, int exit_status) {
  RunFailure failure;
  // Terminates only if a failed file also leaves the list.
  while (run.files.first != nullptr) {
    if (!CompleteEarliestFile(run.files, &failure)) {
      WriteErrorReport(failure);
      exit_status = 1;
    }
  }
  if (!EndConsoleOutput(run.console, &failure)) {
    WriteErrorReport(failure);
    exit_status = 1;
  }
  return exit_status;
}

// _Exit runs no destructors or atexit handlers, so completion comes first.
void FinishRun(RunState& run, int exit_status) { std::_Exit(CompleteRun(run, exit_status)); }

}  // namespace model
