// Keys whose functions are still to come: each returns at once, so the main loop carries on
// with what its dispatch does after the function.

#include "console/called_functions.h"

namespace pelmo {

void FrequencyEntry(Station&, int&, double&) {}
void MemoryFunctions(Station&, int&, double&, int&) {}
void ModeSelect(Station&, int&, int&) {}
void VfoFunctions(Station&, int&) {}
void BandpassFilter(Station&, int&) {}
void FrequencyScan(Station&, int&, double&) {}
void CallBook(Station&, int&, MeterState&, double&, std::string&, std::string&, std::string&) {}
void ClarifierMenu(Station&, PollState&, int&, double&) {}

}  // namespace pelmo
