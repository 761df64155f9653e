// The end of every run, normal or failed.
#ifndef RUN_FINISH_RUN_H_
#define RUN_FINISH_RUN_H_

#include "run/run_state.h"

namespace model {

// Completes and closes every open file in the order of opening and ends the
// console's last line; a failure there is reported and the next file is
// still completed. Returns the exit status: `exit_status`, or 1 when
// completing failed.
int CompleteRun(RunState& run, int exit_status);

// CompleteRun, then ends the process with its status.
[[noreturn]] void FinishRun(RunState& run, int exit_status);

}  // namespace model

#endif  // RUN_FINISH_RUN_H_
