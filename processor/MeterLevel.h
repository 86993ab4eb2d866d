#pragma once

#include <atomic>
#include <cstdint>

// One meter level in dB with the arithmetic of a linear juce::SmoothedValue<double>: jump,
// set a target and ramp to it, skip a number of samples along the ramp.
//
// The audio thread moves the level once per block, the message thread's ramp timer advances
// every ramp, and the editor reads the level, all without a lock. The ramp timer therefore
// never touches a level: it only counts ticks on a shared Clock. Each write stamps the state
// with the tick count it was made at, and every read replays the ticks counted since, one skip
// per tick, which gives exactly the values that skipping the level on each tick would.
//
// Writers (jumpTo, setTargetValue, setRampLength) are the thread that processes audio and the
// thread that prepares the processor, which the host never runs at the same time. Readers may
// be on any thread.
class MeterLevel
{
public:
    // The ramp timer's tick count and how many samples one tick skips.
    struct Time
    {
        std::uint64_t ticks = 0;
        int samplesPerTick = 0;
    };

    class Clock
    {
    public:
        // Every level is jumped right after a change, so ticks counted before it are never
        // replayed with the new length.
        void setSamplesPerTick(int numSamples);
        void tick();
        Time now() const;

    private:
        std::atomic<std::uint64_t> ticks{0};
        std::atomic<int> samplesPerTick{0};
    };

    void setRampLength(int numSamples);

    // Current = target = value, no ramp.
    void jumpTo(double value, Time now);

    // Nothing when value is already the target; at once when the ramp length is 0.
    void setTargetValue(double value, Time now);

    // The writer's view, for deciding what to write next.
    double getCurrentValue(Time now) const;

    // Any thread; a read that overlaps a write is retried.
    double readCurrentValue(Time now) const;

private:
    struct Ramp
    {
        double current = 0.0;
        double target = 0.0;
        double step = 0.0;
        int countdown = 0;
        std::uint64_t stamp = 0;
    };

    Ramp loadWritten() const;
    Ramp loadPublished() const;
    void publish(const Ramp& ramp);
    static Ramp replayTicks(Ramp ramp, Time now);

    // Each field is atomic on its own; the version (odd while a write is under way) makes the
    // reader see one whole write.
    std::atomic<std::uint32_t> version{0};
    std::atomic<double> current{0.0};
    std::atomic<double> target{0.0};
    std::atomic<double> step{0.0};
    std::atomic<int> countdown{0};
    std::atomic<std::uint64_t> stamp{0};
    std::atomic<int> rampLength{0};
};
