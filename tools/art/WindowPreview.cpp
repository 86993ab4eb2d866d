/*
 * Builds preview images from images looked up by file name. window stacks the background and each
 * control's frame at the art-pixel bounds PanelLayout gives, and contactSheet lays chosen frames
 * of one strip side by side. Every strip is read as equal frames stacked vertically: frameOf cuts
 * one frame out and drawInto stretches it over a float area. In window each later draw covers the
 * earlier ones where they overlap.
 */
#include "WindowPreview.h"

#include "editor/PanelLayout.h"

namespace WindowPreview
{
namespace
{
using PanelLayout::ArtRect;
constexpr float kW = static_cast<float>(PanelLayout::kArtWidth);
constexpr float kH = static_cast<float>(PanelLayout::kArtHeight);

// Frame height is the strip height divided by frameCount in integers. A 200-high strip of 2 frames
// gives rows 100 to 199 for frame 1, and any rows left over at the bottom are never shown.
juce::Image frameOf(const juce::Image& strip, int frameCount, int frame)
{
    const auto h = strip.getHeight() / frameCount;
    return strip.getClippedImage({0, frame * h, strip.getWidth(), h});
}

void drawInto(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area)
{
    g.drawImage(image, area, juce::RectanglePlacement::stretchToFit);
}

// A filmstrip knob: the 111-wide frame keeps its aspect, centred across the control, raised
// by `factor` like the slider look does for the output, bias and gain knobs.
void drawKnob(juce::Graphics& g, const juce::Image& frame, juce::Rectangle<int> control, float factor)
{
    const auto w = static_cast<float>(control.getWidth());
    // The frame fills the control's width and its height keeps the frame's aspect: a frame twice
    // as tall as wide, in a 50-wide control, is drawn 100 high.
    const auto h = w * static_cast<float>(frame.getHeight()) / static_cast<float>(frame.getWidth());
    // The two half-width terms cancel, so the frame starts at the control's left edge.
    const auto x = static_cast<float>(control.getX()) + w * 0.5f - w * 0.5f;
    // The frame's centre sits at factor times half the control's height. With a 100-high control,
    // an 80-high frame and factor 0.74, y is the top plus 37 minus 40, which is 3 above the
    // control.
    const auto y = static_cast<float>(control.getY()) +
                   factor * static_cast<float>(control.getHeight()) * 0.5f - h * 0.5f;
    drawInto(g, frame, {x, y, w, h});
}

void drawSelector(juce::Graphics& g, const ImageSource& images, juce::Rectangle<int> control, bool lowPass,
                  int litQuadrant)
{
    const auto w = static_cast<float>(control.getWidth());
    const auto h = static_cast<float>(control.getHeight());
    // The two column widths add up to about 1.036 of the control's width, so the right column runs
    // past the control and the clip below cuts that part off. Low-pass puts the narrow column on
    // the left, high-pass on the right.
    const auto narrow = 0.4606f * w, wide = 0.575757f * w;
    const auto leftW = lowPass ? narrow : wide;
    const auto rightW = lowPass ? wide : narrow;
    const std::array<const char*, 4> names =
        lowPass ? std::array<const char*, 4>{"BTN_filter_HI_15K.png", "BTN_filter_HI_8K.png",
                                             "BTN_filter_HI_3K.png", "BTN_filter_HI_800.png"}
                : std::array<const char*, 4>{"BTN_filter_LO_30.png", "BTN_filter_LO_50.png",
                                             "BTN_filter_LO_80.png", "BTN_filter_LO_120.png"};
    // Restores the clip when the function returns, so the controls drawn later are not confined to
    // this one.
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(control);
    // Quadrant q is on the right when odd and in the bottom row when 2 or 3, so 0 is top left and
    // 3 is bottom right. A litQuadrant of -1 matches none and leaves all four on frame 0.
    for (int q = 3; q >= 0; --q)
    {
        const auto right = q % 2 == 1;
        const auto bottom = q >= 2;
        const juce::Rectangle<float> area{static_cast<float>(control.getX()) + (right ? leftW : 0.0f),
                                          static_cast<float>(control.getY()) + (bottom ? 0.5f * h : 0.0f),
                                          right ? rightW : leftW, 0.5f * h};
        drawInto(g, frameOf(images(names[static_cast<size_t>(q)]), 2, q == litQuadrant ? 1 : 0), area);
    }
}

juce::Rectangle<int> bounds(ArtRect r)
{
    return PanelLayout::toBounds(r, kW, kH);
}

void drawButton(juce::Graphics& g, const ImageSource& images, const char* name, int frameCount, int frame,
                juce::Rectangle<int> area)
{
    drawInto(g, frameOf(images(name), frameCount, frame), area.toFloat());
}
} // namespace

juce::Image window(const ImageSource& images, bool newTheme, bool lit)
{
    using namespace PanelLayout;
    juce::Image image(juce::Image::ARGB, kArtWidth, kArtHeight, true);
    juce::Graphics g(image);
    drawInto(g, images(newTheme ? "_Zelk_background_NEW.png" : "_Zelk_background_OLD.png"), {kW, kH});

    const auto on = lit ? 1 : 0;
    // The preset panel's buttons: Save, previous, next, Save As (art pixels within the panel).
    const auto panel = bounds(kPresetPanel);
    // Offsets within the panel: Save spans 0 to 70, previous 76 to 98, the list 100 to 350, next
    // 353 to 375 and Save As 380 to 450.
    drawButton(g, images, "ICON_25_save.png", 2, on, {panel.getX(), panel.getY(), 70, panel.getHeight()});
    drawButton(g, images, "ICON_27_previous.png", 2, on,
               {panel.getX() + 76, panel.getY(), 22, panel.getHeight()});
    drawButton(g, images, "ICON_28_next.png", 2, on,
               {panel.getX() + 353, panel.getY(), 22, panel.getHeight()});
    drawButton(g, images, "ICON_26_save_as.png", 2, on,
               {panel.getX() + 380, panel.getY(), 70, panel.getHeight()});
    // The preset list as the combo box draws it: a light grey box with black text.
    const juce::Rectangle<float> list{static_cast<float>(panel.getX() + 100),
                                      static_cast<float>(panel.getY()), 250.0f,
                                      static_cast<float>(panel.getHeight())};
    g.setColour(juce::Colour(0xffc9c9c9));
    g.fillRoundedRectangle(list, 4.0f);
    g.setColour(juce::Colours::black);
    g.setFont(juce::Font("DejaVu Sans", 18.0f, juce::Font::plain));
    g.drawText("Default", list.reduced(10.0f, 0.0f), juce::Justification::centredLeft, false);

    drawButton(g, images, "ICON_13_state_switch.png", 2, on, bounds(kAbButton));
    // The copy strip has 4 frames, but only frame 0 or 1 is picked here.
    drawButton(g, images, "ICON_14_state_copy.png", 4, on, bounds(kCopyButton));
    drawKnob(g, frameOf(images("KNB_BIAS.png"), 141, lit ? 140 : 0), bounds(kBiasKnob), 0.74f);
    // The output knob's 141-frame strip shows frame 105 when lit and frame 70 when unlit, not its
    // end frames.
    drawKnob(g, frameOf(images("KNB_OUTPUT.png"), 141, lit ? 105 : 70), bounds(kOutputKnob), 0.74f);
    drawButton(g, images, "ICON_29_theme.png", 2, newTheme ? 1 : 0, bounds(kThemeButton));
    drawButton(g, images, "BTN_lamp_POL.png", 2, on, bounds(kPolarityButton));
    drawButton(g, images, "ICON_04_os.png", 2, on, bounds(kOversamplingButton));
    drawButton(g, images, "BTN_lamp_IN.png", 2, on, bounds(kInButton));
    // When lit, the low-pass selector lights its bottom-right quadrant and the high-pass selector
    // its top-left.
    drawSelector(g, images, bounds(kLowPassSelector), true, lit ? 3 : -1);
    drawSelector(g, images, bounds(kHighPassSelector), false, lit ? 0 : -1);
    drawButton(g, images, "BTN_toggle_switch_EQ_L.png", 2, on, bounds(kLowShelfSwitch));
    drawButton(g, images, "BTN_toggle_switch_EQ_H.png", 2, on, bounds(kHighShelfSwitch));
    drawButton(g, images, "BTN_toggle_switch_EQ_X.png", 3, lit ? 2 : 0, bounds(kGainXSwitch));
    for (int band = 0; band < kNumBands; ++band)
    {
        // When unlit, each frequency knob shows frame band and each gain knob shows frame 5 minus
        // band, so band 0 gets 0 and 5 and band 3 gets 3 and 2. When lit, both use the last frame
        // of their strip. Both unlit frames stay inside their strips only while kNumBands is at
        // most 6.
        drawKnob(g, frameOf(images("KNB_EQ_freq.png"), 7, lit ? 6 : band), bounds(frequencyKnob(band)), 1.0f);
        drawKnob(g, frameOf(images("KNB_EQ_gain.png"), 11, lit ? 10 : 5 - band), bounds(gainKnob(band)),
                 0.75f);
    }
    drawButton(g, images, "S_button.png", 2, on, bounds(kSizeButton));
    drawButton(g, images, "ICON_21_smoothing.png", 2, on, bounds(kSmoothButton));
    drawButton(g, images, "BTN_meter_mode_OUT.png", 2, on, bounds(kOutputMeterModeButton));
    drawButton(g, images, "BTN_meter_mode_IN.png", 2, on, bounds(kInputMeterModeButton));

    // The readout's two lines as the level meter writes them.
    const auto meter = ioMeterBounds(kW, kH).toFloat();
    // Font height is 15% of the meter's height. For a 200-high meter the text is 30 high, the top
    // line fills rows 0 to 34, and the bottom line starts at 170 and runs 34 rows, 4 past the
    // meter's bottom.
    g.setFont(juce::Font(meter.getHeight() * 0.15f).withHorizontalScale(0.8f));
    g.setColour(juce::Colours::white.withAlpha(0.75f));
    g.drawFittedText(lit ? "-3.5" : "-60.0", meter.withHeight(meter.getHeight() * 0.17f).toNearestInt(),
                     juce::Justification::centred, 1, 0.0f);
    g.setColour((lit ? juce::Colours::red : juce::Colours::white).withAlpha(0.75f));
    g.drawFittedText(
        lit ? "0.0" : "-60.0",
        meter.withTrimmedTop(meter.getHeight() * 0.85f).withHeight(meter.getHeight() * 0.17f).toNearestInt(),
        juce::Justification::centred, 1, 0.0f);

    // The menu button (layout units 233.5, 3.5, 31, 19).
    drawButton(g, images, "ICON_30_menu.png", 2, on,
               juce::Rectangle<float>(kW * 233.5f / kLayoutWidth, kH * 3.5f / kLayoutHeight,
                                      kW * 31.0f / kLayoutWidth, kH * 19.0f / kLayoutHeight)
                   .toNearestIntEdges());
    return image;
}

juce::Image contactSheet(const juce::Image& strip, int frameCount, const std::vector<int>& frames, int scale)
{
    const auto fw = strip.getWidth(), fh = strip.getHeight() / frameCount;
    constexpr int gap = 4;
    const auto count = static_cast<int>(frames.size());
    // Width is one cell per frame plus gaps: 3 frames 20 wide at scale 4 with gap 4 give 3 * 84 +
    // 4 = 256. An empty frames list still gives a sheet 4 wide.
    juce::Image sheet(juce::Image::ARGB, count * (fw * scale + gap) + gap, 2 * (fh * scale + gap) + gap,
                      true);
    juce::Graphics g(sheet);
    g.fillAll(juce::Colour(0xff6e7176));
    // Low resampling quality keeps the enlarged pixels from being smoothed together.
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    for (int i = 0; i < count; ++i)
        for (int row = 0; row < 2; ++row)
        {
            // Each frame on the dark plate above and on the aluminium one below.
            const juce::Rectangle<float> area{static_cast<float>(gap + i * (fw * scale + gap)),
                                              static_cast<float>(gap + row * (fh * scale + gap)),
                                              static_cast<float>(fw * scale), static_cast<float>(fh * scale)};
            // Row 0 gets the dark plate and row 1 the light one before the frame is drawn over it,
            // so transparent pixels show the plate.
            g.setColour(juce::Colour(row == 0 ? 0xff26282c : 0xffc4c7cb));
            g.fillRect(area);
            // Each entry of frames must be below frameCount to stay within the strip.
            drawInto(g, frameOf(strip, frameCount, frames[static_cast<size_t>(i)]), area);
        }
    return sheet;
}
} // namespace WindowPreview
