/*
 * Builds the button images as vertical frame strips through ArtKit::paintStrip, each painter
 * drawing in one frame's own coordinates. Most strips have two frames, the off grey in frame 0 and
 * the on gold in frame 1, chosen by tone. The A/B strip instead lights one letter per frame, the
 * copy strip has four frames, and the size corner is drawn in white. The private helpers supply
 * the shared stroke and the text, disk and chevron drawings that the public functions choose
 * between.
 */
#include "IconPainter.h"

#include "ArtKit.h"

namespace IconPainter
{
namespace
{
using ArtKit::kIconOff;
using ArtKit::kIconOn;
using ArtKit::kIconStroke;

juce::Colour tone(bool on)
{
    return on ? kIconOn : kIconOff;
}

juce::PathStrokeType stroke()
{
    // Curved joints and rounded caps at the shared 3-pixel width, so the outline icons end and
    // turn alike.
    return juce::PathStrokeType(kIconStroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

juce::Rectangle<float> frameArea(int width, int height)
{
    // The whole frame, starting at (0, 0) because paintStrip moves the origin to each frame in
    // turn.
    return {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
}

// Two frames of text: off grey, on gold.
juce::Image wordStrip(int width, int height, const juce::String& off, const juce::String& on,
                      float fontHeight)
{
    // Frame 0 shows the off text in grey and frame 1 the on text in gold, both bold and centred
    // across the frame.
    return ArtKit::paintStrip(width, height, 2,
                              [&](juce::Graphics& g, int frame)
                              {
                                  ArtKit::centredText(g, frame == 0 ? off : on, frameArea(width, height),
                                                      ArtKit::sans(fontHeight, true), tone(frame == 1));
                              });
}

juce::Path disk(juce::Rectangle<float> r)
{
    juce::Path p;
    // The body is a square whose top-right corner is cut by 22% of the width, 5.28 pixels for the
    // 24-pixel disk drawn here. closeSubPath joins the bottom-left corner back to the start.
    const auto cut = r.getWidth() * 0.22f;
    p.startNewSubPath(r.getX(), r.getY());
    p.lineTo(r.getRight() - cut, r.getY());
    p.lineTo(r.getRight(), r.getY() + cut);
    p.lineTo(r.getRight(), r.getBottom());
    p.lineTo(r.getX(), r.getBottom());
    p.closeSubPath();
    // Shutter and label.
    p.addRectangle(r.getX() + r.getWidth() * 0.28f, r.getY(), r.getWidth() * 0.38f, r.getHeight() * 0.3f);
    p.addRectangle(r.getX() + r.getWidth() * 0.2f, r.getY() + r.getHeight() * 0.56f, r.getWidth() * 0.6f,
                   r.getHeight() * 0.44f);
    return p;
}

juce::Image diskStrip(bool withLines)
{
    constexpr int w = 70, h = 38;
    return ArtKit::paintStrip(w, h, 2,
                              [&](juce::Graphics& g, int frame)
                              {
                                  const auto colour = tone(frame == 1);
                                  g.setColour(colour);
                                  const auto size = 24.0f;
                                  // Alone, the 24-pixel disk is centred at x = (70 - 24) / 2 = 23.
                                  // With lines it moves left to x 17, leaving room on its right.
                                  const auto x = withLines ? 17.0f : (w - size) * 0.5f;
                                  g.strokePath(disk({x, (h - size) * 0.5f, size, size}), stroke());
                                  if (withLines)
                                  {
                                      // Lines of a name being written beside the disk.
                                      for (int i = 0; i < 3; ++i)
                                      {
                                          const auto y = 12.0f + 7.0f * static_cast<float>(i);
                                          // Three lines at y 12, 19 and 26 start 6 pixels right of
                                          // the disk, at x 47. The first two end at 59, the last,
                                          // shorter, at 54.
                                          g.drawLine(x + size + 6.0f, y, x + size + (i == 2 ? 13.0f : 18.0f),
                                                     y, kIconStroke);
                                      }
                                  }
                              });
}

juce::Image chevronStrip(bool pointsLeft)
{
    constexpr int w = 22, h = 38;
    return ArtKit::paintStrip(w, h, 2,
                              [&](juce::Graphics& g, int frame)
                              {
                                  juce::Path p;
                                  // The chevron runs from its tail at y 10 to its tip at y 19 and
                                  // back to its tail at y 28. Swapping the tip and tail x turns it
                                  // round; pointing left, the tip is at 6.
                                  const auto tipX = pointsLeft ? 6.0f : 16.0f;
                                  const auto tailX = pointsLeft ? 15.0f : 7.0f;
                                  p.startNewSubPath(tailX, 10.0f);
                                  p.lineTo(tipX, 19.0f);
                                  p.lineTo(tailX, 28.0f);
                                  g.setColour(tone(frame == 1));
                                  g.strokePath(p,
                                               juce::PathStrokeType(kIconStroke, juce::PathStrokeType::curved,
                                                                    juce::PathStrokeType::rounded));
                              });
}
} // namespace

juce::Image oversamplingStrip()
{
    // The same word is in both frames, so only the colour tells on from off.
    return wordStrip(60, 38, "OS", "OS", 22.0f);
}

juce::Image themeStrip()
{
    return wordStrip(96, 38, "UI OLD", "UI NEW", 18.0f);
}

juce::Image abStrip()
{
    constexpr int w = 96, h = 38;
    return ArtKit::paintStrip(
        w, h, 2,
        [&](juce::Graphics& g, int frame)
        {
            const auto font = ArtKit::sans(22.0f, true);
            // Frame 0 lights A and frame 1 lights B; the other letter stays grey.
            ArtKit::centredText(g, "A", {8.0f, 0.0f, 36.0f, 38.0f}, font, tone(frame == 0));
            ArtKit::centredText(g, "B", {52.0f, 0.0f, 36.0f, 38.0f}, font, tone(frame == 1));
            g.setColour(kIconOff.withAlpha(0.6f));
            // The divider at x 48 falls in the gap between the letter boxes (8 to 44 and 52 to
            // 88). It is drawn at two thirds of the icon stroke in a faded grey.
            g.drawLine(48.0f, 10.0f, 48.0f, 28.0f, kIconStroke * 0.67f);
        });
}

juce::Image copyStrip()
{
    constexpr int w = 64, h = 38;
    return ArtKit::paintStrip(
        w, h, 4,
        [&](juce::Graphics& g, int frame)
        {
            // Four frames: 0 and 1 point to B, 2 and 3 to A, and the odd frames are lit, so frame
            // 3 is the lit copy to A.
            const auto colour = tone(frame % 2 == 1);
            const auto target = frame < 2 ? "B" : "A";
            g.setColour(colour);
            // Two sheets, the front one overlapping the back one.
            juce::Path back;
            // The back sheet is an open outline ending at (22, 12), just above the front sheet's
            // top edge at 13, so it seems to pass behind it.
            back.startNewSubPath(13.0f, 25.0f);
            back.lineTo(8.0f, 25.0f);
            back.lineTo(8.0f, 8.0f);
            back.lineTo(22.0f, 8.0f);
            back.lineTo(22.0f, 12.0f);
            g.strokePath(back, juce::PathStrokeType(kIconStroke, juce::PathStrokeType::curved,
                                                    juce::PathStrokeType::rounded));
            g.drawRoundedRectangle({14.0f, 13.0f, 14.0f, 17.0f}, 2.0f, kIconStroke);
            juce::Path arrow;
            // The shaft runs from x 33 to 41 at mid-height 19. The head's point at x 42 meets the
            // shaft's rounded end.
            arrow.startNewSubPath(33.0f, 19.0f);
            arrow.lineTo(41.0f, 19.0f);
            arrow.startNewSubPath(38.0f, 15.0f);
            arrow.lineTo(42.0f, 19.0f);
            arrow.lineTo(38.0f, 23.0f);
            g.strokePath(arrow, juce::PathStrokeType(kIconStroke, juce::PathStrokeType::curved,
                                                     juce::PathStrokeType::rounded));
            // The target letter fills x 43 to 62, right of the arrow, in the same colour as the
            // icon.
            ArtKit::centredText(g, target, {43.0f, 0.0f, 19.0f, 38.0f}, ArtKit::sans(20.0f, true), colour);
        });
}

juce::Image menuStrip()
{
    constexpr int w = 46, h = 38;
    return ArtKit::paintStrip(w, h, 2,
                              [&](juce::Graphics& g, int frame)
                              {
                                  g.setColour(tone(frame == 1));
                                  for (int i = -1; i <= 1; ++i)
                                  {
                                      // Bars at y 11, 19 and 27, centred on the 38-pixel height
                                      // and spanning x 11 to 35.
                                      const auto y = 19.0f + 8.0f * static_cast<float>(i);
                                      g.drawLine(11.0f, y, 35.0f, y, kIconStroke);
                                  }
                              });
}

juce::Image saveStrip()
{
    return diskStrip(false);
}

juce::Image saveAsStrip()
{
    return diskStrip(true);
}

juce::Image previousStrip()
{
    return chevronStrip(true);
}

juce::Image nextStrip()
{
    return chevronStrip(false);
}

juce::Image sizeCornerStrip()
{
    constexpr int w = 50, h = 24;
    return ArtKit::paintStrip(
        w, h, 2,
        [&](juce::Graphics& g, int frame)
        {
            // The corner below the diagonal from the bottom-left to the top-right corner: all of
            // it lies where the button takes clicks (x + y at least the height), so whatever the
            // user sees lit can be pressed.
            const auto inset = kIconStroke * 0.5f;
            juce::Path band;
            band.startNewSubPath(w - inset, inset);
            band.lineTo(w - inset, h - inset);
            band.lineTo(4.0f, h - inset);
            band.closeSubPath();
            const auto letter = juce::Rectangle<float>(30.0f, 6.0f, 18.0f, 18.0f);
            // Lit frame: a solid white corner with a dark S whose 18-pixel box at x 30 to 48 lies
            // in the triangle's lower right part.
            if (frame == 1)
            {
                g.setColour(juce::Colours::white);
                g.fillPath(band);
                ArtKit::centredText(g, "S", letter, ArtKit::sans(17.0f, true), juce::Colour(0xff1b1c1f));
            }
            else
            {
                // Unlit frame: a 35% black copy of the outline, one pixel down and right, shadows
                // the white outline and white S.
                g.setColour(juce::Colours::black.withAlpha(0.35f));
                g.strokePath(band, juce::PathStrokeType(kIconStroke),
                             juce::AffineTransform::translation(1.0f, 1.0f));
                g.setColour(juce::Colours::white);
                g.strokePath(band, juce::PathStrokeType(kIconStroke));
                ArtKit::centredText(g, "S", letter, ArtKit::sans(17.0f, true), juce::Colours::white);
            }
        });
}

juce::Image meterModeStrip(bool output)
{
    constexpr int w = 75, h = 60;
    // The readout's numbers show through the middle: the output word sits under the output
    // line, the input word above the input line.
    const auto area =
        output ? juce::Rectangle<float>(0.0f, 42.0f, w, 18.0f) : juce::Rectangle<float>(0.0f, 0.0f, w, 19.0f);
    // Frame 0 reads RMS plus the suffix and frame 1 PEAK plus it, so the lit output strip says
    // PEAK OUT.
    const juce::String suffix = output ? " OUT" : " IN";
    return ArtKit::paintStrip(w, h, 2,
                              [&](juce::Graphics& g, int frame)
                              {
                                  auto font = ArtKit::sans(16.0f, true);
                                  // The bold 16-pixel font is narrowed to 90% of its width for the
                                  // longer PEAK words in the 75-pixel frame.
                                  font.setHorizontalScale(0.9f);
                                  ArtKit::centredText(g, (frame == 0 ? "RMS" : "PEAK") + suffix, area, font,
                                                      tone(frame == 1));
                              });
}

juce::Image smoothingStrip()
{
    constexpr int w = 48, h = 38;
    return ArtKit::paintStrip(w, h, 2,
                              [&](juce::Graphics& g, int frame)
                              {
                                  juce::Path p;
                                  if (frame == 0)
                                  {
                                      // Stairs: the gain jumps step by step.
                                      p.startNewSubPath(9.0f, 29.0f);
                                      p.lineTo(17.0f, 29.0f);
                                      p.lineTo(17.0f, 21.0f);
                                      p.lineTo(25.0f, 21.0f);
                                      p.lineTo(25.0f, 13.0f);
                                      p.lineTo(33.0f, 13.0f);
                                      p.lineTo(33.0f, 8.0f);
                                      p.lineTo(39.0f, 8.0f);
                                  }
                                  else
                                  {
                                      // A ramp: the gain glides.
                                      p.startNewSubPath(9.0f, 29.0f);
                                      p.lineTo(14.0f, 29.0f);
                                      p.lineTo(34.0f, 9.0f);
                                      p.lineTo(39.0f, 9.0f);
                                  }
                                  // Both shapes share the icon stroke, grey in frame 0 and gold in
                                  // frame 1.
                                  g.setColour(tone(frame == 1));
                                  g.strokePath(p, stroke());
                              });
}
} // namespace IconPainter
