/*
 * Checks StateBlock's byte format and which blocks its parser accepts. blockOf assembles a block
 * piece by piece (magic, length field, text, optional zero), so a case can state a length that
 * does not match its text. The tests compare the writer's output with a hand-built block byte for
 * byte and check that parsing and then writing reproduces the input. A parameterised table pairs
 * damaged, hostile and oversized blocks with whether parse must return a tree. Two further tests
 * cover invalid UTF-8 and a block cut off in the middle of a character.
 */
#include "presets/StateBlock.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// The length field is written as given, not derived from the text. MemoryOutputStream::writeInt
// stores it little-endian, which matches how isWellFormedBlock and the tests read it back.
juce::MemoryBlock blockOf(const juce::String& header, juce::uint32 lengthField, const juce::String& text,
                          bool trailingZero)
{
    juce::MemoryOutputStream out;
    out.write(header.toRawUTF8(), header.getNumBytesAsUTF8());
    out.writeInt(static_cast<int>(lengthField));
    out.write(text.toRawUTF8(), text.getNumBytesAsUTF8());
    if (trailingZero)
        out.writeByte(0);
    return out.getMemoryBlock();
}

juce::MemoryBlock blockWithText(const juce::String& text)
{
    return blockOf("VC2!", static_cast<juce::uint32>(text.getNumBytesAsUTF8()), text, true);
}

// The counted text holds a zero byte and then more bytes: reading stops at the zero.
juce::MemoryBlock blockWithJunkAfterZero(const juce::String& text)
{
    // The counted bytes are the text, its zero and "junk", which is why the length adds 5. A final
    // zero comes after them, so the parser must stop at the first zero.
    auto block = blockOf("VC2!", static_cast<juce::uint32>(text.getNumBytesAsUTF8() + 5), text, true);
    block.append("junk", 4);
    block.append("\0", 1);
    return block;
}

const juce::String validText =
    R"(<?xml version="1.0" encoding="UTF-8"?> <Zelk><PARAM id="a" value="1.0"/></Zelk>)";
} // namespace

TEST(StateBlock, WritesMagicLengthSingleLineTextAndZero)
{
    juce::XmlElement root("Zelk");
    auto* param = root.createNewChildElement("PARAM");
    param->setAttribute("id", "kx_zelk_output_sldr");
    param->setAttribute("value", 3.0);
    auto* extra = root.createNewChildElement("EXTRA");
    extra->setAttribute("id", "kx_zelk_presetname");
    extra->setAttribute("value", "Bass & Treble");

    const auto block = StateBlock::write(root);
    // The writer's expected form is one line: the declaration, a single space, then the elements
    // with no line breaks, "&" escaped as &amp; and 3.0 written as "3.0".
    const juce::String expectedText =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Zelk><PARAM "
        "id=\"kx_zelk_output_sldr\" value=\"3.0\"/><EXTRA id=\"kx_zelk_presetname\" "
        "value=\"Bass &amp; Treble\"/></Zelk>";
    const auto expected =
        blockOf("VC2!", static_cast<juce::uint32>(expectedText.getNumBytesAsUTF8()), expectedText, true);

    // The sizes are checked first so that a mismatch reports the two lengths instead of only a
    // failed byte comparison.
    ASSERT_EQ(block.getSize(), expected.getSize());
    EXPECT_EQ(block, expected);
    // The length field counts only the text. For a block of N bytes it must equal N minus 9
    // (magic, length field and zero).
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(static_cast<const char*>(block.getData()) + 4),
              block.getSize() - 9);
}

TEST(StateBlock, RoundTripIsByteIdentical)
{
    const auto original = blockWithText(validText);
    const auto xml = StateBlock::parse(original);
    ASSERT_NE(xml, nullptr);
    // This holds only because validText is already laid out exactly as the writer lays it out.
    EXPECT_EQ(StateBlock::write(*xml), original);
}

namespace
{
struct ParseCase
{
    const char* name;
    juce::MemoryBlock block;
    bool accepted;

    friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
};

class StateBlockParse : public ::testing::TestWithParam<ParseCase>
{
};
} // namespace

TEST_P(StateBlockParse, AcceptsOnlyReadableBlocks)
{
    const auto& block = GetParam().block;
    // Only whether a tree comes back is checked, not what it contains.
    EXPECT_EQ(StateBlock::parse(block) != nullptr, GetParam().accepted);
}

namespace
{
juce::MemoryBlock randomBytes(size_t size)
{
    juce::MemoryBlock block(size);
    // A fixed seed makes the same 4096 bytes appear on every run, so a failure can be reproduced.
    juce::Random random(1234);
    for (size_t i = 0; i < size; ++i)
        static_cast<juce::uint8*>(block.getData())[i] = static_cast<juce::uint8>(random.nextInt(256));
    return block;
}

juce::MemoryBlock truncated(juce::MemoryBlock block, size_t size)
{
    block.setSize(size);
    return block;
}

// The correct length for validText, used where only the magic is wrong so that this case tests the
// magic alone.
const auto validLength = static_cast<juce::uint32>(validText.getNumBytesAsUTF8());

const juce::String header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

// For example, nested(2) gives the header followed by "<Zelk><a><a></a></a></Zelk>".
juce::String nested(int depth)
{
    return header + "<Zelk>" + juce::String::repeatedString("<a>", depth) +
           juce::String::repeatedString("</a>", depth) + "</Zelk>";
}

// The table uses this at 60000 characters (accepted) and 70000 (rejected) to bracket the 64 KiB
// text limit.
juce::String withValueOfLength(int length)
{
    return header + "<Zelk><EXTRA id=\"kx_zelk_presetname\" value=\"" +
           juce::String::repeatedString("x", length) + "\"/></Zelk>";
}
} // namespace

// A length beyond the block is accepted and capped to the data, but a length of zero, or one with
// the top bit set, is rejected. truncatedText keeps eight bytes plus half the characters, so the
// text is cut off and has no closing zero.
INSTANTIATE_TEST_SUITE_P(
    Blocks, StateBlockParse,
    ::testing::Values(
        ParseCase{"valid", blockWithText(validText), true},
        ParseCase{"lowerCaseRoot", blockWithText("<?xml version=\"1.0\"?> <zelk/>"), true},
        ParseCase{"otherRootStillXml", blockWithText("<Other a=\"1\"/>"), true},
        ParseCase{"hugeLengthIsCappedToTheBlock", blockOf("VC2!", 0x7fffffff, validText, true), true},
        ParseCase{"bytesAfterZeroIgnored", blockWithJunkAfterZero(validText), true},
        ParseCase{"eightBytes", blockOf("VC2!", 0, {}, false), false},
        ParseCase{"lengthZero", blockOf("VC2!", 0, validText, true), false},
        ParseCase{"negativeLength", blockOf("VC2!", 0x80000000u, validText, true), false},
        ParseCase{"wrongMagic", blockOf("VC3!", validLength, validText, true), false},
        ParseCase{"randomBytes", randomBytes(4096), false},
        ParseCase{"truncatedText",
                  truncated(blockWithText(validText), 8 + static_cast<size_t>(validText.length() / 2)),
                  false},
        ParseCase{"empty", juce::MemoryBlock(), false},
        // Markup that no state of ours holds and that hangs or overflows the XML reader.
        ParseCase{"selfNamingEntity",
                  blockWithText(header + "<!DOCTYPE Zelk [<!ENTITY a \"&a;\">]><Zelk><PARAM id=\"a\" "
                                         "value=\"&a;\"/></Zelk>"),
                  false},
        ParseCase{"processingInstructionAfterText", blockWithText(header + "<Zelk>x<?pi?>y</Zelk>"), false},
        ParseCase{"processingInstructionHiddenByAStrayQuote",
                  blockWithText(header + "<Zelk><A\"<?pi?>0</Zelk>"), false},
        ParseCase{"commentsAreRead", blockWithText(header + "<Zelk><!-- a note --><PARAM id=\"a\"/></Zelk>"),
                  true},
        ParseCase{"nestedFiveHundredDeep", blockWithText(nested(500)), true},
        ParseCase{"nestedAHundredThousandDeep", blockWithText(nested(100000)), false},
        ParseCase{"longValue", blockWithText(withValueOfLength(60000)), true},
        ParseCase{"textOverSixtyFourKiB", blockWithText(withValueOfLength(70000)), false}),
    [](const ::testing::TestParamInfo<ParseCase>& param) { return std::string(param.param.name); });

// Bytes that are no UTF-8 are read as U+FFFD: the framework's own decoding reads a stray
// continuation byte as a digit in one place and not in another.
TEST(StateBlock, DamagedUtf8ReadsAsReplacementCharacters)
{
    // Bytes \xb8 (a stray continuation byte) and \xc0\xb1 (an overlong form) are not valid UTF-8.
    // Each invalid byte must come back as one U+FFFD, which is encoded as EF BF BD.
    const char text[] =
        "<Zelk><PARAM id=\"a\" value=\"-\xb8.0\"/><PARAM id=\"b\" value=\"\xc0\xb1\"/></Zelk>";
    // An empty text argument makes blockOf write only the magic and the length. The length
    // excludes the literal's terminator, and the zero byte is appended separately afterwards.
    auto block = blockOf("VC2!", sizeof(text) - 1, {}, false);
    block.append(text, sizeof(text) - 1);
    block.append("", 1);

    const auto xml = StateBlock::parse(block);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getChildElement(0)->getStringAttribute("value"),
              juce::String::fromUTF8("-\xef\xbf\xbd.0"));
    EXPECT_EQ(xml->getChildElement(1)->getStringAttribute("value"),
              juce::String::fromUTF8("\xef\xbf\xbd\xef\xbf\xbd"));
}

// A cut-off block whose last byte starts a multi-byte character: nothing past the data is read
// (the address sanitizer build checks this).
TEST(StateBlock, CutOffCharacterAtTheEndOfTheData)
{
    const char text[] = "<Zelk><PARAM id=\"a\" value=\"\xe6";
    // The stated length far exceeds the data and there is no closing zero, so the data ends on
    // \xe6, the lead byte of a three-byte character. Parsing must give up there.
    auto block = blockOf("VC2!", 0x7fffffff, {}, false);
    block.append(text, sizeof(text) - 1);
    EXPECT_EQ(StateBlock::parse(block), nullptr);
}
