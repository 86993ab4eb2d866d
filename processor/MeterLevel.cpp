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

MeterLevel::Time MeterLevel::Clock::now() const
{
    return {ticks.load(std::memory_order_acquire), samplesPerTick.load(std::memory_order_acquire)};
}

//==============================================================================
void MeterLevel::setRampLength(int numSamples)
{
    rampLength.store(numSamples, std::memory_order_relaxed);
}

void MeterLevel::jumpTo(double value, Time now)
{
    auto ramp = loadWritten();
    ramp.current = value;
    ramp.target = value;
    ramp.countdown = 0;
    ramp.stamp = now.ticks;
    publish(ramp);
}

void MeterLevel::setTargetValue(double value, Time now)
{
    auto ramp = replayTicks(loadWritten(), now);
    if (value == ramp.target)
        return;

    const auto length = rampLength.load(std::memory_order_relaxed);
    if (length <= 0)
    {
        jumpTo(value, now);
        return;
    }

    ramp.target = value;
    ramp.countdown = length;
    ramp.step = (ramp.target - ramp.current) / static_cast<double>(ramp.countdown);
    ramp.stamp = now.ticks;
    publish(ramp);
}

double MeterLevel::getCurrentValue(Time now) const
{
    return replayTicks(loadWritten(), now).current;
}

double MeterLevel::readCurrentValue(Time now) const
{
    return replayTicks(loadPublished(), now).current;
}

//==============================================================================
// Only the writer calls this: nobody else changes the fields under it.
MeterLevel::Ramp MeterLevel::loadWritten() const
{
    return {current.load(std::memory_order_relaxed), target.load(std::memory_order_relaxed),
            step.load(std::memory_order_relaxed), countdown.load(std::memory_order_relaxed),
            stamp.load(std::memory_order_relaxed)};
}

MeterLevel::Ramp MeterLevel::loadPublished() const
{
    for (;;)
    {
        const auto before = version.load(std::memory_order_acquire);
        if ((before & 1u) != 0)
        {
            std::this_thread::yield();
            continue;
        }

        // Acquire loads keep the version check below after the field reads.
        const Ramp ramp{current.load(std::memory_order_acquire), target.load(std::memory_order_acquire),
                        step.load(std::memory_order_acquire), countdown.load(std::memory_order_acquire),
                        stamp.load(std::memory_order_acquire)};

        if (version.load(std::memory_order_relaxed) == before)
            return ramp;
    }
}

void MeterLevel::publish(const Ramp& ramp)
{
    const auto before = version.load(std::memory_order_relaxed);
    version.store(before + 1, std::memory_order_relaxed);

    // Release stores keep the odd version ahead of every field.
    current.store(ramp.current, std::memory_order_release);
    target.store(ramp.target, std::memory_order_release);
    step.store(ramp.step, std::memory_order_release);
    countdown.store(ramp.countdown, std::memory_order_release);
    stamp.store(ramp.stamp, std::memory_order_release);

    version.store(before + 2, std::memory_order_release);
}

// One skip per tick, in the order the ticks came, so the rounding is that of skipping the
// level on every tick.
MeterLevel::Ramp MeterLevel::replayTicks(Ramp ramp, Time now)
{
    const auto samples = now.samplesPerTick;
    for (auto tick = ramp.stamp; tick < now.ticks && ramp.countdown > 0; ++tick)
    {
        if (samples >= ramp.countdown)
        {
            ramp.current = ramp.target;
            ramp.countdown = 0;
        }
        else
        {
            if (samples <= 0)
                break;

            ramp.current += ramp.step * static_cast<double>(samples);
            ramp.countdown -= samples;
        }
    }

    ramp.stamp = now.ticks > ramp.stamp ? now.ticks : ramp.stamp;
    return ramp;
}
