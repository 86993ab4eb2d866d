#pragma once

#include <juce_core/juce_core.h>

// Whole-file replacement of preset files that never leaves a half-written preset:
// the content goes to a hidden sibling "." + stem + "_temp" + hex digits + extension,
// is flushed and read back, and only then renamed over the target. A failure leaves
// the old file as it was and is reported.
class PresetFileWriter
{
public:
    enum class Result
    {
        written,
        targetChanged, // someone else replaced the target since it was read; nothing written
        failed
    };

    // An empty block is refused: it would destroy the preset without storing anything.
    static bool replace(const juce::File& target, const juce::MemoryBlock& content);

    // As replace(), but gives up when the target no longer holds expectedCurrent just
    // before the swap, so a read-edit-write pass never puts an older copy back over a
    // preset that another instance has just saved.
    static Result replaceIfUnchanged(const juce::File& target, const juce::MemoryBlock& content,
                                     const juce::MemoryBlock& expectedCurrent);

    // The name pattern of our temporary files, with the extension compared ignoring case.
    static bool isTempFileName(const juce::String& fileName, const juce::String& extension);

    // A temporary file that no write is still working on: one that has not been
    // touched for a minute. Younger ones may belong to another instance's write.
    static bool isLeftOverTempFile(const juce::File& file, const juce::String& extension, juce::Time now);

private:
    static juce::File createTempSibling(const juce::File& target);
    static bool writeChecked(const juce::File& file, const juce::MemoryBlock& content);
};
