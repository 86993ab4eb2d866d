#include "tests/editor/EditorTestSupport.h"

#include "platform/DocumentsFolder.h"

#include <cstdlib>
#include <iterator>
#include <optional>

// The install command puts the user guides into the documents folder that scripts/documents-folder.sh
// names; the menu opens them from the folder platform/DocumentsFolder.cpp names. These tests run the
// real install script in a home folder of their own and open the editor there: every guide the menu
// offers must be a file the script wrote. The guides' content does not matter to the folder rules,
// so the script installs stand-ins, one per language, that tell the languages apart.
namespace
{
using editortest::EditorFixture;

const char* const languages[] = {"EN", "DE", "JA"};

juce::String guideName(const juce::String& language)
{
    return "Zelk Qir EQ User Guide-" + language + ".pdf";
}

juce::String standInText(const juce::String& language)
{
    return "user guide stand-in, language " + language;
}

struct InstallCase
{
    const char* what;
    // @HOME@ stands for the home folder. XDG_CONFIG_HOME: nullptr leaves it unset.
    const char* configHome;
    // The lines of user-dirs.dirs in the folder the rules read it from; nullptr: no such file.
    const char* userDirs;
    // The documents folder both sides should agree on.
    const char* documents;
};

void PrintTo(const InstallCase& c, std::ostream* os)
{
    *os << c.what;
}

juce::String withHome(const char* text, const juce::File& home)
{
    return juce::String::fromUTF8(text).replace("@HOME@", home.getFullPathName());
}

// Sets an environment variable for one test and gives back what it was.
class ScopedVariable
{
public:
    ScopedVariable(const char* variableName, const std::optional<juce::String>& value) : name(variableName)
    {
        if (const char* old = std::getenv(name))
            previous = juce::String::fromUTF8(old);
        set(value);
    }
    ~ScopedVariable() { set(previous); }

    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void set(const std::optional<juce::String>& value)
    {
        if (value)
            setenv(name, value->toRawUTF8(), 1);
        else
            unsetenv(name);
    }

    const char* name;
    std::optional<juce::String> previous;
};

class InstalledUserGuides : public EditorFixture, public ::testing::WithParamInterface<InstallCase>
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // The program's own temporary home: nothing here reaches the real one.
        work = juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                   .getNonexistentChildFile("guide-install", "");
        ASSERT_TRUE(work.createDirectory().wasOk());
        home = work.getChildFile("home with blanks");
        ASSERT_TRUE(home.createDirectory().wasOk());
        builtGuides = work.getChildFile("built guides");
        ASSERT_TRUE(builtGuides.createDirectory().wasOk());
        for (const auto* language : languages)
            ASSERT_TRUE(builtGuides.getChildFile(guideName(language)).replaceWithText(standInText(language)));
    }

    void TearDown() override
    {
        EditorFixture::TearDown();
        work.deleteRecursively();
    }

    // Runs scripts/install-guides.sh on the stand-ins, as scripts/install.sh runs it on the built PDFs.
    void install()
    {
        const auto script = juce::File(ZELK_SOURCE_DIR).getChildFile("scripts/install-guides.sh");
        ASSERT_TRUE(script.existsAsFile()) << script.getFullPathName();
        juce::ChildProcess process;
        ASSERT_TRUE(process.start(juce::StringArray{script.getFullPathName(), builtGuides.getFullPathName()},
                                  juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        const auto output = process.readAllProcessOutput();
        ASSERT_TRUE(process.waitForProcessToFinish(60000)) << "the install script did not finish";
        ASSERT_EQ(process.getExitCode(), 0u) << output;
    }

    juce::File work, home, builtGuides;
};

TEST_P(InstalledUserGuides, MenuOpensTheGuidesTheInstallWrote)
{
    const auto& c = GetParam();
    const ScopedVariable homeVariable("HOME", home.getFullPathName());
    const ScopedVariable configVariable(
        "XDG_CONFIG_HOME",
        c.configHome == nullptr ? std::nullopt : std::optional<juce::String>(withHome(c.configHome, home)));

    if (c.userDirs != nullptr)
    {
        // Where the rules read user-dirs.dirs from: an absolute XDG_CONFIG_HOME, else ~/.config.
        const auto configHome = c.configHome == nullptr ? juce::String() : withHome(c.configHome, home);
        const auto configFolder =
            configHome.startsWith("/") ? juce::File(configHome) : home.getChildFile(".config");
        ASSERT_TRUE(configFolder.createDirectory().wasOk());
        // Written byte for byte: some cases hold a carriage return.
        const auto text = withHome(c.userDirs, home);
        ASSERT_TRUE(configFolder.getChildFile("user-dirs.dirs")
                        .replaceWithData(text.toRawUTF8(), text.getNumBytesAsUTF8()));
    }

    install();

    // The editor finds the folder by itself, as in a host.
    platform::setCommonDocumentsFolderOverride({});
    auto& editor = openEditor();

    const auto guides =
        juce::File(withHome(c.documents, home)).getChildFile("Korvin Tessel/Zelk Qir EQ/User Guides");
    for (size_t i = 0; i < std::size(languages); ++i)
    {
        const juce::File path(editor.userGuidePaths[i]);
        EXPECT_EQ(path, guides.getChildFile(guideName(languages[i]))) << languages[i];
        ASSERT_TRUE(path.existsAsFile()) << languages[i] << ": the menu names " << path.getFullPathName()
                                         << ", which the install did not write";
        EXPECT_EQ(path.loadFileAsString(), standInText(languages[i])) << languages[i];
    }

    // And through the menu: each guide item opens its guide rather than warning.
    editortest::RecordingOpener opener;
    for (const int item :
         {PluginEditor::englishGuideItem, PluginEditor::germanGuideItem, PluginEditor::japaneseGuideItem})
        editor.handleMenuResult(item);
    EXPECT_TRUE(opener.warnings.empty());
    ASSERT_EQ(opener.opened.size(), 3u);
    for (size_t i = 0; i < std::size(languages); ++i)
        EXPECT_EQ(opener.opened[i], guides.getChildFile(guideName(languages[i])));
}

INSTANTIATE_TEST_SUITE_P(
    DocumentsFolders, InstalledUserGuides,
    ::testing::Values(InstallCase{"no user-dirs file", nullptr, nullptr, "@HOME@/Documents"},
                      InstallCase{"folder the desktop names", nullptr,
                                  "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "@HOME@/Dokumente"},
                      InstallCase{"folder with blanks", nullptr,
                                  "XDG_DOCUMENTS_DIR=\"$HOME/My Files/Docs\"\n", "@HOME@/My Files/Docs"},
                      InstallCase{"absolute path in single quotes", nullptr,
                                  "XDG_DOCUMENTS_DIR='@HOME@/Elsewhere'\n", "@HOME@/Elsewhere"},
                      InstallCase{"path starting with a tilde", nullptr, "XDG_DOCUMENTS_DIR=\"~/Papers\"\n",
                                  "@HOME@/Papers"},
                      InstallCase{"indented, blanks around the value, Windows line end", nullptr,
                                  "  XDG_DOCUMENTS_DIR=  \"$HOME/Docs\"  \r\n", "@HOME@/Docs"},
                      InstallCase{"unusable entries, then a usable one", nullptr,
                                  "# XDG_DOCUMENTS_DIR=\"$HOME/Commented\"\nXDG_DOCUMENTS_DIR=\"Relative\"\n"
                                  "XDG_DOCUMENTS_DIR=\"$HOME\"\nXDG_DOCUMENTS_DIR=\"$HOME/Second\"\n",
                                  "@HOME@/Second"},
                      InstallCase{"only the home folder itself", nullptr, "XDG_DOCUMENTS_DIR=\"$HOME/\"\n",
                                  "@HOME@/Documents"},
                      InstallCase{"XDG_CONFIG_HOME holds the file", "@HOME@/cfg",
                                  "XDG_DOCUMENTS_DIR=\"$HOME/FromCfg\"\n", "@HOME@/FromCfg"},
                      InstallCase{"relative XDG_CONFIG_HOME is ignored", "cfg",
                                  "XDG_DOCUMENTS_DIR=\"$HOME/FromDotConfig\"\n", "@HOME@/FromDotConfig"}));
} // namespace
