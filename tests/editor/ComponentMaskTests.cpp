#include "editor/ComponentMask.h"
#include "tests/support/SyntheticMouse.h"

#include <gtest/gtest.h>

namespace
{
// A control that counts the presses that reach it.
struct PressCounter : juce::Component
{
    void mouseDown(const juce::MouseEvent&) override { ++presses; }
    int presses = 0;
};

// A switch with a mask of its own size over it, as the control panel stacks them; hole as
// fractions of the mask's size.
struct MaskedControl : juce::Component
{
    explicit MaskedControl(juce::Rectangle<float> holeFractions)
    {
        addAndMakeVisible(control);
        addAndMakeVisible(mask);
        setBounds(0, 0, 200, 200);
        setVisible(true);
        control.setBounds(20, 10, 94, 154);
        mask.setBounds(control.getBounds());
        const auto w = static_cast<float>(mask.getWidth()), h = static_cast<float>(mask.getHeight());
        mask.setMaskArea(holeFractions.getX() * w, holeFractions.getY() * h, holeFractions.getWidth() * w,
                         holeFractions.getHeight() * h);
    }

    juce::Point<int> inControl(float fx, float fy) const
    {
        return control.getBounds().getTopLeft() +
               juce::Point<int>(static_cast<int>(fx * static_cast<float>(control.getWidth())),
                                static_cast<int>(fy * static_cast<float>(control.getHeight())));
    }

    PressCounter control;
    ComponentMask mask;
};

const juce::Rectangle<float> shelfHole{0.27f, 0.26f, 0.48f, 0.33f};

struct HitCase
{
    const char* what;
    juce::Rectangle<float> hole;
    float fx, fy; // where, as fractions of the control
    bool reachesControl;
};

class MaskHits : public ::testing::TestWithParam<HitCase>
{
};

// JUCE's own hit test, the one that routes real clicks, decides who gets the press.
TEST_P(MaskHits, OnlyTheHoleLetsClicksThrough)
{
    const auto& c = GetParam();
    MaskedControl masked(c.hole);
    auto* target = masked.getComponentAt(masked.inControl(c.fx, c.fy));
    ASSERT_NE(target, nullptr) << c.what;
    EXPECT_EQ(target == &masked.control, c.reachesControl) << c.what;
    if (!c.reachesControl)
    {
        EXPECT_EQ(target->getParentComponent(), &masked.mask) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Points, MaskHits,
    ::testing::Values(HitCase{"centre of the hole", shelfHole, 0.5f, 0.42f, true},
                      HitCase{"just inside the hole's top left", shelfHole, 0.28f, 0.27f, true},
                      HitCase{"rim above the hole", shelfHole, 0.5f, 0.1f, false},
                      HitCase{"rim below the hole", shelfHole, 0.5f, 0.8f, false},
                      HitCase{"left of the hole", shelfHole, 0.1f, 0.42f, false},
                      HitCase{"right of the hole", shelfHole, 0.9f, 0.42f, false},
                      HitCase{"corner", shelfHole, 0.02f, 0.98f, false},
                      HitCase{"hole covering the whole mask", {0.0f, 0.0f, 1.0f, 1.0f}, 0.02f, 0.98f, true},
                      HitCase{"hole reaching past the mask", {-0.5f, -0.5f, 2.0f, 2.0f}, 0.9f, 0.1f, true}));

TEST(ComponentMask, StripsFrameTheHoleAndCollapseWhenItCoversEverything)
{
    ComponentMask mask;
    mask.setBounds(0, 0, 94, 154);
    mask.setMaskArea(25.38f, 40.04f, 45.12f, 50.82f);
    juce::Array<juce::Rectangle<int>> strips;
    for (auto* child : mask.getChildren())
    {
        strips.add(child->getBounds());
        EXPECT_EQ(child->getAlpha(), 0.0f);
        EXPECT_TRUE(child->isVisible());
    }
    ASSERT_EQ(strips.size(), 4);
    // Top, bottom, left, right, each value truncated after float arithmetic.
    EXPECT_EQ(strips[0], juce::Rectangle<int>(0, 0, 94, 40));
    EXPECT_EQ(strips[1], juce::Rectangle<int>(0, 90, 94, 63));
    EXPECT_EQ(strips[2], juce::Rectangle<int>(0, 0, 25, 154));
    EXPECT_EQ(strips[3], juce::Rectangle<int>(70, 0, 23, 154));

    mask.setMaskArea(0, 0, 94, 154);
    for (auto* child : mask.getChildren())
        EXPECT_TRUE(child->getBounds().isEmpty());
    mask.setMaskArea(-10, -10, 200, 200);
    for (auto* child : mask.getChildren())
        EXPECT_TRUE(child->getBounds().isEmpty());
}

// Real presses through a window: one in the hole reaches the control, one on the rim does not.
TEST(ComponentMask, RealClicksInAWindow)
{
    if (!SyntheticMouse::hasDisplay())
        GTEST_SKIP() << "needs an X display";

    MaskedControl masked(shelfHole);
    {
        SyntheticMouse::DesktopWindow window(masked);
        window.clickAt(masked.inControl(0.5f, 0.42f).toFloat());
        EXPECT_EQ(masked.control.presses, 1);
        window.clickAt(masked.inControl(0.5f, 0.05f).toFloat());
        window.clickAt(masked.inControl(0.05f, 0.5f).toFloat());
        EXPECT_EQ(masked.control.presses, 1);
    }
}
} // namespace
