/*
 * Holds the out-of-line parts of MeterLevel: the Clock's two writers and the reader's lock-free
 * snapshot. readCurrentValue takes one whole published Ramp through the version check, then
 * replays the ticks counted since its stamp.
 */
#include "processor/MeterLevel.h"

#include <thread>

void MeterLevel::Clock::setSamplesPerTick(int numSamples)
{
    samplesPerTick.store(numSamples, std::memory_order_release);
}

void MeterLevel::Clock::tick()
{
    ticks.fetch_add(1, std::memory_order_acq_rel);
}

//==============================================================================
void MeterLevel::setRampLength(int numSamples)
{
    rampLength.store(numSamples, std::memory_order_relaxed);
}

double MeterLevel::readCurrentValue(Time now) const
{
    return replayTicks(loadPublished(), now).current;
}

MeterLevel::Ramp MeterLevel::loadPublished() const
{
    for (;;)
    {
        const auto before = version.load(std::memory_order_acquire);
        // An odd version means publish is between its two version stores, so the fields may be
        // half written; yield and try again.
        if ((before & 1u) != 0)
        {
            std::this_thread::yield();
            continue;
        }

        // Acquire loads keep the version check below after the field reads.
        const Ramp ramp{current.load(std::memory_order_acquire), target.load(std::memory_order_acquire),
                        step.load(std::memory_order_acquire), countdown.load(std::memory_order_acquire),
                        stamp.load(std::memory_order_acquire)};

        // An unchanged even version means no publish began during the five loads, so they come
        // from one write.
        if (version.load(std::memory_order_relaxed) == before)
            return ramp;
    }
}
