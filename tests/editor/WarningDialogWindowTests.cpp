/*
 * Drives the editor on a display of its own with real pointer clicks and checks the warning and
 * error windows that the menu and the preset panel bring up. The fixture finds a new window by
 * comparing the desktop's showing components with those already known, waits for it by pumping
 * messages, and finds menu items by their accessibility titles. The first two tests check that a
 * guide warning names the right problem and closes with the plug-in window; the parameterised test
 * hides the editor in two ways and checks that each of three messages goes while the editor stays
 * the processor's active editor.
 */
#include "editor/PresetDialogs.h"
#include "tests/editor/OnScreenEditorFixture.h"
#include "tests/platform/FakeXdgOpen.h"

// The menu's warnings as a user meets them: the plug-in window on a display of its own, the menu
// opened and its items chosen with the pointer, the real dialogs on the screen.
namespace
{
using Access = PresetManagerGuiTestAccess;
using paneltest::clickOnScreen;

const juce::String warningTitle{"WARNING"};

class WarningDialogs : public OnScreenEditorFixture
{
protected:
    void TearDown() override
    {
        // A null processor means setup did not get as far as making one, so there is no window to
        // close and no base teardown to run here.
        if (processor == nullptr)
            return;
        closeWindow();
        OnScreenEditorFixture::TearDown();
    }

    bool showEditor() { return showEditorWindow("Zelk warning test", {500, 40}, 500); }

    // Takes the editor off the desktop before closing it, then pumps messages so that windows
    // closing with it are gone before the test looks for them.
    void closeWindow()
    {
        if (openedEditor == nullptr)
            return;
        openedEditor->removeFromDesktop();
        closeEditor();
        paneltest::pumpMessages(300);
    }

    juce::File guide(const char* ending) const
    {
        return documents.getChildFile("Korvin Tessel/Zelk Qir EQ/User Guides/Zelk Qir EQ User Guide-" +
                                      juce::String(ending));
    }

    // A showing top-level window other than the editor and those in `known`.
    static juce::Component* newWindow(const std::vector<juce::Component*>& known)
    {
        auto& desktop = juce::Desktop::getInstance();
        // Walks from the last desktop component back, so the most recently added showing window is
        // the one returned.
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* window = desktop.getComponent(i);
                window->isShowing() && std::find(known.begin(), known.end(), window) == known.end())
                return window;
        return nullptr;
    }

    // Menus and dialogs come up asynchronously; a loaded machine may take seconds.
    static juce::Component* waitForWindow(const std::function<juce::Component*()>& find)
    {
        auto* window = find();
        // Up to 100 rounds of 100 ms of message pumping, about ten seconds, before giving up with
        // null.
        for (int wait = 0; wait < 100 && window == nullptr; ++wait)
        {
            paneltest::pumpMessages(100);
            window = find();
        }
        return window;
    }

    static juce::Component* waitForNewWindow(const std::vector<juce::Component*>& known)
    {
        return waitForWindow([&known] { return newWindow(known); });
    }

    static juce::Component* itemNamed(juce::Component& menuWindow, const juce::String& text)
    {
        // Items are matched by their accessibility title, the text a user reads on the menu.
        for (auto* item : menuWindow.getChildren())
            if (auto* handler = item->getAccessibilityHandler();
                handler != nullptr && handler->getTitle() == text)
                return item;
        return nullptr;
    }

    // Menu button, then "User Guide", then "English", all with the pointer.
    void chooseEnglishGuide()
    {
        ASSERT_TRUE(clickOnScreen(openedEditor->menuButton.getScreenBounds().getCentre()));
        auto* menu = waitForNewWindow({openedEditor.get()});
        ASSERT_NE(menu, nullptr);
        auto* guides = itemNamed(*menu, "User Guide");
        ASSERT_NE(guides, nullptr);

        // Only moves the pointer: the submenu opens on hover, and the top menu joins the known
        // windows so that the submenu is the window that comes up new.
        juce::ChildProcess hover;
        const auto at = guides->getScreenBounds().getCentre();
        ASSERT_TRUE(
            hover.start(juce::StringArray{"xdotool", "mousemove", juce::String(at.x), juce::String(at.y)}));
        hover.waitForProcessToFinish(5000);
        auto* languages = waitForNewWindow({openedEditor.get(), menu});
        ASSERT_NE(languages, nullptr);
        auto* english = itemNamed(*languages, "English");
        ASSERT_NE(english, nullptr);
        ASSERT_TRUE(clickOnScreen(english->getScreenBounds().getCentre()));
    }

    static juce::Component* shownWindowNamed(const juce::String& title)
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent(i); window->isShowing() && window->getName() == title)
                return window;
        return nullptr;
    }

    static juce::Component* shownWarning() { return shownWindowNamed(warningTitle); }

    static juce::Component* waitForWarning() { return waitForWindow(shownWarning); }

    static juce::String textOf(juce::Component& window)
    {
        // Depth first: the window's own text if it is a label, otherwise the first non-empty text
        // found among its children in order.
        if (auto* label = dynamic_cast<juce::Label*>(&window))
            return label->getText();
        for (auto* child : window.getChildren())
            if (auto text = textOf(*child); text.isNotEmpty())
                return text;
        return {};
    }
};

TEST_F(WarningDialogs, FileMissingWarningClosesWithTheWindow)
{
    // showEditor fails when JUCE is already connected to another display, so the test is skipped
    // rather than failed.
    if (!showEditor())
        GTEST_SKIP() << "JUCE is connected to another display in this process; run this test on its own";

    chooseEnglishGuide();
    auto* warning = waitForWarning();
    ASSERT_NE(warning, nullptr);
    // This test writes no guide file, so the expected warning is the one for a missing file.
    EXPECT_EQ(textOf(*warning), "File does not exist!");
    EXPECT_TRUE(paneltest::windowIsOnDisplay(warningTitle));

    // Both the component and the X window must be gone once the plug-in window closes.
    closeWindow();
    EXPECT_EQ(shownWarning(), nullptr);
    EXPECT_FALSE(paneltest::windowIsOnDisplay(warningTitle));
}

TEST_F(WarningDialogs, AGuideThatNothingOpensIsNamedInAWarningThatClosesWithTheWindow)
{
    // The guide exists this time, so the menu tries to open it and the warning comes from the
    // opener failing rather than from a missing file.
    ASSERT_TRUE(guide("EN.pdf").create().wasOk());
    FakeXdgOpen nothingOpensPdfFiles(3);
    if (!showEditor())
        GTEST_SKIP() << "JUCE is connected to another display in this process; run this test on its own";

    chooseEnglishGuide();
    auto* warning = waitForWarning();
    ASSERT_NE(warning, nullptr);
    // The opener must have been handed exactly one argument, the guide's full path.
    EXPECT_EQ(nothingOpensPdfFiles.waitForArguments(), juce::StringArray(guide("EN.pdf").getFullPathName()));
    EXPECT_EQ(textOf(*warning),
              "The user guide could not be opened: no application for PDF files was found.\n\n"
              "Open it with a PDF viewer of your choice:\n" +
                  guide("EN.pdf").getFullPathName());

    // Only when ZELK_TEST_SHOTS names a folder is a picture of the warning written there.
    if (const auto shots = juce::SystemStats::getEnvironmentVariable("ZELK_TEST_SHOTS", {});
        shots.isNotEmpty())
    {
        juce::FileOutputStream out(juce::File(shots).getChildFile("guide-not-opened.png"));
        // Rewinds and cuts the file so that a picture from an earlier run is replaced rather than
        // appended to.
        out.setPosition(0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream(warning->createComponentSnapshot(warning->getLocalBounds()),
                                                  out);
    }

    closeWindow();
    EXPECT_EQ(shownWarning(), nullptr);
    EXPECT_FALSE(paneltest::windowIsOnDisplay(warningTitle));
}

// A host may hide the plug-in window and keep the editor (Ardour does when the user closes it): the
// messages go then, as they go when the editor is deleted. Each message as a user brings it up, the
// editor hidden either way JUCE knows of, not deleted.
enum class Message
{
    guideMissing,
    guideNotOpened,
    presetNotSaved
};

enum class Hiding
{
    visibilityOff,
    offTheDesktop
};

struct HiddenCase
{
    // Becomes the test's name through the name generator given at the instantiation.
    const char* name;
    Message message;
    Hiding hiding;
};

// JUCE's own dialogs for the preset panel, whose save dialog answers at once with a name the
// preset store refuses, so that the real error message comes up.
class RefusedNameDialogs : public PresetDialogs
{
public:
    explicit RefusedNameDialogs(juce::File chosenFile) : chosen(std::move(chosenFile)) {}

    void chooseSaveFile(const juce::String&, const juce::File&, const juce::String&,
                        SaveCallback onClosed) override
    {
        // Answers at once with the refused file and shows no chooser, so the save goes straight to
        // the preset store and its error.
        onClosed(chosen);
    }

private:
    juce::File chosen;
};

class MessagesOfAHiddenEditor : public WarningDialogs, public ::testing::WithParamInterface<HiddenCase>
{
protected:
    void TearDown() override
    {
        // Resets the factory the test installed, so panels made by later tests do not get these
        // dialogs.
        PresetDialogs::setFactory({});
        WarningDialogs::TearDown();
    }

    // The message's title once it is up, or an empty string.
    juce::String bringUpTheMessage()
    {
        switch (GetParam().message)
        {
        // Both guide cases choose the guide the same way; they differ only in whether the test
        // wrote the guide file and installed the fake opener beforehand.
        case Message::guideMissing:
            chooseEnglishGuide();
            return waitForWarning() != nullptr ? warningTitle : juce::String();
        case Message::guideNotOpened:
            chooseEnglishGuide();
            return waitForWarning() != nullptr ? warningTitle : juce::String();
        case Message::presetNotSaved:
        {
            const juce::String title{"Error whilst saving"};
            // EXPECT rather than ASSERT: gtest's ASSERT macros need a function returning void, and
            // this one returns the title; a failed click still ends in an empty title that the
            // test asserts on.
            EXPECT_TRUE(
                clickOnScreen(Access::saveAs(openedEditor->gui.presetPanel).getScreenBounds().getCentre()));
            return waitForWindow([&] { return shownWindowNamed(title); }) != nullptr ? title : juce::String();
        }
        }
        return {};
    }

    void hideTheEditor()
    {
        // visibilityOff keeps the editor on the desktop but invisible; offTheDesktop takes its
        // window away while its visible flag stays as it was.
        if (GetParam().hiding == Hiding::visibilityOff)
            openedEditor->setVisible(false);
        else
            openedEditor->removeFromDesktop();
    }
};

TEST_P(MessagesOfAHiddenEditor, GoWhileTheEditorLives)
{
    const auto presets = documents.getChildFile("Korvin Tessel/Zelk Qir EQ/Presets");
    // Set before the editor is shown, so the preset panel made with it gets these dialogs; every
    // case sets it, though only the preset case saves.
    PresetDialogs::setFactory([presets]
                              { return std::make_unique<RefusedNameDialogs>(presets.getChildFile("CON")); });
    std::unique_ptr<FakeXdgOpen> nothingOpensPdfFiles;
    if (GetParam().message == Message::guideNotOpened)
    {
        // Only the not-opened case writes the guide and installs the fake opener; the missing case
        // leaves the guide absent.
        ASSERT_TRUE(guide("EN.pdf").create().wasOk());
        nothingOpensPdfFiles = std::make_unique<FakeXdgOpen>(3);
    }
    if (!showEditor())
        GTEST_SKIP() << "JUCE is connected to another display in this process; run this test on its own";

    const auto title = bringUpTheMessage();
    ASSERT_TRUE(title.isNotEmpty());
    EXPECT_TRUE(paneltest::windowIsOnDisplay(title));

    hideTheEditor();
    // Half a second of messages for the hidden editor to close what it showed.
    paneltest::pumpMessages(500);

    EXPECT_EQ(shownWindowNamed(title), nullptr);
    EXPECT_FALSE(paneltest::windowIsOnDisplay(title));
    // The editor must still exist and be the processor's active one, so the message went because
    // the window was hidden, not because the editor was deleted.
    ASSERT_NE(openedEditor, nullptr);
    EXPECT_EQ(processor->getActiveEditor(), openedEditor.get());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MessagesOfAHiddenEditor,
    ::testing::Values(
        HiddenCase{"GuideMissingVisibilityOff", Message::guideMissing, Hiding::visibilityOff},
        HiddenCase{"GuideMissingOffTheDesktop", Message::guideMissing, Hiding::offTheDesktop},
        HiddenCase{"GuideNotOpenedVisibilityOff", Message::guideNotOpened, Hiding::visibilityOff},
        HiddenCase{"GuideNotOpenedOffTheDesktop", Message::guideNotOpened, Hiding::offTheDesktop},
        HiddenCase{"PresetNotSavedVisibilityOff", Message::presetNotSaved, Hiding::visibilityOff},
        HiddenCase{"PresetNotSavedOffTheDesktop", Message::presetNotSaved, Hiding::offTheDesktop}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });
} // namespace
