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

        Time now() const noexcept
        {
            return {ticks.load(std::memory_order_acquire), samplesPerTick.load(std::memory_order_acquire)};
        }

    private:
        std::atomic<std::uint64_t> ticks{0};
        std::atomic<int> samplesPerTick{0};
    };

    void setRampLength(int numSamples);

    // The writer's side is inline: the audio thread moves a dozen levels every block, each a handful of
    // loads and stores, which a call apiece would cost more than.

    // Current = target = value, no ramp.
    void jumpTo(double value, Time now) noexcept { jumpFrom(loadWritten(), value, now); }

    // Nothing when value is already the target; at once when the ramp length is 0.
    void setTargetValue(double value, Time now) noexcept
    {
        setTargetFrom(replayTicks(loadWritten(), now), value, now);
    }

    // A fast meter's move: ramps down to a value below the current one (setTargetValue), jumps to any
    // other (jumpTo); the current value is worked out once for both.
    void fallOrJumpTo(double value, Time now) noexcept
    {
        const auto ramp = replayTicks(loadWritten(), now);
        if (ramp.current > value)
            setTargetFrom(ramp, value, now);
        else
            jumpFrom(ramp, value, now);
    }

    // The writer's view, for deciding what to write next.
    double getCurrentValue(Time now) const noexcept { return replayTicks(loadWritten(), now).current; }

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

    // Only the writer calls this: nobody else changes the fields under it.
    Ramp loadWritten() const noexcept
    {
        return {current.load(std::memory_order_relaxed), target.load(std::memory_order_relaxed),
                step.load(std::memory_order_relaxed), countdown.load(std::memory_order_relaxed),
                stamp.load(std::memory_order_relaxed)};
    }

    Ramp loadPublished() const;

    void publish(const Ramp& ramp) noexcept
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

    // The ramp's step stays: a jump leaves it, and replaying ticks never changes it.
    void jumpFrom(Ramp ramp, double value, Time now) noexcept
    {
        ramp.current = value;
        ramp.target = value;
        ramp.countdown = 0;
        ramp.stamp = now.ticks;
        publish(ramp);
    }

    // ramp: the written state with the ticks up to now replayed.
    void setTargetFrom(Ramp ramp, double value, Time now) noexcept
    {
        if (value == ramp.target)
            return;

        const auto length = rampLength.load(std::memory_order_relaxed);
        if (length <= 0)
        {
            jumpFrom(ramp, value, now);
            return;
        }

        ramp.target = value;
        ramp.countdown = length;
        ramp.step = (ramp.target - ramp.current) / static_cast<double>(ramp.countdown);
        ramp.stamp = now.ticks;
        publish(ramp);
    }

    // One skip per tick, in the order the ticks came, so the rounding is that of skipping the
    // level on every tick.
    static Ramp replayTicks(Ramp ramp, Time now) noexcept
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
