#include "numerics/floating_point.h"

#include <cfenv>

namespace model {

void SetUpFloatingPoint() {
  std::fesetround(FE_TONEAREST);
#if defined(__x86_64__) || defined(__i386__)
  // The real power runs on the x87 unit: a 64-bit significand (precision
  // control 11), rounding to nearest, every exception masked (the checked
  // stores and divisions raise the run's failures).
  unsigned short control;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  control = static_cast<unsigned short>((control & ~0x0F3Fu) | 0x0300u | 0x003Fu);
  __asm__ volatile("fldcw %0" : : "m"(control));
#endif
}

}  // namespace model
