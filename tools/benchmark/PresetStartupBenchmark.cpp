// Wall time of constructing a processor over a full preset folder: what every instance of a
// project costs on the host's thread when the project opens. The folder holds the Default and
// presets:N - 1 more whose index and name entries are already right, so no file is rewritten and
// the time is the listing, the ordering and the reading of each file.
//
//   build/tools/ZelkBenchmark --benchmark_filter=presetStartup

#include "platform/DocumentsFolder.h"
#include "presets/PresetFiles.h"
#include "processor/GlobalKeys.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// Points the preset store at a folder of its own while it lives, so that the processor cases of
// the benchmark keep their small store.
class PresetFolderOfItsOwn
{
public:
    PresetFolderOfItsOwn()
    {
        folder = juce::File::createTempFile("zelk-preset-startup");
        folder.createDirectory();
        platform::setCommonDocumentsFolderOverride(folder);
    }

    ~PresetFolderOfItsOwn()
    {
        platform::setCommonDocumentsFolderOverride({});
        folder.deleteRecursively();
    }

    PresetFolderOfItsOwn(const PresetFolderOfItsOwn&) = delete;
    PresetFolderOfItsOwn& operator=(const PresetFolderOfItsOwn&) = delete;

private:
    juce::File folder;
};

// Fills the store with numPresets presets (the Default among them) and runs one start-up pass over
// them, which writes each file's index and name once.
void fillPresetFolder(int numPresets)
{
    auto first = std::make_unique<PluginProcessor>();
    juce::MemoryBlock state;
    first->getStateInformation(state);

    // Names in no particular order, some differing only in case, as users name their presets.
    juce::Random random(0x5eed1444);
    const char* stems[] = {"Bass", "bass", "Drums", "Vocal", "_Init", "Pad", "Master", "10 Kick"};
    for (int i = 1; i < numPresets; ++i)
    {
        const juce::String name = juce::String(stems[random.nextInt(juce::numElementsInArray(stems))]) + " " +
                                  juce::String(random.nextInt(1000000)) + " " + juce::String(i);
        PresetFiles::writePresetFile(first->presetsFolder.getChildFile(name + kPresetExtension), state);
    }

    first.reset();
    std::make_unique<PluginProcessor>();
}

void presetStartup(benchmark::State& state)
{
    const PresetFolderOfItsOwn store;
    const auto numPresets = static_cast<int>(state.range(0));
    fillPresetFolder(numPresets);

    for (auto _ : state)
    {
        auto processor = std::make_unique<PluginProcessor>();
        benchmark::DoNotOptimize(processor.get());
        if (processor->presetFiles.size() != numPresets)
        {
            state.SkipWithError("the preset folder does not hold the presets it was given");
            break;
        }
    }
}
} // namespace

BENCHMARK(presetStartup)
    ->ArgNames({"presets"})
    ->Arg(250)
    ->Arg(1000)
    ->Arg(2000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
