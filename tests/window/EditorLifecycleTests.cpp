/*
 * Opens and closes the editor in a real window a hundred times while a background thread plays
 * noise through the same instance and moves its parameters. It then expects resident memory to
 * grow by less than 8 MiB between the tenth and the hundredth window. The fixture adds this audio
 * thread to HostedEditorWindow, and its TearDown joins the thread before the base class's TearDown
 * runs.
 */
#include "tests/window/HostedEditorWindow.h"

#include "tests/host/ExpectedParameters.h"
#include "tests/host/HostedAudio.h"

#include <atomic>
#include <thread>
#include <unistd.h>

namespace
{
// Resident memory of this process in bytes.
std::int64_t residentBytes()
{
    juce::StringArray fields;
    fields.addTokens(juce::File("/proc/self/statm").loadFileAsString(), false);
    // In /proc/self/statm the second field is resident pages, which are converted to bytes by the
    // page size.
    return fields[1].getLargeIntValue() * sysconf(_SC_PAGESIZE);
}

class RealWindowLifecycle : public HostedEditorWindow
{
protected:
    // A host's audio thread: blocks of noise at the real-time pace, with every parameter but
    // bypass moving as automation does.
    void startPlaying()
    {
        playing = true;
        audioThread = std::thread(
            [this]
            {
                juce::Random random(7);
                juce::AudioBuffer<float> block(2, blockSize);
                auto parameters = BuiltPlugin::ourParameters(*instance);
                int count = 0;
                while (playing)
                {
                    // Parameters are taken in turn, one per block.
                    auto* parameter = parameters[count++ % parameters.size()];
                    if (parameter->getName(64) != "Bypass")
                        parameter->setValue(random.nextFloat());
                    HostedAudio::fillNoise(block, 0, blockSize, 0.25f, random);
                    HostedAudio::processBlock(*instance, block, 0, blockSize);
                    // A 5 ms pause between blocks sets the pace.
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            });
    }

    void stopPlaying()
    {
        // Clearing the flag ends the loop, so join returns. A thread that was never started is
        // skipped.
        playing = false;
        if (audioThread.joinable())
            audioThread.join();
    }

    void TearDown() override
    {
        stopPlaying();
        HostedEditorWindow::TearDown();
    }

    std::atomic<bool> playing{false};
    std::thread audioThread;
};

TEST_F(RealWindowLifecycle, OpeningAndClosingAHundredTimesWhilePlayingKeepsMemoryFlat)
{
    startPlaying();
    std::int64_t afterTen = 0;
    for (int cycle = 1; cycle <= 100; ++cycle)
    {
        closeEditor();
        openEditor(80);
        // The baseline comes after ten cycles, so allocations made by the first windows are not
        // counted as growth.
        if (cycle == 10)
            afterTen = residentBytes();
    }
    closeEditor();
    pump(200);
    const auto afterHundred = residentBytes();
    stopPlaying();

    // 8 MiB of growth is allowed over the last ninety cycles.
    const std::int64_t allowed = 8 * 1024 * 1024;
    EXPECT_LT(afterHundred - afterTen, allowed)
        << "resident memory grew from " << afterTen / 1024 << " KiB after 10 windows to "
        << afterHundred / 1024 << " KiB after 100";
}
} // namespace
