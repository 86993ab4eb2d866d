/*
 * Tests the state block the processor saves and restores: a four-byte magic, a little-endian
 * length, XML text on one line and a trailing zero byte. Helpers take a fresh processor's block,
 * edit its XML and write it back, and parameterised suites feed well-formed and damaged blocks to
 * check that a restore either replaces the state wholly or changes nothing. Further tests cover
 * state properties keyed by id, the modified marker driven by timerCallback and pendingModified,
 * and a host thread saving while another thread writes properties. Every fixture builds processors
 * inside a temporary Documents folder.
 */
#include "../presets/PresetTestSupport.h"
#include "processor/GlobalKeys.h"
#include "processor/PluginProcessor.h"
#include "support/ProcessorState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using presettest::DocumentsInTempFolder;

namespace
{
float valueOf(PluginProcessor& processor, const juce::String& id)
{
    // The value is in the parameter's own range; id must exist, as the pointer is used unchecked.
    return processor.valueTreeState.getRawParameterValue(id)->load();
}

// A state block of a fresh processor with its XML edited.
juce::MemoryBlock editedState(const std::function<void(juce::XmlElement&)>& edit)
{
    // Starting from a fresh processor means every parameter already has its PARAM child for the
    // edit to change.
    PluginProcessor source;
    auto xml = StateBlock::parse(stateOf(source));
    edit(*xml);
    return StateBlock::write(*xml);
}

// Linear search over the PARAM children by their id attribute; it returns nullptr when none
// matches, and callers here dereference the result unchecked.
juce::XmlElement* paramChild(juce::XmlElement& root, const juce::String& id)
{
    for (auto* child : root.getChildWithTagNameIterator("PARAM"))
        if (child->getStringAttribute("id") == id)
            return child;
    return nullptr;
}

// rootTag defaults to the normal root, so passing another tag tests only how the root name is
// matched.
juce::MemoryBlock withOutputAt(const juce::String& valueText, const juce::String& rootTag = "Zelk")
{
    return editedState(
        [&](juce::XmlElement& root)
        {
            root.setTagName(rootTag);
            paramChild(root, kOutputId)->setAttribute("value", valueText);
        });
}

class StateTest : public ::testing::Test
{
protected:
    // Holding the temporary Documents folder in the fixture keeps every processor a test builds
    // from reading or writing the user's real presets.
    DocumentsInTempFolder documents;
};
} // namespace

TEST_F(StateTest, BlockIsMagicLengthXmlAndZero)
{
    PluginProcessor processor;
    // The 38 bytes already in the block show that saving replaces the content rather than
    // appending to it.
    juce::MemoryBlock block("previous content that must be replaced", 38);
    processor.getStateInformation(block);

    // Nine bytes are four of magic, four of length and the final zero, so anything above that
    // holds at least one byte of XML.
    ASSERT_GT(block.getSize(), 9u);
    const auto* bytes = static_cast<const char*>(block.getData());
    EXPECT_EQ(std::string(bytes, 4), "VC2!");
    // The length counts only the XML: a 500-byte block stores 491.
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes + 4), block.getSize() - 9);
    EXPECT_EQ(bytes[block.getSize() - 1], 0);

    // The text starts after the eight-byte header and stops before the trailing zero.
    const juce::String text(juce::CharPointer_UTF8(bytes + 8), block.getSize() - 9);
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Zelk>")) << text;
    EXPECT_FALSE(text.containsAnyOf("\r\n"));
    EXPECT_TRUE(text.contains("<PARAM id=\"kx_zelk_output_sldr\" value=\"0.0\"/>")) << text;
}

TEST_F(StateTest, RoundTripIsByteIdenticalAndCarriesSettings)
{
    PluginProcessor first;
    // setValueNotifyingHost takes a normalised value, so 4.5 is first mapped through the
    // parameter's range.
    first.valueTreeState.getParameter(kOutputId)->setValueNotifyingHost(
        first.valueTreeState.getParameterRange(kOutputId).convertTo0to1(4.5f));
    first.setStateProperty("newtheme", kThemeKey, kExtraTag);
    first.setStateProperty(3, kPresetIndexKey, kExtraTag);
    const auto block = stateOf(first);

    PluginProcessor second;
    setState(second, block);
    // A byte-identical re-save shows the restore lost and reordered nothing.
    EXPECT_EQ(stateOf(second), block);
    EXPECT_FLOAT_EQ(valueOf(second, kOutputId), 4.5f);
    EXPECT_EQ(second.getStateProperty(kThemeKey, kExtraTag).toString(), "newtheme");

    // The XML keeps text only: an int setting comes back as its text.
    const auto index = second.getStateProperty(kPresetIndexKey, kExtraTag);
    // Although 3 was set as an int, it is read back as text after the XML round trip, and the cast
    // still yields 3.
    EXPECT_TRUE(index.isString());
    EXPECT_EQ(static_cast<int>(index), 3);
}

namespace
{
// A block case: name labels the test and printing, make builds the block when the test runs, and
// accepted says whether the restore should take effect.
struct BlockCase
{
    const char* name;
    std::function<juce::MemoryBlock()> make;
    bool accepted;

    friend void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }
};

juce::MemoryBlock withLengthField(juce::MemoryBlock block, juce::uint32 length)
{
    // The length is stored little-endian at offset 4 whatever the host's byte order.
    const auto littleEndian = juce::ByteOrder::swapIfBigEndian(length);
    std::memcpy(static_cast<char*>(block.getData()) + 4, &littleEndian, 4);
    return block;
}

juce::MemoryBlock cutTo(juce::MemoryBlock block, size_t size)
{
    // Shortening cuts off the end of the XML and the trailing zero.
    block.setSize(size);
    return block;
}

juce::MemoryBlock noise()
{
    juce::MemoryBlock block(2048);
    // A fixed seed gives the same noise on every run.
    juce::Random random(99);
    random.fillBitsRandomly(block.getData(), block.getSize());
    return block;
}

class StateBlockAcceptance : public StateTest, public ::testing::WithParamInterface<BlockCase>
{
};
} // namespace

TEST_P(StateBlockAcceptance, ReplacesTheStateOrChangesNothing)
{
    PluginProcessor processor;
    // Opening a transaction before the property change leaves one undoable step, which tells an
    // accepted restore (history cleared) from a refused one (history kept).
    processor.undoManager.beginNewTransaction();
    processor.setStateProperty("oldtheme", kThemeKey, kExtraTag);
    const auto before = stateOf(processor);

    setState(processor, GetParam().make());

    if (GetParam().accepted)
    {
        EXPECT_FLOAT_EQ(valueOf(processor, kOutputId), 6.0f);
        // Reading a key absent from the state returns this text, so the old theme set before the
        // restore is gone.
        EXPECT_EQ(processor.getStateProperty(kThemeKey, kExtraTag).toString(), "Invalid Tree!!");
        EXPECT_FALSE(processor.undoManager.canUndo());
    }
    else
    {
        EXPECT_EQ(stateOf(processor), before);
        EXPECT_TRUE(processor.undoManager.canUndo());
    }
}

// lowerCaseRoot and hugeLengthField being accepted show the root name matches regardless of case
// and the length field need not match the block size; a zero length, eight bytes, a 200-byte cut,
// another root, noise and an empty block are all refused.
INSTANTIATE_TEST_SUITE_P(
    Blocks, StateBlockAcceptance,
    ::testing::Values(BlockCase{"valid", [] { return withOutputAt("6.0"); }, true},
                      BlockCase{"lowerCaseRoot", [] { return withOutputAt("6.0", "zelk"); }, true},
                      BlockCase{"hugeLengthField",
                                [] { return withLengthField(withOutputAt("6.0"), 0x7fffffff); }, true},
                      BlockCase{"otherRoot", [] { return withOutputAt("6.0", "Zelk2"); }, false},
                      BlockCase{"eightBytes", [] { return cutTo(withOutputAt("6.0"), 8); }, false},
                      BlockCase{"lengthZero", [] { return withLengthField(withOutputAt("6.0"), 0); }, false},
                      BlockCase{"randomBytes", [] { return noise(); }, false},
                      BlockCase{"truncated", [] { return cutTo(withOutputAt("6.0"), 200); }, false},
                      BlockCase{"empty", [] { return juce::MemoryBlock(); }, false}),
    [](const ::testing::TestParamInfo<BlockCase>& param) { return std::string(param.param.name); });

namespace
{
struct ValueCase
{
    const char* name;
    std::function<void(juce::XmlElement&)> edit;
    float expectedOutput;

    friend void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }
};

class DamagedParameterValues : public StateTest, public ::testing::WithParamInterface<ValueCase>
{
};

std::function<void(juce::XmlElement&)> outputText(const char* text)
{
    // Capturing the const char* is enough because every caller passes a string literal.
    return [text](juce::XmlElement& root) { paramChild(root, kOutputId)->setAttribute("value", text); };
}
} // namespace

TEST_P(DamagedParameterValues, LeaveEveryParameterValid)
{
    PluginProcessor processor;
    // Moving output away from its default first shows each damaged value falls back to the
    // default, not to the previous setting.
    setState(processor, withOutputAt("-7.5"));
    ASSERT_FLOAT_EQ(valueOf(processor, kOutputId), -7.5f);

    setState(processor, editedState(GetParam().edit));

    EXPECT_FLOAT_EQ(valueOf(processor, kOutputId), GetParam().expectedOutput);
    for (auto* parameter : processor.getParameters())
    {
        // The loop assumes every parameter is ranged; a value outside its range or non-finite
        // fails with that parameter's id.
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        const auto value = valueOf(processor, ranged->getParameterID());
        EXPECT_TRUE(std::isfinite(value)) << ranged->getParameterID();
        EXPECT_GE(value, ranged->getNormalisableRange().start) << ranged->getParameterID();
        EXPECT_LE(value, ranged->getNormalisableRange().end) << ranged->getParameterID();
    }
}

// Out-of-range text clamps to the nearest end, 99 to 12 and -1e30 to -12, while unreadable,
// non-finite, empty or missing values give the default 0.
INSTANTIATE_TEST_SUITE_P(
    Values, DamagedParameterValues,
    ::testing::Values(
        ValueCase{"aboveRange", outputText("99"), 12.0f},
        ValueCase{"belowRange", outputText("-1e30"), -12.0f},
        ValueCase{"notANumber", outputText("loud"), 0.0f}, ValueCase{"nan", outputText("nan"), 0.0f},
        ValueCase{"infinity", outputText("inf"), 0.0f}, ValueCase{"empty", outputText(""), 0.0f},
        ValueCase{"valueMissing",
                  [](juce::XmlElement& root) { paramChild(root, kOutputId)->removeAttribute("value"); },
                  0.0f},
        ValueCase{"parameterMissing",
                  [](juce::XmlElement& root) { root.removeChildElement(paramChild(root, kOutputId), true); },
                  0.0f},
        ValueCase{"allParametersMissing", [](juce::XmlElement& root) { root.deleteAllChildElements(); },
                  0.0f}),
    [](const ::testing::TestParamInfo<ValueCase>& param) { return std::string(param.param.name); });

TEST_F(StateTest, StatePropertiesKeepOneEntryPerKey)
{
    PluginProcessor processor;
    setState(processor,
             editedState([](juce::XmlElement& root) { root.deleteAllChildElementsWithTagName("EXTRA"); }));

    // With every EXTRA child removed, the theme key reads as absent.
    EXPECT_EQ(processor.getStateProperty(kThemeKey, kExtraTag).toString(), "Invalid Tree!!");

    // Setting a different key must not bring the theme entry back.
    processor.setStateProperty(400, kWidthKey, kExtraTag);
    EXPECT_EQ(processor.getStateProperty(kThemeKey, kExtraTag).toString(), "Invalid Tree!!");

    processor.setStateProperty("oldtheme", kThemeKey, kExtraTag);
    processor.setStateProperty("newtheme", kThemeKey, kExtraTag);
    // Keys match regardless of case, so this upper-case key with a lower-case tag replaces the one
    // theme entry instead of adding a second.
    processor.setStateProperty("preset", "KX_ZELK_THEME_BTN", "extra");
    processor.setStateProperty(true, kIoMeterModeKey, kExtraTag);

    const auto& state = processor.valueTreeState.state;
    int themeEntries = 0;
    for (const auto& child : state)
        themeEntries += child["id"].toString().equalsIgnoreCase(kThemeKey) ? 1 : 0;
    EXPECT_EQ(themeEntries, 1);
    EXPECT_EQ(processor.getStateProperty(kThemeKey, kExtraTag).toString(), "preset");

    const auto width = processor.getStateProperty("KX_ZELK_WIDTH", kExtraTag);
    // Unlike a value that came back through the XML, a value set directly keeps its int type.
    EXPECT_TRUE(width.isInt());
    EXPECT_EQ(static_cast<int>(width), 400);
    EXPECT_TRUE(processor.getStateProperty(kIoMeterModeKey, kExtraTag).isBool());
}

TEST_F(StateTest, ModifiedMarkerFollowsPendingChanges)
{
    PluginProcessor processor;
    EXPECT_EQ(processor.getStateProperty(kRedDotStateKey, kExtraTag).toString(), "Invalid Tree!!");

    // With nothing pending, the timer leaves the marker absent.
    processor.timerCallback(PluginProcessor::modifiedMarkerTimerId);
    EXPECT_EQ(processor.getStateProperty(kRedDotStateKey, kExtraTag).toString(), "Invalid Tree!!");

    processor.pendingModified = true;
    processor.timerCallback(PluginProcessor::modifiedMarkerTimerId);
    // A pending change makes the timer set the marker to 1 and clear the flag, so the next tick
    // does nothing.
    EXPECT_EQ(static_cast<int>(processor.getStateProperty(kRedDotStateKey, kExtraTag)), 1);
    EXPECT_FALSE(processor.pendingModified.load());
}

using StateConcurrency = StateTest;

TEST_F(StateConcurrency, HostSavesWhileTheEditorWritesSettings)
{
    PluginProcessor processor;
    std::atomic<bool> done{false};
    std::atomic<int> unreadable{0};

    // The host thread saves repeatedly until the writer is done; any block that fails to parse
    // counts as unreadable.
    std::thread host(
        [&]
        {
            while (!done)
            {
                juce::MemoryBlock block;
                processor.getStateInformation(block);
                if (StateBlock::parse(block) == nullptr)
                    ++unreadable;
            }
        });

    for (int i = 0; i < 2000; ++i)
        processor.setStateProperty(i, "kx_zelk_test_" + juce::String(i % 50), kExtraTag);
    done = true;
    host.join();

    EXPECT_EQ(unreadable.load(), 0);
    // The last write to key 49 is i = 1999, since 1999 mod 50 is 49.
    EXPECT_EQ(static_cast<int>(processor.getStateProperty("kx_zelk_test_49", kExtraTag)), 1999);
}
