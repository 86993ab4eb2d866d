#include "PresetTestSupport.h"
#include "presets/PresetFiles.h"
#include "processor/GlobalKeys.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <vector>

// Things people leave in the shared presets folder under a preset's name. A new instance must
// start, and the entry must stay exactly as it was: a pipe would block the start-up pass for
// good, a device or a huge file would be read without end, and a link would be replaced by a
// copy of what it points at.

namespace fs = std::filesystem;
using namespace presettest;

namespace
{
struct OddEntry
{
    const char* name;
    std::function<void(const fs::path& entry, const fs::path& outside)> make;

    friend void PrintTo(const OddEntry& c, std::ostream* os) { *os << c.name; }
};

void writeBlock(const fs::path& path, const juce::MemoryBlock& block)
{
    juce::File(path.string()).replaceWithData(block.getData(), block.getSize());
}

class OddPresetEntry : public ::testing::TestWithParam<OddEntry>
{
};
} // namespace

TEST_P(OddPresetEntry, StartUpPassesItByAndLeavesItAsItWas)
{
    DocumentsInTempFolder documents;
    const fs::path presets = documents.presetsFolder().getFullPathName().toStdString();
    const fs::path outside =
        fs::path(documents.documentsFolder().getFullPathName().toStdString()) / "outside";
    fs::create_directories(presets);
    fs::create_directories(outside);
    writeBlock(presets / "Default.ZelkPreset", makeState({{"kx_zelk_presetindex", "0.0"}}, "Zelk", -3.0f));

    const auto entry = presets / "Bass.ZelkPreset";
    GetParam().make(entry, outside);
    const auto typeBefore = fs::symlink_status(entry).type();
    const auto linkBefore = typeBefore == fs::file_type::symlink ? fs::read_symlink(entry) : fs::path();
    const auto outsideContent = [&]
    {
        // Bytes, not a MemoryBlock: comparing two empty MemoryBlocks hands memcmp a null pointer.
        juce::MemoryBlock block;
        juce::File((outside / "Real.ZelkPreset").string()).loadFileAsData(block);
        const auto* bytes = static_cast<const unsigned char*>(block.getData());
        return std::vector<unsigned char>(bytes, bytes + block.getSize());
    };
    const auto outsideBefore = outsideContent();

    {
        PluginProcessor processor;
        EXPECT_FLOAT_EQ(processor.valueTreeState.getRawParameterValue(kOutputId)->load(), -3.0f);
        ASSERT_FALSE(processor.presetFiles.isEmpty());
        EXPECT_EQ(processor.presetFiles[0].getFileName(), "Default.ZelkPreset");
        for (int i = 0; i <= processor.presetFiles.size(); ++i)
            PresetFiles::loadFileData(processor.presetFiles, i);
        PresetFiles::writeGlobalThemeOption(processor.presetsFolder, "oldtheme");
    }

    EXPECT_EQ(fs::symlink_status(entry).type(), typeBefore);
    if (typeBefore == fs::file_type::symlink)
    {
        EXPECT_EQ(fs::read_symlink(entry), linkBefore);
    }
    EXPECT_EQ(outsideContent(), outsideBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, OddPresetEntry,
    ::testing::Values(
        OddEntry{"pipe", [](const fs::path& entry, const fs::path&) { mkfifo(entry.c_str(), 0644); }},
        OddEntry{"linkToADevice",
                 [](const fs::path& entry, const fs::path&) { fs::create_symlink("/dev/zero", entry); }},
        OddEntry{"hugeFile",
                 [](const fs::path& entry, const fs::path&)
                 {
                     writeBlock(entry, makeState({}));
                     fs::resize_file(entry, std::uintmax_t{3} << 30); // sparse: no disk used
                 }},
        OddEntry{"danglingLink", [](const fs::path& entry, const fs::path& outside)
                 { fs::create_symlink(outside / "Gone.ZelkPreset", entry); }},
        OddEntry{"linkToAPresetElsewhere",
                 [](const fs::path& entry, const fs::path& outside)
                 {
                     writeBlock(outside / "Real.ZelkPreset", makeState({{"kx_zelk_presetindex", "5.0"}}));
                     fs::create_symlink(outside / "Real.ZelkPreset", entry);
                 }},
        OddEntry{"folder", [](const fs::path& entry, const fs::path&) { fs::create_directory(entry); }}),
    [](const ::testing::TestParamInfo<OddEntry>& param) { return std::string(param.param.name); });

// A name that uses up the file system's 255 bytes leaves no room for the temporary file's usual
// name; the preset is still rewritten, through a shorter one.
TEST(PresetFiles, PresetWithTheLongestNameIsStillRewritten)
{
    DocumentsInTempFolder documents;
    const auto folder = documents.presetsFolder();
    folder.createDirectory();
    const auto name = juce::String::repeatedString("x", 255 - kPresetExtension.length());
    const auto file = folder.getChildFile(name + kPresetExtension);
    const auto state = makeState({});
    ASSERT_TRUE(file.create().wasOk());
    ASSERT_TRUE(juce::FileOutputStream(file).write(state.getData(), state.getSize()));

    PresetFiles::syncPresetNames({file});

    EXPECT_EQ(valuesOf(file, "kx_zelk_presetname"), juce::StringArray{name});
    EXPECT_EQ(fileNamesIn(folder), juce::StringArray{name + kPresetExtension});
}
