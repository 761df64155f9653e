// The error report's bytes, built from the failure values that the run
// raises.
#include "run/error_report.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/run_failure.h"
#include "tests/test_support.h"

namespace model_test {
namespace {

// Everything written to standard error while it lives.
class CapturedStandardError {
 public:
  CapturedStandardError() : path_(dir_.File("stderr")) {
    // The duplicate keeps the original standard error reachable after dup2 has replaced it below.
    saved_ = dup(STDERR_FILENO);
    int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, STDERR_FILENO);
    // Descriptor 2 still refers to the file, so this closes only the spare descriptor.
    close(file);
  }
  ~CapturedStandardError() { Restore(); }
  // Ends the capture before reading, so that whatever is written to standard error afterwards goes
  // to its original place.
  std::string Text() {
    Restore();
    return ReadFile(path_);
  }

 private:
  // Runs from both Text and the destructor. Setting saved_ to -1 makes the second call do nothing,
  // so a descriptor number is not closed twice.
  void Restore() {
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
      saved_ = -1;
    }
  }
  // Declared before path_, whose initial value is built from it; members are initialised in the
  // order of their declaration.
  TempDir dir_;
  std::string path_;
  int saved_ = -1;
};

// The failure that `raise` throws.
template <typename Raise>
model::RunFailure Raised(Raise&& raise) {
  try {
    raise();
  } catch (const model::RunFailure& failure) {
    return failure;
  }
  // ADD_FAILURE marks the test as failed but lets it go on, so a value must still be returned.
  ADD_FAILURE() << "nothing raised";
  return model::RunFailure{};
}

std::string ReportOf(const model::RunFailure& failure) {
  CapturedStandardError captured;
  model::WriteErrorReport(failure);
  return captured.Text();
}

TEST(ErrorReport, BytesOfEachKind) {
  using model::Statement;
  // Each failure is thrown and caught while this table is built, before the first capture begins,
  // so only the report itself lands in the captured text.
  struct Case {
    model::RunFailure failure;
    std::string bytes;
  } cases[] = {
      {Raised([] { model::RaiseFileFailure(6416, Statement::kOpen, "testsitepre.txt"); }),
       "\r\nrun-time error F6416: OPEN(testsitepre.txt)\r\n- file not found\r\n"},
      {Raised([] { model::RaiseFileFailure(6501, Statement::kRead, "referencegenus.txt"); }),
       "\r\nrun-time error F6501: READ(referencegenus.txt)\r\n- end of file\r\n"},
      {Raised([] { model::RaiseFileFailure(6422, Statement::kClose, "fbio.txt"); }),
       "\r\nrun-time error F6422: CLOSE(fbio.txt)\r\n- no space left on device\r\n"},
      {Raised([] { model::RaiseFileFailure(6421, Statement::kWrite, "CON"); }),
       "\r\nrun-time error F6421: WRITE(CON)\r\n- write refused\r\n"},
      {Raised([] { model::RaiseMathFailure(6101); }),
       "\r\nrun-time error M6101: MATH\r\n- floating-point error: invalid\r\n"},
      {Raised([] { model::RaiseMathFailure(6103); }),
       "\r\nrun-time error M6103: MATH\r\n- floating-point error: divide by zero\r\n"},
      {Raised([] { model::RaiseMathFailure(6104); }),
       "\r\nrun-time error M6104: MATH\r\n- floating-point error: overflow\r\n"},
      {Raised([] { model::RaiseMemoryFailure(6773); }),
       "\r\nrun-time error F6773\r\n- out of memory for the work arrays\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(ReportOf(c.failure), c.bytes);
  }
}

// A missing test-site file's report is 51 bytes and its condition text; a
// zero sum of weights is 63 bytes.
TEST(ErrorReport, KnownLengths) {
  const model::RunFailure missing =
      model::FileFailure(6416, model::Statement::kOpen, "testsitepre.txt");
  // The 51 bytes are 2 for the first CR LF, 43 for the line up to the closing parenthesis, 2 for
  // its CR LF, 2 for the dash and blank, and 2 for the last CR LF.
  EXPECT_EQ(ReportOf(missing).size(), 51u + std::strlen(missing.condition));
  EXPECT_EQ(ReportOf(Raised([] { model::RaiseMathFailure(6101); })).size(), 63u);
}

// The failure value keeps its own copy of the file name, so the name
// outlives the file's entry.
TEST(ErrorReport, FailureKeepsACopyOfTheFileName) {
  char name[] = "referencefamily.txt";
  const model::RunFailure failure = model::FileFailure(6501, model::Statement::kRead, name);
  // Overwrites the 19 characters and leaves the terminator. A failure that held only a pointer to
  // the name would now report a row of x's.
  std::memset(name, 'x', sizeof name - 1);
  EXPECT_EQ(ReportOf(failure), "\r\nrun-time error F6501: READ(referencefamily.txt)\r\n- end of file\r\n");
}

}  // namespace
}  // namespace model_test
