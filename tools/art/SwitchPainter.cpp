/*
 * Paints film strips for the lever switches, placing every window from PanelLayout's zone
 * rectangles moved into the switch's own coordinates. Each frame is drawn back to front: one plate
 * behind all the zones, a window per zone with the chosen one backlit, a symbol or text legend lit
 * to match, then the hex nut and a lever pointing at the chosen zone. The frame index is the
 * chosen position.
 */
#include "SwitchPainter.h"

#include "ArtKit.h"
#include "editor/PanelLayout.h"

namespace SwitchPainter
{
namespace
{
using PanelLayout::ArtRect;

// A zone's rectangle in the coordinates of the switch it belongs to.
juce::Rectangle<float> relative(ArtRect zone, ArtRect control)
{
    // Subtracts the switch's origin, so a zone at x 410 in a switch at x 400 lands at x 10.
    return {zone.x - control.x, zone.y - control.y, zone.w, zone.h};
}

const juce::Colour kWindowFill{0xff121315};
const juce::Colour kDimLegend{0xff5f6267};

// A small glass window; the chosen position's window is lit from behind.
void paintLegendWindow(juce::Graphics& g, juce::Rectangle<float> window, bool lit)
{
    juce::Path shape;
    shape.addRoundedRectangle(window, 5.0f);
    g.setColour(kWindowFill);
    g.fillPath(shape);
    if (lit)
    {
        // The warm light is strongest at the window's centre and fades out to a radius of 60% of
        // the window width.
        juce::ColourGradient backlight(
            juce::Colour(0xffffc46a).withAlpha(0.55f), window.getCentre(),
            juce::Colour(0xffffc46a).withAlpha(0.12f),
            window.getCentre() + juce::Point<float>(window.getWidth() * 0.6f, 0.0f), true);
        g.setGradientFill(backlight);
        g.fillPath(shape);
    }
    // Recessed: dark on the upper-left inner edge, a faint highlight on the lower-right rim.
    g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.7f), window.getTopLeft(),
                                           juce::Colours::white.withAlpha(0.18f), window.getBottomRight(),
                                           false));
    g.strokePath(shape, juce::PathStrokeType(1.2f));
}

void litStroke(juce::Graphics& g, const juce::Path& symbol, bool lit)
{
    juce::Path line;
    // The stroke is turned into a filled outline so the same shape can carry the glow and then be
    // filled over it.
    juce::PathStrokeType(2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath(line, symbol);
    if (lit)
        ArtKit::glow(g, line, ArtKit::kWarmGlow.withAlpha(0.75f), 6.0f);
    g.setColour(lit ? ArtKit::kWarmGlow : kDimLegend);
    g.fillPath(line);
}

void litText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, bool lit)
{
    // Narrowed rather than shrunk when a legend is wider than its window.
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText(ArtKit::sans(16.0f, true), text, area.getX(), area.getY(), area.getWidth(),
                         area.getHeight(), juce::Justification::centred, 1, 0.7f);
    if (lit)
    {
        juce::Path outline;
        // The glow is built from the glyph outlines and drawn before the glyphs, so they sit on
        // top of it.
        glyphs.createPath(outline);
        ArtKit::glow(g, outline, ArtKit::kWarmGlow.withAlpha(0.7f), 6.0f);
    }
    g.setColour(lit ? ArtKit::kWarmGlow : kDimLegend);
    glyphs.draw(g);
}

void paintBezel(juce::Graphics& g, juce::Point<float> pivot, float radius)
{
    const auto nut = juce::Rectangle<float>(2.0f * radius, 2.0f * radius).withCentre(pivot);
    juce::Path ring;
    ring.addEllipse(nut);
    ArtKit::castShadow(g, ring, 4.0f, 0.45f);
    g.setGradientFill(ArtKit::topLeftLight(nut, juce::Colour(0xff6a6d73), juce::Colour(0xff1a1b1e)));
    g.fillPath(ring);

    // A chrome nut with six flats around the lever's bushing.
    juce::Path hex;
    // With JUCE's clockwise-from-top angles, starting at 30 degrees puts vertices at left and
    // right and flats at top and bottom.
    hex.addPolygon(pivot, 6, radius * 0.72f, juce::MathConstants<float>::pi / 6.0f);
    g.setGradientFill(ArtKit::topLeftLight(nut, juce::Colour(0xffe8eaee), juce::Colour(0xff4a4d52)));
    g.fillPath(hex);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.strokePath(hex, juce::PathStrokeType(1.0f));

    // The bore is 0.8 of the radius across, inside the hex's flats at about 0.62 of the radius. It
    // is shaded dark at the top left so it looks sunk.
    const auto hole = juce::Rectangle<float>(radius * 0.8f, radius * 0.8f).withCentre(pivot);
    g.setGradientFill(ArtKit::topLeftLight(hole, juce::Colour(0xff0c0c0d), juce::Colour(0xff55585d)));
    g.fillEllipse(hole);
}

// The lever: a tapered chrome bat from the bushing to a rounded tip, shaded across its width.
void paintLever(juce::Graphics& g, juce::Point<float> pivot, juce::Point<float> tip)
{
    // dir is the unit vector from pivot to tip, so tip must differ from pivot, and across is dir
    // turned a quarter turn. For a lever pointing straight up, along is (0, -19), dir is (0, -1)
    // and across is (1, 0).
    const auto along = tip - pivot;
    const auto length = along.getDistanceFromOrigin();
    const auto dir = along / length;
    const juce::Point<float> across{-dir.y, dir.x};
    const auto baseHalf = 4.0f, tipHalf = 6.0f;

    // The lever widens from 4 pixels each side at the pivot to 6 at the tip, where a circle of the
    // tip's half-width rounds the end.
    juce::Path lever;
    lever.startNewSubPath(pivot + across * baseHalf);
    lever.lineTo(tip + across * tipHalf);
    lever.lineTo(tip - across * tipHalf);
    lever.lineTo(pivot - across * baseHalf);
    lever.closeSubPath();
    lever.addEllipse(juce::Rectangle<float>(2.0f * tipHalf, 2.0f * tipHalf).withCentre(tip));

    ArtKit::castShadow(g, lever, 4.0f, 0.5f, 3.0f, 4.0f);
    // The gradient runs across the tip, so the lever is shaded across its width and looks the same
    // along its length.
    juce::ColourGradient chrome(juce::Colour(0xfff4f6f8), tip - across * tipHalf, juce::Colour(0xff5d6066),
                                tip + across * tipHalf, false);
    chrome.addColour(0.35, juce::Colour(0xffc7cace));
    chrome.addColour(0.6, juce::Colour(0xff8e9197));
    g.setGradientFill(chrome);
    g.fillPath(lever);
    g.setColour(juce::Colours::black.withAlpha(0.45f));
    g.strokePath(lever, juce::PathStrokeType(0.8f));

    const auto glint = juce::Rectangle<float>(5.0f, 5.0f).withCentre(tip + juce::Point<float>(-2.0f, -2.0f));
    g.setColour(juce::Colours::white.withAlpha(0.8f));
    g.fillEllipse(glint);
}

// The bezel plate behind the legends and the lever: one piece, however many rectangles it
// is made of. The rim is drawn first as the grown shape, so no seam shows where parts meet.
void paintPlate(juce::Graphics& g, std::initializer_list<juce::Rectangle<float>> parts)
{
    juce::Path shape, rim;
    // all starts empty, so the first part replaces it rather than being joined to an empty
    // rectangle. It spans the whole plate, so each gradient sweeps it in one pass.
    juce::Rectangle<float> all;
    for (const auto& part : parts)
    {
        shape.addRoundedRectangle(part, 8.0f);
        rim.addRoundedRectangle(part.expanded(1.0f), 9.0f);
        all = all.isEmpty() ? part : all.getUnion(part);
    }
    // Non-zero winding fills the overlap of two parts once, where even-odd filling would leave it
    // as a hole.
    shape.setUsingNonZeroWinding(true);
    rim.setUsingNonZeroWinding(true);
    ArtKit::castShadow(g, rim, 5.0f, 0.4f);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff8d9096), all.getTopLeft(),
                                           juce::Colour(0xff050506), all.getBottomRight(), false));
    // The rim is one pixel larger all round and is filled first, so the plate on top leaves just
    // that pixel showing.
    g.fillPath(rim);
    g.setGradientFill(ArtKit::topLeftLight(all, juce::Colour(0xff3b3e43), juce::Colour(0xff18191c)));
    g.fillPath(shape);
}
} // namespace

juce::Path peakSymbol(juce::Rectangle<float> area)
{
    juce::Path p;
    const auto x0 = area.getX(), x1 = area.getRight(), base = area.getBottom(), top = area.getY();
    const auto mid = area.getCentreX(), w = area.getWidth();
    // The symbol runs flat to 0.32 of the width from the centre, rises in a bell to the top at the
    // centre, then runs flat again. For width 50 the bump spans mid - 16 to mid + 16.
    p.startNewSubPath(x0, base);
    p.lineTo(mid - 0.32f * w, base);
    p.cubicTo(mid - 0.14f * w, base, mid - 0.12f * w, top, mid, top);
    p.cubicTo(mid + 0.12f * w, top, mid + 0.14f * w, base, mid + 0.32f * w, base);
    p.lineTo(x1, base);
    return p;
}

juce::Path shelfSymbol(juce::Rectangle<float> area, Shelf shelf)
{
    juce::Path p;
    const auto x0 = area.getX(), x1 = area.getRight(), w = area.getWidth();
    const auto high = area.getY(), low = area.getBottom();
    // Low shelf: raised below the corner, flat above it; high shelf the mirror image.
    const auto left = shelf == Shelf::low ? high : low;
    const auto right = shelf == Shelf::low ? low : high;
    p.startNewSubPath(x0, left);
    p.lineTo(x0 + 0.3f * w, left);
    p.cubicTo(x0 + 0.5f * w, left, x0 + 0.5f * w, right, x0 + 0.7f * w, right);
    p.lineTo(x1, right);
    return p;
}

juce::Image shelfSwitchStrip(Shelf shelf)
{
    const auto control = shelf == Shelf::high ? PanelLayout::kHighShelfSwitch : PanelLayout::kLowShelfSwitch;
    const auto upper = relative(
        shelf == Shelf::high ? PanelLayout::kHighShelfUpperZone : PanelLayout::kLowShelfUpperZone, control);
    const auto lower = relative(
        shelf == Shelf::high ? PanelLayout::kHighShelfLowerZone : PanelLayout::kLowShelfLowerZone, control);
    // The pivot sits at the upper zone's centre x, halfway between the two zones' centres
    // vertically.
    const juce::Point<float> pivot{upper.getCentreX(), 0.5f * (upper.getCentreY() + lower.getCentreY())};

    return ArtKit::paintStrip(94, 154, 2,
                              [=](juce::Graphics& g, int frame)
                              {
                                  // Frame 1 lights the peak window and points the lever up
                                  // (negative y). Frame 0 lights the shelf window and points the
                                  // lever down.
                                  const auto peakLit = frame == 1;
                                  paintPlate(g, {upper.getUnion(lower)});
                                  const auto upperWindow = upper.reduced(2.0f);
                                  const auto lowerWindow = lower.reduced(2.0f);
                                  paintLegendWindow(g, upperWindow, peakLit);
                                  paintLegendWindow(g, lowerWindow, !peakLit);
                                  litStroke(g, peakSymbol(upperWindow.reduced(5.0f, 7.0f)), peakLit);
                                  litStroke(g, shelfSymbol(lowerWindow.reduced(6.0f, 8.0f), shelf), !peakLit);
                                  paintBezel(g, pivot, 14.0f);
                                  const auto reach = 19.0f;
                                  paintLever(g, pivot,
                                             pivot + juce::Point<float>(0.0f, peakLit ? -reach : reach));
                              });
}

juce::Image multiplierSwitchStrip()
{
    const auto control = PanelLayout::kGainXSwitch;
    const auto top = relative(PanelLayout::kGainXTopZone, control);
    const auto left = relative(PanelLayout::kGainXLeftZone, control);
    const auto bottom = relative(PanelLayout::kGainXBottomZone, control);
    // The pivot takes x from the top zone's centre and y from the left zone's centre.
    const juce::Point<float> pivot{top.getCentreX(), left.getCentreY()};

    return ArtKit::paintStrip(
        120, 157, 3,
        [=](juce::Graphics& g, int frame)
        {
            // The plate is a column spanning the top and bottom zones plus the left zone joined to
            // a 32-pixel square around the pivot, so that arm reaches the nut.
            paintPlate(g, {top.getUnion(bottom),
                           left.getUnion(juce::Rectangle<float>(pivot, pivot).expanded(16.0f))});
            // The zones are ordered bottom, left, top so that index i is also the frame that
            // selects the zone and the index of its lever tip in tips.
            const std::array<juce::Rectangle<float>, 3> zones{bottom, left, top};
            const std::array<const char*, 3> legends{"x0.25", "x0.5", "x1"};
            for (size_t i = 0; i < zones.size(); ++i)
            {
                const auto window = zones[i].reduced(1.0f);
                paintLegendWindow(g, window, static_cast<int>(i) == frame);
                litText(g, legends[i], window, static_cast<int>(i) == frame);
            }
            paintBezel(g, pivot, 15.0f);
            // Short enough that the tip never covers a legend.
            const auto reach = 19.0f;
            const std::array<juce::Point<float>, 3> tips{pivot + juce::Point<float>(0.0f, reach),
                                                         pivot + juce::Point<float>(-reach, 0.0f),
                                                         pivot + juce::Point<float>(0.0f, -reach)};
            paintLever(g, pivot, tips[static_cast<size_t>(frame)]);
        });
}
} // namespace SwitchPainter
