/*
 * Tests the preset file writer. It checks which names count as its own temporary files, and that
 * replace swaps a target's whole content for new bytes with no other file left behind. Refused or
 * failed writes must leave the old file as it was, and replaceIfUnchanged writes only while the
 * target still holds the bytes the caller expects. A temporary file counts as left over only once
 * it is more than a minute old. Each test works in its own TempFolder and compares the folder's
 * file names to show that no temporary file survives.
 */
#include "PresetTestSupport.h"
#include "presets/PresetFileWriter.h"

#include <gtest/gtest.h>

using presettest::fileNamesIn;
using presettest::TempFolder;

namespace
{
// Passed to every name check. The lower-case extension in one accepted row shows that the
// extension is matched without regard to case.
const juce::String extension = ".ZelkPreset";

// Only the text's bytes, without the terminating zero, so the block compares equal to file
// contents.
juce::MemoryBlock bytes(const char* text)
{
    return juce::MemoryBlock(text, std::strlen(text));
}

// Stays empty when the file cannot be read.
juce::MemoryBlock contentOf(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    return block;
}

struct NameCase
{
    const char* fileName;
    bool isTemp;

    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.fileName; }
};

class TempFileName : public ::testing::TestWithParam<NameCase>
{
};
} // namespace

TEST_P(TempFileName, MatchesOnlyOurTemporaryFiles)
{
    EXPECT_EQ(PresetFileWriter::isTempFileName(GetParam().fileName, extension), GetParam().isTemp)
        << GetParam().fileName;
}

// These rows accept a dot, a stem (which may be empty or itself contain _temp), then _temp, hex
// digits of either case and the extension. They reject a name with no digits, a non-hex digit, no
// leading dot, an upper-case TEMP or another extension.
INSTANTIATE_TEST_SUITE_P(
    Names, TempFileName,
    ::testing::Values(NameCase{".Bass_temp1a2b3c4d.ZelkPreset", true},
                      NameCase{".Bass_tempFFFF.zelkpreset", true},
                      NameCase{".My_temp_temp0.ZelkPreset", true}, NameCase{"._temp9.ZelkPreset", true},
                      NameCase{".Warm.ZelkPreset", false}, NameCase{".Bass_temp.ZelkPreset", false},
                      NameCase{".Bass_temp12g.ZelkPreset", false}, NameCase{"Bass_temp12.ZelkPreset", false},
                      NameCase{".Bass_TEMP12.ZelkPreset", false}, NameCase{".Bass_temp12.txt", false}));

TEST(PresetFileWriter, ReplacesTheWholeFileAndLeavesNoTemporaryFile)
{
    TempFolder folder;
    const auto target = folder.get().getChildFile("Bass.ZelkPreset");
    // The old content is longer than the new, so any leftover tail would show in the comparison
    // below.
    target.replaceWithText("an older and much longer content than the new one");

    EXPECT_TRUE(PresetFileWriter::replace(target, bytes("new")));
    EXPECT_EQ(contentOf(target), bytes("new"));
    // Only the target is left, so no temporary file from the write remains.
    EXPECT_EQ(fileNamesIn(folder.get()), juce::StringArray{"Bass.ZelkPreset"});
}

TEST(PresetFileWriter, RefusedOrFailedWritesKeepTheOldFile)
{
    TempFolder folder;
    const auto target = folder.get().getChildFile("Bass.ZelkPreset");
    target.replaceWithText("old");

    // An empty block is refused rather than written, and a target whose folder does not exist
    // fails.
    EXPECT_FALSE(PresetFileWriter::replace(target, {}));
    EXPECT_FALSE(PresetFileWriter::replace(folder.get().getChildFile("missing/Bass.ZelkPreset"), bytes("x")));

    // A folder in the target's place cannot be replaced by a file.
    const auto blocked = folder.get().getChildFile("Blocked.ZelkPreset");
    // create() on the child also makes its missing parent, so the target name becomes a folder.
    blocked.getChildFile("inside").create();
    EXPECT_FALSE(PresetFileWriter::replace(blocked, bytes("x")));
    // The failed replace leaves that folder and its contents untouched.
    EXPECT_TRUE(blocked.getChildFile("inside").existsAsFile());

    EXPECT_EQ(contentOf(target), bytes("old"));
    // Three failed writes later, the old content is intact and no temporary file is left.
    EXPECT_EQ(fileNamesIn(folder.get()), juce::StringArray{"Bass.ZelkPreset"});
}

TEST(PresetFileWriter, DoesNotOverwriteAFileThatChangedSinceItWasRead)
{
    TempFolder folder;
    const auto target = folder.get().getChildFile("Bass.ZelkPreset");
    target.replaceWithText("saved by another instance");

    // The third argument stands for what the caller read earlier. It differs from the disk
    // content, so the call reports targetChanged and writes nothing.
    EXPECT_EQ(PresetFileWriter::replaceIfUnchanged(target, bytes("edited copy"), bytes("what was read")),
              PresetFileWriter::Result::targetChanged);
    EXPECT_EQ(contentOf(target), bytes("saved by another instance"));

    // Once the expected bytes match what is on disk, the write goes through.
    EXPECT_EQ(PresetFileWriter::replaceIfUnchanged(target, bytes("edited copy"),
                                                   bytes("saved by another instance")),
              PresetFileWriter::Result::written);
    EXPECT_EQ(contentOf(target), bytes("edited copy"));
    EXPECT_EQ(fileNamesIn(folder.get()), juce::StringArray{"Bass.ZelkPreset"});
}

TEST(PresetFileWriter, TemporaryFilesCountAsLeftOverAfterAMinute)
{
    TempFolder folder;
    const auto temp = folder.get().getChildFile(".Bass_temp1f.ZelkPreset");
    temp.replaceWithText("x");
    const auto now = juce::Time::getCurrentTime();

    // At 59 seconds old the file is not yet left over; at 61 seconds it is.
    temp.setLastModificationTime(now - juce::RelativeTime::seconds(59));
    EXPECT_FALSE(PresetFileWriter::isLeftOverTempFile(temp, extension, now));

    temp.setLastModificationTime(now - juce::RelativeTime::seconds(61));
    EXPECT_TRUE(PresetFileWriter::isLeftOverTempFile(temp, extension, now));

    // A dot file without the temporary pattern is a user's preset, however old it is.
    const auto userPreset = folder.get().getChildFile(".Warm.ZelkPreset");
    userPreset.replaceWithText("x");
    userPreset.setLastModificationTime(now - juce::RelativeTime::days(30));
    EXPECT_FALSE(PresetFileWriter::isLeftOverTempFile(userPreset, extension, now));
}
