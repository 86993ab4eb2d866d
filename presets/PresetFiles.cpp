#include "presets/PresetFiles.h"

#include "platform/DocumentsFolder.h"
#include "presets/PresetFileWriter.h"
#include "presets/StateBlock.h"
#include "processor/GlobalKeys.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace PresetFiles
{
namespace
{
const juce::String defaultFileName = "Default" + kPresetExtension;

// A read-edit-write of one file that loses against a concurrent write starts again
// from the new content this many times before it gives up.
constexpr int rewriteAttempts = 3;

// Serialises this process's work on the folder: instances constructed on several
// host threads at once must not list, create or rewrite the same files in between.
std::recursive_mutex& storeMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

// A preset holds a state block of a few kilobytes. A file many times that size is no preset,
// and reading it whole could stall the calling thread or exhaust the memory.
constexpr juce::int64 maximumPresetFileBytes = 1024 * 1024;

std::filesystem::path pathOf(const juce::File& file)
{
    return std::filesystem::u8path(file.getFullPathName().toStdString());
}

// A regular file, or a link to one. Anything else named like a preset (a pipe, a device, a
// socket) is no preset, and reading a pipe or a device could block or never end.
bool isRegularFile(const juce::File& file)
{
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::status(pathOf(file), error));
}

// A regular file that is no link. A link is the user's own arrangement: replacing it would put a
// copy in its place and cut it off from the file it points at, so the passes read through links
// but rewrite and clean up only plain files.
bool isPlainFile(const juce::File& file)
{
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(pathOf(file), error));
}

bool somethingIsAt(const juce::File& file)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(pathOf(file), error));
}

bool readPresetFile(const juce::File& file, juce::MemoryBlock& content)
{
    return isRegularFile(file) && file.getSize() <= maximumPresetFileBytes && file.loadFileAsData(content);
}

bool isValidFolder(const juce::File& folder)
{
    return folder.getFullPathName().isNotEmpty();
}

bool isDefaultFile(const juce::File& file)
{
    return file.getFileName().equalsIgnoreCase(defaultFileName);
}

// The C library's upper-case mapping in the "C" locale, which the Windows build has
// always sorted with; fixed so the preset order does not follow the user's locale.
juce::juce_wchar toUpperIndependentOfLocale(juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
}

bool isEntry(const juce::XmlElement& element)
{
    return element.getTagName().equalsIgnoreCase(kExtraTag);
}

juce::String firstAttributeOf(const juce::XmlElement& element)
{
    return element.getNumAttributes() > 0 ? element.getAttributeValue(0) : juce::String();
}

juce::XmlElement& appendEntry(juce::XmlElement& root, const juce::String& id)
{
    auto* entry = root.createNewChildElement(kExtraTag);
    entry->setAttribute("id", id);
    return *entry;
}

using Edit = std::function<void(juce::XmlElement& root)>;

enum class RewriteOutcome
{
    unchanged,
    written,
    skipped, // unreadable, not a state block, or not a state of this plug-in
    failed
};

RewriteOutcome rewriteOnce(const juce::File& file, const Edit& edit, PresetFileWriter::Result& writeResult)
{
    juce::MemoryBlock current;
    if (!isPlainFile(file) || !readPresetFile(file, current))
        return RewriteOutcome::skipped;

    auto xml = StateBlock::parse(current);
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase(kStateType))
        return RewriteOutcome::skipped;

    edit(*xml);
    const auto updated = StateBlock::write(*xml);
    if (updated == current)
        return RewriteOutcome::unchanged;

    writeResult = PresetFileWriter::replaceIfUnchanged(file, updated, current);
    return writeResult == PresetFileWriter::Result::written ? RewriteOutcome::written
                                                            : RewriteOutcome::failed;
}

RewriteOutcome rewritePresetFile(const juce::File& file, const Edit& edit)
{
    const std::lock_guard<std::recursive_mutex> lock(storeMutex());

    auto outcome = RewriteOutcome::failed;
    for (int attempt = 0; attempt < rewriteAttempts; ++attempt)
    {
        auto writeResult = PresetFileWriter::Result::failed;
        outcome = rewriteOnce(file, edit, writeResult);
        if (outcome != RewriteOutcome::failed || writeResult != PresetFileWriter::Result::targetChanged)
            break;
    }
    return outcome;
}

bool succeeded(RewriteOutcome outcome)
{
    return outcome != RewriteOutcome::failed;
}

juce::File findDefaultOnDisk(const juce::File& presetsFolder)
{
    for (const auto& file : presetsFolder.findChildFiles(juce::File::findFiles, false, "*"))
        if (isDefaultFile(file))
            return file;
    return {};
}

// Most file systems allow 255 bytes for a name, the extension included.
constexpr size_t maximumFileNameBytes = 255;

juce::String refusedCharactersSentence()
{
    return TRANS("A preset name cannot contain any of these characters:") + " / \\ : * ? \" < > |";
}

bool isDirectlyIn(const juce::File& folder, const juce::File& file)
{
    return file.getParentDirectory() == folder;
}
} // namespace

juce::String refusalOfPresetName(const juce::String& name)
{
    static const juce::StringArray reservedDeviceNames{
        "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
        "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    static const juce::String refusedCharacters{"/\\:*?\"<>|"};

    if (name.isEmpty())
        return TRANS("A preset needs a name.");

    if (name == "." || name == "..")
        return TRANS("\".\" and \"..\" name folders and cannot be preset names.");

    if (name.endsWithChar('.') || name.endsWithChar(' '))
        return TRANS("A preset name cannot end with a dot or a blank.");

    if (name.containsAnyOf(refusedCharacters))
        return refusedCharactersSentence();

    for (auto p = name.getCharPointer(); !p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return TRANS("A preset name cannot contain tabs, line breaks or other control characters.");

    if (reservedDeviceNames.contains(name.upToFirstOccurrenceOf(".", false, false).trimEnd(), true))
        return TRANS("CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9 cannot be preset names, not even "
                     "before a dot: Windows keeps them for its devices.");

    // The listing deletes what looks like one of the store's own left-over temporary files.
    if (PresetFileWriter::isTempFileName(name + kPresetExtension, kPresetExtension))
        return TRANS(
            "A name that begins with a dot and ends in _temp and a hexadecimal number is kept for the "
            "preset store's temporary files.");

    const auto allowedBytes =
        maximumFileNameBytes - static_cast<size_t>(kPresetExtension.getNumBytesAsUTF8());
    if (name.getNumBytesAsUTF8() > allowedBytes)
        return TRANS("The name is too long: a preset name can have at most") + " " +
               juce::String(allowedBytes) + " " + TRANS("letters from A to Z, or fewer of other characters.");

    return {};
}

juce::String refusalOfPresetFile(const juce::File& presetsFolder, const juce::File& file)
{
    // Without a presets folder nothing is saved anywhere, whatever the name.
    if (!isValidFolder(presetsFolder) || isDirectlyIn(presetsFolder, file))
        return refusalOfPresetName(presetNameFromPath(file.getFullPathName()));

    return refusedCharactersSentence() + "\n" + TRANS("Presets are kept in the presets folder:") + "\n" +
           presetsFolder.getFullPathName();
}

juce::String presetNameAsChosen(const juce::File& presetsFolder, const juce::File& file)
{
    if (!isValidFolder(presetsFolder) || isDirectlyIn(presetsFolder, file))
        return presetNameFromPath(file.getFullPathName());

    const auto path =
        file.isAChildOf(presetsFolder) ? file.getRelativePathFrom(presetsFolder) : file.getFullPathName();
    return path.endsWithIgnoreCase(kPresetExtension) ? path.dropLastCharacters(kPresetExtensionLength) : path;
}

juce::File getPresetsFolder()
{
    const auto documents = platform::getCommonDocumentsFolder();
    if (!isValidFolder(documents))
        return {};

    return documents.getChildFile("Korvin Tessel/" + kProductName + "/Presets");
}

juce::Array<juce::File> listPresetFiles(const juce::File& presetsFolder, juce::Array<juce::File> list)
{
    if (!isValidFolder(presetsFolder) || !presetsFolder.isDirectory())
        return list;

    const std::lock_guard<std::recursive_mutex> lock(storeMutex());

    const auto now = juce::Time::getCurrentTime();
    for (const auto& file : presetsFolder.findChildFiles(juce::File::findFiles, false, "*"))
        if (isPlainFile(file) && PresetFileWriter::isLeftOverTempFile(file, kPresetExtension, now))
            file.deleteFile();

    // The extension is matched ignoring case on every platform, so a folder copied
    // from Windows lists the same presets on Linux.
    for (const auto& file : presetsFolder.findChildFiles(juce::File::findFiles, false, "*"))
    {
        const auto name = file.getFileName();
        if (name.endsWithIgnoreCase(kPresetExtension) &&
            !PresetFileWriter::isTempFileName(name, kPresetExtension) && isRegularFile(file))
            list.add(file);
    }
    return list;
}

juce::Array<juce::File> ensureDefaultPreset(const StateSource& currentState, const juce::File& presetsFolder,
                                            juce::Array<juce::File> list)
{
    for (const auto& file : list)
        if (isDefaultFile(file))
            return list;

    if (!isValidFolder(presetsFolder))
        return list;

    const std::lock_guard<std::recursive_mutex> lock(storeMutex());

    // Another instance may have created it since this list was made; its Default
    // (perhaps already saved over by the user) is kept.
    if (presetsFolder.isDirectory())
    {
        const auto existing = findDefaultOnDisk(presetsFolder);
        if (existing != juce::File())
        {
            list.add(existing);
            return list;
        }
    }

    // Whatever already goes by that name (a folder, a pipe, a dangling link) is not replaced.
    const auto defaultFile = presetsFolder.getChildFile(defaultFileName);
    if (!somethingIsAt(defaultFile) && presetsFolder.createDirectory().wasOk())
        writePresetFile(defaultFile, currentState());

    // Listed even when the write failed: reading it then gives nothing, which every
    // reader already handles.
    list.add(defaultFile);
    return list;
}

juce::Array<juce::File> ensureDefaultPreset(juce::AudioProcessor& processor, const juce::File& presetsFolder,
                                            juce::Array<juce::File> list)
{
    const StateSource state = [&processor]
    {
        juce::MemoryBlock block;
        processor.getStateInformation(block);
        return block;
    };
    return ensureDefaultPreset(state, presetsFolder, std::move(list));
}

juce::Array<juce::File> moveDefaultFirst(juce::Array<juce::File> list)
{
    for (int i = 0; i < list.size(); ++i)
    {
        if (isDefaultFile(list.getReference(i)))
        {
            list.swap(0, i);
            break;
        }
    }
    return list;
}

juce::String sortKeyOfPath(const juce::String& fullPath)
{
    const auto nameStart = fullPath.lastIndexOfChar(juce::File::getSeparatorChar()) + 1;
    const auto lastDot = fullPath.lastIndexOfChar('.');
    return lastDot > nameStart ? fullPath.substring(nameStart, lastDot) : fullPath.substring(nameStart);
}

int compareSortKeys(const juce::String& a, const juce::String& b)
{
    auto pa = a.getCharPointer();
    auto pb = b.getCharPointer();

    for (;; ++pa, ++pb)
    {
        const auto ca = *pa;
        const auto cb = *pb;
        if (ca == 0 || cb == 0)
            return static_cast<int>(ca != 0) - static_cast<int>(cb != 0);

        if (ca == cb)
            continue;

        const auto ua = toUpperIndependentOfLocale(ca);
        const auto ub = toUpperIndependentOfLocale(cb);
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
}

namespace
{
// A sort key as compareSortKeys reads it: characters that differ are compared in upper case and
// equal characters match in upper case too, so comparing the upper-case sequences gives the same
// answer. Made once per file, so a comparison is a plain walk over two arrays.
std::vector<juce::juce_wchar> upperCaseSortKey(const juce::File& file)
{
    const auto key = sortKeyOfPath(file.getFullPathName());
    std::vector<juce::juce_wchar> upper;
    upper.reserve(static_cast<size_t>(key.length()));
    for (auto p = key.getCharPointer(); !p.isEmpty(); ++p)
        upper.push_back(toUpperIndependentOfLocale(*p));
    return upper;
}
} // namespace

juce::Array<juce::File> sortByBaseName(juce::Array<juce::File> list)
{
    // A bubble sort that leaves position 0 alone; equal keys are exchanged, so the
    // order of presets whose names differ only in case follows this exact walk. Each
    // key is made once and replaced by its rank among all keys (equal keys, equal
    // ranks), so the walk compares integers; a pass that exchanges nothing leaves
    // nothing for the passes after it.
    const int n = list.size();
    std::vector<std::vector<juce::juce_wchar>> keys;
    keys.reserve(static_cast<size_t>(std::max(n, 0)));
    for (const auto& file : list)
        keys.push_back(upperCaseSortKey(file));

    auto distinctKeys = keys;
    std::sort(distinctKeys.begin(), distinctKeys.end());
    distinctKeys.erase(std::unique(distinctKeys.begin(), distinctKeys.end()), distinctKeys.end());

    std::vector<size_t> ranks;
    ranks.reserve(keys.size());
    for (const auto& key : keys)
        ranks.push_back(static_cast<size_t>(std::lower_bound(distinctKeys.begin(), distinctKeys.end(), key) -
                                            distinctKeys.begin()));

    for (int pass = 0; pass < n - 2; ++pass)
    {
        bool exchanged = false;
        for (int j = 2; j < n; ++j)
        {
            auto& before = ranks[static_cast<size_t>(j - 1)];
            auto& after = ranks[static_cast<size_t>(j)];
            if (before >= after)
            {
                std::swap(before, after);
                list.swap(j - 1, j);
                exchanged = true;
            }
        }
        if (!exchanged)
            break;
    }
    return list;
}

juce::MemoryBlock loadFileData(const juce::Array<juce::File>& list, int index)
{
    if (!juce::isPositiveAndBelow(index, list.size()))
        return {};

    juce::MemoryBlock block;
    if (!readPresetFile(list.getReference(index), block))
        return {};
    return block;
}

juce::String presetNameFromPath(const juce::String& fullPath)
{
    const auto fileName = fullPath.fromLastOccurrenceOf(
        juce::String::charToString(juce::File::getSeparatorChar()), false, false);
    return fileName.length() > kPresetExtensionLength ? fileName.dropLastCharacters(kPresetExtensionLength)
                                                      : juce::String();
}

juce::Array<juce::File> syncPresetIndices(juce::Array<juce::File> list)
{
    for (int i = 0; i < list.size(); ++i)
    {
        rewritePresetFile(list.getReference(i),
                          [i](juce::XmlElement& root)
                          {
                              for (auto* entry : root.getChildIterator())
                                  if (isEntry(*entry) &&
                                      entry->getStringAttribute("id").equalsIgnoreCase(kPresetIndexKey))
                                      entry->setAttribute("value", static_cast<double>(i));
                          });
    }
    return list;
}

juce::Array<juce::File> syncPresetNames(juce::Array<juce::File> list)
{
    for (const auto& file : list)
    {
        const auto name = presetNameFromPath(file.getFullPathName());
        rewritePresetFile(file,
                          [&name](juce::XmlElement& root)
                          {
                              bool found = false;
                              for (auto* entry : root.getChildIterator())
                              {
                                  if (isEntry(*entry) &&
                                      entry->getStringAttribute("id").equalsIgnoreCase(kPresetNameKey))
                                  {
                                      entry->setAttribute("value", name);
                                      found = true;
                                  }
                              }
                              if (!found)
                                  appendEntry(root, kPresetNameKey).setAttribute("value", name);
                          });
    }
    return list;
}

bool writeGlobalThemeOption(const juce::File& presetsFolder, const juce::String& option)
{
    if (!isValidFolder(presetsFolder))
        return false;

    const auto setOption = [&option](juce::XmlElement& root)
    {
        bool present = false;
        for (auto* child : root.getChildIterator())
            present = present || firstAttributeOf(*child) == kGlobalThemeKey;

        if (!present)
            appendEntry(root, kGlobalThemeKey);

        for (auto* entry : root.getChildIterator())
            if (isEntry(*entry) && firstAttributeOf(*entry) == kGlobalThemeKey)
                entry->setAttribute("value", option);
    };

    bool allStored = true;
    for (const auto& file : listPresetFiles(presetsFolder, {}))
        allStored = succeeded(rewritePresetFile(file, setOption)) && allStored;
    return allStored;
}

bool writeDefaultSize(const juce::File& presetsFolder, float width, float height)
{
    juce::File defaultFile;
    for (const auto& file : listPresetFiles(presetsFolder, {}))
    {
        if (isDefaultFile(file))
        {
            defaultFile = file;
            break;
        }
    }
    if (defaultFile == juce::File())
        return false;

    const auto setSize = [width, height](juce::XmlElement& root)
    {
        bool widthMet = false;
        bool heightMet = false;
        for (auto* entry : root.getChildIterator())
        {
            if (!isEntry(*entry))
                continue;

            const auto id = firstAttributeOf(*entry);
            if (id == kWidthKey)
            {
                entry->setAttribute("value", static_cast<double>(width));
                widthMet = true;
            }
            else if (id == kHeightKey)
            {
                entry->setAttribute("value", static_cast<double>(height));
                heightMet = true;
            }
        }

        // Added entries carry the size the user asked for, not the design size.
        if (!widthMet)
            appendEntry(root, kWidthKey).setAttribute("value", static_cast<double>(width));
        if (!heightMet)
            appendEntry(root, kHeightKey).setAttribute("value", static_cast<double>(height));
    };

    const auto outcome = rewritePresetFile(defaultFile, setSize);
    return outcome == RewriteOutcome::written || outcome == RewriteOutcome::unchanged;
}

bool writePresetFile(const juce::File& file, const juce::MemoryBlock& stateBlock)
{
    const std::lock_guard<std::recursive_mutex> lock(storeMutex());
    return PresetFileWriter::replace(file, stateBlock);
}

juce::File presetFileForName(const juce::File& presetsFolder, const juce::String& presetName)
{
    if (!isValidFolder(presetsFolder) || refusalOfPresetName(presetName).isNotEmpty())
        return {};

    const auto file = presetsFolder.getChildFile(presetName + kPresetExtension);
    return file.getParentDirectory() == presetsFolder ? file : juce::File();
}
} // namespace PresetFiles
