#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// The preset store on disk: one state block per file in one folder that every
// instance on the machine shares. The folder's content is the preset list; its order
// (Default first, then the rest by name) is the preset index everywhere.
//
// The list functions take the list by value and return the new one; callers assign
// it back before the next step. When the machine has no documents folder the
// presets folder is an invalid File and every function here writes nothing.
//
// Other instances and other threads may work on the same folder at any time: every
// write goes through a temporary sibling that is checked before it replaces the
// target, the writes of this process are serialised, and a rewrite never puts an
// older copy over a file that changed since it was read.
namespace PresetFiles
{
using StateSource = std::function<juce::MemoryBlock()>;

// Invalid (empty path) when there is no documents folder: the store is then off.
juce::File getPresetsFolder();

// Appends every preset file of the folder in the order the file system gives them,
// after deleting left-over temporary files of interrupted writes. Only regular files
// (or links to one) count: a pipe or a device named like a preset is no preset. The
// passes read presets through links but never rewrite a link, and read no file over
// 1 MiB.
juce::Array<juce::File> listPresetFiles(const juce::File& presetsFolder, juce::Array<juce::File> list);

// Creates the Default preset from the given state when the list holds none.
juce::Array<juce::File> ensureDefaultPreset(const StateSource& currentState, const juce::File& presetsFolder,
                                            juce::Array<juce::File> list);
juce::Array<juce::File> ensureDefaultPreset(juce::AudioProcessor& processor, const juce::File& presetsFolder,
                                            juce::Array<juce::File> list);

juce::Array<juce::File> moveDefaultFirst(juce::Array<juce::File> list);

// Orders positions 1..n-1 by preset name; position 0 (the Default) stays.
juce::Array<juce::File> sortByBaseName(juce::Array<juce::File> list);

// Negative, zero or positive as key a sorts before, with or after key b.
int compareSortKeys(const juce::String& a, const juce::String& b);
juce::String sortKeyOfPath(const juce::String& fullPath);

// Empty when the index is outside the list or the file cannot be read whole.
juce::MemoryBlock loadFileData(const juce::Array<juce::File>& list, int index);

juce::String presetNameFromPath(const juce::String& fullPath);

// Keep each file's index and name entries in step with the list.
juce::Array<juce::File> syncPresetIndices(juce::Array<juce::File> list);
juce::Array<juce::File> syncPresetNames(juce::Array<juce::File> list);

// Carry an editor setting into the store. False when something could not be
// written (or the store is off); files that are no preset of ours are left alone.
bool writeGlobalThemeOption(const juce::File& presetsFolder, const juce::String& option);
bool writeDefaultSize(const juce::File& presetsFolder, float width, float height);

// Save and Save As: replaces the file with the block. False when nothing was stored
// (empty block, write failed); the old file is then intact.
bool writePresetFile(const juce::File& file, const juce::MemoryBlock& stateBlock);

// The file for a preset name the user typed, or an invalid File when the name is
// refused (below) or the store is off: a typed name never leads outside the presets
// folder.
juce::File presetFileForName(const juce::File& presetsFolder, const juce::String& presetName);

// Why the store refuses a preset name, in a sentence for the user; empty when it
// takes the name. Refused: names that are no plain file name on every system
// (separators, "." and "..", characters or device names that Windows refuses, a
// dot or blank at the end, control characters), names of the store's own
// temporary files, and names too long for a file name.
juce::String refusalOfPresetName(const juce::String& presetName);

// Why the store refuses to save a preset into the file a save dialog gave, in sentences for the
// user; empty when it takes it. A file that is not directly in the presets folder is refused
// (a dialog takes a name with a "/" for a folder, and a preset elsewhere would be no preset of the
// list), in the words of a name with such a character; in the folder, the name's refusal applies.
juce::String refusalOfPresetFile(const juce::File& presetsFolder, const juce::File& file);

// The preset name the user gave for the file, without the extension: its path below the presets
// folder ("a/b" for a name typed with a "/"), or its full path when it lies elsewhere.
juce::String presetNameAsChosen(const juce::File& presetsFolder, const juce::File& file);
} // namespace PresetFiles
