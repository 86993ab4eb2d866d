#pragma once

#include "tests/editor/EditorTestSupport.h"
#include "tests/editor/PresetPanelTestSupport.h"

// The whole plug-in window on an X display of its own, for tests that drive it with the pointer
// (xdotool) and read back what the user would see.
class OnScreenEditorFixture : public editortest::EditorFixture
{
protected:
    void SetUp() override
    {
        if (!paneltest::isInstalled("xdotool") || !paneltest::isInstalled("Xvfb"))
            GTEST_SKIP() << "needs xdotool and Xvfb";
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "the X libraries' own allocations cannot be told apart under the leak check";
#endif
        display = std::make_unique<paneltest::PrivateDisplay>();
        ASSERT_TRUE(display->getName().isNotEmpty());
        ASSERT_TRUE(paneltest::ignoreXErrors());
        EditorFixture::SetUp();
    }

    void TearDown() override
    {
        if (processor == nullptr)
            return;
        if (openedEditor != nullptr)
            openedEditor->removeFromDesktop();
        EditorFixture::TearDown();
    }

    // The editor as a top-level window with that title, given `settleMs` to map and paint. False
    // when JUCE in this process is connected to another display than the fixture's.
    bool showEditorWindow(const juce::String& title, juce::Point<int> topLeft, int settleMs)
    {
        auto& editor = openEditor();
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            return false;
        editor.setName(title);
        editor.setTopLeftPosition(topLeft);
        editor.addToDesktop(0);
        editor.setVisible(true);
        paneltest::pumpMessages(settleMs);
        return paneltest::windowIsOnDisplay(title);
    }

    std::unique_ptr<paneltest::PrivateDisplay> display;
};
