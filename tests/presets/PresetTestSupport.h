/*
 * Test helpers for the preset tests that set up a private documents folder, build and read state
 * blocks, and list what a folder or preset holds. TempFolder owns a uniquely named folder under
 * the system temp folder and deletes it with all its contents on destruction.
 * DocumentsInTempFolder holds one and points the platform documents folder at it for its lifetime.
 * makeState builds the XML that readEntries and valuesOf later pick apart, and isWellFormedBlock
 * checks the byte layout that StateBlock::write produces.
 */
#pragma once

#include "platform/DocumentsFolder.h"
#include "presets/StateBlock.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

namespace juce
{
// Readable failure messages for the lists that the tests compare.
inline void PrintTo(const StringArray& names, std::ostream* os)
{
    *os << "[" << names.joinIntoString(", ") << "]";
}
} // namespace juce

namespace presettest
{
// A fresh folder under the system temp folder, removed with everything in it.
class TempFolder
{
public:
    // A random 64-bit hex suffix, passed through getNonexistentChildFile, keeps tests running side
    // by side from sharing a folder.
    TempFolder()
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile(
                         "zelk_test_" + juce::String::toHexString(juce::Random().nextInt64()), ""))
    {
        folder.createDirectory();
    }
    ~TempFolder() { folder.deleteRecursively(); }

    const juce::File& get() const { return folder; }

private:
    juce::File folder;
    JUCE_DECLARE_NON_COPYABLE(TempFolder)
};

// Points the documents folder at a temp folder for the life of the object.
class DocumentsInTempFolder
{
public:
    // The documents member is built before this body runs, so the override names a folder that
    // exists. The destructor body clears the override before the member's destructor deletes the
    // folder.
    DocumentsInTempFolder() { platform::setCommonDocumentsFolderOverride(documents.get()); }
    ~DocumentsInTempFolder() { platform::setCommonDocumentsFolderOverride({}); }

    const juce::File& documentsFolder() const { return documents.get(); }
    juce::File presetsFolder() const
    {
        // Only the path is built here; tests create the presets folder themselves when they need
        // it.
        return documents.get().getChildFile("Korvin Tessel/Zelk Qir EQ/Presets");
    }

private:
    TempFolder documents;
};

using Entries = std::vector<std::pair<juce::String, juce::String>>;

// Builds one PARAM for the output slider, then one EXTRA per pair in the given order. For example,
// makeState({{"kx_zelk_presetindex", "0.0"}}, "Zelk", -3.0f) gives a Zelk root with the output at
// -3.0 and a single EXTRA.
inline juce::MemoryBlock makeState(const Entries& extras, const juce::String& rootTag = "Zelk",
                                   float outputDb = 0.0f)
{
    juce::XmlElement root(rootTag);
    auto* param = root.createNewChildElement("PARAM");
    param->setAttribute("id", "kx_zelk_output_sldr");
    param->setAttribute("value", static_cast<double>(outputDb));
    for (const auto& [id, value] : extras)
    {
        auto* extra = root.createNewChildElement("EXTRA");
        extra->setAttribute("id", id);
        extra->setAttribute("value", value);
    }
    return StateBlock::write(root);
}

inline juce::File writePreset(const juce::File& folder, const juce::String& fileName,
                              const juce::MemoryBlock& block)
{
    const auto file = folder.getChildFile(fileName);
    file.replaceWithData(block.getData(), block.getSize());
    return file;
}

inline std::unique_ptr<juce::XmlElement> readState(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    return StateBlock::parse(block);
}

// The EXTRA children of a preset file, in order, as (id, value).
inline Entries readEntries(const juce::File& file)
{
    Entries entries;
    // A file that does not parse gives an empty list rather than a failure.
    if (auto xml = readState(file))
        for (auto* child : xml->getChildWithTagNameIterator("EXTRA"))
            entries.emplace_back(child->getStringAttribute("id"), child->getStringAttribute("value"));
    return entries;
}

// Every matching EXTRA is collected, so a duplicated id shows up as two values. An empty array
// means the id is absent or the file was unreadable.
inline juce::StringArray valuesOf(const juce::File& file, const juce::String& id)
{
    juce::StringArray values;
    for (const auto& [entryId, value] : readEntries(file))
        if (entryId == id)
            values.add(value);
    return values;
}

inline juce::StringArray fileNames(const juce::Array<juce::File>& list)
{
    juce::StringArray names;
    for (const auto& file : list)
        names.add(file.getFileName());
    return names;
}

inline juce::StringArray fileNamesIn(const juce::File& folder)
{
    juce::StringArray names;
    // Only files directly in the folder are listed, and they are sorted case-sensitively so the
    // result does not depend on directory order.
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*"))
        names.add(file.getFileName());
    names.sort(false);
    return names;
}

// A well-formed block: "VC2!", the length field counts the XML text, a zero byte ends it.
inline bool isWellFormedBlock(const juce::MemoryBlock& block)
{
    // Nine bytes are the four-byte magic, the four-byte length and the closing zero, which is the
    // size of a block with empty text. A 20-byte block must therefore carry a length of 11.
    if (block.getSize() < 9)
        return false;
    const auto* bytes = static_cast<const juce::uint8*>(block.getData());
    return std::memcmp(bytes, "VC2!", 4) == 0 &&
           juce::ByteOrder::littleEndianInt(bytes + 4) == static_cast<juce::uint32>(block.getSize() - 9) &&
           bytes[block.getSize() - 1] == 0;
}
} // namespace presettest
