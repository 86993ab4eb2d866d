#include "presets/StateBlock.h"

#include <cstring>
#include <limits>
#include <string>

namespace
{
constexpr juce::uint32 magic = 0x21324356; // "VC2!" read as a little-endian number

// A state of ours holds a few dozen tags. The framework's XML reader descends by recursion, one
// level per nested element; with at most this many tags in a text, it stays well within a host
// thread's stack whatever the nesting.
constexpr int maximumTags = 1024;

// A state of ours takes a few kilobytes. The framework's XML reader grows a value that holds
// escaped characters one character at a time, copying it each time, so a block of megabytes
// would stall the thread that restores it for minutes; anything this far beyond our size is no
// state of ours.
constexpr size_t maximumTextBytes = 64 * 1024;

// Text up to its first zero byte, with every byte that starts no valid UTF-8 sequence (a stray
// continuation byte, an overlong form, a surrogate, a code point above U+10FFFF, a sequence cut
// off) replaced by U+FFFD. The framework's string functions each read such bytes their own way:
// the same value is a number to one and not to another, and one writes past its buffer.
std::string validUtf8Of(const char* bytes, size_t size)
{
    const auto byteAt = [bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };

    std::string text;
    text.reserve(size);
    for (size_t i = 0; i < size && bytes[i] != 0;)
    {
        const auto lead = byteAt(i);
        const size_t length = lead < 0x80                    ? 1
                              : lead >= 0xc2 && lead <= 0xdf ? 2
                              : lead >= 0xe0 && lead <= 0xef ? 3
                              : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                             : 0;

        bool valid = length > 0 && i + length <= size;
        for (size_t k = 1; valid && k < length; ++k)
            valid = (byteAt(i + k) & 0xc0) == 0x80;

        if (valid && length > 2)
        {
            const auto second = byteAt(i + 1);
            valid = !(lead == 0xe0 && second < 0xa0) && !(lead == 0xed && second > 0x9f) &&
                    !(lead == 0xf0 && second < 0x90) && !(lead == 0xf4 && second > 0x8f);
        }

        if (valid)
        {
            text.append(bytes + i, length);
            i += length;
        }
        else
        {
            text += "\xef\xbf\xbd";
            ++i;
        }
    }
    return text;
}

// States of ours hold the XML declaration and elements with attributes whose values have every
// '<' escaped. Some other markup hangs the framework's XML reader or overflows its stack, so
// text with it is refused before it is read: a document type declaration (the reader expands
// its entities without bound; one that names itself loops for ever), a processing instruction
// after the declaration (the reader loops for ever on one that follows text), and more tags
// than any state needs (see maximumTags). Every '<' counts, quoted or not, so that no quoting
// the reader would read otherwise can hide markup.
bool isSafeToParse(const char* text)
{
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n')
        ++text;
    if (std::strncmp(text, "<?xml", 5) == 0)
    {
        text = std::strstr(text, "?>");
        if (text == nullptr)
            return false;
    }

    int tags = 0;
    for (const char* p = std::strchr(text, '<'); p != nullptr; p = std::strchr(p + 1, '<'))
    {
        if (++tags > maximumTags || p[1] == '?')
            return false;
        if (p[1] == '!' && std::strncmp(p, "<!--", 4) != 0 && std::strncmp(p, "<![CDATA[", 9) != 0)
            return false;
    }
    return true;
}
} // namespace

// The framework's own reader (AudioProcessor::getXmlFromBinary), with the text made valid UTF-8
// and checked before it is parsed (see above).
std::unique_ptr<juce::XmlElement> StateBlock::parse(const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes < 9 || numBytes > static_cast<size_t>(std::numeric_limits<int>::max()))
        return {};

    const auto* bytes = static_cast<const char*>(data);
    if (juce::ByteOrder::littleEndianInt(bytes) != magic)
        return {};

    const auto length = static_cast<juce::int32>(juce::ByteOrder::littleEndianInt(bytes + 4));
    if (length <= 0)
        return {};

    const auto textSize = juce::jmin(numBytes - 8, static_cast<size_t>(length));
    if (textSize > maximumTextBytes)
        return {};

    const auto text = validUtf8Of(bytes + 8, textSize);
    if (!isSafeToParse(text.c_str()))
        return {};

    return juce::parseXML(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
}

std::unique_ptr<juce::XmlElement> StateBlock::parse(const juce::MemoryBlock& block)
{
    return parse(block.getData(), block.getSize());
}

juce::MemoryBlock StateBlock::write(const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(xml, block);
    return block;
}
