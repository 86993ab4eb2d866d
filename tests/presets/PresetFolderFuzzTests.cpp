/*
 * Fills temporary documents folders with random preset-folder contents and checks that the
 * plugin's preset passes neither crash nor disturb files that are not its own readable presets.
 * FolderBuilder fills a folder, snapshotOf records it without following links, and
 * runEveryPresetPass constructs a processor and runs the list, sort, sync, option-writing and load
 * steps. expectNothingLost then compares the before and after snapshots: presets of ours may
 * change only in their maintained entries, and only old temp files may vanish. A second test
 * checks that an unreadable Default is kept byte for byte and that the processor starts on its
 * parameter defaults.
 */
#include "PresetTestSupport.h"
#include "presets/PresetFiles.h"
#include "presets/StateBlock.h"
#include "processor/GlobalKeys.h"
#include "processor/PluginProcessor.h"
#include "support/DamagedStateBlocks.h"
#include "support/ProcessorChecks.h"
#include "support/ValidStates.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

// The presets folder is shared by every user and instance on the machine, and people put all
// sorts of things into it. Every preset pass (start-up, the panel's refresh, the theme option
// and the default size, loading by index) must survive whatever it finds, and must leave alone
// everything that is not a readable preset of ours: no such file is deleted or rewritten, and a
// preset of ours keeps every parameter and setting but the entries the passes maintain.
// ZELK_FUZZ_CASES / 20 folders are generated (at least one).

namespace fs = std::filesystem;
using presettest::DocumentsInTempFolder;

namespace
{
// Cases per folder: if fuzz::caseCount gives 400, folderCount yields 20 folders; below 20 the
// division gives 0, which std::max lifts to 1.
constexpr int statesPerFolder = 20;

bool runningAsRoot()
{
    // Checks the effective user id, because root can still read a file whose permissions are all
    // cleared.
    return geteuid() == 0;
}

//==============================================================================
// What is on disk, read without the code under test and without following links.
struct Entry
{
    // Entries compare on every field, so a regular file counts as changed if its bytes, size,
    // modification time or permissions differ; directories and fifos compare only on type and
    // permissions.
    fs::file_type type = fs::file_type::none;
    std::string content; // regular files up to 1 MiB, or "unreadable"
    std::uintmax_t size = 0;
    fs::file_time_type modified{};
    fs::perms permissions = fs::perms::none;
    std::string linkTarget;

    bool operator==(const Entry& other) const
    {
        return type == other.type && content == other.content && size == other.size &&
               modified == other.modified && permissions == other.permissions &&
               linkTarget == other.linkTarget;
    }
};

using Snapshot = std::map<std::string, Entry>; // by path relative to the documents folder

std::string contentOf(const fs::path& path, std::uintmax_t size)
{
    // Files over 1 MiB are not read, so the sparse multi-gigabyte files cost nothing here; for
    // them, size and modification time carry the comparison.
    if (size > 1024 * 1024)
        return "large";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "unreadable";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Snapshot snapshotOf(const fs::path& root)
{
    Snapshot snapshot;
    // The recursive iterator does not descend into symlinked directories by default, so links
    // pointing at "." or outside the folder are recorded as links rather than walked.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
    {
        // symlink_status describes the link itself; the fifos created by addEntry are never
        // opened, since opening one for reading would block.
        const auto status = it->symlink_status();
        Entry entry;
        entry.type = status.type();
        entry.permissions = status.permissions();
        if (entry.type == fs::file_type::symlink)
        {
            entry.linkTarget = fs::read_symlink(it->path()).string();
        }
        else if (entry.type == fs::file_type::regular)
        {
            entry.size = fs::file_size(it->path());
            entry.modified = fs::last_write_time(it->path());
            entry.content = contentOf(it->path(), entry.size);
        }
        // Keys are relative to the documents folder, so they line up between the two snapshots and
        // with presetsPrefix.
        snapshot[fs::relative(it->path(), root).string()] = entry;
    }
    return snapshot;
}

//==============================================================================
juce::String stringOf(const std::string& bytes)
{
    // Takes an explicit length, so names with invalid UTF-8 bytes are still converted without
    // reading past the buffer.
    return juce::String::fromUTF8(bytes.data(), static_cast<int>(bytes.size()));
}

std::unique_ptr<juce::XmlElement> stateIn(const std::string& content)
{
    return StateBlock::parse(content.data(), content.size());
}

bool endsWithPresetExtension(const std::string& name)
{
    return stringOf(name).endsWithIgnoreCase(kPresetExtension);
}

bool isTempFileName(const std::string& name)
{
    const auto text = stringOf(name);
    // A temp file is hidden and has the preset extension, with "_temp" followed by hex digits in
    // the stem. For example ".Bass_temp123a1" plus the extension gives marker 5 and tail "123a1",
    // so it qualifies.
    if (!text.startsWithChar('.') || !text.endsWithIgnoreCase(kPresetExtension))
        return false;
    const auto stem = text.dropLastCharacters(kPresetExtension.length());
    // lastIndexOf finds the final "_temp", so a stem that already contains "_temp" still matches;
    // marker > 0 keeps the leading dot out of the stem, and the length check rejects an empty
    // tail.
    const auto marker = stem.lastIndexOf("_temp");
    return marker > 0 && stem.length() > marker + 5 &&
           stem.substring(marker + 5).containsOnly("0123456789abcdefABCDEF");
}

// A preset of ours the passes may rewrite: a plain file in the presets folder with the
// extension, holding a readable state.
bool isOurPreset(const std::string& relativePath, const Entry& entry, const std::string& presetsPrefix)
{
    // rfind(prefix, 0) == 0 is a starts-with test; links, directories and files outside the
    // presets folder are never ours.
    if (entry.type != fs::file_type::regular || relativePath.rfind(presetsPrefix, 0) != 0)
        return false;
    const auto name = relativePath.substr(presetsPrefix.size());
    // Only direct children count, so a preset inside a subfolder must remain untouched. Temp files
    // are excluded because expectNothingLost treats old ones as deletable.
    if (name.find('/') != std::string::npos || !endsWithPresetExtension(name) || isTempFileName(name))
        return false;
    const auto xml = stateIn(entry.content);
    // The tag is matched ignoring case, so a variant renamed by presetVariant counts as ours only
    // if that matches kStateType.
    return xml != nullptr && xml->getTagName().equalsIgnoreCase(kStateType);
}

// An element as the state sees it: tag, attributes and child elements. Text between elements is
// no part of a state (and the XML reader reads a carriage return in it as a line feed).
juce::String elementOf(const juce::XmlElement& element)
{
    auto text = "<" + element.getTagName();
    for (int i = 0; i < element.getNumAttributes(); ++i)
        text << " " << element.getAttributeName(i) << "=[" << element.getAttributeValue(i) << "]";
    text << ">";
    for (auto* child : element.getChildIterator())
        if (!child->isTextElement())
            text << elementOf(*child);
    return text + "</>";
}

// The children the passes must keep: all but the entries they maintain.
juce::StringArray keptChildrenOf(const juce::XmlElement& root, bool isDefault)
{
    // The Default file also has its width and height entries maintained, since writeDefaultSize
    // writes them there.
    juce::StringArray maintained{kPresetIndexKey, kPresetNameKey, kGlobalThemeKey};
    if (isDefault)
        maintained.addArray({kWidthKey, kHeightKey});

    juce::StringArray kept;
    for (auto* child : root.getChildIterator())
    {
        if (child->isTextElement())
            continue;
        const auto firstAttribute =
            child->getNumAttributes() > 0 ? child->getAttributeValue(0) : juce::String();
        // A child is dropped only if it has the extra tag and either its "id" attribute matches a
        // maintained key ignoring case, or its first attribute's value equals one exactly.
        if (child->getTagName().equalsIgnoreCase(kExtraTag) &&
            (maintained.contains(child->getStringAttribute("id"), true) ||
             maintained.contains(firstAttribute)))
            continue;
        kept.add(elementOf(*child));
    }
    return kept;
}

std::string escaped(const juce::String& text)
{
    std::string result;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c >= 32 && c < 127)
            result += static_cast<char>(c);
        else
            result += "\\u{" + juce::String::toHexString(static_cast<int>(c)).toStdString() + "}";
    }
    return result;
}

// The first child that differs, readable.
std::string firstDifference(const juce::StringArray& is, const juce::StringArray& was)
{
    // Runs to the longer array's length; the shorter side reads as an empty string past its end,
    // which shows up as a missing or extra child.
    for (int i = 0; i < juce::jmax(is.size(), was.size()); ++i)
        if (is[i] != was[i])
            return "child " + std::to_string(i) + " is " + escaped(is[i]) + ", was " + escaped(was[i]);
    return "none";
}

void expectNothingLost(const Snapshot& before, const Snapshot& after, const std::string& presetsPrefix)
{
    // Captured after the passes have run, so a temp file counts as left over only if it was more
    // than two minutes old at that point.
    const auto now = fs::file_time_type::clock::now();

    for (const auto& [path, entry] : before)
    {
        SCOPED_TRACE("entry " + path);
        const auto found = after.find(path);
        // If the path has no '/', rfind returns npos, and npos + 1 wraps to 0, so the whole path
        // is taken as the name.
        const auto name = path.substr(path.rfind('/') + 1);

        if (isOurPreset(path, entry, presetsPrefix))
        {
            ASSERT_NE(found, after.end()) << "a preset was deleted";
            ASSERT_EQ(found->second.type, fs::file_type::regular);
            EXPECT_TRUE(presettest::isWellFormedBlock(
                juce::MemoryBlock(found->second.content.data(), found->second.content.size())));
            // was cannot be null here, because isOurPreset accepted it only after it parsed.
            const auto was = stateIn(entry.content);
            const auto is = stateIn(found->second.content);
            ASSERT_NE(is, nullptr) << "a preset was rewritten unreadable";
            EXPECT_EQ(is->getTagName(), was->getTagName());
            const bool isDefault = stringOf(name).equalsIgnoreCase("Default" + kPresetExtension);
            const auto keptNow = keptChildrenOf(*is, isDefault);
            const auto keptBefore = keptChildrenOf(*was, isDefault);
            // Children are compared in order, so the passes may rewrite the maintained entries but
            // must not reorder, drop or alter any other child.
            EXPECT_TRUE(keptNow == keptBefore) << firstDifference(keptNow, keptBefore);
            continue;
        }

        // The only entry other than our presets that may disappear is a regular temp file directly
        // in the presets folder that is older than two minutes.
        const bool ourLeftOver = entry.type == fs::file_type::regular && path.rfind(presetsPrefix, 0) == 0 &&
                                 isTempFileName(name) && now - entry.modified > std::chrono::minutes(2);
        if (found == after.end())
        {
            EXPECT_TRUE(ourLeftOver) << "deleted";
            continue;
        }
        // Everything else, including links, fifos, unreadable files and files in subfolders, must
        // be identical down to permissions and modification time.
        EXPECT_TRUE(found->second == entry) << "changed";
    }

    for (const auto& [path, entry] : after)
    {
        if (before.count(path) != 0)
            continue;
        SCOPED_TRACE("new entry " + path);
        const auto name = path.substr(path.rfind('/') + 1);
        // Two kinds of new entries are allowed: a created Default, which must be well-formed, and
        // a directory on the way to the presets folder, created when that folder did not exist.
        const bool newDefault = path == presetsPrefix + "Default.ZelkPreset";
        const bool newFolder =
            entry.type == fs::file_type::directory && (presetsPrefix.rfind(path + "/", 0) == 0);
        EXPECT_TRUE(newDefault || newFolder) << "a file was left behind";
        if (newDefault)
        {
            EXPECT_TRUE(
                presettest::isWellFormedBlock(juce::MemoryBlock(entry.content.data(), entry.content.size())));
        }
    }
}

//==============================================================================
// The folder's content.
std::string randomStem(fuzz::Random& random)
{
    static const std::array<const char*, 34> stems{"Bass",
                                                   "bass",
                                                   "Default",
                                                   "DEFAULT",
                                                   "default",
                                                   "10 Drums",
                                                   "_Init",
                                                   "Vocal Air",
                                                   "My.Bass",
                                                   "",
                                                   " ",
                                                   ".hidden",
                                                   "dot.",
                                                   "space ",
                                                   "tab\tname",
                                                   "new\nline",
                                                   "back\\slash",
                                                   "star*",
                                                   "what?",
                                                   "[brackets]",
                                                   "quote\"d",
                                                   "B\xc3\xa4ss",
                                                   "\xe6\x97\xa5\xe6\x9c\xac",
                                                   "\xf0\x9f\x8e\x9b",
                                                   "x.ZelkPreset",
                                                   "..",
                                                   "-dash",
                                                   "%s%n",
                                                   "$(echo hi)",
                                                   "'single'",
                                                   "\xff\xfe bad",
                                                   "\xc3",
                                                   "Default ",
                                                   "CON"};
    // One name in twenty is a run of 100 to 240 'x' characters instead of a listed stem.
    if (random.oneIn(20))
        return std::string(static_cast<size_t>(random.between(100, 240)), 'x');
    return random.pick(stems);
}

std::string randomName(fuzz::Random& random)
{
    // Four of the ten picks are the exact extension; the rest vary its case, add a suffix, drop
    // the dot or leave it out.
    static const std::array<const char*, 10> extensions{".ZelkPreset",     ".ZelkPreset", ".ZelkPreset",
                                                        ".ZelkPreset",     ".zelkpreset", ".ZELKPRESET",
                                                        ".ZelkPreset.bak", ".txt",        "",
                                                        "ZelkPreset"};
    return randomStem(random) + random.pick(extensions);
}

void writeFile(const fs::path& path, const juce::MemoryBlock& content)
{
    // The stream's success is not checked, so a name the filesystem refuses just produces no
    // entry.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(content.getData()), static_cast<std::streamsize>(content.getSize()));
}

juce::MemoryBlock presetVariant(fuzz::Random& random, const juce::MemoryBlock& valid)
{
    // Any combination of the three edits may apply: a renamed root tag, all extra entries removed,
    // or a second preset-index entry added with an upper-case "ID" attribute and value.
    auto xml = StateBlock::parse(valid);
    if (random.oneIn(4))
        xml->setTagName("zelk");
    if (random.oneIn(3))
        xml->deleteAllChildElementsWithTagName(kExtraTag);
    if (random.oneIn(4))
    {
        auto* duplicate = xml->createNewChildElement(kExtraTag);
        duplicate->setAttribute("ID", kPresetIndexKey.toUpperCase());
        duplicate->setAttribute("value", "7.0");
    }
    return StateBlock::write(*xml);
}

class FolderBuilder
{
public:
    // Keeps references to the random source and the state pool, so both must outlive the builder.
    FolderBuilder(fuzz::Random& r, const fs::path& documentsFolder,
                  const std::vector<juce::MemoryBlock>& states)
        : random(r), documents(documentsFolder),
          presets(documentsFolder / "Korvin Tessel/Zelk Qir EQ/Presets"), validStates(states)
    {
    }

    void build()
    {
        // One folder in ten gets no presets folder, which is what lets expectNothingLost see new
        // ancestor directories and a new Default.
        if (random.oneIn(10))
            return; // no presets folder at all: the first start on a machine

        fs::create_directories(presets);
        // The "outside" folder holds the real targets of case 10's links, as siblings of the
        // vendor folder rather than inside the presets folder.
        fs::create_directories(documents / "outside");
        // Up to twelve entries are added, and repeated names are possible, which is why addEntry
        // returns early for a path that already exists.
        const int entries = random.between(0, 12);
        for (int i = 0; i < entries; ++i)
            addEntry(presets / randomName(random));
    }

private:
    const juce::MemoryBlock& anyState() { return validStates[random.below(validStates.size())]; }

    void addEntry(const fs::path& path)
    {
        std::error_code error;
        // symlink_status makes a dangling link count as existing, so it is never overwritten by a
        // later entry.
        if (fs::exists(fs::symlink_status(path, error)))
            return;

        // Sixteen equally likely kinds: six are preset bytes (variants or damaged blocks) and the
        // rest are odd entries. The default case covers 15.
        switch (random.below(16))
        {
        case 0:
        case 1:
        case 2:
            writeFile(path, presetVariant(random, anyState()));
            break;
        case 3:
        case 4:
        case 5:
            writeFile(path, fuzz::makeDamagedBlock(random, anyState()).bytes);
            break;
        case 6:
            writeFile(path, {});
            break;
        case 7:
            fs::create_directory(path, error);
            // The preset inside the directory is not a direct child, so it falls under the
            // must-not-change rule.
            writeFile(path / "Inside.ZelkPreset", anyState());
            break;
        case 8:
            // Under root a cleared file would still be readable, so no entry is made for it.
            if (runningAsRoot())
                return;
            writeFile(path, anyState());
            fs::permissions(path, fs::perms::none, error);
            break;
        case 9:
            mkfifo(path.c_str(), 0644);
            break;
        case 10:
        {
            const auto target =
                documents / "outside" / ("Real" + std::to_string(random.below(1000)) + ".ZelkPreset");
            writeFile(target, anyState());
            // The link targets a valid preset, but the entry is a link and not ours, so both the
            // link and its target must stay unchanged.
            fs::create_symlink(target, path, error);
            break;
        }
        case 11:
        {
            static const std::array<const char*, 4> targets{"/dev/zero", "/nonexistent/x.ZelkPreset",
                                                            "../../../outside", "."};
            fs::create_symlink(random.pick(targets), path, error);
            break;
        }
        case 12:
        {
            // Sparse, so it costs no disk: a preset pass must not read it whole.
            writeFile(path, anyState());
            // Three GiB plus up to 999 bytes, made by extending the file past its real content.
            fs::resize_file(path, (std::uintmax_t{3} << 30) + random.below(std::uintmax_t{1000}), error);
            break;
        }
        case 13:
        {
            // An interrupted write of ours, new or left over long ago.
            const auto temp = presets / ("." + randomStem(random) + "_temp" +
                                         std::to_string(random.below(99999)) + "a1.ZelkPreset");
            writeFile(temp, anyState());
            if (random.oneIn(2))
                fs::last_write_time(temp, fs::file_time_type::clock::now() - std::chrono::hours(24 * 400),
                                    error);
            break;
        }
        case 14:
            // The string has 22 characters, so the terminating zero is not written.
            writeFile(path, juce::MemoryBlock("plain text, no preset\n", 22));
            break;
        default:
        {
            // Noise of 0 to 4095 random bytes; the empty case overlaps case 6.
            juce::MemoryBlock noise(static_cast<size_t>(random.below(4096)));
            for (size_t i = 0; i < noise.getSize(); ++i)
                noise[i] = static_cast<char>(random.byte());
            writeFile(path, noise);
            break;
        }
        }
    }

    fuzz::Random& random;
    fs::path documents;
    fs::path presets;
    const std::vector<juce::MemoryBlock>& validStates;
};

//==============================================================================
// Every pass the processor, the preset panel and the editor's menu run on the folder.
void runEveryPresetPass(fuzz::Random& random)
{
    // Constructing the processor runs the start-up pass on the folder before any explicit step.
    PluginProcessor processor;
    checks::expectValidParameters(processor);

    const auto& folder = processor.presetsFolder;
    for (const auto& file : processor.presetFiles)
        EXPECT_TRUE(file.getFileName().endsWithIgnoreCase(kPresetExtension)) << file.getFullPathName();

    // Same order as the panel's refresh: list, Default first, sort by base name, then rewrite
    // indices and names to match that order.
    auto list = PresetFiles::listPresetFiles(folder, {});
    list = PresetFiles::moveDefaultFirst(list);
    list = PresetFiles::sortByBaseName(list);
    list = PresetFiles::syncPresetIndices(list);
    list = PresetFiles::syncPresetNames(list);

    static const std::array<const juce::String*, 3> options{&kNewTheme, &kOldTheme, &kPresetTheme};
    // The theme is picked at random, so over many folders all three values get written.
    PresetFiles::writeGlobalThemeOption(folder, *random.pick(options));
    PresetFiles::writeDefaultSize(folder, static_cast<float>(random.between(200, 2000)),
                                  static_cast<float>(random.between(500, 3000)));

    // Runs from -1 to list.size() inclusive, so both out-of-range indices are tried; empty data is
    // skipped rather than passed to setStateInformation.
    for (int index = -1; index <= list.size(); ++index)
    {
        const auto data = PresetFiles::loadFileData(list, index);
        if (!data.isEmpty())
            processor.setStateInformation(data.getData(), static_cast<int>(data.getSize()));
        checks::expectValidParameters(processor);
    }
}

int folderCount()
{
    return std::max(1, fuzz::caseCount(statesPerFolder * 20) / statesPerFolder);
}
} // namespace

TEST(PresetFolderFuzz, EveryPassSurvivesAnyFolderAndLeavesWhatIsNotOursAlone)
{
    // Offset from the base seed so that the state pool does not reuse the per-folder random
    // sequence.
    fuzz::Random poolRandom(fuzz::baseSeed() + 1);
    const auto states = [&]
    {
        // The pool is built inside its own temporary documents folder, which is discarded before
        // any fuzzed folder exists.
        DocumentsInTempFolder scratch;
        return fuzz::makeValidStates(poolRandom, 6);
    }();

    if (runningAsRoot())
        std::cout << "Running as root, where chmod 000 does not stop reads: the folders hold no unreadable "
                     "files.\n";

    fuzz::forEachCase(folderCount(),
                      [&](fuzz::Random& random, int)
                      {
                          DocumentsInTempFolder documents;
                          const fs::path root = documents.documentsFolder().getFullPathName().toStdString();
                          FolderBuilder(random, root, states).build();

                          // Must match FolderBuilder's presets path plus a trailing slash, since
                          // snapshot keys are relative to root.
                          const std::string presetsPrefix = "Korvin Tessel/Zelk Qir EQ/Presets/";
                          const auto before = snapshotOf(root);
                          runEveryPresetPass(random);
                          const auto after = snapshotOf(root);
                          expectNothingLost(before, after, presetsPrefix);

                          // Give unreadable files back to the clean-up.
                          for (const auto& entry : fs::recursive_directory_iterator(root))
                              if (entry.symlink_status().type() == fs::file_type::regular)
                                  fs::permissions(entry.path(), fs::perms::owner_all);
                      });
}

// A file the user made unreadable stays in the folder as it is; the processor starts on its
// parameter defaults when it is the Default.
TEST(PresetFolderFuzz, UnreadableDefaultIsLeftAlone)
{
    if (runningAsRoot())
        GTEST_SKIP() << "running as root, where chmod 000 does not stop reads";

    DocumentsInTempFolder documents;
    const auto folder = documents.presetsFolder();
    folder.createDirectory();
    // The Default has preset index 3.0, which later shows whether the file was rewritten.
    const auto file = presettest::writePreset(
        folder, "Default.ZelkPreset", presettest::makeState({{"kx_zelk_presetindex", "3.0"}}, "Zelk", 6.0f));
    fs::permissions(file.getFullPathName().toStdString(), fs::perms::none);

    {
        PluginProcessor processor;
        // An unreadable Default loads nothing, so the output parameter stays at 0 and stateOn
        // stays empty.
        EXPECT_FLOAT_EQ(processor.valueTreeState.getRawParameterValue(kOutputId)->load(), 0.0f);
        EXPECT_TRUE(processor.stateOn.isEmpty());
    }

    // Permissions are restored before reading back, so valuesOf can read the file; the unchanged
    // "3.0" shows the passes did not rewrite it.
    fs::permissions(file.getFullPathName().toStdString(), fs::perms::owner_all);
    EXPECT_EQ(presettest::valuesOf(file, "kx_zelk_presetindex"), juce::StringArray{"3.0"});
}
