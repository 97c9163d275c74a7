/*
 * Adds one day to a negative clock difference: 86390 to 5 gives 15.
 */
#include "common/elapsed_time.h"

namespace pelmo {

double ElapsedSince(double t0_s, double now_s) {
  const double elapsed_s = now_s - t0_s;
  return elapsed_s < 0 ? elapsed_s + kSecondsPerDay : elapsed_s;
}

}  // namespace pelmo
