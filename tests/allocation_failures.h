// Memory that runs out on cue: the programs obtain all their memory with
// nothrow new, which the test programs replace (a link seam of the tests
// alone).
#ifndef TESTS_ALLOCATION_FAILURES_H_
#define TESTS_ALLOCATION_FAILURES_H_

namespace model_test {

// Makes the countdown-th next nothrow allocation of this process fail
// (0: none fails).
void FailNothrowAllocation(int countdown);

// Counts the countdown down; true for the allocation that is to fail.
bool NothrowAllocationFails();

// While it lives, the countdown-th nothrow allocation fails; the countdown
// is cleared when it goes.
class AllocationFailure {
 public:
  explicit AllocationFailure(int countdown) { FailNothrowAllocation(countdown); }
  ~AllocationFailure() { FailNothrowAllocation(0); }
  AllocationFailure(const AllocationFailure&) = delete;
  AllocationFailure& operator=(const AllocationFailure&) = delete;
};

}  // namespace model_test

#endif  // TESTS_ALLOCATION_FAILURES_H_
