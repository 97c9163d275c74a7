#pragma once

namespace pelmo {

inline constexpr double kSecondsPerDay = 86400.0;

// Seconds from t0 to now, both read from SecondsSinceMidnight. The PC's clock restarts at 0 at
// midnight, so a reading below t0 means the day turned over in between.
double ElapsedSince(double t0_s, double now_s);

}  // namespace pelmo
