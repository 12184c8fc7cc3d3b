// The process's resident memory as the kernel counts it (pages touched, not
// bytes asked for), for tests that bound what an operation holds at once:
// reset the peak, note what is resident, run it, compare the new peak.
#pragma once

#include <cstring>
#include <fstream>
#include <string>

// "VmRSS:" now or "VmHWM:" the peak since the last reset, in kB; -1 when
// the system has no such count.
inline long resident_kb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field)) return std::stol(line.substr(std::strlen(field)));
    return -1;
}

// The peak starts again from what is resident now; the resident kB.
inline long reset_resident_peak() {
    std::ofstream("/proc/self/clear_refs") << "5";
    return resident_kb("VmRSS:");
}
