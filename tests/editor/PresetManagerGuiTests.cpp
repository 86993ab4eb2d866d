/*
 * Tests the preset panel against a real processor and a temporary presets folder that holds four
 * preset files. Each fixture test writes the four files, prepares a processor, optionally restores
 * a host state, then opens the panel. It drives the list, the step buttons, Save and Save As
 * through the test-access class. Results are read back from the processor's state entries, the
 * preset files and what the stub dialogs recorded. Parameterised suites cover stepping, failed
 * writes, refused names and places, and the actions that clear the red-dot marker. A few tests
 * need a display, and one plays audio on another thread while presets load.
 */
#include "editor/PresetManagerGui.h"
#include "presets/PresetFiles.h"
#include "processor/GlobalKeys.h"
#include "processor/PluginProcessor.h"
#include "tests/editor/PresetPanelTestSupport.h"
#include "tests/presets/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <map>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace presettest;
using namespace paneltest;
using Access = PresetManagerGuiTestAccess;

namespace
{
// Title and text the stub dialogs record when a write fails; the failed-save suite expects exactly
// this one pair and no other message.
const std::pair<juce::String, juce::String> saveErrorMessage{"Error whilst saving",
                                                             "Couldn't write to the specified file!"};

// Four presets told apart by their output level; the list shows them in this order.
struct StoredPreset
{
    const char* name;
    // Distinct for each preset, so reading the processor's output level after a load shows which
    // file was loaded.
    float outputDb;
};
// A preset's position here is its stored index, and the list's item id is that index plus one:
// Lead has index 2 and shows as id 3.
const StoredPreset storedPresets[] = {{"Default", 0.0f}, {"Bass", -3.0f}, {"Lead", 3.0f}, {"Pad", 6.0f}};

// Builds preset file content whose index entry carries a ".0" suffix, so index 1 is written as
// "1.0", with a cleared red-dot entry; Save As is expected to write its new index in the same
// form.
juce::MemoryBlock presetBlock(const juce::String& name, int index, float outputDb)
{
    return makeState({{"kx_zelk_presetindex", juce::String(index) + ".0"},
                      {"kx_zelk_presetname", name},
                      {"kx_zelk_reddotstate", "0"}},
                     "Zelk", outputDb);
}

// A state a host restores: the given preset index and name, an output level no preset file has.
constexpr float restoredOutputDb = 9.0f;
// Unlike a preset file, this state's index has no ".0" suffix and it has no red-dot entry; its 9
// dB output tells a test that no preset file has been loaded over it.
juce::MemoryBlock restoredState(int index, const juce::String& name)
{
    return makeState({{"kx_zelk_presetindex", juce::String(index)}, {"kx_zelk_presetname", name}}, "Zelk",
                     restoredOutputDb);
}

// Reads the whole file so folder snapshots can be compared byte for byte.
juce::MemoryBlock bytesOf(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    return block;
}

// Takes only the folder's direct files, without recursing, keyed by file name; subfolders are not
// part of the snapshot, so tests that create one check it separately.
std::map<juce::String, juce::MemoryBlock> folderContent(const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> content;
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*"))
        content[file.getFileName()] = bytesOf(file);
    return content;
}

// Returns NaN when the file cannot be read or has no output parameter, so an expectation on the
// level fails instead of matching a default such as 0.
float storedOutputOf(const juce::File& file)
{
    if (auto xml = readState(file))
        for (auto* child : xml->getChildWithTagNameIterator("PARAM"))
            if (child->getStringAttribute("id") == kOutputId)
                return static_cast<float>(child->getDoubleAttribute("value"));
    return std::nanf("");
}

// Gives each test a fresh temporary presets folder with the four stored presets, a prepared
// processor, and a panel that is created only when the test asks for it.
class PresetPanel : public ::testing::Test
{
protected:
    // The files are written before the processor exists, so anything the processor or the panel
    // reads from the folder sees all four.
    void SetUp() override
    {
        folder = documents.presetsFolder();
        folder.createDirectory();
        // Files are named after the presets, such as "Bass.ZelkPreset", and store their array
        // position as the index.
        for (int i = 0; i < 4; ++i)
            writePreset(folder, juce::String(storedPresets[i].name) + ".ZelkPreset",
                        presetBlock(storedPresets[i].name, i, storedPresets[i].outputDb));

        processor = std::make_unique<PluginProcessor>();
        processor->setRateAndBufferSizeDetails(48000.0, 256);
        processor->prepareToPlay(48000.0, 256);
    }

    // The panel goes first, then pending messages are pumped so anything it queued runs or is
    // dropped while the processor still exists; only then is the processor destroyed.
    void TearDown() override
    {
        panel.reset();
        pumpMessages(10);
        processor.reset();
    }

    // Hands the processor a state the way a host restores one, before or after the panel exists.
    void restore(int index, const juce::String& name)
    {
        const auto block = restoredState(index, name);
        processor->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    }

    // The default size is the panel's design size; pumping afterwards lets asynchronous set-up
    // finish before a test makes its assertions.
    void openPanel(int width = 450, int height = 38)
    {
        panel = std::make_unique<PresetManagerGui>(*processor);
        panel->setSize(width, height);
        pumpMessages();
    }

    juce::ComboBox& box() { return Access::box(*panel); }
    juce::File presetFile(const juce::String& name) const
    {
        return folder.getChildFile(name + ".ZelkPreset");
    }

    // Reads one of the extra entries in the processor's state, under the extra tag.
    juce::var stateEntry(const juce::String& key) { return processor->getStateProperty(key, kExtraTag); }
    // The red-dot entry is stored as a var, so casting it gives true for 1 and false for 0.
    bool markerShown() { return static_cast<bool>(stateEntry(kRedDotStateKey)); }
    // Sets the marker directly, the way a parameter change would, so tests can check which actions
    // clear it.
    void setMarker() { processor->setStateProperty(1, kRedDotStateKey, kExtraTag); }

    // Members are destroyed in reverse order, so the stub dialogs and the redirected documents
    // folder outlive the panel and the processor.
    ScopedStubDialogs dialogs;
    DocumentsInTempFolder documents;
    juce::File folder;
    std::unique_ptr<PluginProcessor> processor;
    std::unique_ptr<PresetManagerGui> panel;
};
} // namespace

//==============================================================================
TEST_F(PresetPanel, OpeningOverARestoredStateKeepsItUntilTheListIsOpened)
{
    // Index 2 with name Lead should select item id 3 without loading the Lead file, so the
    // restored 9 dB must survive opening the panel.
    restore(2, "Lead");
    openPanel();

    EXPECT_EQ(box().getSelectedId(), 3);
    EXPECT_EQ(box().getText(), "Lead");
    EXPECT_FLOAT_EQ(outputOf(*processor), restoredOutputDb);
    EXPECT_EQ(panel->presetChanged, 0);

    // Opening the list draws its items; from then on every selection loads.
    drawOpenListItem(*panel);
    // The notification is asynchronous, so the load happens only once messages are pumped. Id 4 is
    // Pad: 6 dB, stored index 3.
    box().setSelectedId(4, juce::sendNotificationAsync);
    pumpMessages();
    EXPECT_FLOAT_EQ(outputOf(*processor), 6.0f);
    EXPECT_EQ(box().getText(), "Pad");
    EXPECT_EQ(static_cast<int>(stateEntry(kPresetIndexKey)), 3);
    // The counter shows that exactly one preset change was announced, for the Pad load only.
    EXPECT_EQ(panel->presetChanged, 1);
}

TEST_F(PresetPanel, ChoosingTheSelectedItemAgainReloadsIt)
{
    openPanel();
    drawOpenListItem(*panel);
    // Loads Lead (id 3, 3 dB); the output is then moved away from it so a reload can be seen.
    box().setSelectedId(3, juce::sendNotificationAsync);
    pumpMessages();
    ASSERT_FLOAT_EQ(outputOf(*processor), 3.0f);

    setOutput(*processor, -7.0f);

    // Picking the selected item sends no change; its action is what reloads it.
    EXPECT_FALSE(actionOfItem(box(), 2));
    const auto action = actionOfItem(box(), 3);
    ASSERT_TRUE(action);
    // Posted through the message queue, as a menu runs an item's action after it closes, rather
    // than being called directly.
    juce::MessageManager::callAsync(action);
    pumpMessages();

    // Back at Lead's stored 3 dB, with the selection unchanged.
    EXPECT_FLOAT_EQ(outputOf(*processor), 3.0f);
    EXPECT_EQ(box().getSelectedId(), 3);
}

TEST_F(PresetPanel, ASelectionLoadsThePresetItShowsAfterAnotherInstanceAddedOneBeforeIt)
{
    openPanel();
    drawOpenListItem(*panel);

    // Another instance saves "Alpha", which sorts before Bass, while this list still shows Bass second.
    PresetFiles::writePresetFile(presetFile("Alpha"), presetBlock("Alpha", 9, -12.0f));

    // Id 2 still shows Bass. If the load went by position in the folder as it now stands, it would
    // pick Alpha at -12 dB; the expectations require Bass at -3 dB.
    box().setSelectedId(2, juce::sendNotificationAsync);
    pumpMessages();

    EXPECT_EQ(box().getText(), "Bass");
    EXPECT_FLOAT_EQ(outputOf(*processor), -3.0f);
    EXPECT_EQ(stateEntry(kPresetNameKey).toString(), "Bass");
}

//==============================================================================
struct StepCase
{
    const char* description;
    int startId;
    bool next;
    int expectedId; // 0: nothing happens
};

class PresetPanelStep : public PresetPanel, public ::testing::WithParamInterface<StepCase>
{
};

TEST_P(PresetPanelStep, MovesWithoutWrappingAndLoadsBeforeTheListWasOpened)
{
    // The parameter supplies the starting id, the direction, and the expected id, or 0 when the
    // step must do nothing.
    const auto& step = GetParam();
    // The list id maps to stored index id - 1: starting id 3 restores index 2, Lead.
    restore(step.startId - 1, storedPresets[step.startId - 1].name);
    openPanel();
    ASSERT_EQ(box().getSelectedId(), step.startId);

    // The list is never opened in this test, yet a step that moves must still load the preset.
    click(step.next ? Access::next(*panel) : Access::previous(*panel));

    if (step.expectedId == 0)
    {
        EXPECT_EQ(box().getSelectedId(), step.startId);
        EXPECT_FLOAT_EQ(outputOf(*processor), restoredOutputDb);
        // A step at an end of the list neither counts as touching the list nor announces a change,
        // and the restored 9 dB stays.
        EXPECT_EQ(Access::comboLAF(*panel).listTouched, 0);
        EXPECT_EQ(panel->presetChanged, 0);
    }
    else
    {
        EXPECT_EQ(box().getSelectedId(), step.expectedId);
        EXPECT_EQ(box().getText(), storedPresets[step.expectedId - 1].name);
        EXPECT_FLOAT_EQ(outputOf(*processor), storedPresets[step.expectedId - 1].outputDb);
        // A step that moves counts once as touching the list and loads that preset's level: from
        // id 3, Next gives id 4 and 6 dB.
        EXPECT_EQ(Access::comboLAF(*panel).listTouched, 1);
        EXPECT_EQ(panel->presetChanged, 1);
    }
}

// Covers both ends, where stepping must not wrap, and a move in each direction. Each case is named
// after its description.
INSTANTIATE_TEST_SUITE_P(Cases, PresetPanelStep,
                         ::testing::Values(StepCase{"PreviousOnTheFirst", 1, false, 0},
                                           StepCase{"NextOnTheLast", 4, true, 0},
                                           StepCase{"PreviousFromTheSecond", 2, false, 1},
                                           StepCase{"NextFromTheThird", 3, true, 4},
                                           StepCase{"NextFromTheFirst", 1, true, 2}),
                         [](const auto& testInfo) { return std::string(testInfo.param.description); });

//==============================================================================
TEST_F(PresetPanel, SaveRewritesTheShownPresetAfterAnotherInstanceAddedOneBeforeIt)
{
    // Bass, index 1, is the shown preset at the moment another instance changes the folder
    // underneath.
    restore(1, "Bass");
    openPanel();
    ASSERT_EQ(box().getText(), "Bass");

    // Another instance saves "Alpha", which sorts before Bass, and renumbers the files.
    PresetFiles::writePresetFile(presetFile("Alpha"), presetBlock("Alpha", 9, -12.0f));
    {
        // Constructing and destroying a second processor on the same folder is how the other
        // instance gets its chance to rewrite the files; the snapshot is taken afterwards, so only
        // this panel's save is compared.
        PluginProcessor otherInstance;
    }
    const auto before = folderContent(folder);

    setOutput(*processor, -9.0f);
    setMarker();
    // The marker is set first, so the test can check that saving clears it.
    click(Access::save(*panel));

    // Save writes the current state to the file whose name matches the shown preset. The name
    // stays Bass, and the red-dot entry is written as "0" even though the marker was on.
    EXPECT_FLOAT_EQ(storedOutputOf(presetFile("Bass")), -9.0f);
    EXPECT_EQ(valuesOf(presetFile("Bass"), "kx_zelk_presetname"), juce::StringArray{"Bass"});
    EXPECT_EQ(valuesOf(presetFile("Bass"), "kx_zelk_reddotstate"), juce::StringArray{"0"});
    // Every other file, Alpha included, must be byte-for-byte unchanged; a save that went by list
    // position would overwrite one of them.
    for (const auto& [name, bytes] : folderContent(folder))
    {
        if (name != "Bass.ZelkPreset")
        {
            EXPECT_EQ(bytes, before.at(name)) << name;
        }
    }

    EXPECT_FALSE(markerShown());
    EXPECT_EQ(panel->presetChanged, 1);
    EXPECT_TRUE(dialogs.get().errors.empty());
}

TEST_F(PresetPanel, SaveWithNothingSelectedWritesNothing)
{
    // Index 17 with an unknown name matches no file, so the list shows no selection, id 0.
    restore(17, "Gone");
    openPanel();
    ASSERT_EQ(box().getSelectedId(), 0);
    setMarker();
    const auto before = folderContent(folder);

    click(Access::save(*panel));

    // With nothing selected, Save leaves the folder, the marker and the change counter as they
    // were, and shows no error.
    EXPECT_EQ(folderContent(folder), before);
    EXPECT_TRUE(markerShown());
    EXPECT_EQ(panel->presetChanged, 0);
    EXPECT_TRUE(dialogs.get().errors.empty());
}

// Makes every write in the presets folder fail while it lives.
enum class WriteFailure
{
    // Makes the folder itself unwritable; this does not apply to the superuser, so that case is
    // skipped when running as root.
    readOnlyFolder,
    fileSizeLimit // as a full disk or a used-up quota would
};

// Sets up one kind of write failure for as long as the object lives and undoes it in the
// destructor, so the snapshot taken after its scope is read normally.
class BlockedWrites
{
public:
    BlockedWrites(WriteFailure failureToUse, const juce::File& folderToBlock)
        : failure(failureToUse), folder(folderToBlock)
    {
        if (failure == WriteFailure::readOnlyFolder)
        {
            // The second argument is false, so only the folder itself becomes read-only and the
            // files inside keep their permissions.
            folder.setReadOnly(true, false);
            return;
        }

        // With SIGXFSZ ignored, a write past the size limit fails with an error instead of ending
        // the test process; the old handler is kept for the destructor.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previousLimit);
        auto limited = previousLimit;
        // Only the soft limit is lowered, to 16 bytes, which is far smaller than a preset file, so
        // every write in the process fails partway through.
        limited.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &limited);
    }

    ~BlockedWrites()
    {
        if (failure == WriteFailure::readOnlyFolder)
        {
            folder.setReadOnly(false, false);
            return;
        }
        // Restores the limit before the handler, the reverse of the order in the constructor.
        setrlimit(RLIMIT_FSIZE, &previousLimit);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    WriteFailure failure;
    juce::File folder;
    // Filled and read only in the file-size case; the read-only case never touches these two
    // members.
    rlimit previousLimit{};
    void (*previousHandler)(int) = nullptr;
};

class PresetPanelFailedSave : public PresetPanel, public ::testing::WithParamInterface<WriteFailure>
{
};

TEST_P(PresetPanelFailedSave, ShowsTheMessageAndKeepsTheFileAndTheMarker)
{
    if (GetParam() == WriteFailure::readOnlyFolder && geteuid() == 0)
        GTEST_SKIP() << "a read-only folder does not stop the superuser";

    restore(1, "Bass");
    openPanel();
    setOutput(*processor, -9.0f);
    setMarker();
    const auto before = folderContent(folder);

    {
        // Writes are blocked only around the click; the folder comparison after the scope is made
        // with normal permissions and limits.
        const BlockedWrites blocked(GetParam(), folder);
        click(Access::save(*panel));
    }

    // Exactly one error, the write failure, and no second message.
    EXPECT_EQ(dialogs.get().errors, (std::vector{saveErrorMessage}));
    EXPECT_EQ(folderContent(folder), before);
    EXPECT_TRUE(markerShown());
    // A failed save must not announce a preset change or clear the marker.
    EXPECT_EQ(panel->presetChanged, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PresetPanelFailedSave,
                         ::testing::Values(WriteFailure::readOnlyFolder, WriteFailure::fileSizeLimit),
                         [](const auto& testInfo) {
                             return testInfo.param == WriteFailure::readOnlyFolder ? "ReadOnlyFolder"
                                                                                   : "FileSizeLimit";
                         });

//==============================================================================
TEST_F(PresetPanel, SaveAsAsksForAFileInThePresetsFolder)
{
    openPanel();
    click(Access::saveAs(*panel));

    ASSERT_EQ(dialogs.get().saveRequests.size(), 1u);
    const auto& request = dialogs.get().saveRequests.front();
    // The stub records the dialog's title, start folder and pattern instead of opening a dialog.
    EXPECT_EQ(request.title, "Save Current Preset");
    EXPECT_EQ(request.startFolder, folder);
    EXPECT_EQ(request.filePattern, "*.ZelkPreset");
}

class PresetPanelSaveAsNewName : public PresetPanel, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(PresetPanelSaveAsNewName, WritesListsSelectsAndLoadsTheNewPreset)
{
    restore(1, "Bass");
    openPanel();
    setOutput(*processor, -9.0f);
    setMarker();

    click(Access::saveAs(*panel));
    // The parameter is either "Keys" or "Keys.ZelkPreset"; both must end up as the same file.
    dialogs.answerSave(folder.getChildFile(GetParam()));
    pumpMessages();

    const auto saved = presetFile("Keys");
    ASSERT_TRUE(saved.existsAsFile());
    // A name typed without the extension gets it appended, so no bare "Keys" file is created.
    EXPECT_FALSE(folder.getChildFile("Keys").exists());
    EXPECT_FLOAT_EQ(storedOutputOf(saved), -9.0f);
    EXPECT_EQ(valuesOf(saved, "kx_zelk_presetname"), juce::StringArray{"Keys"});
    // The list becomes Default, Bass, Keys, Lead, Pad, so Keys is third: stored index 2, written
    // as "2.0", and list id 3.
    EXPECT_EQ(valuesOf(saved, "kx_zelk_presetindex"), juce::StringArray{"2.0"});
    EXPECT_EQ(valuesOf(saved, "kx_zelk_reddotstate"), juce::StringArray{"0"});

    EXPECT_EQ(box().getNumItems(), 5);
    EXPECT_EQ(box().getSelectedId(), 3);
    EXPECT_EQ(box().getText(), "Keys");
    EXPECT_EQ(static_cast<int>(stateEntry(kPresetIndexKey)), 2);
    EXPECT_EQ(stateEntry(kPresetNameKey).toString(), "Keys");
    // Saving as keeps the current -9 dB as the loaded state, and the written file has the red-dot
    // entry cleared.
    EXPECT_FLOAT_EQ(outputOf(*processor), -9.0f);
    EXPECT_FALSE(markerShown());
    // The processor's state-changed flag must be raised after Save As.
    EXPECT_TRUE(processor->stateChangedFlag.load());
    EXPECT_TRUE(dialogs.get().errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, PresetPanelSaveAsNewName, ::testing::Values("Keys.ZelkPreset", "Keys"),
                         [](const auto& testInfo) {
                             // Names the two cases after whether the typed name has a dot.
                             return juce::String(testInfo.param).contains(".") ? "WithExtension"
                                                                               : "WithoutExtension";
                         });

TEST_F(PresetPanel, SaveAsUnderAnExistingNameReplacesThatPreset)
{
    restore(1, "Bass");
    openPanel();
    setOutput(*processor, -9.0f);

    click(Access::saveAs(*panel));
    // Choosing an existing preset's file replaces its content instead of adding a file.
    dialogs.answerSave(presetFile("Lead"));
    pumpMessages();

    // Still four files; Lead now holds -9 dB, Bass keeps its stored -3 dB, and the list moves to
    // Lead, id 3.
    EXPECT_EQ(fileNamesIn(folder), (juce::StringArray{"Bass.ZelkPreset", "Default.ZelkPreset",
                                                      "Lead.ZelkPreset", "Pad.ZelkPreset"}));
    EXPECT_FLOAT_EQ(storedOutputOf(presetFile("Lead")), -9.0f);
    EXPECT_FLOAT_EQ(storedOutputOf(presetFile("Bass")), -3.0f);
    EXPECT_EQ(box().getSelectedId(), 3);
    EXPECT_EQ(box().getText(), "Lead");
}

TEST_F(PresetPanel, CancelledSaveAsChangesNothing)
{
    restore(1, "Bass");
    openPanel();
    setMarker();
    const auto before = folderContent(folder);

    click(Access::saveAs(*panel));
    // An empty file is how the stub reports a cancelled dialog.
    dialogs.answerSave({});
    pumpMessages();

    EXPECT_EQ(folderContent(folder), before);
    EXPECT_TRUE(markerShown());
    // A cancelled dialog leaves the folder, the marker and the current preset name as they were,
    // and shows no message.
    EXPECT_EQ(stateEntry(kPresetNameKey).toString(), "Bass");
    EXPECT_TRUE(dialogs.get().errors.empty());
}

struct RefusedName
{
    juce::String typed;  // the file name given in the save dialog
    juce::String name;   // the preset name it gives
    const char* because; // what the message says of it
};

class PresetPanelRefusedName : public PresetPanel, public ::testing::WithParamInterface<RefusedName>
{
};

// Each case gives a typed file name, the preset name the message quotes, and the reason it must
// give; nothing may be written and the marker must stay.
TEST_P(PresetPanelRefusedName, SaysWhyAndWritesNothing)
{
    const auto& c = GetParam();
    restore(1, "Bass");
    openPanel();
    setMarker();
    const auto before = folderContent(folder);

    click(Access::saveAs(*panel));
    dialogs.answerSave(folder.getChildFile(c.typed));
    pumpMessages();

    const std::pair<juce::String, juce::String> expected{
        "Error whilst saving", "Couldn't save the preset under the name \"" + c.name + "\".\n\n" + c.because};
    EXPECT_EQ(dialogs.get().errors, (std::vector{expected}));
    EXPECT_EQ(folderContent(folder), before);
    EXPECT_TRUE(markerShown());
    EXPECT_EQ(stateEntry(kPresetNameKey).toString(), "Bass");
}

const char* const refusedCharacters =
    "A preset name cannot contain any of these characters: / \\ : * ? \" < > |";
const char* const deviceName =
    "CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9 cannot be preset names, not "
    "even before a dot: Windows keeps them for its devices.";
const char* const endsBadly = "A preset name cannot end with a dot or a blank.";

// The extension is stripped before checking: ".ZelkPreset" leaves an empty name, "...ZelkPreset"
// leaves "..", and "LPT1.ZelkPreset" leaves LPT1. Device names are refused in any case and before
// any dot, as "nul.txt" shows. 245 single-byte letters are one over the limit. 123 copies of a
// two-byte UTF-8 character give 246 bytes, which is also too long although there are fewer
// characters. Cases are named by index, as several reasons repeat.
INSTANTIATE_TEST_SUITE_P(
    Names, PresetPanelRefusedName,
    ::testing::Values(
        RefusedName{".ZelkPreset", "", "A preset needs a name."}, RefusedName{"CON", "CON", deviceName},
        RefusedName{"nul.txt", "nul.txt", deviceName}, RefusedName{"LPT1.ZelkPreset", "LPT1", deviceName},
        RefusedName{"a:b", "a:b", refusedCharacters}, RefusedName{"what?", "what?", refusedCharacters},
        RefusedName{"pipe|name", "pipe|name", refusedCharacters},
        RefusedName{"tab\there", "tab\there",
                    "A preset name cannot contain tabs, line breaks or other control characters."},
        RefusedName{"ends with dot.", "ends with dot.", endsBadly},
        RefusedName{"ends with blank ", "ends with blank ", endsBadly},
        RefusedName{"...ZelkPreset", "..", "\".\" and \"..\" name folders and cannot be preset names."},
        RefusedName{
            ".Bass_temp1f2e", ".Bass_temp1f2e",
            "A name that begins with a dot and ends in _temp and a hexadecimal number is kept for the "
            "preset store's temporary files."},
        // 255 bytes for a file name, 11 of them for the extension.
        RefusedName{juce::String::repeatedString("x", 245), juce::String::repeatedString("x", 245),
                    "The name is too long: a preset name can have at most 244 letters from A to Z, or fewer "
                    "of other characters."},
        RefusedName{juce::String::repeatedString(juce::CharPointer_UTF8("\xc3\xa4"), 123),
                    juce::String::repeatedString(juce::CharPointer_UTF8("\xc3\xa4"), 123),
                    "The name is too long: a preset name can have at most 244 letters from A to Z, or fewer "
                    "of other characters."}),
    [](const auto& testInfo) { return "Case" + std::to_string(testInfo.index); });

TEST_F(PresetPanel, TheLongestNameTheStoreTakesIsSaved)
{
    restore(1, "Bass");
    openPanel();
    // 244 single-byte letters plus the 11-byte extension make 255 bytes, the most a file name may
    // have, so this name must be accepted.
    const auto longest = juce::String::repeatedString("x", 244);

    click(Access::saveAs(*panel));
    dialogs.answerSave(folder.getChildFile(longest));
    pumpMessages();

    EXPECT_TRUE(dialogs.get().errors.empty());
    EXPECT_TRUE(presetFile(longest).existsAsFile());
}

// A save dialog takes a name typed with a "/" for a folder, and lets the user go to other folders:
// a file that is not directly in the presets folder is refused with the reason, in the words of a
// name with such a character, and nothing is written there or in the presets folder.
struct RefusedPlace
{
    const char* description;
    // The file the dialog gives, from the presets folder and another folder.
    std::function<juce::File(const juce::File& presets, const juce::File& elsewhere)> chosen;
    // The name the message gives it.
    std::function<juce::String(const juce::File& presets, const juce::File& elsewhere)> name;
};

// Each test gets its own empty temporary folder, standing for a place outside the presets folder.
class PresetPanelRefusedPlace : public PresetPanel, public ::testing::WithParamInterface<RefusedPlace>
{
protected:
    const TempFolder elsewhere;
};

TEST_P(PresetPanelRefusedPlace, SaysWhyAndWritesNothing)
{
    restore(1, "Bass");
    openPanel();
    setOutput(*processor, -9.0f);
    setMarker();
    // The subfolder exists before the snapshot, so a write into it would not show in the top-level
    // comparison; it is checked for emptiness separately.
    folder.getChildFile("sub").createDirectory();
    const auto before = folderContent(folder);
    // The chosen file depends on the two folders of this run, so it is computed from the
    // parameter's function.
    const auto chosen = GetParam().chosen(folder, elsewhere.get());

    click(Access::saveAs(*panel));
    dialogs.answerSave(chosen);
    pumpMessages();

    // Refused places share the forbidden-character reason and then name the presets folder by its
    // full path.
    const std::pair<juce::String, juce::String> expected{
        "Error whilst saving", "Couldn't save the preset under the name \"" +
                                   GetParam().name(folder, elsewhere.get()) + "\".\n\n" + refusedCharacters +
                                   "\nPresets are kept in the presets folder:\n" + folder.getFullPathName()};
    EXPECT_EQ(dialogs.get().errors, (std::vector{expected}));
    // Mirrors how Save As names the file: the extension is appended only when the chosen name
    // lacks it.
    const auto target = chosen.getFileName().endsWith(".ZelkPreset")
                            ? chosen
                            : chosen.getSiblingFile(chosen.getFileName() + ".ZelkPreset");
    EXPECT_FALSE(target.exists());
    EXPECT_EQ(folderContent(folder), before);
    EXPECT_EQ(folder.getChildFile("sub").getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
    // "a/b" must not create a folder named "a" in the presets folder.
    EXPECT_FALSE(folder.getChildFile("a").exists());
    EXPECT_EQ(elsewhere.get().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
    EXPECT_TRUE(markerShown());
    EXPECT_EQ(stateEntry(kPresetNameKey).toString(), "Bass");
    // The panel stays on Bass, id 2, with its unsaved -9 dB.
    EXPECT_EQ(box().getSelectedId(), 2);
    EXPECT_FLOAT_EQ(outputOf(*processor), -9.0f);
}

// IntoAnotherFolder uses Lead's file name so that a wrongly redirected write would also show up as
// a change to the presets folder.
INSTANTIATE_TEST_SUITE_P(
    Places, PresetPanelRefusedPlace,
    ::testing::Values(
        RefusedPlace{"TypedWithASlash", [](auto& presets, auto&) { return presets.getChildFile("a/b"); },
                     [](auto&, auto&) { return juce::String("a/b"); }},
        RefusedPlace{"IntoASubfolder",
                     [](auto& presets, auto&) { return presets.getChildFile("sub/Keys.ZelkPreset"); },
                     [](auto&, auto&) { return juce::String("sub/Keys"); }},
        // Under the name of a preset of the presets folder, which must stay as it is.
        RefusedPlace{"IntoAnotherFolder",
                     [](auto&, auto& other) { return other.getChildFile("Lead.ZelkPreset"); },
                     [](auto&, auto& other) { return other.getChildFile("Lead").getFullPathName(); }},
        RefusedPlace{"IntoTheFolderAbove",
                     [](auto& presets, auto&) { return presets.getChildFile("../Keys"); },
                     [](auto& presets, auto&)
                     { return presets.getParentDirectory().getChildFile("Keys").getFullPathName(); }}),
    [](const auto& testInfo) { return std::string(testInfo.param.description); });

TEST_F(PresetPanel, ASaveDialogThatClosesAfterThePanelWritesNothing)
{
    openPanel();
    click(Access::saveAs(*panel));
    // The panel is destroyed while the Save As dialog is still waiting for an answer.
    panel.reset();
    pumpMessages();

    // An answer that arrives after the panel is gone must not write a file.
    dialogs.answerSave(presetFile("Late"));
    pumpMessages();

    EXPECT_FALSE(presetFile("Late").exists());
}

// JUCE's own dialogs, closed with the window while they are open. They need a display.
TEST(PresetDialogs, ClosingWithTheSaveDialogAndTheMessageOpenCallsNothingBack)
{
    // Skips when no X display is named or JUCE finds no primary display.
    if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty() ||
        juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display";
    ASSERT_TRUE(ignoreXErrors());

    bool calledBack = false;
    {
        PresetDialogs dialogs;
        // The callback only records that it ran; the test passes only if it never does.
        dialogs.chooseSaveFile("Save Current Preset",
                               juce::File::getSpecialLocation(juce::File::tempDirectory), "*.ZelkPreset",
                               [&calledBack](const juce::File&) { calledBack = true; });
        dialogs.showError("Error whilst saving", "Couldn't write to the specified file!");
        pumpMessages(300);
        // After the pump, one of the two dialogs must be showing modally.
        EXPECT_TRUE(juce::Component::getCurrentlyModalComponent() != nullptr);
    }
    // Leaving the scope destroys both open dialogs; pumping afterwards lets their closing finish
    // before the checks.
    pumpMessages(300);

    EXPECT_FALSE(calledBack);
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);
}

//==============================================================================
TEST_F(PresetPanel, ParameterChangesSetTheMarkerOnlyOnceThePanelIsASecondOld)
{
    openPanel();
    // This change comes right after the panel opened, so it must not set the marker even after the
    // long pump.
    setOutput(*processor, 1.0f);
    pumpMessages(2300);
    EXPECT_FALSE(markerShown());

    // By now the panel is past its first second, so this change must set the marker within the
    // next pump.
    setOutput(*processor, 2.0f);
    pumpMessages(1300);
    EXPECT_TRUE(markerShown());
}

TEST_F(PresetPanel, ClosingThePanelStopsTheMarker)
{
    openPanel();
    pumpMessages(1200);
    // The panel is destroyed after its first second, so any later change would be marked if
    // closing did not stop the marker.
    panel.reset();

    setOutput(*processor, 1.0f);
    pumpMessages(1300);
    EXPECT_FALSE(markerShown());
}

struct ClearingAction
{
    const char* description;
    std::function<void(PresetPanel&, PresetManagerGui&, ScopedStubDialogs&, const juce::File&)> run;
};

class PresetPanelMarker : public PresetPanel, public ::testing::WithParamInterface<ClearingAction>
{
public:
    // Runs the case's action with the fixture's panel, stub dialogs and presets folder.
    void run() { GetParam().run(*this, *panel, dialogs, folder); }
};

TEST_P(PresetPanelMarker, IsClearedByEverySaveAndLoad)
{
    restore(1, "Bass");
    openPanel();
    setMarker();
    // The processor's pending-modified flag is raised too, so the test checks that each action
    // clears both.
    processor->pendingModified.store(true);

    run();
    pumpMessages();

    EXPECT_FALSE(markerShown());
    EXPECT_FALSE(processor->pendingModified.load());
}

// Starting from Bass, Previous loads Default and Next loads Lead, so every action here both saves
// or loads and moves off a marked state.
INSTANTIATE_TEST_SUITE_P(
    Actions, PresetPanelMarker,
    ::testing::Values(
        ClearingAction{"Save", [](auto&, auto& panel, auto&, auto&) { click(Access::save(panel)); }},
        ClearingAction{"SaveAs",
                       [](auto&, auto& panel, auto& dialogs, auto& folder)
                       {
                           click(Access::saveAs(panel));
                           // Answered straight away inside the action; the test's pump then lets
                           // the save go through.
                           dialogs.answerSave(folder.getChildFile("Keys"));
                       }},
        ClearingAction{"Previous", [](auto&, auto& panel, auto&, auto&) { click(Access::previous(panel)); }},
        ClearingAction{"Next", [](auto&, auto& panel, auto&, auto&) { click(Access::next(panel)); }},
        ClearingAction{"SelectionAfterOpeningTheList",
                       [](auto&, auto& panel, auto&, auto&)
                       {
                           drawOpenListItem(panel);
                           // Drawing the open list first is what lets this selection load; id 4 is
                           // Pad.
                           Access::box(panel).setSelectedId(4, juce::sendNotificationAsync);
                       }}),
    [](const auto& testInfo) { return std::string(testInfo.param.description); });

TEST_F(PresetPanel, MarkerIsARedDotAFiftiethOfThePanelWideInItsCorner)
{
    openPanel(900, 76);
    // Snapshots without and with the marker; only the marker's pixels may differ.
    const auto without = panel->createComponentSnapshot(panel->getLocalBounds());
    setMarker();
    const auto with = panel->createComponentSnapshot(panel->getLocalBounds());

    // At a width of 900 the dot is 18 pixels across, so its centre (9, 9) must be pure opaque red.
    const int diameter = 900 / 50;
    EXPECT_EQ(with.getPixelAt(diameter / 2, diameter / 2), juce::Colour(0xffff0000));

    // Every pixel the dot changed lies inside its square.
    for (int y = 0; y < with.getHeight(); ++y)
        for (int x = 0; x < with.getWidth(); ++x)
        {
            if (with.getPixelAt(x, y) != without.getPixelAt(x, y))
            {
                // Any changed pixel outside the 18-pixel corner square fails at once and reports
                // its coordinates.
                ASSERT_TRUE(x <= diameter && y <= diameter) << x << ", " << y;
            }
        }
}

TEST_F(PresetPanel, ButtonsAndListSitWhereTheDesignPutsThem)
{
    // At twice the design frame every art pixel is one pixel.
    openPanel(450, 38);
    // Save sits at the left edge and Save As ends at the right edge, 380 + 70 = 450.
    EXPECT_EQ(Access::save(*panel).getBounds(), juce::Rectangle<int>(0, 0, 70, 38));
    EXPECT_EQ(Access::previous(*panel).getBounds(), juce::Rectangle<int>(76, 0, 22, 38));
    EXPECT_EQ(Access::next(*panel).getBounds(), juce::Rectangle<int>(353, 0, 22, 38));
    EXPECT_EQ(Access::saveAs(*panel).getBounds(), juce::Rectangle<int>(380, 0, 70, 38));
    // The list is 250 wide and centred: 225 - 125 puts its left edge at 100.
    EXPECT_EQ(box().getBounds(), juce::Rectangle<int>(225 - 125, 0, 250, 38));
}

//==============================================================================
// The main paths as a user takes them: the panel in a real window on the display, clicked with the
// pointer, the results read back from the processor and the preset files.
TEST_F(PresetPanel, StepPickAndSaveWithThePointerInARealWindow)
{
    // The test needs xdotool to click and Xvfb to provide a display, and is skipped when either is
    // missing.
    if (!isInstalled("xdotool") || !isInstalled("Xvfb"))
        GTEST_SKIP() << "needs xdotool and Xvfb";
#if defined(__SANITIZE_ADDRESS__)
    // The preset list's pop-up makes the X libraries, which JUCE loads at run time and unloads at
    // exit, keep allocations that the leak check then reports from an unmapped module, where no
    // suppression can name them. The plain build runs this test; the panel's code paths run here
    // headless in the tests above.
    GTEST_SKIP() << "the X libraries' own allocations cannot be told apart under the leak check";
#endif
    const PrivateDisplay display;
    // A display name must be available before any window can be placed.
    ASSERT_TRUE(display.getName().isNotEmpty());
    ASSERT_TRUE(ignoreXErrors());

    restore(0, "Default");
    openPanel(900, 76);
    // JUCE connects to a display once per process: when an earlier test in this process made it
    // look for one before ours existed, or connect elsewhere, the window cannot go on our display
    // (ctest runs every test in a process of its own).
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "JUCE found no display earlier in this process; run this test on its own";
    // The window is found on the display by this name.
    panel->setName("Zelk preset panel test");
    panel->setTopLeftPosition(40, 60);
    panel->addToDesktop(0);
    panel->setVisible(true);
    pumpMessages(400);

    if (!windowIsOnDisplay(panel->getName()))
        GTEST_SKIP() << "JUCE is connected to another display in this process; run this test on its own";

    // Next: the Bass preset loads at once, though the list was never opened.
    ASSERT_TRUE(clickOnScreen(Access::next(*panel).getScreenBounds().getCentre()));
    EXPECT_EQ(box().getText(), "Bass");
    EXPECT_FLOAT_EQ(outputOf(*processor), -3.0f);

    // The list opens as a window of its own; picking its fourth item loads Pad.
    ASSERT_TRUE(clickOnScreen(box().getScreenBounds().getCentre()));
    EXPECT_EQ(Access::comboLAF(*panel).listTouched, 1);
    juce::Component* list = nullptr;
    // The list's pop-up is taken to be the last desktop window that is showing and is not the
    // panel.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* window = juce::Desktop::getInstance().getComponent(i);
            window != panel.get() && window->isShowing())
            list = window;
    ASSERT_NE(list, nullptr);
    // One child per preset; the fourth, index 3, is Pad.
    ASSERT_EQ(list->getNumChildComponents(), 4);
    ASSERT_TRUE(clickOnScreen(list->getChildComponent(3)->getScreenBounds().getCentre()));
    EXPECT_EQ(box().getText(), "Pad");
    EXPECT_FLOAT_EQ(outputOf(*processor), 6.0f);

    // Save writes the shown preset.
    setOutput(*processor, -9.0f);
    // Save writes Pad, the shown preset, and leaves Lead at its stored 3 dB.
    ASSERT_TRUE(clickOnScreen(Access::save(*panel).getScreenBounds().getCentre()));
    EXPECT_FLOAT_EQ(storedOutputOf(presetFile("Pad")), -9.0f);
    EXPECT_FLOAT_EQ(storedOutputOf(presetFile("Lead")), 3.0f);

    // Save As opens the save dialog.
    ASSERT_TRUE(clickOnScreen(Access::saveAs(*panel).getScreenBounds().getCentre()));
    // The stub records the request instead of opening a dialog.
    EXPECT_EQ(dialogs.get().saveRequests.size(), 1u);
}

//==============================================================================
// The host keeps playing while the user steps through presets: every load re-prepares the chain on
// the message thread while blocks run, as the plug-in wrappers run them, under the callback lock.
TEST(PresetPanelConcurrency, LoadsWhilePlaying)
{
    // Builds the same folder and processor as the fixture, without it, so the panel and the audio
    // thread share one processor.
    const ScopedStubDialogs dialogs;
    const DocumentsInTempFolder documents;
    const auto folder = documents.presetsFolder();
    folder.createDirectory();
    for (int i = 0; i < 4; ++i)
        writePreset(folder, juce::String(storedPresets[i].name) + ".ZelkPreset",
                    presetBlock(storedPresets[i].name, i, storedPresets[i].outputDb));

    PluginProcessor processor;
    processor.setRateAndBufferSizeDetails(48000.0, 256);
    processor.prepareToPlay(48000.0, 256);

    std::atomic<bool> playing{true};
    std::atomic<bool> outputStayedFinite{true};
    std::atomic<int> blocks{0};
    // Plays blocks in a loop until told to stop, as a host would, and checks every output sample.
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 256);
            juce::MidiBuffer midi;
            int sample = 0;
            while (playing.load())
            {
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        buffer.setSample(channel, i, 0.5f * std::sin(0.05f * static_cast<float>(sample + i)));
                sample += buffer.getNumSamples();
                {
                    // Takes the processor's callback lock around each block, as plug-in wrappers
                    // do, so loads on the message thread are exercised under that lock.
                    const juce::ScopedLock lock(processor.getCallbackLock());
                    processor.processBlock(buffer, midi);
                }
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        if (!std::isfinite(buffer.getSample(channel, i)))
                            outputStayedFinite.store(false);
                ++blocks;
            }
        });

    {
        PresetManagerGui panel(processor);
        panel.setSize(450, 38);
        pumpMessages();
        // Each round steps from Default to Pad (6 dB) with three Nexts and back to Default (0 dB)
        // with three Previouses, all while blocks keep running.
        for (int round = 0; round < 4; ++round)
        {
            for (int i = 0; i < 3; ++i)
                click(Access::next(panel));
            EXPECT_FLOAT_EQ(outputOf(processor), 6.0f);
            for (int i = 0; i < 3; ++i)
                click(Access::previous(panel));
            EXPECT_FLOAT_EQ(outputOf(processor), 0.0f);
        }
    }

    // The panel is destroyed before playback stops; the thread is joined before its results are
    // read.
    playing.store(false);
    audio.join();
    EXPECT_TRUE(outputStayedFinite.load());
    // At least one block must have played, or the finiteness check would prove nothing.
    EXPECT_GT(blocks.load(), 0);
}
