#pragma once

#include <cstdint>

// Rate context owned by the processor and shared by pointer with every saturation stage, so that
// their DC trackers follow the host rate without each stage being told separately.
struct DSPContext
{
    double sampleRate = 44100.0;
    // Trackers run at sampleRate / divisor; nothing in the plug-in changes it from 1.
    std::uint32_t divisor = 1;

    // Ignores rates that are not positive, so a host that reports 0 keeps the last good rate.
    void setSampleRate(double rate);
};
