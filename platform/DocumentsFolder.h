#pragma once

#include <juce_core/juce_core.h>

// Stand-in for the Windows shell's common documents folder (the one the preset
// store and the user guides live under). Returns an invalid juce::File when no
// folder can be had; callers must then write nothing.
namespace platform
{
juce::File getCommonDocumentsFolder();

// Tests point the store at a folder of their own; an invalid File removes the override.
void setCommonDocumentsFolderOverride(const juce::File& folder);
} // namespace platform
