// What the fuzz targets share: the checks that a failure and a whole error
// report are well formed, and scratch directories.
#ifndef FUZZ_FUZZ_SUPPORT_H_
#define FUZZ_FUZZ_SUPPORT_H_

#include <string>
#include <string_view>

#include "core/run_failure.h"

namespace model_fuzz {

// Lets CheckFailure accept `name` (a scratch file of a fuzz target) as the
// file of any statement word.
void AllowFileNameForChecks(const std::string& name);

// Empty when `failure` is one that a run may end with (a known letter and
// number, the statement word that goes with the number, a file name that
// the run uses); otherwise what is wrong with it.
std::string CheckFailure(const model::RunFailure& failure);

// Empty when `bytes` is one or more complete error reports, each naming a
// failure that passes CheckFailure; otherwise what is wrong.
std::string CheckErrorReports(std::string_view bytes);

// Prints `what`, the given bytes escaped, and aborts, so that the fuzzer
// keeps the input that led here.
[[noreturn]] void Finding(const std::string& what, std::string_view bytes = {});

// A fresh directory under TMPDIR (or /tmp) for the whole process; the
// fuzzer's processes never share one. Removed at a normal exit.
std::string MakeScratchDirectory(const char* tag);

// Writes `bytes` to `path`, replacing the file; aborts when it cannot.
void WriteWholeFile(const std::string& path, std::string_view bytes);

// The file's bytes, or an empty string when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// Removes every entry of a directory (not the directory itself).
void EmptyDirectory(const std::string& path);

}  // namespace model_fuzz

#endif  // FUZZ_FUZZ_SUPPORT_H_
