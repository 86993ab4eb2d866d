#include "presets/StateBlock.h"

#include <limits>

std::unique_ptr<juce::XmlElement> StateBlock::parse(const void* data, size_t numBytes)
{
    // JUCE reads the block with an int size; a larger "file" is not a block of ours.
    if (data == nullptr || numBytes > static_cast<size_t>(std::numeric_limits<int>::max()))
        return {};

    return juce::AudioProcessor::getXmlFromBinary(data, static_cast<int>(numBytes));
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
