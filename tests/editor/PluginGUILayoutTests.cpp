/*
 * Checks where the editor places its controls, in pixels, at two window sizes: the art size of 531
 * x 1373 and the smallest window of 265 x 686. A table pairs each control's accessor with its
 * expected bounds at both sizes, and one test resizes the editor and walks the table. Further
 * tests check the editor's own children, the sizes of the step buttons and their offsets around
 * their knobs, hit-testing through a switch mask, and that the layout is redone after each resize.
 */
#include "tests/editor/EditorTestSupport.h"

namespace
{
using editortest::EditorFixture;

// One table row: a failure label, an accessor into the editor's GUI, and the expected bounds at
// the two sizes.
struct ControlPlace
{
    const char* name;
    juce::Component& (*control)(PluginEditor&);
    juce::Rectangle<int> atArtSize;  // 531 x 1373: the art pixels themselves
    juce::Rectangle<int> atSmallest; // 265 x 686, worked out by hand from the art pixels
};

// Builds a captureless lambda, so it converts to the row's function pointer. The macro is
// undefined right after the table.
#define ZELK_CONTROL(member)                                                                                 \
    [](PluginEditor& e) -> juce::Component& { return e.gui.member; }

// The last two rows expect empty rectangles at both sizes, so those switches must keep zero bounds
// however the window is sized.
const ControlPlace controlPlaces[]{
    {"bias knob", ZELK_CONTROL(biasKnob), {102, 126, 111, 150}, {50, 62, 55, 74}},
    {"output knob", ZELK_CONTROL(outputKnob), {317, 126, 111, 150}, {158, 62, 55, 74}},
    {"IN switch", ZELK_CONTROL(inButton), {380, 277, 82, 96}, {189, 138, 40, 47}},
    {"polarity switch", ZELK_CONTROL(polarityButton), {380, 359, 82, 96}, {189, 179, 40, 47}},
    {"low-pass selector", ZELK_CONTROL(lpfKnob), {225, 272, 165, 197}, {112, 135, 82, 98}},
    {"high-pass selector", ZELK_CONTROL(hpfKnob), {61, 272, 165, 197}, {30, 135, 82, 98}},
    {"L frequency knob", ZELK_CONTROL(lFreqKnob), {102, 1070, 111, 111}, {50, 534, 55, 55}},
    {"H gain knob", ZELK_CONTROL(hGainKnob), {317, 505, 111, 150}, {158, 252, 55, 74}},
    {"high shelf upper zone", ZELK_CONTROL(highShelfUpperZone), {246, 596, 38, 31}, {122, 297, 18, 15}},
    {"high shelf switch", ZELK_CONTROL(highShelfKnob), {218, 596, 94, 154}, {108, 297, 46, 76}},
    {"high shelf mask", ZELK_CONTROL(highShelfMask), {218, 596, 94, 154}, {108, 297, 46, 76}},
    {"EQ multiplier left zone", ZELK_CONTROL(gainXLeftZone), {200, 826, 40, 30}, {99, 412, 19, 14}},
    {"EQ multiplier switch", ZELK_CONTROL(gainXKnob), {192, 768, 120, 157}, {95, 383, 59, 78}},
    {"low shelf switch", ZELK_CONTROL(lowShelfKnob), {218, 969, 94, 154}, {108, 484, 46, 76}},
    {"A/B switch", ZELK_CONTROL(abButton), {7, 1330, 96, 38}, {3, 664, 47, 18}},
    {"copy button", ZELK_CONTROL(copyButton), {107, 1330, 64, 38}, {53, 664, 31, 18}},
    {"Smooth switch", ZELK_CONTROL(smoothButton), {175, 1330, 48, 38}, {87, 664, 23, 18}},
    {"theme switch", ZELK_CONTROL(themeButton), {350, 1330, 96, 38}, {174, 664, 47, 18}},
    {"size button", ZELK_CONTROL(sizeButton), {464, 1336, 65, 32}, {231, 667, 32, 15}},
    {"output meter mode", ZELK_CONTROL(outputMeterModeButton), {230, 94, 75, 60}, {114, 46, 37, 29}},
    {"input meter mode", ZELK_CONTROL(inputMeterModeButton), {230, 227, 75, 60}, {114, 113, 37, 29}},
    {"preset panel", ZELK_CONTROL(presetPanel), {7, 7, 450, 38}, {3, 3, 224, 18}},
    // In layout units, not art pixels: (W x 119.5 / 265.5, H x 54 / 686.5, W x 29 / 265.5, H x 82 / 686.5).
    {"level readout", ZELK_CONTROL(ioMeter), {239, 108, 58, 164}, {119, 53, 28, 81}},
    {"bypass switch (never placed)", ZELK_CONTROL(bypassButton), {}, {}},
    {"InfoDump switch (never placed)", ZELK_CONTROL(infoDumpButton), {}, {}},
};

#undef ZELK_CONTROL

class PanelLayoutInTheWindow : public EditorFixture
{
};

TEST_F(PanelLayoutInTheWindow, EveryControlSitsAtItsPlaceAtTheArtSizeAndTheSmallestWindow)
{
    auto& editor = openEditor();
    // Each size picks its expected column by width alone.
    for (const auto& [width, height] : {std::pair{531, 1373}, std::pair{265, 686}})
    {
        editor.setSize(width, height);
        for (const auto& place : controlPlaces)
            EXPECT_EQ(place.control(editor).getBounds(), width == 531 ? place.atArtSize : place.atSmallest)
                << place.name << " at " << width << " x " << height;
    }
}

TEST_F(PanelLayoutInTheWindow, EditorChildrenAndStepButtonsAtTheSmallestWindow)
{
    auto& editor = openEditor();
    editor.setSize(265, 686);
    // The GUI fills the whole window.
    EXPECT_EQ(editor.gui.getBounds(), juce::Rectangle<int>(0, 0, 265, 686));
    EXPECT_EQ(editor.aboutOverlay.getBounds(), juce::Rectangle<int>(0, 192, 264, 299));
    EXPECT_EQ(editor.menuButton.getBounds(), juce::Rectangle<int>(233, 3, 30, 18));

    // int(265 x 25 / 265.5) x int(686 x 20 / 686.5) and int(265 x 20 / 265.5) x int(686 x 17.5 / 686.5).
    for (auto* steps : {&editor.gui.lFreqSteps, &editor.gui.hFreqSteps})
        for (auto* step : *steps)
            EXPECT_EQ(step->getBounds().getWidth() * 100 + step->getBounds().getHeight(), 24 * 100 + 19)
                << step->getName();
    // Only the step at index 5, the 0 dB step in the action tests, is 19 high; the others are 17.
    for (int i = 0; i < editor.gui.lmGainSteps.size(); ++i)
        EXPECT_EQ(editor.gui.lmGainSteps[i]->getHeight(), i == 5 ? 19 : 17) << i;

    // Around the L frequency knob (50, 534, 55, 55): step 3 at (50 + 0.3 x 55, 534 - 0.4 x 55).
    EXPECT_EQ(editor.gui.lFreqSteps[3]->getBounds(), juce::Rectangle<int>(66, 512, 24, 19));
    // Around the L gain knob (158, 534, 55, 74): step 0 at (158 - 0.07 x 55, 534 + 0.65 x 74).
    EXPECT_EQ(editor.gui.lGainSteps[0]->getBounds(), juce::Rectangle<int>(154, 582, 19, 17));
}

TEST_F(PanelLayoutInTheWindow, MasksLeaveTheSwitchCentreOpenAndLayoutFollowsEveryResize)
{
    auto& editor = openEditor();
    editor.setSize(531, 1373);
    auto& gui = editor.gui;
    // The high shelf switch's hole is (0.27 w, 0.26 h, 0.48 w, 0.33 h) of 94 x 154: (25, 40, 45, 50).
    const auto centre = gui.highShelfKnob.getBounds().getPosition() + juce::Point<int>(25 + 22, 40 + 25);
    // True when the point hits the switch or one of its children. The mask shares the switch's
    // bounds, so a point outside the hole lands on the mask instead.
    const auto reachesSwitch = [&gui](juce::Point<int> point)
    {
        auto* hit = gui.getComponentAt(point);
        return hit == &gui.highShelfKnob || gui.highShelfKnob.isParentOf(hit);
    };
    EXPECT_TRUE(reachesSwitch(centre));
    // (5, 140) lies inside the switch's bounds but left of the hole, which starts at x 25, so the
    // mask catches it.
    EXPECT_FALSE(reachesSwitch(gui.highShelfKnob.getBounds().getPosition() + juce::Point<int>(5, 140)));

    // An in-between size checks that a resize redoes the layout rather than keeping earlier
    // bounds.
    editor.setSize(400, 1034);
    EXPECT_EQ(gui.sizeButton.getBounds(), juce::Rectangle<int>(349, 1006, 48, 24));
    EXPECT_EQ(gui.highShelfMask.getBounds(), gui.highShelfKnob.getBounds());
}
} // namespace
