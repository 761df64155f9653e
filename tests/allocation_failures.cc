#include "tests/allocation_failures.h"

#include <cstdlib>
#include <new>

namespace model_test {
namespace {

int g_countdown = 0;

bool FailureDue() {
  if (g_countdown == 0) return false;
  return --g_countdown == 0;
}

void* Allocate(std::size_t size) {
  if (FailureDue()) return nullptr;
  return std::malloc(size > 0 ? size : 1);
}

}  // namespace

void FailNothrowAllocation(int countdown) { g_countdown = countdown > 0 ? countdown : 0; }

}  // namespace model_test

// The replaceable nothrow forms; the ordinary delete releases them, as the
// standard library's own delete frees what malloc obtained.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return model_test::Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return model_test::Allocate(size);
}
