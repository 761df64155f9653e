#include "numerics/work_array.h"

#include <new>

#include "core/run_failure.h"

namespace model {

float* TryObtainWorkArray(std::int32_t count) {
  // An empty array still gets one element, so that an empty request is not
  // mistaken for memory running out.
  const std::size_t elements = count > 0 ? static_cast<std::size_t>(count) : 1;
  return new (std::nothrow) float[elements];
}

float* ObtainWorkArray(std::int32_t count, int failure_number) {
  float* array = TryObtainWorkArray(count);
  if (array == nullptr) RaiseMemoryFailure(failure_number);
  return array;
}

void ReleaseWorkArray(float* array) { delete[] array; }

}  // namespace model
