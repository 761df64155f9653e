// The three lines that a failure writes to standard error.
#ifndef RUN_ERROR_REPORT_H_
#define RUN_ERROR_REPORT_H_

#include "core/run_failure.h"

namespace model {

// Writes the error report straight to standard error, piece by piece,
// without buffering and without obtaining memory. A failed write to
// standard error is ignored.
void WriteErrorReport(const RunFailure& failure);

}  // namespace model

#endif  // RUN_ERROR_REPORT_H_
