// The road of one model run, from the first input file to the last record.
#ifndef RUN_RUN_MODEL_H_
#define RUN_RUN_MODEL_H_

#include "variants/program_definitions.h"

namespace model {

// Reads the four input files, echoes the test site, and computes and
// writes both taxon levels. Failures end the run from where they occur.
void RunModel(const ProgramDefinition& program);

// A program's whole life: sets up the floating-point environment, runs the
// named program's model and ends the run with FinishRun. Never returns.
[[noreturn]] void RunProgram(const char* program_name);

// Tests only: zero the run's tables, as a program finds them at its start,
// for another RunModel in the same process.
void ResetRunForTesting();

}  // namespace model

#endif  // RUN_RUN_MODEL_H_
