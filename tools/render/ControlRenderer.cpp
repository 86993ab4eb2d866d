/*
 * Paints one control into an image by finding its kind in one of two tables, building a throwaway
 * juce::Slider or juce::ToggleButton at that entry's art-pixel size, attaching the kind's own
 * look-and-feel and snapshotting the result. Sliders are painted twice, because the first paint
 * wires the value label and only the second is returned; buttons are painted once. Each
 * look-and-feel is detached before its control goes out of scope. A kind missing from the tables
 * gives an empty optional, and sliderKinds and buttonKinds list the table kinds for the usage
 * text.
 */
#include "ControlRenderer.h"

#include "controls/ButtonLAF.h"
#include "controls/SliderLAF.h"

namespace ControlRenderer
{
namespace
{
// Kind and mode go straight to the SliderLAF constructor. Minimum, maximum and interval become the
// slider's range, so a requested value is clamped and snapped: band gain (kind 19) at 2.4 becomes
// -5 + floor(7.4 + 0.5) = 2.
struct SliderKind
{
    int kind, mode;
    int width, height; // art pixels
    double minimum, maximum, interval;
};

// The knobs, switches and selectors of the window with their parameter ranges.
const SliderKind sliderKindTable[] = {
    {16, 0, 111, 150, -12.0, 12.0, 0.01}, // output
    {17, 0, 111, 150, -36.0, 36.0, 0.01}, // bias
    {18, 0, 111, 111, 0.0, 6.0, 1.0},     // band frequency
    {19, 0, 111, 150, -5.0, 5.0, 1.0},    // band gain
    {24, 0, 94, 154, 0.0, 1.0, 1.0},      // low shelf/peak
    {25, 0, 94, 154, 0.0, 1.0, 1.0},      // high shelf/peak
    {26, 0, 120, 157, 0.0, 2.0, 1.0},     // EQ multiplier
    {13, 1, 165, 197, 0.0, 4.0, 1.0},     // low-pass selector
    {14, 1, 165, 197, 0.0, 4.0, 1.0},     // high-pass selector
};

struct ButtonKind
{
    int kind;
    int width, height; // art pixels
};

// Only the size differs per kind here. The look-and-feel picks the pictures from the kind alone.
const ButtonKind buttonKindTable[] = {
    {4, 82, 96},  {7, 82, 96},  {9, 60, 38},  {18, 96, 38}, {19, 96, 38},
    {20, 64, 38}, {21, 46, 38}, {25, 70, 38}, {26, 70, 38}, {27, 22, 38},
    {28, 22, 38}, {29, 65, 32}, {48, 75, 60}, {49, 75, 60}, {50, 48, 38},
};

// Starts from a transparent ARGB image of the component's size, so anything the look-and-feel
// leaves unpainted stays see-through.
juce::Image snapshot(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    component.paintEntireComponent(g, true);
    return image;
}

// Lists kinds in table order, such as "16, 17, 18, ...", for any table whose entries have an int
// kind.
template <typename Table> juce::String kindList(const Table& table)
{
    juce::StringArray kinds;
    for (const auto& entry : table)
        kinds.add(juce::String(entry.kind));
    return kinds.joinIntoString(", ");
}
} // namespace

// Linear search that returns at the first entry whose kind matches.
std::optional<juce::Image> renderSlider(int kind, double value, SliderOptions options)
{
    for (const auto& entry : sliderKindTable)
    {
        if (entry.kind != kind)
            continue;

        // Look-and-feel first, so that it outlives the slider.
        LAFs::SliderLAF laf(entry.kind, entry.mode);
        juce::Slider slider;
        slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setRange(entry.minimum, entry.maximum, entry.interval);
        slider.setValue(value, juce::dontSendNotification);
        // As the control panel sets them: no label on the frequency knobs and the switches.
        laf.setShowValueLabel(kind != 18 && kind != 24 && kind != 25 && kind != 26);
        laf.setFlashValueLabel(kind == 19);
        slider.setLookAndFeel(&laf);
        slider.setBounds(0, 0, entry.width, entry.height);
        laf.setKnobGeometry(static_cast<float>(entry.width), static_cast<float>(entry.height), 0, 0, 0, 0);
        laf.setBypassFlag(options.bypassed);
        snapshot(slider); // the first paint wires the label

        // The label is made fully opaque only when the caller asks and this kind shows a label.
        // Otherwise it keeps whatever alpha the look-and-feel gave it.
        if (auto* label = laf.getValueLabel();
            label != nullptr && options.showLabel && laf.getShowValueLabel())
            label->setAlpha(1.0f);

        auto image = snapshot(slider);
        // Detached so the slider holds no pointer to laf when both are destroyed at the end of
        // this scope.
        slider.setLookAndFeel(nullptr);
        return image;
    }
    return std::nullopt;
}

std::optional<juce::Image> renderButton(int kind, bool on, ButtonOptions options)
{
    for (const auto& entry : buttonKindTable)
    {
        if (entry.kind != kind)
            continue;

        LAFs::ButtonLAF laf(entry.kind, false, false);
        juce::ToggleButton button;
        button.setLookAndFeel(&laf);
        button.setToggleState(on, juce::dontSendNotification);
        button.setBounds(0, 0, entry.width, entry.height);
        laf.setButtonGeometry(static_cast<float>(entry.width), static_cast<float>(entry.height), 0, 0, 0, 0);
        laf.setAlternateImageSet(options.alternate);
        // Picture 1 of the on set, which the header describes as the off look whatever the toggle
        // state.
        if (options.forceOff)
            laf.selectOnImage(1);

        // One paint only; buttons have no label to wire first.
        auto image = snapshot(button);
        button.setLookAndFeel(nullptr);
        return image;
    }
    return std::nullopt;
}

juce::String sliderKinds()
{
    return kindList(sliderKindTable);
}

juce::String buttonKinds()
{
    return kindList(buttonKindTable);
}
} // namespace ControlRenderer
