/*
 * Turns each block's measures into twelve ramped meter levels and coordinates the end of holds
 * between the audio and message threads. The processor's own scans, or measureBlock, feed
 * levelsOf, which converts all four sums of squares to RMS dB in one call. meterBlock then updates
 * the input group and the output group at a single clock reading. A rise in a held level stores a
 * restart request in the channel's atomic state for advanceRamps or releaseHeld to take, and
 * releaseHeld sets the bit that makes held levels fall. prepare sets the tick size and ramp
 * lengths, so it must run before any block is metered.
 */
#include "processor/LevelMeters.h"

#include "processor/LevelDecibels.h"

#include <algorithm>
#include <cmath>

void LevelMeters::prepare(double sampleRate)
{
    // The factors are float constants widened to double.
    const auto rate = sampleRate;
    // One tick is a tenth of a second of samples, computed with the float 0.1: at 48000 Hz, 48000
    // × 0.100000001490116 = 4800.00007, which rounds to float 4800, giving 4800 samples per tick.
    rampClock.setSamplesPerTick(static_cast<int>(static_cast<float>(rate * static_cast<double>(0.1f))));

    for (size_t i = 0; i < levels.size(); ++i)
    {
        // Held RMS levels (0-3) get 2 s ramps, held peaks (4-7) 4 s and fast levels (8-11) 0.4 s.
        // At 48000 Hz that is 96000, 192000 and floor(19200.0003) = 19200 samples.
        const auto seconds = i < 4 ? 2.0 : (i < 8 ? 4.0 : static_cast<double>(0.4f));
        levels[i].setRampLength(static_cast<int>(std::floor(seconds * rate)));
    }

    // This runs after the ramp lengths are set, so each level starts at rest at the floor.
    restAtFloor();
}

// A block flagged as cleared measures 0, as with the framework's RMS and magnitude.
LevelMeters::BlockLevels LevelMeters::measureBlock(const juce::AudioBuffer<double>& buffer)
{
    // Channels beyond the second are never measured. The measures stay zero for an empty or
    // cleared block, which gives the -100 dB RMS floor and a peak magnitude of 0.
    const int numChannels = std::min(2, buffer.getNumChannels());
    const int numSamples = buffer.getNumSamples();
    std::array<BlockScan::Measure, 4> measures{};
    if (numSamples > 0 && !buffer.hasBeenCleared())
    {
        if (numChannels == 2)
            BlockScan::measurePair(buffer.getReadPointer(0), buffer.getReadPointer(1), numSamples,
                                   measures[0], measures[1]);
        else if (numChannels == 1)
            measures[0] = BlockScan::measure(buffer.getReadPointer(0), numSamples);
    }
    // The output slots 2 and 3 stay zero, and only the input group is returned.
    return levelsOf(measures, numChannels, numSamples)[0];
}

std::array<LevelMeters::BlockLevels, 2>
LevelMeters::levelsOf(const std::array<BlockScan::Measure, 4>& measures, int numChannels, int numSamples)
{
    // The length term is recomputed only when the block length changes. For 512 samples it is 10
    // log10 512 ≈ 27.09 dB. With no samples ofMeanSquares returns the floor without using it, so
    // 0.0 is only a placeholder.
    if (numSamples != meteredLength)
    {
        meteredLength = numSamples;
        meteredLengthDb = numSamples > 0 ? LevelDecibels::lengthTerm(numSamples) : 0.0;
    }

    const auto db = LevelDecibels::ofMeanSquares({measures[0].sumOfSquares, measures[1].sumOfSquares,
                                                  measures[2].sumOfSquares, measures[3].sumOfSquares},
                                                 numSamples, meteredLengthDb);
    std::array<BlockLevels, 2> blockLevels;
    for (size_t group = 0; group < 2; ++group)
    {
        blockLevels[group].numChannels = std::min(2, numChannels);
        for (size_t c = 0; c < static_cast<size_t>(blockLevels[group].numChannels); ++c)
        {
            // Slot 2 × group + c: output channel 1 reads slot 3. Channels the block lacks keep
            // -100 dB and magnitude 0.
            blockLevels[group].rmsDb[c] = db[2 * group + c];
            blockLevels[group].peakMagnitude[c] = measures[2 * group + c].magnitude;
        }
    }
    return blockLevels;
}

void LevelMeters::meterBlock(const std::array<BlockLevels, 2>& blockLevels, InputChannels inputs)
{
    // A single clock reading means every update of both groups uses the same time.
    const MeterGroup group{rampClock.now(), inputs.main, inputs.total};
    meterInput(group, blockLevels[0]);
    meterOutput(group, blockLevels[1]);
}

void LevelMeters::updateFastMeter(const MeterGroup& group, int meterIndex, const BlockLevels& block,
                                  int channel)
{
    // A fast level with no channel behind it falls toward -100 dB, which is LevelDecibels' floor,
    // not the -60 dB floorDb.
    auto value = -100.0;
    if (channel >= 0 && channel < block.numChannels && channel < group.totalInputs)
        value = block.rmsDb[static_cast<size_t>(channel)];

    levels[static_cast<size_t>(meterIndex)].fallOrJumpTo(value, group.now);
}

void LevelMeters::updateHeldMeter(const MeterGroup& group, int meterIndex, const BlockLevels& block,
                                  int channel, int measure)
{
    // Only channels 0 and 1 have held levels (and release timers); others are measured by nobody.
    if (channel != 0 && channel != 1)
        return;

    auto& level = levels[static_cast<size_t>(meterIndex)];
    const auto now = group.now;
    const auto current = level.getCurrentValue(now);

    // A missing channel offers the -60 dB floor, which counts as a rise only while the level
    // stands below it.
    auto value = static_cast<double>(floorDb);
    bool rises = false;
    if (channel < block.numChannels && channel < group.mainInputs)
    {
        const auto c = static_cast<size_t>(channel);
        if (measure == measureRms)
        {
            value = block.rmsDb[c];
            rises = value > current;
        }
        else if (heldPeakGates[static_cast<size_t>(meterIndex - 4)].mayRaise(block.peakMagnitude[c], current))
        {
            value = LevelDecibels::ofPeak(block.peakMagnitude[c]);
            rises = value > current;
        }
    }
    else
    {
        rises = value > current;
    }

    // Each channel's held levels share one release timer.
    auto& state = released[static_cast<size_t>(channel)];
    // Storing holdRestartPending alone also clears heldMeterReleased, so a released level holds
    // again from this rise.
    if (rises)
    {
        level.jumpTo(value, now);
        state.store(holdRestartPending, std::memory_order_release);
    }
    else if ((state.load(std::memory_order_acquire) & heldMeterReleased) != 0)
    {
        level.setTargetValue(floorDb, now);
    }
}

void LevelMeters::meterInput(const MeterGroup& group, const BlockLevels& block)
{
    updateHeldMeter(group, 0, block, 0, measureRms);
    updateHeldMeter(group, 4, block, 0, measurePeak);
    updateFastMeter(group, 8, block, 0);
    meterInputSecondChannel(group, block);
}

void LevelMeters::meterInputSecondChannel(const MeterGroup& group, const BlockLevels& block)
{
    // Held levels of the second channel are updated when the main bus has more than one input; its
    // fast level only when it has exactly two.
    if (group.mainInputs > 1)
    {
        updateHeldMeter(group, 1, block, 1, measureRms);
        updateHeldMeter(group, 5, block, 1, measurePeak);
    }
    if (group.mainInputs == 2)
        updateFastMeter(group, 9, block, 1);
}

void LevelMeters::meterOutput(const MeterGroup& group, const BlockLevels& block)
{
    const auto inputs = group.mainInputs;
    updateFastMeter(group, 10, block, 0);
    if (inputs == 2)
        updateFastMeter(group, 11, block, 1);

    updateHeldMeter(group, 2, block, 0, measureRms);
    if (inputs > 1)
        updateHeldMeter(group, 3, block, 1, measureRms);

    updateHeldMeter(group, 6, block, 0, measurePeak);
    if (inputs > 1)
        updateHeldMeter(group, 7, block, 1, measurePeak);
}

void LevelMeters::restAtFloor()
{
    const auto now = rampClock.now();
    for (auto& level : levels)
        level.jumpTo(floorDb, now);
}

// Every tick moves each ramp by a tenth of a second of samples: the meters fall twice as fast
// as real time.
std::array<bool, 2> LevelMeters::advanceRamps()
{
    // The tick comes first, then both channels' restart requests are taken.
    rampClock.tick();
    return {takeHoldRestart(0), takeHoldRestart(1)};
}

bool LevelMeters::releaseHeld(int channel)
{
    auto& state = released[static_cast<size_t>(channel)];
    auto current = state.load(std::memory_order_acquire);
    // The released bit is set only while no restart is pending. A failed weak exchange reloads
    // current and the loop checks again. From state 2 the loop is skipped: the request is taken
    // and true tells the caller to restart the timer, so the levels keep holding.
    while ((current & holdRestartPending) == 0)
        if (state.compare_exchange_weak(current, current | heldMeterReleased, std::memory_order_acq_rel))
            return false;

    return takeHoldRestart(channel);
}

// Message thread. The hold thus ends between 1000 ms and one ramp tick (50 ms) more after the
// last rise.
bool LevelMeters::takeHoldRestart(int channel)
{
    auto& state = released[static_cast<size_t>(channel)];
    auto current = state.load(std::memory_order_acquire);
    // The pending bit is cleared only by the caller that wins the exchange, so each rise's request
    // yields true at most once.
    while ((current & holdRestartPending) != 0)
        if (state.compare_exchange_weak(current, current & ~holdRestartPending, std::memory_order_acq_rel))
            return true;

    return false;
}

float LevelMeters::getFastLevel(int which, int totalInputs) const
{
    if (which != 0 && which != 1)
        return -100.0f;

    // Fast input levels are 8 and 9, output 10 and 11. A stereo value is the mean of two dB
    // values: -20 and -30 give -25.
    const auto first = static_cast<size_t>(which == 0 ? 8 : 10);
    const auto now = rampClock.now();
    const auto level = levels[first].readCurrentValue(now);
    if (totalInputs > 1)
        return static_cast<float>((level + levels[first + 1].readCurrentValue(now)) * 0.5);

    return static_cast<float>(level);
}

float LevelMeters::getHeldLevel(int which, int mainInputs) const
{
    if (which != 0 && which != 1)
        return floorDb;

    // The held readout reads the held peak levels (input 4 and 5, output 6 and 7), not the held
    // RMS levels.
    const auto first = static_cast<size_t>(which == 0 ? 4 : 6);
    const auto now = rampClock.now();
    const auto level = levels[first].readCurrentValue(now);
    if (mainInputs > 1)
        return static_cast<float>((level + levels[first + 1].readCurrentValue(now)) * 0.5);

    return static_cast<float>(level);
}

double LevelMeters::readLevel(int index) const
{
    return levels[static_cast<size_t>(index)].readCurrentValue(rampClock.now());
}
