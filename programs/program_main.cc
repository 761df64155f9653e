// The entry point of one model program; the build compiles it once per
// program, naming the program. Command-line arguments are ignored.
#include "run/run_model.h"
#include "variants/program_definitions.h"

int main() { model::RunProgram(model::ProgramNamed(MODEL_PROGRAM_NAME)); }
