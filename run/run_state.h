// Everything a run owns: its tables, its open files and the console's state.
#ifndef RUN_RUN_STATE_H_
#define RUN_RUN_STATE_H_

#include "run/run_tables.h"
#include "text/output_channel.h"
#include "text/text_file.h"

namespace model {

// One per run, zero at the start. About 75 KB: kept in static storage,
// never on the stack.
struct RunState {
  RunTables tables;
  OpenFiles files;
  Console console;
};

}  // namespace model

#endif  // RUN_RUN_STATE_H_
