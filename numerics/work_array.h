// A work array of a weighting routine, held for one call: obtained when the
// holder is made (or the memory failure raised), released when it goes,
// also when a failure unwinds through the call.
#ifndef NUMERICS_WORK_ARRAY_H_
#define NUMERICS_WORK_ARRAY_H_

#include <cstddef>
#include <cstdint>

namespace model {

// Failure numbers of the work arrays that cannot be obtained.
constexpr int kSiteArrayFailure = 6773;   // SiteWeights, SortedDistances
constexpr int kTaxonArrayFailure = 6763;  // column sums, quotients

// Obtains a work array of `count` 32-bit reals, or raises the memory
// failure `failure_number`. Release it with ReleaseWorkArray.
float* ObtainWorkArray(std::int32_t count, int failure_number);
// The same, but null when memory runs out, for a caller whose failure has
// to wait for an earlier one that it may still meet.
float* TryObtainWorkArray(std::int32_t count);
void ReleaseWorkArray(float* array);

class WorkArray {
 public:
  WorkArray(std::int32_t count, int failure_number)
      : values_(ObtainWorkArray(count, failure_number)) {}
  // A holder without an array yet (see TryObtain).
  WorkArray() : values_(nullptr) {}
  ~WorkArray() { ReleaseWorkArray(values_); }
  WorkArray(const WorkArray&) = delete;
  WorkArray& operator=(const WorkArray&) = delete;

  // Obtains the array of an empty holder; false, and still empty, when
  // memory runs out (the caller raises the failure when its turn comes).
  bool TryObtain(std::int32_t count) {
    values_ = TryObtainWorkArray(count);
    return values_ != nullptr;
  }

  float* data() const { return values_; }
  float& operator[](std::ptrdiff_t index) const { return values_[index]; }

 private:
  float* values_;
};

}  // namespace model

#endif  // NUMERICS_WORK_ARRAY_H_
