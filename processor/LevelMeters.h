#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "processor/BlockScan.h"
#include "processor/HeldPeakGate.h"
#include "processor/MeterLevel.h"

#include <array>
#include <atomic>

// The processor's twelve meter levels in dB, before and after the chain: for input and output, channels 0
// and 1, a held RMS level, a held peak level and a fast RMS level. The audio thread meters each block; the
// processor's ramp timer moves the ramps on and its two release timers end the holds (the timers stay the
// processor's, which starts them when these functions say so); the editor reads the levels.
//
// Threads: meterBlock, measureBlock, levelsOf and restAtFloor run on the audio thread; prepare on the thread
// that prepares the processor, which the host never runs at the same time; advanceRamps and releaseHeld on
// the message thread; the readouts on any thread. No lock is taken on either side.
class LevelMeters
{
public:
    // 0-3 held RMS, 4-7 held peak, 8-11 fast RMS; in each group input 0, input 1, output 0, output 1.
    static constexpr int numLevels = 12;
    static constexpr float floorDb = -60.0f;

    // The processor's input channel counts when a block is metered or a level read: the held levels
    // follow the main input bus's, the fast ones the total.
    struct InputChannels
    {
        int main = 0;
        int total = 0;
    };

    // The measures of channels 0 and 1 of one block, each scanned once: the RMS in dB (the held and
    // the fast RMS level share it), the peak as a magnitude, converted to dB only where it may raise a
    // held peak level (see HeldPeakGate).
    struct BlockLevels
    {
        std::array<double, 2> rmsDb{-100.0, -100.0};
        std::array<double, 2> peakMagnitude{0.0, 0.0};
        int numChannels = 0; // of the two, how many the block has
    };

    // Ramp lengths and ramp speed for the rate, every level at rest. The release flags are left as they are.
    void prepare(double sampleRate);

    // A block's levels from a scan of its own; the processor has its measures from the loops that widen
    // and narrow the samples (see BlockScan), which give the same bits.
    BlockLevels measureBlock(const juce::AudioBuffer<double>& buffer);
    // The RMS level is taken from the sum of squares, less 10 log10 of the block's length (see
    // LevelDecibels), which is worked out again only when the length changes.
    // measures: input 0 and 1, then output 0 and 1; the levels of the input, then the output.
    std::array<BlockLevels, 2> levelsOf(const std::array<BlockScan::Measure, 4>& measures, int numChannels,
                                        int numSamples);

    // The input's levels, then the output's, at one reading of the ramp clock: a rise of either restarts
    // the channel's hold.
    void meterBlock(const std::array<BlockLevels, 2>& levels, InputChannels inputs);
    // An empty block puts every level at rest at once.
    void restAtFloor();

    // The ramp timer's tick. Per channel 0 and 1: whether a rise since the last tick asks for the channel's
    // release timer to restart (the request is taken).
    std::array<bool, 2> advanceRamps();
    // The channel's release timer ran out: its held levels fall from here, unless a rise that no tick has
    // turned into a restart yet still holds them; then the request is taken and the result is true.
    bool releaseHeld(int channel);

    // which: 0 the input, 1 the output. A stereo value is the mean of the two channels' dB values.
    float getFastLevel(int which, int totalInputs) const;
    float getHeldLevel(int which, int mainInputs) const;
    // One of the twelve levels, as it stands now.
    double readLevel(int index) const;

private:
    // updateHeldMeter's measure is measureRms or measurePeak.
    static constexpr int measurePeak = 0;
    static constexpr int measureRms = 1;

    // What the updates of one group of levels (the input's, the output's) share, read once a group: the
    // ramp clock's time and the input channel counts.
    struct MeterGroup
    {
        MeterLevel::Time now;
        int mainInputs = 0;
        int totalInputs = 0;
    };

    // meterIndex: the level's index in levels (held 0-7, fast 8-11).
    void updateFastMeter(const MeterGroup& group, int meterIndex, const BlockLevels& block, int channel);
    void updateHeldMeter(const MeterGroup& group, int meterIndex, const BlockLevels& block, int channel,
                         int measure);
    void meterInput(const MeterGroup& group, const BlockLevels& block);
    void meterInputSecondChannel(const MeterGroup& group, const BlockLevels& block);
    void meterOutput(const MeterGroup& group, const BlockLevels& block);

    bool takeHoldRestart(int channel);

    int meteredLength = 0;
    double meteredLengthDb = 0.0;

    // Per channel: bit heldMeterReleased is set by the channel's release timer and makes its held
    // levels fall; a rise stores holdRestartPending alone, which clears the release and asks the
    // message thread to restart the release timer (the audio thread never touches a timer).
    static constexpr int heldMeterReleased = 1;
    static constexpr int holdRestartPending = 2;
    std::array<std::atomic<int>, 2> released{};
    std::array<MeterLevel, numLevels> levels;
    // One for each held peak level, 4-7.
    std::array<HeldPeakGate, 4> heldPeakGates;
    MeterLevel::Clock rampClock;
};
