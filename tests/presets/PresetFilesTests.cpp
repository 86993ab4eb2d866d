/*
 * Tests the preset store: where its folder lies, and how the start-up steps list, create, order
 * and renumber preset files. It also covers how base names are compared and sorted, how preset
 * names and file names are derived, and how the theme option and default size are written into
 * existing presets. startUpPass runs the steps in the processor's order, each one taking the list
 * the one before returned. Tests that touch real folders redirect the documents folder to a
 * temporary one. Several set old modification times to show that an unchanged or unreadable file
 * is not rewritten.
 */
#include "PresetTestSupport.h"
#include "presets/PresetFiles.h"

#include <gtest/gtest.h>

#include <clocale>
#include <thread>

using namespace presettest;

namespace
{
juce::MemoryBlock contentOf(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    return block;
}

// Bytes that are not a readable preset. sizeof minus one drops only the terminating zero; the
// zeros inside are kept because the length is given explicitly.
juce::MemoryBlock garbage()
{
    const char bytes[] = "VC2!\x40\x00\x00\x00<Zelk><PARAM id=\"x\" val";
    return juce::MemoryBlock(bytes, sizeof(bytes) - 1);
}

// Gives the listing order without ensuring a default or writing any file.
juce::Array<juce::File> orderedList(const juce::File& presetsFolder)
{
    auto list = PresetFiles::listPresetFiles(presetsFolder, {});
    list = PresetFiles::moveDefaultFirst(list);
    return PresetFiles::sortByBaseName(list);
}

// The processor's construction order, with a state source standing in for the processor.
juce::Array<juce::File> startUpPass(const juce::File& presetsFolder, const juce::MemoryBlock& freshState)
{
    auto list = PresetFiles::listPresetFiles(presetsFolder, {});
    // The state is supplied through a callback, so it is only fetched when a default actually has
    // to be written.
    list = PresetFiles::ensureDefaultPreset([&freshState] { return freshState; }, presetsFolder, list);
    list = PresetFiles::moveDefaultFirst(list);
    list = PresetFiles::sortByBaseName(list);
    list = PresetFiles::syncPresetIndices(list);
    return PresetFiles::syncPresetNames(list);
}

// A fixed past time; a file that still carries it afterwards was not rewritten.
const juce::Time longAgo(2020, 0, 1, 12, 0);
} // namespace

TEST(PresetFiles, PresetsFolderLiesUnderTheDocumentsFolder)
{
    DocumentsInTempFolder documents;
    EXPECT_EQ(PresetFiles::getPresetsFolder(), documents.presetsFolder());
    // The presets folder is a fixed three-level path below the documents folder.
    EXPECT_EQ(PresetFiles::getPresetsFolder().getFullPathName(),
              documents.documentsFolder().getFullPathName() + "/Korvin Tessel/Zelk Qir EQ/Presets");
}

TEST(PresetFiles, FirstStartInAnEmptyHomeCreatesTheDefault)
{
    TempFolder home;
    const auto oldHome = juce::SystemStats::getEnvironmentVariable("HOME", {});
    const auto oldConfigHome = juce::SystemStats::getEnvironmentVariable("XDG_CONFIG_HOME", {});
    // HOME points at an empty temporary folder and XDG_CONFIG_HOME is unset, so the documents
    // folder resolves to HOME/Documents, which does not exist yet.
    setenv("HOME", home.get().getFullPathName().toRawUTF8(), 1);
    unsetenv("XDG_CONFIG_HOME");

    const auto presetsFolder = PresetFiles::getPresetsFolder();
    const auto state = makeState({{"kx_zelk_theme_btn", "newtheme"}}, "Zelk", 3.0f);
    const auto list = startUpPass(presetsFolder, state);
    // The environment is restored before any assertion, because a failing ASSERT would return
    // early and leave it changed. An empty old XDG_CONFIG_HOME is left unset.
    setenv("HOME", oldHome.toRawUTF8(), 1);
    if (oldConfigHome.isNotEmpty())
        setenv("XDG_CONFIG_HOME", oldConfigHome.toRawUTF8(), 1);

    const auto expected =
        home.get().getChildFile("Documents/Korvin Tessel/Zelk Qir EQ/Presets/Default.ZelkPreset");
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0], expected);
    // The default is written from the fresh state, and the name pass appends a name entry. No
    // index entry is added, because the state had none.
    EXPECT_EQ(readEntries(expected),
              (Entries{{"kx_zelk_theme_btn", "newtheme"}, {"kx_zelk_presetname", "Default"}}));
    // The parameter value 3.0f is stored as the text "3.0".
    EXPECT_EQ(readState(expected)->getChildByName("PARAM")->getStringAttribute("value"), "3.0");
    // The whole folder chain was created and holds only the default.
    EXPECT_EQ(fileNamesIn(expected.getParentDirectory()), juce::StringArray{"Default.ZelkPreset"});
}

TEST(PresetFiles, NoDocumentsFolderTurnsTheStoreOff)
{
    TempFolder workingDir;
    const auto oldHome = juce::SystemStats::getEnvironmentVariable("HOME", {});
    const auto oldCwd = juce::File::getCurrentWorkingDirectory();
    // With HOME unset and the working directory a scratch folder, the store has no folder. Every
    // step below must then do nothing.
    unsetenv("HOME");
    workingDir.get().setAsCurrentWorkingDirectory();

    const auto presetsFolder = PresetFiles::getPresetsFolder();
    bool stateAsked = false;
    auto list = PresetFiles::listPresetFiles(presetsFolder, {});
    list = PresetFiles::ensureDefaultPreset(
        [&stateAsked]
        {
            stateAsked = true;
            return makeState({});
        },
        presetsFolder, list);
    const bool themeStored = PresetFiles::writeGlobalThemeOption(presetsFolder, "oldtheme");
    const bool sizeStored = PresetFiles::writeDefaultSize(presetsFolder, 400.0f, 1033.0f);

    oldCwd.setAsCurrentWorkingDirectory();
    setenv("HOME", oldHome.toRawUTF8(), 1);

    // The empty File comes back, no state is requested, both option writes report failure, and
    // nothing appears in the working directory or at the filesystem root.
    EXPECT_EQ(presetsFolder, juce::File());
    EXPECT_TRUE(list.isEmpty());
    EXPECT_FALSE(stateAsked);
    EXPECT_FALSE(themeStored);
    EXPECT_FALSE(sizeStored);
    EXPECT_TRUE(fileNamesIn(workingDir.get()).isEmpty());
    EXPECT_FALSE(juce::File("/Korvin Tessel").exists());
}

TEST(PresetFiles, ListingOrderAndCleanUpOfAMixedFolder)
{
    DocumentsInTempFolder documents;
    const auto folder = documents.presetsFolder();
    folder.createDirectory();

    const auto now = juce::Time::getCurrentTime();
    // Chosen so that case, digits and the underscore all take part in the order.
    for (const auto* name : {"bass", "Bass 2", "_Init", "10 Drums", "Default"})
        writePreset(folder, juce::String(name) + ".ZelkPreset", makeState({}));
    // An upper-case extension still counts as a preset.
    writePreset(folder, "Loud.ZELKPRESET", makeState({}));
    const auto userDotFile = writePreset(folder, ".Warm.ZelkPreset", makeState({}));
    // A temporary file five minutes old is left over, and the start-up steps delete it.
    writePreset(folder, ".bass_temp3f9a0c.ZelkPreset", makeState({}))
        .setLastModificationTime(now - juce::RelativeTime::minutes(5));
    // A fresh temporary file is kept on disk but not listed.
    writePreset(folder, ".Bass 2_temp77.ZelkPreset", makeState({})); // another instance's write in flight
    folder.getChildFile("notes.txt").replaceWithText("not a preset");
    const auto corrupt = writePreset(folder, "Broken.ZelkPreset", garbage());
    // An unreadable file must keep both its bytes and its time, so the steps skip it without
    // rewriting it.
    corrupt.setLastModificationTime(longAgo);

    const auto list = startUpPass(folder, makeState({}));

    // The default comes first. The rest follow by case-blind key: '.' before digits, digits before
    // letters, '_' after letters, and a key before longer keys it begins. The unreadable file is
    // listed; notes.txt is not.
    EXPECT_EQ(
        fileNames(list),
        (juce::StringArray{"Default.ZelkPreset", ".Warm.ZelkPreset", "10 Drums.ZelkPreset", "bass.ZelkPreset",
                           "Bass 2.ZelkPreset", "Broken.ZelkPreset", "Loud.ZELKPRESET", "_Init.ZelkPreset"}));
    // On disk the old temporary file is gone and the fresh one remains.
    EXPECT_EQ(fileNamesIn(folder),
              (juce::StringArray{".Bass 2_temp77.ZelkPreset", ".Warm.ZelkPreset", "10 Drums.ZelkPreset",
                                 "Bass 2.ZelkPreset", "Broken.ZelkPreset", "Default.ZelkPreset",
                                 "Loud.ZELKPRESET", "_Init.ZelkPreset", "bass.ZelkPreset", "notes.txt"}));
    EXPECT_EQ(contentOf(corrupt), garbage());
    EXPECT_EQ(corrupt.getLastModificationTime(), longAgo);
    // A dot file's preset name keeps its leading dot.
    EXPECT_EQ(valuesOf(userDotFile, "kx_zelk_presetname"), juce::StringArray{".Warm"});
}

// The default is matched without regard to case. Since one exists, no state is requested and no
// second default is written, and moveDefaultFirst brings it to the front.
TEST(PresetFiles, LowerCaseDefaultCountsAsTheDefault)
{
    DocumentsInTempFolder documents;
    const auto folder = documents.presetsFolder();
    folder.createDirectory();
    writePreset(folder, "Aaa.ZelkPreset", makeState({}));
    writePreset(folder, "default.zelkpreset", makeState({}));

    bool stateAsked = false;
    auto list = PresetFiles::listPresetFiles(folder, {});
    list = PresetFiles::ensureDefaultPreset(
        [&stateAsked]
        {
            stateAsked = true;
            return makeState({});
        },
        folder, list);
    list = PresetFiles::moveDefaultFirst(list);

    EXPECT_FALSE(stateAsked);
    EXPECT_EQ(fileNames(list), (juce::StringArray{"default.zelkpreset", "Aaa.ZelkPreset"}));
}

TEST(PresetFiles, EmptyStateIsNeverWrittenAsTheDefault)
{
    DocumentsInTempFolder documents;
    const auto folder = documents.presetsFolder();

    // An empty state still gives a one-entry list holding the default's path, but no file is
    // written for it, so loading that entry yields nothing.
    const auto list = PresetFiles::ensureDefaultPreset([] { return juce::MemoryBlock(); }, folder, {});

    ASSERT_EQ(list.size(), 1);
    EXPECT_FALSE(list[0].exists());
    EXPECT_TRUE(PresetFiles::loadFileData(list, 0).isEmpty());
    EXPECT_TRUE(fileNamesIn(folder).isEmpty());
}

namespace
{
// Two keys and the expected sign of comparing a with b; each row is also checked with the keys
// swapped.
struct KeyOrderCase
{
    const char* a;
    const char* b;
    int expectedSign;

    friend void PrintTo(const KeyOrderCase& c, std::ostream* os) { *os << c.a << " vs " << c.b; }
};

class SortKeyOrder : public ::testing::TestWithParam<KeyOrderCase>
{
};
} // namespace

TEST_P(SortKeyOrder, ComparesCaseBlindWithUnderscoreAfterLetters)
{
    const auto& c = GetParam();
    // Reduces a comparison result to -1, 0 or 1, so only its sign is tested.
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    EXPECT_EQ(sign(PresetFiles::compareSortKeys(juce::CharPointer_UTF8(c.a), juce::CharPointer_UTF8(c.b))),
              c.expectedSign)
        << c.a << " vs " << c.b;
    // Swapping the arguments must flip the sign; equal keys give 0 both ways.
    EXPECT_EQ(sign(PresetFiles::compareSortKeys(juce::CharPointer_UTF8(c.b), juce::CharPointer_UTF8(c.a))),
              -c.expectedSign);
}

// A prefix sorts first, ASCII case is ignored, '.' and digits come before letters and '_' after
// them, and an empty key sorts first. The last row expects its two UTF-8 keys to compare unequal,
// with a after b.
INSTANTIATE_TEST_SUITE_P(Keys, SortKeyOrder,
                         ::testing::Values(KeyOrderCase{"bass", "Bass 2", -1},
                                           KeyOrderCase{"Bass", "bass", 0},
                                           KeyOrderCase{"10 Drums", "bass", -1},
                                           KeyOrderCase{"_Init", "Zed", 1}, KeyOrderCase{"_Init", "apple", 1},
                                           KeyOrderCase{"Bass 2", "Bassline", -1}, KeyOrderCase{"a", "", 1},
                                           KeyOrderCase{".Warm", "10 Drums", -1},
                                           KeyOrderCase{"\xc3\xa9t\xc3\xa9", "\xc3\x89t\xc3\xa9", 1}));

TEST(PresetFiles, SortDoesNotFollowTheLocale)
{
    const juce::String lower = juce::CharPointer_UTF8("\xc3\xa9t\xc3\xa9");
    const juce::String upper = juce::CharPointer_UTF8("\xc3\x89t\xc3\xa9");
    // The comparison is made before and after switching the C library locale; an equal result
    // shows the order does not depend on the locale.
    const auto before = PresetFiles::compareSortKeys(lower, upper);

    // The old locale name is copied first, because the pointer setlocale returns may be
    // overwritten by the next call.
    const std::string oldLocale = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr)
        GTEST_SKIP() << "no C.UTF-8 locale";
    const auto after = PresetFiles::compareSortKeys(lower, upper);
    std::setlocale(LC_ALL, oldLocale.c_str());

    EXPECT_EQ(before, after);
}

TEST(PresetFiles, SortWalksTheExactBubbleOrder)
{
    const auto listOf = [](std::initializer_list<const char*> names)
    {
        juce::Array<juce::File> list;
        for (const auto* name : names)
            list.add(juce::File("/p").getChildFile(juce::String(name) + ".ZelkPreset"));
        return list;
    };

    // Position 0 never moves; equal keys trade places on every comparison.
    EXPECT_EQ(fileNames(PresetFiles::sortByBaseName(listOf({"Zed", "b", "a"}))),
              fileNames(listOf({"Zed", "a", "b"})));
    // Three entries give a single pass with a single comparison. bass and Bass have equal keys, so
    // they swap, giving D, Bass, bass.
    EXPECT_EQ(fileNames(PresetFiles::sortByBaseName(listOf({"D", "bass", "Bass"}))),
              fileNames(listOf({"D", "Bass", "bass"})));
    // Five entries give three passes. In the first, _Init is swapped past each later entry to the
    // end. In the second, 10 Drums moves before bass. The third changes nothing.
    EXPECT_EQ(fileNames(PresetFiles::sortByBaseName(listOf({"D", "_Init", "bass", "10 Drums", "Bass 2"}))),
              fileNames(listOf({"D", "10 Drums", "bass", "Bass 2", "_Init"})));
    // One entry and an empty list come back unchanged.
    EXPECT_EQ(fileNames(PresetFiles::sortByBaseName(listOf({"Only"}))), fileNames(listOf({"Only"})));
    EXPECT_TRUE(PresetFiles::sortByBaseName({}).isEmpty());
}

// A long list full of names that differ only in case, in digits or by a prefix, where the walk
// decides the order of equal keys: it must come out exactly as the documented bubble walk leaves
// it, each comparison made afresh from the two paths.
TEST(PresetFiles, SortOfALongListFollowsTheBubbleWalkExactly)
{
    // Folds only a–z, so the reference order is case-blind for ASCII letters alone.
    const auto upper = [](juce::juce_wchar c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; };
    // The key is the text between the last '/' and the last '.', or the whole file name when no
    // dot follows the start. For example, 'Pad..ZelkPreset' gives 'Pad.'.
    const auto keyOf = [](const juce::File& file)
    {
        const auto path = file.getFullPathName();
        const int start = path.lastIndexOfChar('/') + 1;
        const int dot = path.lastIndexOfChar('.');
        return dot > start ? path.substring(start, dot) : path.substring(start);
    };
    // At the end of either string, a comes strictly before b only if a ended first and b did not.
    // Otherwise the first differing folded character decides.
    const auto sortsStrictlyBefore = [&](const juce::String& a, const juce::String& b)
    {
        for (int i = 0;; ++i)
        {
            if (i == a.length() || i == b.length())
                return i == a.length() && i < b.length();
            if (upper(a[i]) != upper(b[i]))
                return upper(a[i]) < upper(b[i]);
        }
    };

    // A fixed seed makes the list the same on every run.
    juce::Random random(0x5eed1404);
    const char* stems[] = {"bass", "Bass", "BASS", "bass 2", "Bass 10", "_init", "10 drums", "pad", "Pad."};
    juce::Array<juce::File> list;
    for (int i = 0; i < 300; ++i)
    {
        juce::String name = stems[random.nextInt(juce::numElementsInArray(stems))];
        if (random.nextBool())
            name << " " << random.nextInt(12);
        // Folders apart, so that files of equal keys can be told apart.
        list.add(juce::File("/p" + juce::String(i % 5)).getChildFile(name + ".ZelkPreset"));
    }

    // Reference walk: size minus two passes, each comparing neighbours from index 1 upward and
    // swapping unless strictly ordered. Index 0 is never touched.
    auto expected = list;
    for (int pass = 0; pass < expected.size() - 2; ++pass)
        for (int j = 2; j < expected.size(); ++j)
            if (!sortsStrictlyBefore(keyOf(expected[j - 1]), keyOf(expected[j])))
                expected.swap(j - 1, j);

    // Array equality compares full paths, so files with equal keys must also end up in exactly the
    // same places.
    EXPECT_EQ(PresetFiles::sortByBaseName(list), expected);
}

// The first name matching default case-blind trades places with index 0 rather than being
// inserted. A therefore lands where DEFAULT was, and the second default stays where it is.
TEST(PresetFiles, MoveDefaultFirstSwapsTheFirstDefaultToTheFront)
{
    const auto at = [](const char* name) { return juce::File("/p").getChildFile(name); };
    const juce::Array<juce::File> list{at("A.ZelkPreset"), at("B.ZelkPreset"), at("DEFAULT.ZelkPreset"),
                                       at("Default.ZelkPreset")};
    EXPECT_EQ(
        fileNames(PresetFiles::moveDefaultFirst(list)),
        (juce::StringArray{"DEFAULT.ZelkPreset", "B.ZelkPreset", "A.ZelkPreset", "Default.ZelkPreset"}));

    const juce::Array<juce::File> noDefault{at("B.ZelkPreset"), at("A.ZelkPreset")};
    // Without a default, the list comes back as it was.
    EXPECT_EQ(fileNames(PresetFiles::moveDefaultFirst(noDefault)), fileNames(noDefault));
}

namespace
{
// A path with the preset name and the sort key expected from it.
struct NameCase
{
    const char* path;
    const char* presetName;
    const char* sortKey;

    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.path; }
};

class PresetNames : public ::testing::TestWithParam<NameCase>
{
};
} // namespace

TEST_P(PresetNames, ComeFromTheFileName)
{
    const juce::String path = juce::CharPointer_UTF8(GetParam().path);
    EXPECT_EQ(PresetFiles::presetNameFromPath(path),
              juce::String(juce::CharPointer_UTF8(GetParam().presetName)));
    EXPECT_EQ(PresetFiles::sortKeyOfPath(path), juce::String(juce::CharPointer_UTF8(GetParam().sortKey)));
}

// The name drops only the last extension and keeps other dots. A bare extension gives an empty
// name but keeps the whole file name as its key; so does a path whose only dot is in a folder
// name.
INSTANTIATE_TEST_SUITE_P(
    Paths, PresetNames,
    ::testing::Values(NameCase{"/x/Default.ZelkPreset", "Default", "Default"},
                      NameCase{"/x/My.Bass.ZelkPreset", "My.Bass", "My.Bass"},
                      NameCase{"/x/.Warm.ZelkPreset", ".Warm", ".Warm"},
                      NameCase{"/x/\xc3\x84rger.ZelkPreset", "\xc3\x84rger", "\xc3\x84rger"},
                      NameCase{"Bass Boost.ZelkPreset", "Bass Boost", "Bass Boost"},
                      NameCase{"/x/.ZelkPreset", "", ".ZelkPreset"}, NameCase{"/x.y/abc", "", "abc"}));

TEST(PresetFiles, LoadFileDataGivesTheBytesOrNothing)
{
    TempFolder folder;
    const auto kept = writePreset(folder.get(), "A.ZelkPreset", makeState({}));
    const auto gone = folder.get().getChildFile("Gone.ZelkPreset");
    // Index 1 names a missing file, and -1 and 2 lie outside the list; each gives an empty block
    // instead of an error.
    const juce::Array<juce::File> list{kept, gone};

    EXPECT_EQ(PresetFiles::loadFileData(list, 0), makeState({}));
    EXPECT_TRUE(PresetFiles::loadFileData(list, 1).isEmpty());
    EXPECT_TRUE(PresetFiles::loadFileData(list, -1).isEmpty());
    EXPECT_TRUE(PresetFiles::loadFileData(list, 2).isEmpty());
}

// The index pass writes each file's list position with one decimal into every index entry the file
// already has, and adds none. The name pass replaces a name entry, whatever the case of its key,
// with the file's base name, and appends one when there is none.
TEST(PresetFiles, IndexAndNamePassesFollowTheList)
{
    TempFolder folder;
    const auto first = writePreset(folder.get(), "Default.ZelkPreset",
                                   makeState({{"kx_zelk_presetindex", "7"}, {"kx_zelk_presetname", "Old"}}));
    const auto twoIndices = writePreset(
        folder.get(), "Bass Boost.ZelkPreset",
        makeState(
            {{"kx_zelk_presetindex", "0"}, {"KX_ZELK_PRESETNAME", "Bass"}, {"kx_zelk_presetindex", "9"}}));
    const auto noEntries =
        writePreset(folder.get(), "Lead.ZelkPreset", makeState({{"kx_zelk_theme_btn", "oldtheme"}}));
    // A lower-case root tag is still accepted.
    const auto lowerRoot = writePreset(folder.get(), "Low.ZelkPreset", makeState({}, "zelk"));
    // A preset with a different root tag is left alone; its unchanged old time shows that it was
    // not rewritten.
    const auto foreign = writePreset(folder.get(), "Other.ZelkPreset", makeState({}, "Other"));
    foreign.setLastModificationTime(longAgo);

    auto list = PresetFiles::syncPresetIndices({first, twoIndices, noEntries, lowerRoot, foreign});
    list = PresetFiles::syncPresetNames(list);

    EXPECT_EQ(readEntries(first),
              (Entries{{"kx_zelk_presetindex", "0.0"}, {"kx_zelk_presetname", "Default"}}));
    EXPECT_EQ(readEntries(twoIndices), (Entries{{"kx_zelk_presetindex", "1.0"},
                                                {"KX_ZELK_PRESETNAME", "Bass Boost"},
                                                {"kx_zelk_presetindex", "1.0"}}));
    EXPECT_EQ(readEntries(noEntries),
              (Entries{{"kx_zelk_theme_btn", "oldtheme"}, {"kx_zelk_presetname", "Lead"}}));
    EXPECT_EQ(readEntries(lowerRoot), (Entries{{"kx_zelk_presetname", "Low"}}));
    EXPECT_EQ(foreign.getLastModificationTime(), longAgo);

    // Every rewritten file must still be a well-formed state block.
    for (const auto& file : {first, twoIndices, noEntries, lowerRoot})
        EXPECT_TRUE(isWellFormedBlock(contentOf(file))) << file.getFileName();
}

// Once a first pass has brought the folder up to date, a second pass and repeated theme and size
// writes must leave every file's time untouched.
TEST(PresetFiles, UnchangedFilesAreNotRewritten)
{
    DocumentsInTempFolder documents;
    const auto folder = documents.presetsFolder();
    folder.createDirectory();
    writePreset(folder, "Bass.ZelkPreset", makeState({{"kx_zelk_presetindex", "4"}}));
    startUpPass(folder, makeState({}));

    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*"))
        file.setLastModificationTime(longAgo);

    startUpPass(folder, makeState({}));
    // This first call may add the option to the files; times are reset afterwards, so only the
    // repeated call is checked.
    PresetFiles::writeGlobalThemeOption(folder, "preset");
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*"))
        file.setLastModificationTime(longAgo);
    PresetFiles::writeGlobalThemeOption(folder, "preset");
    PresetFiles::writeDefaultSize(folder, 400.0f, 1033.0f);
    folder.getChildFile("Default.ZelkPreset").setLastModificationTime(longAgo);
    PresetFiles::writeDefaultSize(folder, 400.0f, 1033.0f);

    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*"))
        EXPECT_EQ(file.getLastModificationTime(), longAgo) << file.getFileName();
    // The first pass added only the default, and no temporary file remains.
    EXPECT_EQ(fileNamesIn(folder), (juce::StringArray{"Bass.ZelkPreset", "Default.ZelkPreset"}));
}

TEST(PresetFiles, ThemeOptionGoesIntoEveryPreset)
{
    DocumentsInTempFolder documents;
    const auto folder = documents.presetsFolder();
    folder.createDirectory();
    const auto withOption =
        writePreset(folder, "A.ZelkPreset",
                    makeState({{"kx_zelk_globaltheme_opt", "newtheme"}, {"kx_zelk_presetname", "A"}}));
    const auto without = writePreset(folder, "B.ZelkPreset", makeState({{"kx_zelk_presetname", "B"}}));
    // An upper-case option key is not treated as the option, so a lower-case entry is added beside
    // it.
    const auto otherCase =
        writePreset(folder, "C.ZelkPreset", makeState({{"KX_ZELK_GLOBALTHEME_OPT", "newtheme"}}));
    const auto corrupt = writePreset(folder, "D.ZelkPreset", garbage());

    // The call reports success although one file could not be read.
    EXPECT_TRUE(PresetFiles::writeGlobalThemeOption(folder, "oldtheme"));

    // An existing option is updated in place, a missing one is appended after the other entries,
    // and the unreadable file keeps its bytes.
    EXPECT_EQ(readEntries(withOption),
              (Entries{{"kx_zelk_globaltheme_opt", "oldtheme"}, {"kx_zelk_presetname", "A"}}));
    EXPECT_EQ(readEntries(without),
              (Entries{{"kx_zelk_presetname", "B"}, {"kx_zelk_globaltheme_opt", "oldtheme"}}));
    EXPECT_EQ(readEntries(otherCase),
              (Entries{{"KX_ZELK_GLOBALTHEME_OPT", "newtheme"}, {"kx_zelk_globaltheme_opt", "oldtheme"}}));
    EXPECT_EQ(contentOf(corrupt), garbage());
}

namespace
{
// The default's entries before and after a size of 400 by 1033 is written.
struct SizeCase
{
    const char* name;
    Entries before;
    Entries after;

    friend void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }
};

class DefaultSize : public ::testing::TestWithParam<SizeCase>
{
};
} // namespace

TEST_P(DefaultSize, StoresTheGivenSizeInTheDefault)
{
    DocumentsInTempFolder documents;
    const auto folder = documents.presetsFolder();
    folder.createDirectory();
    const auto defaultFile = writePreset(folder, "Default.ZelkPreset", makeState(GetParam().before));
    const auto other = writePreset(folder, "Other.ZelkPreset", makeState({{"kx_zelk_width", "300.0"}}));

    EXPECT_TRUE(PresetFiles::writeDefaultSize(folder, 400.0f, 1033.0f));

    EXPECT_EQ(readEntries(defaultFile), GetParam().after);
    // Only the default receives the size; other presets keep their own width.
    EXPECT_EQ(readEntries(other), (Entries{{"kx_zelk_width", "300.0"}}));
}

// Present entries are updated where they stand with one decimal; missing ones are appended, width
// before height. In onlyHeight, the height is replaced in place and the width added after it.
INSTANTIATE_TEST_SUITE_P(
    SizeEntries, DefaultSize,
    ::testing::Values(
        SizeCase{
            "bothPresent",
            {{"kx_zelk_width", "265.5"}, {"kx_zelk_presetname", "Default"}, {"kx_zelk_height", "686.5"}},
            {{"kx_zelk_width", "400.0"}, {"kx_zelk_presetname", "Default"}, {"kx_zelk_height", "1033.0"}}},
        SizeCase{
            "neitherPresent",
            {{"kx_zelk_presetname", "Default"}},
            {{"kx_zelk_presetname", "Default"}, {"kx_zelk_width", "400.0"}, {"kx_zelk_height", "1033.0"}}},
        SizeCase{"onlyHeight",
                 {{"kx_zelk_height", "1.0"}},
                 {{"kx_zelk_height", "1033.0"}, {"kx_zelk_width", "400.0"}}}),
    [](const ::testing::TestParamInfo<SizeCase>& param) { return std::string(param.param.name); });

TEST(PresetFiles, DefaultSizeWithoutAReadableDefaultWritesNothing)
{
    DocumentsInTempFolder documents;
    const auto folder = documents.presetsFolder();
    folder.createDirectory();
    const auto other = writePreset(folder, "Other.ZelkPreset", makeState({}));
    // With no default file, the call reports failure.
    EXPECT_FALSE(PresetFiles::writeDefaultSize(folder, 400.0f, 1033.0f));

    const auto corruptDefault = writePreset(folder, "Default.ZelkPreset", garbage());
    // An unreadable default also fails, and neither file is touched.
    EXPECT_FALSE(PresetFiles::writeDefaultSize(folder, 400.0f, 1033.0f));

    EXPECT_EQ(contentOf(corruptDefault), garbage());
    EXPECT_EQ(contentOf(other), makeState({}));
}

TEST(PresetFiles, SaveRefusesAnEmptyBlockAndKeepsThePreset)
{
    TempFolder folder;
    const auto preset = writePreset(folder.get(), "Bass.ZelkPreset", makeState({}));

    // An empty block is refused, and the preset keeps its content.
    EXPECT_FALSE(PresetFiles::writePresetFile(preset, {}));
    EXPECT_EQ(contentOf(preset), makeState({}));

    const auto newer = makeState({{"kx_zelk_presetname", "Bass"}});
    // A non-empty block replaces the content, with no temporary file left behind.
    EXPECT_TRUE(PresetFiles::writePresetFile(preset, newer));
    EXPECT_EQ(contentOf(preset), newer);
    EXPECT_EQ(fileNamesIn(folder.get()), juce::StringArray{"Bass.ZelkPreset"});
}

namespace
{
struct TypedNameCase
{
    const char* name;
    bool accepted;

    friend void PrintTo(const TypedNameCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }
};

class TypedPresetName : public ::testing::TestWithParam<TypedNameCase>
{
};
} // namespace

TEST_P(TypedPresetName, NeverLeadsOutOfThePresetsFolder)
{
    TempFolder folder;
    // For any name that cannot be a single file inside the folder, the result is the empty File
    // rather than a path elsewhere.
    const auto file = PresetFiles::presetFileForName(folder.get(), juce::CharPointer_UTF8(GetParam().name));
    if (GetParam().accepted)
    {
        EXPECT_EQ(file.getParentDirectory(), folder.get());
        EXPECT_EQ(file.getFileName(), juce::String(juce::CharPointer_UTF8(GetParam().name)) + ".ZelkPreset");
    }
    else
    {
        EXPECT_EQ(file, juce::File()) << GetParam().name;
    }
}

// Names may begin with a dot or hold non-ASCII text. Rejected are empty and dot-only names, either
// path separator, an absolute path, a colon, control characters, a trailing dot, reserved device
// names with or without an extension, and the temporary-file form.
INSTANTIATE_TEST_SUITE_P(Names, TypedPresetName,
                         ::testing::Values(TypedNameCase{"Bass 2", true}, TypedNameCase{".Warm", true},
                                           TypedNameCase{"\xc3\x84rger", true}, TypedNameCase{"..", false},
                                           TypedNameCase{".", false}, TypedNameCase{"", false},
                                           TypedNameCase{"../Evil", false}, TypedNameCase{"a/b", false},
                                           TypedNameCase{"a\\b", false}, TypedNameCase{"/etc/passwd", false},
                                           TypedNameCase{"C:x", false}, TypedNameCase{"tab\there", false},
                                           TypedNameCase{"trailing.", false}, TypedNameCase{"CON", false},
                                           TypedNameCase{"lpt1.backup", false},
                                           TypedNameCase{".Warm_temp1f2e", false}));

TEST(PresetConcurrency, TwoStartUpsAtOnceLoseNoPresetAndLeaveNoTemporaryFile)
{
    DocumentsInTempFolder documents;
    const auto folder = documents.presetsFolder();
    folder.createDirectory();
    // Each preset carries its number as its parameter value and a stale index of 0, so a lost or
    // crossed write would show up.
    for (int i = 0; i < 12; ++i)
        writePreset(folder, "Preset " + juce::String(i) + ".ZelkPreset",
                    makeState({{"kx_zelk_presetindex", "0"}}, "Zelk", static_cast<float>(i)));

    for (int round = 0; round < 5; ++round)
    {
        // The default is removed before each round, so both threads race to create it and to
        // rewrite the indices.
        folder.getChildFile("Default.ZelkPreset").deleteFile();
        std::thread a([&] { startUpPass(folder, makeState({}, "Zelk", -1.0f)); });
        std::thread b([&] { startUpPass(folder, makeState({}, "Zelk", -2.0f)); });
        a.join();
        b.join();
    }

    const auto list = orderedList(folder);
    // Twelve presets plus one default: no file was lost and no temporary file was left.
    ASSERT_EQ(list.size(), 13);
    EXPECT_EQ(fileNamesIn(folder).size(), 13);
    for (int i = 0; i < 12; ++i)
    {
        const auto file = folder.getChildFile("Preset " + juce::String(i) + ".ZelkPreset");
        // The value i is stored as text with one decimal, so 3 reads back as "3.0".
        EXPECT_EQ(readState(file)->getChildByName("PARAM")->getStringAttribute("value"),
                  juce::String(static_cast<double>(i), 1));
        // The index entry must equal the file's position in the final listing, written as, for
        // example, "5.0".
        EXPECT_EQ(valuesOf(file, "kx_zelk_presetindex"),
                  juce::StringArray{juce::String(list.indexOf(file)) + ".0"});
    }
}
