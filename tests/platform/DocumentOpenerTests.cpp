#include "platform/DocumentOpener.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if JUCE_LINUX || JUCE_BSD
namespace
{
// Puts a stand-in xdg-open first on PATH that writes each argument it gets on a line of its own.
class FakeXdgOpen
{
public:
    FakeXdgOpen()
        : folder(juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                     .getNonexistentChildFile("fake-xdg-open", "")),
          oldPath(juce::SystemStats::getEnvironmentVariable("PATH", {}))
    {
        folder.createDirectory();
        const auto script = folder.getChildFile("xdg-open");
        script.replaceWithText("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                   record().getFullPathName() + ".part\"\nmv \"" +
                                   record().getFullPathName() + ".part\" \"" + record().getFullPathName() +
                                   "\"\n",
                               false, false, "\n");
        script.setExecutePermission(true);
        setenv("PATH", (folder.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }

    ~FakeXdgOpen()
    {
        setenv("PATH", oldPath.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    juce::File record() const { return folder.getChildFile("arguments.txt"); }

    juce::StringArray waitForArguments() const
    {
        for (int i = 0; i < 500 && !record().existsAsFile(); ++i)
            juce::Thread::sleep(10);
        juce::StringArray lines;
        record().readLines(lines);
        lines.removeEmptyStrings(false);
        return lines;
    }

    juce::File folder;
    juce::String oldPath;
};

TEST(DocumentOpener, HandsThePathToXdgOpenAsOneArgumentWithNoShell)
{
    FakeXdgOpen xdgOpen;
    const auto marker = xdgOpen.folder.getChildFile("ran");
    // A folder name a shell would take as commands.
    const auto odd = xdgOpen.folder.getChildFile("guides $(touch " + marker.getFullPathName() + ") `touch " +
                                                 marker.getFullPathName() + "` \"; touch " +
                                                 marker.getFullPathName() + "; 'x'");
    ASSERT_TRUE(odd.createDirectory().wasOk());
    const auto guide = odd.getChildFile("Zelk Qir EQ User Guide-EN.pdf");
    ASSERT_TRUE(guide.create().wasOk());

    ASSERT_TRUE(platform::DocumentOpener::get().openDocument(guide));
    EXPECT_EQ(xdgOpen.waitForArguments(), juce::StringArray(guide.getFullPathName()));
    EXPECT_FALSE(marker.exists());
}

TEST(DocumentOpener, TestsCanStandInForIt)
{
    struct Quiet : platform::DocumentOpener
    {
        bool openDocument(const juce::File&) override { return false; }
    } quiet;
    platform::DocumentOpener::setOverride(&quiet);
    EXPECT_EQ(&platform::DocumentOpener::get(), &quiet);
    platform::DocumentOpener::setOverride(nullptr);
    EXPECT_NE(&platform::DocumentOpener::get(), &quiet);
}
} // namespace
#endif
