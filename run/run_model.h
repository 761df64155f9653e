// The road of one model run, from the first input file to the last record.
#ifndef RUN_RUN_MODEL_H_
#define RUN_RUN_MODEL_H_

#include "run/run_state.h"
#include "variants/program_definitions.h"

namespace model {

// Reads the four input files, echoes the test site, and computes and
// writes both taxon levels into `run`, which must start out zero. A failure
// is raised as a RunFailure and leaves the files open in `run`.
void RunModel(const ProgramDefinition& program, RunState& run);

// A program's whole life and the only place where a run ends: sets up the
// floating-point environment, runs the program's model, reports a failure
// and ends the run with FinishRun. Never returns.
[[noreturn]] void RunProgram(const ProgramDefinition& program);

}  // namespace model

#endif  // RUN_RUN_MODEL_H_
