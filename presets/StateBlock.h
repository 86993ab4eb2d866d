#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The binary form in which the host's project and every preset file keep the state:
// "VC2!", a 32-bit little-endian length, the single-line XML text and a zero byte.
// It is JUCE's own binary XML block, kept byte for byte so that stored projects and
// preset files stay readable.
class StateBlock
{
public:
    // Null when the bytes are not a readable block (too short, wrong magic,
    // length field 0 or negative, text that does not parse), and for text that no state of
    // ours holds and that would hang or overflow the XML reader: a document type declaration
    // (entities), elements nested very deep, or a text of more than 64 KiB.
    static std::unique_ptr<juce::XmlElement> parse(const void* data, size_t numBytes);
    static std::unique_ptr<juce::XmlElement> parse(const juce::MemoryBlock& block);

    static juce::MemoryBlock write(const juce::XmlElement& xml);
};
