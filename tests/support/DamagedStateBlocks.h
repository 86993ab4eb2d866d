#pragma once

#include "support/FuzzCases.h"

#include <juce_core/juce_core.h>

// State blocks as hosts' projects and preset folders hand them over after a crash, a bad
// copy or a hand edit: random bytes, cut or bit-flipped blocks, wrong headers and length
// fields, other XML, damaged PARAM children, values that are no numbers, huge texts, deep
// nesting and entity bombs. Each is made from a valid block of the plug-in.
namespace fuzz
{
struct DamagedBlock
{
    juce::MemoryBlock bytes;
    std::string kind; // names the damage in failure messages
};

// One damaged block, the kind of damage drawn too.
DamagedBlock makeDamagedBlock(Random& random, const juce::MemoryBlock& validBlock);

// A block with the given XML text: "VC2!", the text's length, the text and a zero byte.
juce::MemoryBlock blockWithText(const juce::String& xmlText);
} // namespace fuzz
