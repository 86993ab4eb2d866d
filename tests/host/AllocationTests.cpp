#include "tests/host/AllocationCounter.h"
#include "tests/host/BuiltPlugin.h"
#include "tests/host/HostedAudio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace
{
using Format = BuiltPlugin::Format;

struct AllocationCase
{
    Format format;
    int numChannels;
    double sampleRate;
    int blockSize;
};

std::string nameOfCase(const ::testing::TestParamInfo<AllocationCase>& info)
{
    return BuiltPlugin::formatName(info.param.format).toStdString() +
           (info.param.numChannels == 1 ? "Mono" : "Stereo") +
           std::to_string(static_cast<int>(info.param.sampleRate)) + "Hz" +
           std::to_string(info.param.blockSize);
}

// What a run of blocks on the audio thread did to the heap while the host's processBlock ran.
struct HeapUse
{
    AllocationCounter::Counts allocations{0, 0, 0};
    AllocationCounter::Counts frees{0, 0, 0};
    int firstBlockOfOwnCode = -1;
    int firstBlockInPlugin = -1;

    void add(int block)
    {
        const auto blockAllocations = AllocationCounter::allocations();
        const auto blockFrees = AllocationCounter::frees();
        if (blockAllocations.inOwnCode + blockFrees.inOwnCode > 0 && firstBlockOfOwnCode < 0)
            firstBlockOfOwnCode = block;
        if (blockAllocations.inPlugin + blockFrees.inPlugin > 0 && firstBlockInPlugin < 0)
            firstBlockInPlugin = block;

        for (auto [sum, part] : {std::pair{&allocations, blockAllocations}, std::pair{&frees, blockFrees}})
        {
            sum->total += part.total;
            sum->inPlugin += part.inPlugin;
            sum->inOwnCode += part.inOwnCode;
        }
    }
};

class HostedAllocationTest : public ::testing::TestWithParam<AllocationCase>
{
protected:
    void SetUp() override
    {
        if (!AllocationCounter::isAvailable())
            GTEST_SKIP() << "the sanitizer's runtime owns the allocator in this build";

        juce::String error;
        instance =
            BuiltPlugin::instantiate(GetParam().format, GetParam().sampleRate, GetParam().blockSize, error);
        ASSERT_NE(instance, nullptr) << error;
        ASSERT_TRUE(HostedAudio::useChannels(*instance, GetParam().numChannels));
        instance->prepareToPlay(GetParam().sampleRate, GetParam().blockSize);

        pluginCode = PluginCode::find();
        ASSERT_FALSE(pluginCode.isEmpty()) << "no symbol table in the loaded plug-in binary";
    }

    // Blocks on a thread of their own, as a host's audio thread runs them; the first block after
    // the prepare may set things up, every later one must leave the heap alone. beforeBlock runs
    // on that thread too, outside the count.
    HeapUse play(int numBlocks, const std::function<void()>& beforeBlock = nullptr)
    {
        HeapUse use;
        std::thread audioThread(
            [&]
            {
                juce::Random random(0x5eed0301);
                juce::AudioBuffer<float> block(GetParam().numChannels, GetParam().blockSize);
                for (int i = 0; i < numBlocks; ++i)
                {
                    if (beforeBlock)
                        beforeBlock();
                    HostedAudio::fillNoise(block, 0, GetParam().blockSize, 0.25f, random);

                    AllocationCounter::start(pluginCode);
                    HostedAudio::processBlock(*instance, block, 0, GetParam().blockSize);
                    AllocationCounter::stop();
                    if (i > 0)
                        use.add(i);
                }
            });
        audioThread.join();
        return use;
    }

    int blocksFor(double seconds) const
    {
        return juce::jmax(200, static_cast<int>(seconds * GetParam().sampleRate / GetParam().blockSize));
    }

    BuiltPlugin::Instance instance;
    PluginCode pluginCode;
};

// Nothing of the plug-in's own code (processBlock and the parameter changes it applies on the
// audio thread) may touch the heap.
void expectNoneInOwnCode(const HeapUse& use)
{
    EXPECT_EQ(use.allocations.inOwnCode, 0u) << "first in block " << use.firstBlockOfOwnCode;
    EXPECT_EQ(use.frees.inOwnCode, 0u) << "first in block " << use.firstBlockOfOwnCode;
}

// Nor may anything else in the plug-in binary: JUCE's format wrapper runs on the audio thread too.
void expectNoneInPlugin(const HeapUse& use)
{
    EXPECT_EQ(use.allocations.inPlugin, 0u) << "first in block " << use.firstBlockInPlugin;
    EXPECT_EQ(use.frees.inPlugin, 0u) << "first in block " << use.firstBlockInPlugin;
}

const auto allCases = ::testing::Values(
    AllocationCase{Format::vst3, 2, 44100.0, 512}, AllocationCase{Format::vst3, 1, 96000.0, 64},
    AllocationCase{Format::vst3, 2, 22050.0, 1}, AllocationCase{Format::vst3, 2, 88200.0, 4096},
    AllocationCase{Format::lv2, 2, 48000.0, 512}, AllocationCase{Format::lv2, 2, 96000.0, 7});
} // namespace

TEST_P(HostedAllocationTest, NoneInOwnCodeAfterTheFirstBlockFollowingAPrepare)
{
    expectNoneInOwnCode(play(blocksFor(0.5)));

    // And again after a re-prepare at another rate.
    instance->releaseResources();
    instance->prepareToPlay(GetParam().sampleRate * 2.0, GetParam().blockSize);
    expectNoneInOwnCode(play(blocksFor(0.25)));
}

TEST_P(HostedAllocationTest, NoneInOwnCodeWithBypassOn)
{
    BuiltPlugin::findParameter(*instance, expectedParameter("kx_zelk_bypass_btn"))->setValue(1.0f);
    expectNoneInOwnCode(play(blocksFor(0.25)));
}

// Automation reaches the plug-in on the audio thread, inside the host's processBlock: applying it
// must not touch the heap either. The oversampling switch, which also changes the latency, has a
// test of its own below.
TEST_P(HostedAllocationTest, NoneInOwnCodeWhileEveryOtherParameterIsAutomated)
{
    auto parameters = BuiltPlugin::ourParameters(*instance);
    parameters.removeFirstMatchingValue(
        BuiltPlugin::findParameter(*instance, expectedParameter("kx_vorn_os_btn")));
    ASSERT_EQ(parameters.size(), numExpectedParameters - 1);

    juce::Random random(0x5eed0302);
    expectNoneInOwnCode(play(blocksFor(0.5),
                             [&]
                             {
                                 for (auto* parameter : parameters)
                                     parameter->setValue(random.nextFloat());
                             }));
}

INSTANTIATE_TEST_SUITE_P(Layouts, HostedAllocationTest, allCases, nameOfCase);

// Switching oversampling on and off while playing: at 88.2 kHz and above it re-prepares the bands
// and changes the latency the plug-in reports. VST3 delivers that automation on the audio thread,
// and JUCE's VST3 wrapper answers a latency report by posting a message, so the plug-in must leave
// the report to its message thread.
using OversamplingSwitchAllocationTest = HostedAllocationTest;

TEST_P(OversamplingSwitchAllocationTest, NoneInOwnCodeWhileTheSwitchIsAutomated)
{
    auto* oversampling = BuiltPlugin::findParameter(*instance, expectedParameter("kx_vorn_os_btn"));
    bool on = true;
    expectNoneInOwnCode(play(blocksFor(0.5),
                             [&]
                             {
                                 on = !on;
                                 oversampling->setValue(on ? 1.0f : 0.0f);
                             }));
}

INSTANTIATE_TEST_SUITE_P(Layouts, OversamplingSwitchAllocationTest,
                         ::testing::Values(AllocationCase{Format::vst3, 2, 44100.0, 512},
                                           AllocationCase{Format::vst3, 2, 22050.0, 1},
                                           AllocationCase{Format::lv2, 2, 48000.0, 512},
                                           AllocationCase{Format::lv2, 2, 96000.0, 7}),
                         nameOfCase);
INSTANTIATE_TEST_SUITE_P(Vst3AtHighRates, OversamplingSwitchAllocationTest,
                         ::testing::Values(AllocationCase{Format::vst3, 1, 96000.0, 64},
                                           AllocationCase{Format::vst3, 2, 88200.0, 4096}),
                         nameOfCase);

// The whole plug-in binary, JUCE's format wrapper included.
//
// Disabled for VST3: the allocation is inside the framework, not in our code, so nothing in the
// plug-in can remove it. JUCE 7.0.5's VST3 wrapper copies each bus's channel mapping, a
// std::vector, by value when it sets up the input channels (juce_VST3Common.h,
// ClientBufferMapperData::setUpInputChannels), which allocates and frees once per block. Enable
// once the JUCE in use no longer makes that copy.
using PluginBinaryAllocationTest = HostedAllocationTest;

TEST_P(PluginBinaryAllocationTest, NoneAnywhereInThePluginAfterTheFirstBlock)
{
    expectNoneInPlugin(play(blocksFor(0.5)));
}

INSTANTIATE_TEST_SUITE_P(Lv2, PluginBinaryAllocationTest,
                         ::testing::Values(AllocationCase{Format::lv2, 2, 48000.0, 512},
                                           AllocationCase{Format::lv2, 2, 96000.0, 7}),
                         nameOfCase);
INSTANTIATE_TEST_SUITE_P(DISABLED_Vst3, PluginBinaryAllocationTest,
                         ::testing::Values(AllocationCase{Format::vst3, 2, 44100.0, 512},
                                           AllocationCase{Format::vst3, 1, 96000.0, 64}),
                         nameOfCase);

// The count itself: it must see an allocation on the counting thread, and only there, or every
// test above would pass for nothing.
TEST(AllocationCounter, SeesTheCountingThreadsAllocationsOnly)
{
    if (!AllocationCounter::isAvailable())
        GTEST_SKIP() << "the sanitizer's runtime owns the allocator in this build";

    // Called through volatile pointers, so the compiler cannot leave the calls out.
    void* (*volatile allocate)(std::size_t) = std::malloc;
    void (*volatile release)(void*) = std::free;

    std::atomic<bool> counting{false};
    std::atomic<bool> done{false};
    std::thread otherThread(
        [&]
        {
            while (!counting)
                std::this_thread::yield();
            release(allocate(16));
            done = true;
        });

    const auto code = PluginCode::find();
    AllocationCounter::start(code);
    counting = true;
    auto* fromMalloc = allocate(64);
    auto* fromNew = ::operator new(32);
    release(fromMalloc);
    ::operator delete(fromNew);
    while (!done)
        std::this_thread::yield();
    AllocationCounter::stop();
    otherThread.join();

    EXPECT_EQ(AllocationCounter::allocations().total, 2u);
    EXPECT_EQ(AllocationCounter::frees().total, 2u);
    EXPECT_EQ(AllocationCounter::allocations().inPlugin, 0u);
    EXPECT_EQ(AllocationCounter::allocations().inOwnCode, 0u);
}

// The lock count likewise: a mutex locked on the counting thread is seen, one locked on another
// thread is not, and neither is the plug-in's.
TEST(AllocationCounter, SeesTheCountingThreadsLocksOnly)
{
    if (!AllocationCounter::isAvailable())
        GTEST_SKIP() << "the sanitizer's runtime owns the allocator in this build";

    std::mutex mutex;
    std::atomic<bool> counting{false};
    std::atomic<bool> done{false};
    std::thread otherThread(
        [&]
        {
            while (!counting)
                std::this_thread::yield();
            const std::lock_guard<std::mutex> lock(mutex);
            done = true;
        });

    const auto code = PluginCode::find();
    AllocationCounter::start(code);
    counting = true;
    while (!done)
        std::this_thread::yield();
    juce::CriticalSection section;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const juce::ScopedLock juceLock(section);
    }
    AllocationCounter::stop();
    otherThread.join();

    EXPECT_EQ(AllocationCounter::locks().total, 2u);
    EXPECT_EQ(AllocationCounter::locks().inOwnCode, 0u);
}
