/*
 * Small drawing and export helpers shared by the art generator: a font factory, a painter that
 * stacks frames into one tall transparent image, shadow and glow wrappers over juce::DropShadow, a
 * seeded noise pass, a diagonal gradient, centred text and a PNG writer. None of them keeps state
 * between calls. addGrain edits the bitmap's pixels directly rather than drawing through a
 * Graphics context.
 */
#include "ArtKit.h"

namespace ArtKit
{
juce::Font sans(float height, bool bold)
{
    return juce::Font("DejaVu Sans", height, bold ? juce::Font::bold : juce::Font::plain);
}

juce::Image paintStrip(int width, int frameHeight, int frameCount, const FramePainter& painter)
{
    // The strip is cleared to transparent and is frameHeight * frameCount tall. Frame n fills rows
    // n * frameHeight up to (n + 1) * frameHeight. With 2 frames of 38, frame 1 starts at row 38
    // of a 76-row image.
    juce::Image strip(juce::Image::ARGB, width, frameHeight * frameCount, true);
    juce::Graphics g(strip);
    for (int frame = 0; frame < frameCount; ++frame)
    {
        // Restoring the state after each frame keeps the frames independent. Clip and origin both
        // compound on the current state, so without the restore frame 1's clip would shrink to
        // nothing.
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(0, frame * frameHeight, width, frameHeight);
        g.setOrigin(0, frame * frameHeight);
        painter(g, frame);
    }
    return strip;
}

void castShadow(juce::Graphics& g, const juce::Path& shape, float radius, float alpha, float dx, float dy)
{
    juce::DropShadow shadow(juce::Colours::black.withAlpha(alpha), juce::roundToInt(radius),
                            {juce::roundToInt(dx), juce::roundToInt(dy)});
    shadow.drawForPath(g, shape);
}

void glow(juce::Graphics& g, const juce::Path& shape, juce::Colour colour, float radius)
{
    juce::DropShadow halo(colour, juce::roundToInt(radius), {});
    halo.drawForPath(g, shape);
}

void addGrain(juce::Image& image, juce::Rectangle<int> area, float amount, bool vertical, int seed)
{
    juce::Random random(seed);
    // Clipping to the image keeps every pixel access in range. An area wholly outside the image
    // becomes empty, and nothing is touched.
    area = area.getIntersection(image.getBounds());
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readWrite);

    // Vertical grain: each column keeps most of its offset down the plate, like a brushed or
    // anodised surface; plain noise otherwise.
    std::vector<float> columnOffset(static_cast<size_t>(area.getWidth()));
    for (auto& offset : columnOffset)
        offset = (random.nextFloat() - 0.5f) * 2.0f * amount;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            auto colour = pixels.getPixelColour(x, y);
            if (colour.getAlpha() == 0)
                continue;
            // Each offset lies within ±amount of full scale. With amount 0.035, a channel moves by
            // at most about 9 of 255 levels before clamping. The same offset goes to red, green
            // and blue, so only brightness changes.
            const auto noise = (random.nextFloat() - 0.5f) * 2.0f * amount;
            const auto offset =
                vertical ? 0.7f * columnOffset[static_cast<size_t>(x - area.getX())] + 0.3f * noise : noise;
            const auto shift = [offset](juce::uint8 c)
            { return static_cast<juce::uint8>(juce::jlimit(0, 255, juce::roundToInt(c + offset * 255.0f))); };
            pixels.setPixelColour(x, y,
                                  juce::Colour(shift(colour.getRed()), shift(colour.getGreen()),
                                               shift(colour.getBlue()), colour.getAlpha()));
        }
}

juce::ColourGradient topLeftLight(juce::Rectangle<float> area, juce::Colour lit, juce::Colour shaded)
{
    return juce::ColourGradient(lit, area.getTopLeft(), shaded, area.getBottomRight(), false);
}

void centredText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                 const juce::Font& font, juce::Colour colour)
{
    g.setFont(font);
    g.setColour(colour);
    g.drawText(text, area, juce::Justification::centred, false);
}

bool writePng(const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    // The old file is removed first because a FileOutputStream opened on an existing file writes
    // after its contents.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    if (!stream.openedOk())
        return false;
    juce::PNGImageFormat png;
    return png.writeImageToStream(image, stream);
}
} // namespace ArtKit
