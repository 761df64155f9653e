#include "tests/allocation_failures.h"

#include <new>

namespace model_test {
namespace {

int g_countdown = 0;

}  // namespace

bool NothrowAllocationFails() {
  if (g_countdown == 0) return false;
  return --g_countdown == 0;
}

void FailNothrowAllocation(int countdown) { g_countdown = countdown > 0 ? countdown : 0; }

}  // namespace model_test

// The replaceable nothrow forms, built on the ordinary ones so that the
// ordinary delete and delete[] release what they obtained (and a memory
// checker sees matching pairs).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (model_test::NothrowAllocationFails()) return nullptr;
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (model_test::NothrowAllocationFails()) return nullptr;
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}
