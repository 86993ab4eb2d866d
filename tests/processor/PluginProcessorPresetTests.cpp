/*
 * Tests how a newly built processor finds its presets folder under the user's Documents, creates
 * or reads the Default preset there, and takes its starting state from it. Each test prepares a
 * temporary home or Documents folder, constructs a processor, and then checks presetsFolder,
 * presetFiles, parameter values and the two snapshots stateOn and stateOff. The cases are an empty
 * home, a stored Default, a corrupt Default, a Default path blocked by a directory, no home at
 * all, and two instances built on separate threads. HOME and the working directory are changed
 * only around a scope that destroys the processor before they are restored.
 */
#include "../presets/PresetTestSupport.h"
#include "processor/GlobalKeys.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

using namespace presettest;

namespace
{
// Reads the parameter's atomic value in its own range, not normalised; the result is dereferenced
// unchecked, so id must name an existing parameter.
float valueOf(PluginProcessor& processor, const juce::String& id)
{
    return processor.valueTreeState.getRawParameterValue(id)->load();
}

// A state block cut short: its length field promises 48 bytes of XML.
juce::MemoryBlock garbage()
{
    static constexpr char truncated[] = "VC2!\x30\x00\x00\x00<Zelk><PAR";
    // Subtracting one drops the null the literal adds, so the block holds exactly the listed bytes
    // and no terminator.
    return juce::MemoryBlock(truncated, sizeof(truncated) - 1);
}

// The start-up pass creates the Default from the processor's own state; these tests give the
// Default other values to see where the new instance takes its state from.
juce::MemoryBlock defaultHolding(float outputDb, const Entries& extras)
{
    // The extras go into the block alongside the output value, so each test can choose the width,
    // preset index and similar entries the Default carries.
    return makeState(extras, "Zelk", outputDb);
}
} // namespace

TEST(PluginProcessorPresets, FirstStartInAnEmptyHomeCreatesAndLoadsTheDefault)
{
    TempFolder home;
    const auto oldHome = juce::SystemStats::getEnvironmentVariable("HOME", {});
    // The third argument overwrites any existing HOME, so the constructor's Documents lookup lands
    // in the temporary folder.
    setenv("HOME", home.get().getFullPathName().toRawUTF8(), 1);

    {
        // Inner scope: the processor is destroyed before HOME is restored below.
        PluginProcessor processor;
        const auto expected =
            home.get().getChildFile("Documents/Korvin Tessel/Zelk Qir EQ/Presets/Default.ZelkPreset");

        EXPECT_EQ(processor.presetsFolder, expected.getParentDirectory());
        // A single entry shows the start-up pass wrote only the Default and nothing else.
        ASSERT_EQ(processor.presetFiles.size(), 1);
        EXPECT_EQ(processor.presetFiles[0], expected);
        EXPECT_TRUE(isWellFormedBlock(PresetFiles::loadFileData(processor.presetFiles, 0)));
        EXPECT_EQ(valuesOf(expected, "kx_zelk_presetname"), juce::StringArray{"Default"});

        EXPECT_FALSE(processor.stateOn.isEmpty());
        // Both snapshots come from the same freshly loaded Default, and abState 0 selects the
        // first of them.
        EXPECT_EQ(processor.stateOn, processor.stateOff);
        EXPECT_EQ(processor.abState, 0);
        EXPECT_EQ(processor.getStateProperty(kPresetNameKey, kExtraTag).toString(), "Default");
        EXPECT_EQ(fileNamesIn(expected.getParentDirectory()), juce::StringArray{"Default.ZelkPreset"});
    }

    setenv("HOME", oldHome.toRawUTF8(), 1);
}

TEST(PluginProcessorPresets, NewInstanceStartsFromTheStoredDefault)
{
    DocumentsInTempFolder documents;
    const auto folder = documents.presetsFolder();
    folder.createDirectory();
    writePreset(folder, "Default.ZelkPreset",
                defaultHolding(-6.5f, {{"kx_zelk_width", "400.0"}, {"kx_zelk_presetindex", "0.0"}}));
    writePreset(folder, "Bass.ZelkPreset", defaultHolding(3.0f, {{"kx_zelk_presetindex", "0.0"}}));

    PluginProcessor processor;

    EXPECT_EQ(fileNames(processor.presetFiles), (juce::StringArray{"Default.ZelkPreset", "Bass.ZelkPreset"}));
    EXPECT_FLOAT_EQ(valueOf(processor, kOutputId), -6.5f);
    EXPECT_EQ(processor.getStateProperty(kWidthKey, kExtraTag).toString(), "400.0");
    // The start-up pass renumbers the index entry of each other file by its place in the list:
    // Bass sits at position 1 behind the Default, so its stored "0.0" becomes "1.0".
    EXPECT_EQ(valuesOf(folder.getChildFile("Bass.ZelkPreset"), "kx_zelk_presetindex"),
              juce::StringArray{"1.0"});
    EXPECT_EQ(processor.stateOn, processor.stateOff);
}

TEST(PluginProcessorPresets, CorruptDefaultKeepsTheParameterDefaults)
{
    DocumentsInTempFolder documents;
    const auto folder = documents.presetsFolder();
    folder.createDirectory();
    const auto corrupt = writePreset(folder, "Default.ZelkPreset", garbage());

    PluginProcessor processor;

    // Output 0 and low-pass 4 are the parameter defaults, so nothing was read from the damaged
    // file.
    EXPECT_FLOAT_EQ(valueOf(processor, kOutputId), 0.0f);
    EXPECT_FLOAT_EQ(valueOf(processor, kLpfId), 4.0f);
    juce::MemoryBlock current;
    processor.getStateInformation(current);
    EXPECT_EQ(processor.stateOn, current);
    EXPECT_EQ(processor.stateOff, current);

    juce::MemoryBlock onDisk;
    corrupt.loadFileAsData(onDisk);
    // The corrupt file is left byte for byte as written, not replaced by a new Default.
    EXPECT_EQ(onDisk, garbage());
}

TEST(PluginProcessorPresets, UnwritableDefaultLeavesTheSnapshotsEmpty)
{
    DocumentsInTempFolder documents;
    const auto folder = documents.presetsFolder();
    // Creating a file inside a child named like the Default makes that path a directory, so no
    // preset file can be written there.
    folder.getChildFile("Default.ZelkPreset").getChildFile("in the way").create();

    PluginProcessor processor;

    EXPECT_EQ(fileNames(processor.presetFiles), juce::StringArray{"Default.ZelkPreset"});
    EXPECT_FLOAT_EQ(valueOf(processor, kOutputId), 0.0f);
    // With no Default written or read, no snapshot is taken and both stay empty.
    EXPECT_TRUE(processor.stateOn.isEmpty());
    EXPECT_TRUE(processor.stateOff.isEmpty());
    EXPECT_TRUE(fileNamesIn(folder).isEmpty());
}

TEST(PluginProcessorPresets, NoDocumentsFolderRunsOnDefaultsAndWritesNothing)
{
    TempFolder workingDir;
    const auto oldHome = juce::SystemStats::getEnvironmentVariable("HOME", {});
    const auto oldCwd = juce::File::getCurrentWorkingDirectory();
    // Without HOME and with the working directory set to a temporary folder, any write through a
    // relative path would show up in that folder, which lines below check.
    unsetenv("HOME");
    workingDir.get().setAsCurrentWorkingDirectory();

    {
        PluginProcessor processor;
        // An empty File means no presets folder was chosen at all.
        EXPECT_EQ(processor.presetsFolder, juce::File());
        EXPECT_TRUE(processor.presetFiles.isEmpty());
        EXPECT_TRUE(processor.stateOn.isEmpty());
        EXPECT_FLOAT_EQ(valueOf(processor, kOutputId), 0.0f);
    }

    oldCwd.setAsCurrentWorkingDirectory();
    setenv("HOME", oldHome.toRawUTF8(), 1);
    EXPECT_TRUE(fileNamesIn(workingDir.get()).isEmpty());
    EXPECT_TRUE(workingDir.get().findChildFiles(juce::File::findDirectories, false).isEmpty());
}

TEST(PresetConcurrency, TwoInstancesConstructedAtOnceLoseNoPreset)
{
    DocumentsInTempFolder documents;
    const auto folder = documents.presetsFolder();
    folder.createDirectory();
    for (int i = 0; i < 8; ++i)
        writePreset(folder, "User " + juce::String(i) + ".ZelkPreset",
                    defaultHolding(static_cast<float>(i), {{"kx_zelk_presetindex", "0.0"}}));

    for (int round = 0; round < 3; ++round)
    {
        // Removing the Default each round makes both instances race to create it.
        folder.getChildFile("Default.ZelkPreset").deleteFile();
        std::unique_ptr<PluginProcessor> a, b;
        std::thread first([&] { a = std::make_unique<PluginProcessor>(); });
        std::thread second([&] { b = std::make_unique<PluginProcessor>(); });
        first.join();
        second.join();

        EXPECT_EQ(fileNames(a->presetFiles), fileNames(b->presetFiles));
        // Nine is the eight user presets plus the one Default, with no duplicate or lost file.
        EXPECT_EQ(a->presetFiles.size(), 9);
    }

    EXPECT_EQ(fileNamesIn(folder).size(), 9);
    for (int i = 0; i < 8; ++i)
    {
        const auto file = folder.getChildFile("User " + juce::String(i) + ".ZelkPreset");
        // Each file still holds its own first PARAM value, e.g. i = 3 gives "3.0", so no instance
        // overwrote one preset with another's state.
        EXPECT_EQ(readState(file)->getChildByName("PARAM")->getStringAttribute("value"),
                  juce::String(static_cast<double>(i), 1));
        // With the Default at position 0 each user file is renumbered one higher: "User 0" reads
        // "1.0" and "User 7" reads "8.0".
        EXPECT_EQ(valuesOf(file, "kx_zelk_presetindex"), juce::StringArray{juce::String(i + 1) + ".0"});
    }
}
