#include "ProcessorTestSupport.h"
#include "editor/SystemMessageQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace processor_test;

// The host's audio thread processes blocks of any size under the callback lock, as the plug-in
// wrappers do, while a host automation thread moves every parameter (the OS switch included) and
// the message thread re-prepares the processor as a preset load does and mutes bands. Nothing may
// crash or tear: the output stays finite and within what the gains allow. Meant to run under ThreadSanitizer
// too.
TEST(ProcessorConcurrency, AutomationAndRepreparesWhileProcessing)
{
    constexpr int preparedBlockSize = 256;
    constexpr int numBlocks = 2000;
    auto processor = makeProcessor(48000.0, preparedBlockSize);

    std::atomic<bool> audioDone{false};
    std::atomic<bool> outputBad{false};

    std::thread audio(
        [&]
        {
            juce::Random random(1);
            juce::AudioBuffer<float> buffer(2, 4 * preparedBlockSize);
            juce::MidiBuffer midi;
            double phase = 0.0;
            for (int block = 0; block < numBlocks; ++block)
            {
                const int numSamples = random.nextInt(4 * preparedBlockSize + 1); // 0 .. 4x prepared
                buffer.setSize(2, numSamples, false, false, true);
                for (int i = 0; i < numSamples; ++i, phase += 0.07)
                    for (int channel = 0; channel < 2; ++channel)
                        buffer.setSample(channel, i, static_cast<float>(0.8 * std::sin(phase + channel)));

                {
                    const juce::ScopedLock lock(processor->getCallbackLock());
                    if (block % 50 == 49)
                        processor->processBlockBypassed(buffer, midi);
                    else
                        processor->processBlock(buffer, midi);
                }

                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < numSamples; ++i)
                        if (!std::isfinite(buffer.getSample(channel, i)) ||
                            std::abs(buffer.getSample(channel, i)) > 1.0e4f)
                            outputBad.store(true);
            }
            audioDone.store(true);
        });

    std::thread automation(
        [&]
        {
            juce::Random random(2);
            auto& parameters = processor->getParameters();
            while (!audioDone.load())
            {
                auto* parameter = parameters[random.nextInt(parameters.size())];
                parameter->setValueNotifyingHost(random.nextFloat());
                std::this_thread::yield();
            }
            // Leave the processor playing rather than bypassed for the last word.
            setParameter(*processor, kBypassId, 0.0f);
        });

    juce::Random random(3);
    const std::array<const juce::String*, 4> knobs{&kLowGainId, &kLowMidFreqId, &kMidHighGainId,
                                                   &kHighFreqId};
    while (!audioDone.load())
    {
        processor->prepareToPlay(random.nextBool() ? 48000.0 : 96000.0, preparedBlockSize);
        processor->setBandActive(*knobs[static_cast<size_t>(random.nextInt(4))], random.nextInt(2));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    audio.join();
    automation.join();
    EXPECT_FALSE(outputBad.load());
}

// JUCE's LV2 wrapper deletes the plug-in on the host's thread while its own message thread runs
// the timers, and stopTimer does not wait for a callback already under way. Here this thread is
// the message thread and, busy with the test, stands for one inside a timer callback: deleting the
// processor on another thread must wait for it rather than destroy what the callback uses.
TEST(ProcessorConcurrency, Lv2DeletionOffTheMessageThreadWaitsForTheMessageThread)
{
    ASSERT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread());

    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_LV2);
    auto processor = makeProcessor(48000.0, 256); // prepareToPlay starts the meter timer
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);

    juce::WaitableEvent deleted(true);
    std::thread host(
        [&]
        {
            processor.reset();
            deleted.signal();
        });

    // Not a measure of speed: without the wait the deletion is over at once.
    EXPECT_FALSE(deleted.wait(500));

    // Between callbacks now: the deletion goes ahead.
    while (!deleted.wait(0))
        juce::dispatchNextMessageOnSystemQueue(true);
    host.join();
}
