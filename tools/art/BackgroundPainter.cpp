/*
 * Paints the full-size faceplate for either theme and works out where the band knobs' scale values
 * go. Every position comes from the panel layout, scaled from layout units to art pixels with kW
 * and kH, so the art follows the layout. faceplate picks a Palette and paints the plate. It closes
 * that Graphics so addGrain can edit the bitmap, then opens a second context. That context draws
 * wear, bevel, screws, wells, readout window, labels and step dots. Last come the legends placed
 * by scaleLegends, which keep clear of the obstacles added by addObstacles.
 */
#include "BackgroundPainter.h"

#include "ArtKit.h"
#include "editor/PanelLayout.h"
#include "processor/BandFrequencyTables.h"
#include "processor/StepMappings.h"

namespace BackgroundPainter
{
namespace
{
using PanelLayout::ArtRect;

constexpr float kW = static_cast<float>(PanelLayout::kArtWidth);
constexpr float kH = static_cast<float>(PanelLayout::kArtHeight);

// Per-theme look. plateLit and plateShaded are the ends of the plate gradient, and frame fills the
// 2-pixel border. legend colours all printed text and dots, and the engraving pair draws engraved
// rules. grain is addGrain's amount, and brushed selects its vertical mode.
struct Palette
{
    juce::Colour plateLit, plateShaded, frame, legend, engraving, engravingShadow;
    float grain;
    bool brushed;
};

Palette paletteFor(Theme theme)
{
    // Any theme other than dark gets the aluminium palette, with about twice the grain and brushed
    // streaks.
    if (theme == Theme::dark)
        return {juce::Colour(0xff2d3035),
                juce::Colour(0xff1d1f23),
                juce::Colour(0xff0e0f11),
                juce::Colour(0xffe9e4d8),
                juce::Colour(0xff4a4e55),
                juce::Colour(0xff101113),
                0.018f,
                false};
    return {juce::Colour(0xffd3d2ce),
            juce::Colour(0xffb4b5b1),
            juce::Colour(0xff6d6f71),
            juce::Colour(0xff1b1b1b),
            juce::Colour(0xffeef0f1),
            juce::Colour(0xff85888b),
            0.035f,
            true};
}

juce::Rectangle<float> toArt(ArtRect r)
{
    return PanelLayout::toBounds(r, kW, kH).toFloat();
}

juce::Rectangle<int> frequencyKnobBounds(int band)
{
    return PanelLayout::toBounds(PanelLayout::frequencyKnob(band), kW, kH);
}

juce::Rectangle<int> gainKnobBounds(int band)
{
    return PanelLayout::toBounds(PanelLayout::gainKnob(band), kW, kH);
}

// Where the knob images sit: the 111 x 111 frame at the control's top (output and bias), three
// quarters of a pixel lower (gain) or filling the control (frequency).
juce::Point<float> knobCentre(juce::Rectangle<int> control, float verticalFactor)
{
    const auto size = 111.0f;
    // top and size cancel, so the centre's y is control.y + verticalFactor * height / 2. A factor
    // of 1 centres the knob in the control. With 0.75 on a 120-pixel control, the centre sits 45
    // pixels below the top.
    const auto top = verticalFactor * control.toFloat().getHeight() * 0.5f - size * 0.5f;
    return {control.toFloat().getCentreX(), static_cast<float>(control.getY()) + top + size * 0.5f};
}

juce::Point<float> frequencyKnobCentre(int band)
{
    return knobCentre(frequencyKnobBounds(band), 1.0f);
}

juce::Point<float> gainKnobCentre(int band)
{
    return knobCentre(gainKnobBounds(band), 0.75f);
}

const BandFrequencyTable& bandTable(int band)
{
    // Indexed by band from 0 to 3, matching the four tables in order; band must lie in that range.
    static const std::array<const BandFrequencyTable*, 4> tables{
        &kLowBandFrequencies, &kLowMidBandFrequencies, &kMidHighBandFrequencies, &kHighBandFrequencies};
    return *tables[static_cast<size_t>(band)];
}

// The knob's skirt and shadow reach 47 art pixels from its centre; the step dots ring it at 50.
constexpr float kStepDotRadius = 50.5f;
// 53 clears the outer edge of the largest step dot, since 50.5 + 4.5 / 2 = 52.75, so placed
// legends stay off the dots.
constexpr float kKnobKeepOut = 53.0f;

// What the printed scale values must keep clear of: the knobs with their step dots, the lever
// switches' plates and the filter keys.
void addObstacles(LegendPlacer& placer)
{
    for (int band = 0; band < PanelLayout::kNumBands; ++band)
    {
        placer.addRoundObstacle(frequencyKnobCentre(band), kKnobKeepOut);
        placer.addRoundObstacle(gainKnobCentre(band), kKnobKeepOut);
    }
    using namespace PanelLayout;
    for (const auto& [upper, lower] : {std::pair{kHighShelfUpperZone, kHighShelfLowerZone},
                                       std::pair{kLowShelfUpperZone, kLowShelfLowerZone}})
        placer.addObstacle(toArt(upper).getUnion(toArt(lower)));
    placer.addObstacle(toArt(kGainXTopZone).getUnion(toArt(kGainXBottomZone)));
    // Unions the left zone with the top zone moved to the left zone's y, so one rectangle spans
    // both zones' widths at that height.
    placer.addObstacle(
        toArt(kGainXLeftZone).getUnion(toArt(kGainXTopZone).withY(toArt(kGainXLeftZone).getY())));
    placer.addObstacle(toArt(kLowPassSelector));
    placer.addObstacle(toArt(kHighPassSelector));
}

void paintPlate(juce::Graphics& g, const Palette& p)
{
    // The frame colour fills everything first. It stays visible only in the 2-pixel border and in
    // the corners outside the 12-pixel rounding.
    g.fillAll(p.frame);
    const auto plate = juce::Rectangle<float>(kW, kH).reduced(2.0f);
    g.setGradientFill(juce::ColourGradient(p.plateLit, 0.0f, 0.0f, p.plateShaded, kW * 0.6f, kH, false));
    g.fillRoundedRectangle(plate, 12.0f);
}

// Age: a darker rim where hands and dust gather, and on the aluminium a few fine scratches.
void paintWear(juce::Graphics& g, bool scratched)
{
    const auto plate = juce::Rectangle<float>(kW, kH);
    // A radial gradient (last argument true) that is clear at the centre and reaches 12% black at
    // a radius of 0.75 * kW. The corners, lying beyond that radius, get the full darkening.
    juce::ColourGradient rim(juce::Colours::transparentBlack, plate.getCentre(),
                             juce::Colours::black.withAlpha(0.12f),
                             plate.getCentre() + juce::Point<float>(kW * 0.75f, 0.0f), true);
    g.setGradientFill(rim);
    g.fillRect(plate.reduced(2.0f));
    if (!scratched)
        return;
    // The fixed seed gives the same 90 scratches on every run. Each starts at least 8 pixels
    // inside the edge and points within ±90 degrees of horizontal. Each is 6 to 32 pixels long, 5%
    // to 11% opaque, and white or black at random.
    juce::Random random(7);
    for (int i = 0; i < 90; ++i)
    {
        const juce::Point<float> start{8.0f + random.nextFloat() * (kW - 16.0f),
                                       8.0f + random.nextFloat() * (kH - 16.0f)};
        const auto angle = (random.nextFloat() - 0.5f) * juce::MathConstants<float>::pi;
        const auto length = 6.0f + random.nextFloat() * 26.0f;
        const auto end = start + juce::Point<float>(std::cos(angle), std::sin(angle)) * length;
        const auto bright = random.nextBool();
        g.setColour((bright ? juce::Colours::white : juce::Colours::black)
                        .withAlpha(0.05f + 0.06f * random.nextFloat()));
        g.drawLine({start, end}, 0.8f);
    }
}

void paintBevel(juce::Graphics& g)
{
    const auto plate = juce::Rectangle<float>(kW, kH).reduced(2.0f);
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.45f), plate.getTopLeft(),
                                           juce::Colours::black.withAlpha(0.55f), plate.getBottomRight(),
                                           false));
    g.drawRoundedRectangle(plate.reduced(1.0f), 11.0f, 2.0f);
    g.setColour(juce::Colours::black.withAlpha(0.25f));
    g.drawRoundedRectangle(plate.reduced(4.0f), 9.0f, 1.0f);
}

void paintScrew(juce::Graphics& g, juce::Point<float> c, float slotDegrees)
{
    const auto head = juce::Rectangle<float>(18.0f, 18.0f).withCentre(c);
    juce::Path shape;
    shape.addEllipse(head);
    // A tighter shadow than the default, with a 3-pixel blur and offset (1, 1.5) rounded to (1,
    // 2).
    ArtKit::castShadow(g, shape, 3.0f, 0.45f, 1.0f, 1.5f);
    g.setGradientFill(ArtKit::topLeftLight(head, juce::Colour(0xffe3e5e8), juce::Colour(0xff5a5d62)));
    g.fillPath(shape);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.drawEllipse(head, 1.0f);
    const auto a = juce::degreesToRadians(slotDegrees);
    const juce::Point<float> d{6.5f * std::cos(a), 6.5f * std::sin(a)};
    g.setColour(juce::Colour(0xff202124));
    g.drawLine({c - d, c + d}, 2.4f);
    g.setColour(juce::Colours::white.withAlpha(0.5f));
    g.drawLine({c - d + juce::Point<float>(0.6f, 1.4f), c + d + juce::Point<float>(0.6f, 1.4f)}, 0.8f);
}

// A recess in the plate: dark floor, shadowed upper-left inner edge, lit lower-right rim.
void paintWell(juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour floor)
{
    g.setColour(floor);
    g.fillRoundedRectangle(area, corner);
    juce::Path rim;
    rim.addRoundedRectangle(area, corner);
    // The rim gradient runs opposite to the plate's light: dark at the top left, light at the
    // bottom right. That reversal makes the area read as sunk rather than raised.
    g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.75f), area.getTopLeft(),
                                           juce::Colours::white.withAlpha(0.3f), area.getBottomRight(),
                                           false));
    g.strokePath(rim, juce::PathStrokeType(1.5f));
}

void engrave(juce::Graphics& g, const Palette& p, juce::Line<float> line)
{
    g.setColour(p.engravingShadow.withAlpha(0.8f));
    g.drawLine(line, 1.0f);
    g.setColour(p.engraving.withAlpha(0.8f));
    // The second line runs one pixel below the first, giving a groove with a differently coloured
    // lower lip.
    g.drawLine(line.getStart().x + 0.0f, line.getStart().y + 1.0f, line.getEnd().x, line.getEnd().y + 1.0f,
               1.0f);
}

void text(juce::Graphics& g, const Palette& p, const juce::String& s, juce::Rectangle<float> area,
          float height, bool bold, juce::Justification justification = juce::Justification::centred)
{
    g.setFont(ArtKit::sans(height, bold));
    g.setColour(p.legend);
    g.drawText(s, area, justification, false);
}

void paintReadoutWindow(juce::Graphics& g, const Palette& p)
{
    const auto meter = PanelLayout::ioMeterBounds(kW, kH).toFloat();
    const auto output = toArt(PanelLayout::kOutputMeterModeButton);
    const auto input = toArt(PanelLayout::kInputMeterModeButton);
    // The window is the output button's width plus 2 pixels on each side. It runs from 8 pixels
    // above the meter to 6 pixels short of the input button's bottom.
    const auto window =
        juce::Rectangle<float>(output.getX() - 2.0f, meter.getY() - 8.0f, output.getWidth() + 4.0f,
                               input.getBottom() - 6.0f - (meter.getY() - 8.0f));
    paintWell(g, window, 7.0f, juce::Colour(0xff0b0c0d));
    // Faint glass sheen over the upper part.
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.07f), window.getTopLeft(),
                                           juce::Colours::transparentWhite,
                                           juce::Point<float>(window.getX(), window.getCentreY()), false));
    // The sheen fades from 7% white at the top to clear at the window's vertical centre.
    g.fillRoundedRectangle(window.reduced(2.0f), 6.0f);
    g.setColour(juce::Colour(0xff8a8d92));
    g.setFont(ArtKit::sans(16.0f, false));
    g.drawText("dB", window.withSizeKeepingCentre(window.getWidth(), 20.0f), juce::Justification::centred,
               false);
    g.setColour(juce::Colour(0xff2c2e31));
    // Two faint rules, 16 pixels above and below the centre and inset 12 pixels, bracket the dB
    // label.
    g.drawLine(window.getX() + 12.0f, window.getCentreY() - 16.0f, window.getRight() - 12.0f,
               window.getCentreY() - 16.0f, 1.0f);
    g.drawLine(window.getX() + 12.0f, window.getCentreY() + 16.0f, window.getRight() - 12.0f,
               window.getCentreY() + 16.0f, 1.0f);
    juce::ignoreUnused(p);
}

// Tick dots around the output and bias knobs with their end values.
void paintKnobScale(juce::Graphics& g, const Palette& p, ArtRect control, const juce::String& low,
                    const juce::String& high, const juce::String& name)
{
    const auto bounds = PanelLayout::toBounds(control, kW, kH);
    const auto c = knobCentre(bounds, 0.74f);
    for (int i = 0; i <= 10; ++i)
    {
        // Eleven dots run from -135 to +135 degrees in 27-degree steps. Angle 0 points straight up
        // because x uses sin and y uses -cos. Dots 0, 5 and 10 (the ends and the top) are larger.
        const auto a = juce::degreesToRadians(-135.0f + 27.0f * static_cast<float>(i));
        const auto r = 51.0f;
        const auto size = (i == 0 || i == 5 || i == 10) ? 4.5f : 3.0f;
        g.setColour(p.legend.withAlpha(0.85f));
        g.fillEllipse(
            juce::Rectangle<float>(size, size).withCentre({c.x + r * std::sin(a), c.y - r * std::cos(a)}));
    }
    // 58 * sin(135°) is about 41. The end values are centred about 49 pixels left or right of the
    // centre and 49 below it, just past the first and last dots.
    const auto corner = 58.0f * std::sin(juce::degreesToRadians(135.0f));
    text(g, p, low,
         juce::Rectangle<float>(44.0f, 20.0f).withCentre({c.x - corner - 8.0f, c.y + corner + 8.0f}), 16.0f,
         false);
    text(g, p, high,
         juce::Rectangle<float>(44.0f, 20.0f).withCentre({c.x + corner + 8.0f, c.y + corner + 8.0f}), 16.0f,
         false);
    // The name is bold and centred 16 pixels above the control's top edge.
    text(g, p, name,
         juce::Rectangle<float>(140.0f, 26.0f).withCentre({c.x, static_cast<float>(bounds.getY()) - 16.0f}),
         22.0f, true);
}

// A dot at each step's pointer angle around the band knobs, so the pointer leads the eye to the
// value printed beyond it.
void paintStepDots(juce::Graphics& g, const Palette& p)
{
    const auto ring = [&](juce::Point<float> c, int steps)
    {
        for (int i = 0; i < steps; ++i)
        {
            // Steps spread evenly over the same 270 degrees; with 11 steps they are 27 degrees
            // apart. steps must be at least 2, since the spacing divides by steps - 1.
            const auto a = juce::degreesToRadians(-135.0f + 270.0f * static_cast<float>(i) /
                                                                static_cast<float>(steps - 1));
            // Integer division picks the enlarged dot. With 11 steps it is dot 5, at the top. With
            // 10 steps it is dot 4, at -15 degrees, just left of the top.
            const auto size = i == (steps - 1) / 2 ? 4.5f : 3.0f;
            g.setColour(p.legend.withAlpha(0.85f));
            g.fillEllipse(
                juce::Rectangle<float>(size, size)
                    .withCentre({c.x + kStepDotRadius * std::sin(a), c.y - kStepDotRadius * std::cos(a)}));
        }
    };
    for (int band = 0; band < PanelLayout::kNumBands; ++band)
    {
        ring(frequencyKnobCentre(band), PanelLayout::kNumFrequencySteps);
        ring(gainKnobCentre(band), PanelLayout::kNumGainSteps);
    }
}

void paintBandNames(juce::Graphics& g, const Palette& p)
{
    const std::array<const char*, 4> names{"L", "LM", "MH", "H"};
    for (int band = 0; band < PanelLayout::kNumBands; ++band)
    {
        const auto c = frequencyKnobCentre(band);
        // The band name goes in a 42 x 28 box at the left margin (x 8 to 50), vertically centred
        // on the frequency knob.
        text(g, p, names[static_cast<size_t>(band)], {8.0f, c.y - 14.0f, 42.0f, 28.0f}, 24.0f, true);
        if (band < PanelLayout::kNumBands - 1)
        {
            // A short engraved rule in each margin between this band and the one above.
            const auto y = 0.5f * (c.y + frequencyKnobCentre(band + 1).y) + 4.0f;
            engrave(g, p, {12.0f, y, 50.0f, y});
            engrave(g, p, {kW - 58.0f, y, kW - 12.0f, y});
        }
    }
}

void paintSections(juce::Graphics& g, const Palette& p)
{
    // Bias and output share one scale drawing; only the end values and name differ.
    paintKnobScale(g, p, PanelLayout::kBiasKnob, "-36", "+36", "BIAS");
    paintKnobScale(g, p, PanelLayout::kOutputKnob, "-12", "+12", "OUTPUT");

    const auto hpf = toArt(PanelLayout::kHighPassSelector);
    const auto lpf = toArt(PanelLayout::kLowPassSelector);
    // Level with the lower row of keys, below the reach of the polarity lamp's halo.
    text(g, p, "HPF", {6.0f, hpf.getBottom() - 29.0f, 52.0f, 26.0f}, 20.0f, true);
    text(g, p, "LPF", {lpf.getRight() + 8.0f, lpf.getBottom() - 29.0f, 64.0f, 26.0f}, 20.0f, true);

    const auto in = toArt(PanelLayout::kInButton);
    const auto pol = toArt(PanelLayout::kPolarityButton);
    // The label starts 2 pixels right of the button and 28 pixels below its top. It stretches to
    // 10 pixels from the plate's right edge.
    text(g, p, "IN", {in.getRight() + 2.0f, in.getY() + 28.0f, kW - in.getRight() - 10.0f, 26.0f}, 20.0f,
         true);
    text(g, p, juce::String::fromUTF8("\xc3\x98"),
         {pol.getRight() + 2.0f, pol.getY() + 27.0f, kW - pol.getRight() - 10.0f, 28.0f}, 24.0f, true);

    const auto lowFreq = frequencyKnobBounds(0).toFloat();
    const auto lowGain = gainKnobBounds(0).toFloat();
    // Column headings sit at fixed row 1226 over band 0's knobs. Each is widened 20 pixels on both
    // sides so it may be wider than its knob.
    const auto y = 1226.0f;
    text(g, p, "FREQ Hz", {lowFreq.getX() - 20.0f, y, lowFreq.getWidth() + 40.0f, 22.0f}, 18.0f, true);
    text(g, p, "GAIN dB", {lowGain.getX() - 20.0f, y, lowGain.getWidth() + 40.0f, 22.0f}, 18.0f, true);
    // The engraved rule at row 1256 separates the headings from the bottom text line at 1264.
    engrave(g, p, {20.0f, 1256.0f, kW - 20.0f, 1256.0f});
    text(g, p, "KORVIN TESSEL", {0.0f, 1264.0f, kW, 20.0f}, 16.0f, false);

    // The product's name in the free band between the preset row and the top knobs.
    text(g, p, "ZELK QIR EQ", {0.0f, 54.0f, kW, 34.0f}, 28.0f, true);
}

// Names over the bottom row's icons that do not name themselves.
void paintBottomCaptions(juce::Graphics& g, const Palette& p)
{
    using namespace PanelLayout;
    const auto caption = [&](ArtRect button, const char* name)
    {
        const auto area = toArt(button);
        // Each caption is 90 pixels wide and centred on its button. Starting 25 pixels above and
        // 20 tall, it ends 5 pixels above the button.
        text(g, p, name, {area.getCentreX() - 45.0f, area.getY() - 25.0f, 90.0f, 20.0f}, 16.0f, false);
    };
    caption(kAbButton, "STATE");
    caption(kSmoothButton, "SMOOTH");
}

void paintWells(juce::Graphics& g)
{
    using namespace PanelLayout;
    const juce::Colour floor{0xff141517};
    paintWell(g, toArt(kPresetPanel).expanded(3.0f), 7.0f, floor);
    // The menu button's area (layout units 233.5, 3.5, 31, 19).
    const auto menu = juce::Rectangle<float>(kW * 233.5f / kLayoutWidth, kH * 3.5f / kLayoutHeight,
                                             kW * 31.0f / kLayoutWidth, kH * 19.0f / kLayoutHeight);
    // The well grows 2 pixels across and 3 down, then stretches to 4 pixels from the plate's right
    // edge, the same right limit as the bottom row's well.
    paintWell(g, menu.expanded(2.0f, 3.0f).withRight(kW - 4.0f), 7.0f, floor);
    // One well under the whole bottom row, from the A/B button to the size button, 3 pixels beyond
    // each.
    const auto row = toArt(kAbButton).getUnion(toArt(kSizeButton)).expanded(3.0f).withRight(kW - 4.0f);
    paintWell(g, row, 7.0f, floor);
}
} // namespace

juce::String frequencyLegend(float hz)
{
    // Below 1000 the rounded whole number is shown, so 999.6 prints as 1000 rather than 1K. From
    // 1000 up, values within 0.01 of a whole kHz drop the decimal, so 2000 gives 2K and 1005 gives
    // 1K. Otherwise one decimal is kept: 1500 gives 1.5K and 12500 gives 12.5K.
    if (hz < 1000.0f)
        return juce::String(juce::roundToInt(hz));
    const auto k = hz / 1000.0f;
    const auto whole = std::abs(k - std::round(k)) < 0.01f;
    return (whole ? juce::String(juce::roundToInt(k)) : juce::String(k, 1)) + "K";
}

LegendPlacer scaleLegends()
{
    LegendPlacer placer;
    // Obstacles go in before any legend is placed.
    addObstacles(placer);
    const auto book = ArtKit::sans(17.0f, false);
    const auto strong = ArtKit::sans(18.0f, true);
    // Bands are taken from the highest index down to 0. Within a band, each frequency step is
    // placed before the gain steps.
    for (int band = PanelLayout::kNumBands - 1; band >= 0; --band)
    {
        const auto freqKnob = frequencyKnobBounds(band);
        const auto& table = bandTable(band);
        for (int i = 0; i < PanelLayout::kNumFrequencySteps; ++i)
            placer.place(frequencyLegend(table[static_cast<size_t>(i)]), book,
                         PanelLayout::frequencyStepBounds(freqKnob, i, kW, kH));

        const auto gainKnob = gainKnobBounds(band);
        for (int i = 0; i < PanelLayout::kNumGainSteps; ++i)
        {
            // i - 5 turns the step index into a signed step, index 5 becoming 0. The step at
            // kGainZeroStepIndex gets the bold 18-pixel font instead of the book 17.
            const auto db = stepToGain(i - 5);
            placer.place(juce::String(db), i == PanelLayout::kGainZeroStepIndex ? strong : book,
                         PanelLayout::gainStepBounds(gainKnob, i, kW, kH));
        }
    }
    return placer;
}

juce::Image faceplate(Theme theme)
{
    const auto p = paletteFor(theme);
    juce::Image image(juce::Image::ARGB, PanelLayout::kArtWidth, PanelLayout::kArtHeight, true);
    {
        // This first context is destroyed before addGrain edits the bitmap. Everything drawn later
        // sits on top of the grain and gets none.
        juce::Graphics g(image);
        paintPlate(g, p);
    }
    // The outer 3 pixels, including the 2-pixel frame border, get no grain. A fixed seed per theme
    // makes the grain repeat exactly from run to run.
    ArtKit::addGrain(image, image.getBounds().reduced(3), p.grain, p.brushed, theme == Theme::dark ? 11 : 12);
    {
        juce::Graphics g(image);
        // Only the aluminium theme gets scratches; both get the darker rim.
        paintWear(g, theme == Theme::aluminium);
        paintBevel(g);
        // Screws sit 22 pixels in from each side at rows 72 and 1272. Each has its own slot angle:
        // 30, 75, 120 and 160 degrees.
        for (const auto& [c, slot] : {std::pair{juce::Point<float>(22.0f, 72.0f), 30.0f},
                                      std::pair{juce::Point<float>(kW - 22.0f, 72.0f), 75.0f},
                                      std::pair{juce::Point<float>(22.0f, 1272.0f), 120.0f},
                                      std::pair{juce::Point<float>(kW - 22.0f, 1272.0f), 160.0f}})
            paintScrew(g, c, slot);
        paintWells(g);
        paintReadoutWindow(g, p);
        paintSections(g, p);
        paintBottomCaptions(g, p);
        paintBandNames(g, p);
        paintStepDots(g, p);
        // Legends are drawn last, over the step dots, in the legend colour. The placement is
        // rebuilt here on each call.
        scaleLegends().draw(g, p.legend);
    }
    return image;
}
} // namespace BackgroundPainter
