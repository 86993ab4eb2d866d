#include "platform/DocumentOpener.h"
#include "tests/platform/FakeXdgOpen.h"

#include <gtest/gtest.h>

namespace juce
{
// JUCE's own Linux message dispatch: the plug-in code is built without modal loops.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

#if JUCE_LINUX || JUCE_BSD
namespace
{
// Runs the message loop until `done` or about `milliseconds` have passed.
template <typename Done> void pumpUntil(Done done, int milliseconds)
{
    // The loop dispatches one pending message per turn and sleeps 5 ms when none is waiting, so it
    // ends soon after `done` turns true or the time runs out.
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    while (!done() && juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(5);
}

TEST(DocumentOpener, HandsThePathToXdgOpenAsOneArgumentWithNoShell)
{
    FakeXdgOpen xdgOpen;
    // The marker file appears only if some part of the folder name is run as a shell command, so
    // its absence at the end shows that no shell saw the path.
    const auto marker = xdgOpen.folder.getChildFile("ran");
    // A folder name a shell would take as commands.
    const auto odd = xdgOpen.folder.getChildFile("guides $(touch " + marker.getFullPathName() + ") `touch " +
                                                 marker.getFullPathName() + "` \"; touch " +
                                                 marker.getFullPathName() + "; 'x'");
    ASSERT_TRUE(odd.createDirectory().wasOk());
    const auto guide = odd.getChildFile("Zelk Qir EQ User Guide-EN.pdf");
    ASSERT_TRUE(guide.create().wasOk());

    // The fake launcher writes each argument it receives on its own line, and waitForArguments
    // polls for that record for up to about five seconds.
    ASSERT_TRUE(platform::DocumentOpener::get().openDocument(guide));
    // A one-element list shows that the spaces, quotes, backquotes and $() in the path were
    // neither split nor expanded.
    EXPECT_EQ(xdgOpen.waitForArguments(), juce::StringArray(guide.getFullPathName()));
    EXPECT_FALSE(marker.exists());
}

// One parameter row: a label for failure messages, the exit status the fake ends with (or
// notInstalled for no launcher on PATH), and whether a failure report is expected.
struct Launcher
{
    const char* what;
    int exitStatus;
    bool failure;
};

class DocumentLaunchers : public ::testing::TestWithParam<Launcher>
{
};

TEST_P(DocumentLaunchers, ReportAFailedLaunchOnceAndASuccessfulOneNever)
{
    const auto& c = GetParam();
    FakeXdgOpen xdgOpen(c.exitStatus);
    const auto guide = xdgOpen.folder.getChildFile("guide.pdf");
    ASSERT_TRUE(guide.create().wasOk());

    int failures = 0;
    // openDocument returns true for the failing rows too, because a failure is reported only
    // later, through the callback.
    ASSERT_TRUE(platform::DocumentOpener::get().openDocument(guide, [&failures] { ++failures; })) << c.what;
    // Waits up to 2 s for a first report; for the successful row this wait simply runs out.
    pumpUntil([&failures] { return failures > 0; }, 2000);
    // Time for a second report that must not come.
    pumpUntil([] { return false; }, 300);

    EXPECT_EQ(failures, c.failure ? 1 : 0) << c.what;
}

// Statuses 1, 3 and 4 and a missing launcher all count as failures. The generated names use the
// row index because the labels contain spaces, which test names may not hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentLaunchers,
    ::testing::Values(Launcher{"opened", 0, false}, Launcher{"nothing opens PDF files", 3, true},
                      Launcher{"the launcher's action failed", 4, true}, Launcher{"error", 1, true},
                      Launcher{"no xdg-open installed", FakeXdgOpen::notInstalled, true}),
    [](const auto& testInfo) { return "Case" + std::to_string(testInfo.index); });

TEST(DocumentOpener, TestsCanStandInForIt)
{
    struct Quiet : platform::DocumentOpener
    {
        // Launches nothing; the test only compares its address with what get() returns.
        bool openDocument(const juce::File&, FailureCallback) override { return false; }
    } quiet;
    platform::DocumentOpener::setOverride(&quiet);
    EXPECT_EQ(&platform::DocumentOpener::get(), &quiet);
    // Clearing with nullptr must hand back some other object again.
    platform::DocumentOpener::setOverride(nullptr);
    EXPECT_NE(&platform::DocumentOpener::get(), &quiet);
}
} // namespace
#endif
