/*
 * Tests how getCommonDocumentsFolder finds the documents folder on Linux and BSD from HOME,
 * XDG_CONFIG_HOME and a user-dirs.dirs file. It also tests, on every platform, that an explicit
 * override wins until it is reset. root is built from the HOME in force before SetUp, and SetUp
 * then points HOME at it and unsets XDG_CONFIG_HOME. TearDown clears the override and deletes
 * root, and the ScopedEnvironmentVariable members then put both variables back when the fixture is
 * destroyed.
 */
#include "platform/DocumentsFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace
{
// Saves and restores one environment variable around a test.
class ScopedEnvironmentVariable
{
public:
    // getenv gives a non-null pointer for a variable set to the empty string, so an empty value is
    // saved and later restored as empty rather than removed.
    explicit ScopedEnvironmentVariable(const char* variableName) : name(variableName)
    {
        if (const auto* value = std::getenv(name))
            saved = value;
    }

    // Returns the variable to its state at construction: back to the saved value, or removed if it
    // was unset then.
    ~ScopedEnvironmentVariable()
    {
        if (saved)
            setenv(name, saved->c_str(), 1);
        else
            unsetenv(name);
    }

    void set(const juce::String& value) { setenv(name, value.toRawUTF8(), 1); }
    void unset() { unsetenv(name); }

private:
    const char* name;
    // Empty when the variable was unset at construction.
    std::optional<std::string> saved;
};

class DocumentsFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An override left behind by an earlier test would win over every lookup below, so it is
        // cleared before anything else.
        platform::setCommonDocumentsFolderOverride({});
        home.set(root.getFullPathName());
        // With XDG_CONFIG_HOME unset, the tests rely on user-dirs.dirs being read from
        // HOME/.config.
        configHome.unset();
    }

    void TearDown() override
    {
        platform::setCommonDocumentsFolderOverride({});
        root.deleteRecursively();
    }

    // A failing ASSERT inside this helper returns only from the helper, so the calling test
    // records the failure and goes on.
    void writeUserDirs(const juce::File& configFolder, const juce::String& contents)
    {
        ASSERT_TRUE(configFolder.createDirectory());
        ASSERT_TRUE(configFolder.getChildFile("user-dirs.dirs").replaceWithText(contents));
    }

    // Inside the test run's own temporary HOME, which no other test process shares.
    juce::File root{
        juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("documents-test")};
    ScopedEnvironmentVariable home{"HOME"};
    ScopedEnvironmentVariable configHome{"XDG_CONFIG_HOME"};
};
} // namespace

#if JUCE_LINUX || JUCE_BSD
TEST_F(DocumentsFolderTest, WithoutUserDirsItIsDocumentsInHome)
{
    EXPECT_EQ(platform::getCommonDocumentsFolder(), root.getChildFile("Documents"));
}

TEST_F(DocumentsFolderTest, FollowsTheUserDirsEntry)
{
    struct Case
    {
        const char* entry;
        const char* expectedBelowHome; // nullptr: the absolute path /srv/docs
    };
    // A desktop entry is written ahead of each entry, so the documents key has to be picked out
    // among several lines. Surrounding blanks, missing quotes and a $HOME prefix are accepted;
    // each rejected form yields ~/Documents.
    const Case cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"", "Dokumente"},
        {"  XDG_DOCUMENTS_DIR=\"$HOME/My Files/Docs\"  ", "My Files/Docs"},
        {"XDG_DOCUMENTS_DIR=$HOME/Unquoted", "Unquoted"},
        {"XDG_DOCUMENTS_DIR=\"/srv/docs\"", nullptr},
        // "$HOME" alone disables the folder, a relative path is not allowed, "/" is no place to
        // write: each falls back to ~/Documents.
        {"XDG_DOCUMENTS_DIR=\"$HOME\"", "Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"", "Documents"},
        {"XDG_DOCUMENTS_DIR=\"docs\"", "Documents"},
        {"XDG_DOCUMENTS_DIR=\"/\"", "Documents"},
        {"# XDG_DOCUMENTS_DIR=\"$HOME/Commented\"", "Documents"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"", "Documents"},
    };

    for (const auto& c : cases)
    {
        // Each case rewrites the whole file, so no entry carries over into the next case.
        writeUserDirs(root.getChildFile(".config"),
                      juce::String("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n") + c.entry + "\n");
        // A null expectedBelowHome marks the one case with an absolute path.
        const auto expected =
            c.expectedBelowHome != nullptr ? root.getChildFile(c.expectedBelowHome) : juce::File("/srv/docs");
        EXPECT_EQ(platform::getCommonDocumentsFolder(), expected) << c.entry;
    }
}

TEST_F(DocumentsFolderTest, ReadsUserDirsFromXdgConfigHome)
{
    const auto configFolder = root.getChildFile("elsewhere");
    writeUserDirs(configFolder, "XDG_DOCUMENTS_DIR=\"$HOME/FromConfigHome\"\n");
    // Both locations name different folders, so the result shows which file was read.
    writeUserDirs(root.getChildFile(".config"), "XDG_DOCUMENTS_DIR=\"$HOME/FromDotConfig\"\n");

    configHome.set(configFolder.getFullPathName());
    EXPECT_EQ(platform::getCommonDocumentsFolder(), root.getChildFile("FromConfigHome"));

    // A relative XDG_CONFIG_HOME is invalid and ignored.
    configHome.set("relative/config");
    // Once the relative value is rejected, the lookup falls back to HOME/.config.
    EXPECT_EQ(platform::getCommonDocumentsFolder(), root.getChildFile("FromDotConfig"));
}

TEST_F(DocumentsFolderTest, WithoutAUsableHomeThereIsNoFolder)
{
    // An empty or relative HOME gives the empty File rather than a folder relative to the working
    // directory.
    for (const auto* value : {"", "relative/home"})
    {
        home.set(value);
        EXPECT_EQ(platform::getCommonDocumentsFolder(), juce::File()) << "HOME=\"" << value << "\"";
    }

    home.unset();
    EXPECT_EQ(platform::getCommonDocumentsFolder(), juce::File());
}
#endif

// Not limited to Linux and BSD, because the override bypasses the environment lookup.
TEST_F(DocumentsFolderTest, OverrideWinsUntilCleared)
{
    const auto elsewhere = root.getChildFile("override");
    platform::setCommonDocumentsFolderOverride(elsewhere);
    EXPECT_EQ(platform::getCommonDocumentsFolder(), elsewhere);

    platform::setCommonDocumentsFolderOverride({});
    // After clearing, the result comes from the environment again.
    EXPECT_NE(platform::getCommonDocumentsFolder(), elsewhere);
}
