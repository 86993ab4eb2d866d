#include "tests/host/AllocationCounter.h"
#include "tests/host/BuiltPlugin.h"
#include "tests/host/HostedAudio.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using Format = BuiltPlugin::Format;

struct LockCase
{
    Format format;
    double sampleRate;
    int blockSize;
};

std::string nameOfCase(const ::testing::TestParamInfo<LockCase>& info)
{
    return BuiltPlugin::formatName(info.param.format).toStdString() +
           std::to_string(static_cast<int>(info.param.sampleRate)) + "Hz" +
           std::to_string(info.param.blockSize);
}

class AudioThreadLockTest : public ::testing::TestWithParam<LockCase>
{
};
} // namespace

// The plug-in's own code takes no lock on the audio thread, parameter changes included: every
// parameter, Bypass and the oversampling switch among them, is moved before every block, on the
// audio thread, as a host's automation does, and both the changes and the blocks are counted.
// JUCE's own locks on that path (the wrapper's callback lock, the parameters' listener locks, the
// processor's listener lock behind a latency report) are JUCE's and not counted here.
TEST_P(AudioThreadLockTest, NoneInOwnCodeWhileEveryParameterIsAutomated)
{
    if (!AllocationCounter::isAvailable())
        GTEST_SKIP() << "the sanitizer's runtime owns the allocator in this build";

    const auto c = GetParam();
    juce::String error;
    const auto instance = BuiltPlugin::instantiate(c.format, c.sampleRate, c.blockSize, error);
    ASSERT_NE(instance, nullptr) << error;
    instance->prepareToPlay(c.sampleRate, c.blockSize);
    const auto code = PluginCode::find();
    ASSERT_FALSE(code.isEmpty()) << "no symbol table in the loaded plug-in binary";

    const auto parameters = BuiltPlugin::ourParameters(*instance);
    ASSERT_EQ(parameters.size(), numExpectedParameters);

    const int numBlocks = juce::jmax(200, static_cast<int>(0.5 * c.sampleRate / c.blockSize));
    AllocationCounter::Counts locks{0, 0, 0};
    AllocationCounter::Counts allocations{0, 0, 0};
    int firstBlockWithOwnLock = -1;
    std::thread audioThread(
        [&]
        {
            juce::Random random(0x5eed1403);
            juce::AudioBuffer<float> block(2, c.blockSize);
            for (int i = 0; i < numBlocks; ++i)
            {
                HostedAudio::fillNoise(block, 0, c.blockSize, 0.25f, random);

                AllocationCounter::start(code);
                for (auto* parameter : parameters)
                    parameter->setValue(random.nextFloat());
                HostedAudio::processBlock(*instance, block, 0, c.blockSize);
                AllocationCounter::stop();

                // The first block after the prepare may set things up.
                if (i == 0)
                    continue;
                const auto blockLocks = AllocationCounter::locks();
                if (blockLocks.inOwnCode > 0 && firstBlockWithOwnLock < 0)
                    firstBlockWithOwnLock = i;
                locks.total += blockLocks.total;
                locks.inPlugin += blockLocks.inPlugin;
                locks.inOwnCode += blockLocks.inOwnCode;
                allocations.inOwnCode += AllocationCounter::allocations().inOwnCode;
            }
        });
    audioThread.join();

    // The count sees the wrapper's callback lock at least, or it counts nothing at all.
    EXPECT_GT(locks.inPlugin, 0u);
    EXPECT_EQ(locks.inOwnCode, 0u) << "first in block " << firstBlockWithOwnLock << "; " << locks.total
                                   << " locks in all";
    EXPECT_EQ(allocations.inOwnCode, 0u);
}

INSTANTIATE_TEST_SUITE_P(Formats, AudioThreadLockTest,
                         ::testing::Values(LockCase{Format::vst3, 44100.0, 512},
                                           LockCase{Format::vst3, 96000.0, 64},
                                           LockCase{Format::lv2, 48000.0, 512},
                                           LockCase{Format::lv2, 96000.0, 7}),
                         nameOfCase);
