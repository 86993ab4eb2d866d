/*
 * Checks the compiled-in images against the geometry and look the editor relies on, by decoding
 * each one through the image cache and measuring its pixels. Every image is a vertical strip of
 * equal-height frames; frameOf cuts one frame out, and small pixel measures score it: lightIn for
 * brightness, differingPixels for change, measuredPointerAngle for knob pointers, goldPixels for
 * icon tone and inkPixels for legend ink. Each parameterised suite pairs an image with what its
 * frames should show, and PanelLayout supplies click zones and step-button bounds in art pixels.
 * Some suites rebuild their ArtCase inline with the ART macro, so dimensions appear in more than
 * one place.
 */
#include "BinaryData.h"
#include "editor/PanelLayout.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <functional>
#include <ostream>

// The compiled-in images as the editor loads them: sizes, frame counts and what each frame shows,
// measured from the pixels.
namespace
{
// One compiled-in image and its expected geometry; width and height are for the whole strip, and
// frames is how many equal slices it stacks top to bottom.
struct ArtCase
{
    // The BinaryData identifier turned into text by ART; it also names the instantiated tests,
    // which only works because identifiers are valid test-name characters.
    const char* name;
    const char* data;
    int size;
    int width, height, frames;
};

// Lets gtest print a failing case by its image name instead of dumping the struct's bytes.
void PrintTo(const ArtCase& c, std::ostream* os)
{
    *os << c.name;
}

juce::Image load(const ArtCase& c)
{
    // Loads through juce::ImageCache, so repeated loads of the same data are expected to reuse one
    // decoded image, which DecodesOncePerProcess relies on.
    return juce::ImageCache::getFromMemory(c.data, c.size);
}

juce::Image frameOf(const juce::Image& strip, int frames, int index)
{
    // Integer division: a strip whose height is not a multiple of frames silently loses its last
    // rows, which is why DecodesAtItsSize checks the remainder. For KNB_OUTPUT, 15651 / 141 = 111,
    // so frame 70 starts at row 7770.
    const auto h = strip.getHeight() / frames;
    return strip.getClippedImage({0, index * h, strip.getWidth(), h});
}

float luminance(juce::Colour c)
{
    // Rec. 709 luma weights on 0..1 channels; alpha is ignored here and applied by callers that
    // need coverage.
    return 0.2126f * c.getFloatRed() + 0.7152f * c.getFloatGreen() + 0.0722f * c.getFloatBlue();
}

// Light reaching the eye from an area of an image over a black ground: brightness times coverage.
float lightIn(const juce::Image& image, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    // Clipping to the image keeps the pixel reads inside the bitmap; an area wholly outside gives
    // an empty rectangle.
    area = area.getIntersection(image.getBounds());
    auto sum = 0.0f;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = pixels.getPixelColour(x, y);
            sum += luminance(c) * c.getFloatAlpha();
        }
    // Mean over the clipped area; jmax keeps an empty area from dividing by zero, and it then
    // returns 0.
    return sum / static_cast<float>(juce::jmax(1, area.getWidth() * area.getHeight()));
}

// Counts pixels whose summed absolute channel difference exceeds 24 on the 0..255 scale, e.g. a
// shift of 10 in each of R, G and B (30) counts, while 8 in each (24) does not. It walks a's size,
// so b must be at least as large.
int differingPixels(const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData pa(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb(b, juce::Image::BitmapData::readOnly);
    auto count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto ca = pa.getPixelColour(x, y), cb = pb.getPixelColour(x, y);
            const auto d = std::abs(ca.getRed() - cb.getRed()) + std::abs(ca.getGreen() - cb.getGreen()) +
                           std::abs(ca.getBlue() - cb.getBlue()) + std::abs(ca.getAlpha() - cb.getAlpha());
            if (d > 24)
                ++count;
        }
    return count;
}

// Builds an ArtCase from one BinaryData name: #file gives the printable name, and token pasting
// picks the matching data pointer and its Size constant.
#define ART(file, w, h, n)                                                                                   \
    ArtCase                                                                                                  \
    {                                                                                                        \
#file, BinaryData::file, BinaryData::file##Size, w, h, n                                             \
    }

// The full list of images the editor loads, each with the size and frame count it must decode to.
const ArtCase everyImage[] = {
    ART(_Zelk_background_NEW_png, 531, 1373, 1),
    ART(_Zelk_background_OLD_png, 531, 1373, 1),
    ART(logo_png, 512, 512, 1),
    ART(KNB_OUTPUT_png, 111, 15651, 141),
    ART(KNB_BIAS_png, 111, 15651, 141),
    ART(KNB_EQ_freq_png, 111, 777, 7),
    ART(KNB_EQ_gain_png, 111, 1221, 11),
    ART(BTN_toggle_switch_EQ_L_png, 94, 308, 2),
    ART(BTN_toggle_switch_EQ_H_png, 94, 308, 2),
    ART(BTN_toggle_switch_EQ_X_png, 120, 471, 3),
    ART(BTN_filter_HI_15K_png, 76, 200, 2),
    ART(BTN_filter_HI_3K_png, 76, 200, 2),
    ART(BTN_filter_HI_8K_png, 95, 200, 2),
    ART(BTN_filter_HI_800_png, 95, 200, 2),
    ART(BTN_filter_LO_30_png, 95, 200, 2),
    ART(BTN_filter_LO_80_png, 95, 200, 2),
    ART(BTN_filter_LO_50_png, 76, 200, 2),
    ART(BTN_filter_LO_120_png, 76, 200, 2),
    ART(BTN_lamp_IN_png, 82, 192, 2),
    ART(BTN_lamp_POL_png, 82, 192, 2),
    ART(ICON_04_os_png, 60, 76, 2),
    ART(ICON_29_theme_png, 96, 76, 2),
    ART(ICON_13_state_switch_png, 96, 76, 2),
    ART(ICON_14_state_copy_png, 64, 152, 4),
    ART(ICON_30_menu_png, 46, 76, 2),
    ART(ICON_25_save_png, 70, 76, 2),
    ART(ICON_26_save_as_png, 70, 76, 2),
    ART(ICON_27_previous_png, 22, 76, 2),
    ART(ICON_28_next_png, 22, 76, 2),
    ART(S_button_png, 50, 48, 2),
    ART(BTN_meter_mode_IN_png, 75, 120, 2),
    ART(BTN_meter_mode_OUT_png, 75, 120, 2),
    ART(ICON_21_smoothing_png, 48, 76, 2),
};

class EveryImage : public ::testing::TestWithParam<ArtCase>
{
};

// Guards frameOf: a valid decode at exactly the listed size, with a height the frame count divides
// evenly.
TEST_P(EveryImage, DecodesAtItsSizeAndCutsIntoWholeFrames)
{
    const auto& c = GetParam();
    const auto image = load(c);
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getWidth(), c.width);
    EXPECT_EQ(image.getHeight(), c.height);
    EXPECT_EQ(image.getHeight() % c.frames, 0) << "frames of unequal height";
}

TEST_P(EveryImage, NeighbouringFramesDiffer)
{
    const auto& c = GetParam();
    const auto image = load(c);
    ASSERT_TRUE(image.isValid());
    // Compares each frame with the next one only; a one-frame image runs no iterations and passes.
    for (int i = 0; i + 1 < c.frames; ++i)
    {
        const auto a = frameOf(image, c.frames, i), b = frameOf(image, c.frames, i + 1);
        // Even a 141-frame knob turns its pointer by about two degrees a frame, which moves dozens
        // of pixels; a strip with two identical frames would show no change of state.
        EXPECT_GT(differingPixels(a, b), 10) << "frames " << i << " and " << i + 1;
    }
}

TEST_P(EveryImage, DecodesOncePerProcess)
{
    const auto& c = GetParam();
    const auto first = load(c);
    const auto second = load(c);
    // Equal pixel-data pointers mean the second load came from the cache rather than a second
    // decode.
    EXPECT_EQ(first.getPixelData(), second.getPixelData());
}

// The lambda names each instance after its image so a failure points straight at the file.
INSTANTIATE_TEST_SUITE_P(Art, EveryImage, ::testing::ValuesIn(everyImage),
                         [](const auto& test) { return std::string(test.param.name); });

// The pointer: warm cream pixels, found by colour alone, whose mean position gives its angle in
// degrees clockwise from the top around the frame's centre.
float measuredPointerAngle(const juce::Image& frame, int& creamPixels)
{
    // The angle is measured about the frame's geometric centre, so this assumes the knob is drawn
    // centred in each frame.
    const juce::Image::BitmapData pixels(frame, juce::Image::BitmapData::readOnly);
    const auto cx = frame.getWidth() * 0.5f, cy = frame.getHeight() * 0.5f;
    auto sx = 0.0f, sy = 0.0f;
    creamPixels = 0;
    for (int y = 0; y < frame.getHeight(); ++y)
        for (int x = 0; x < frame.getWidth(); ++x)
        {
            const auto c = pixels.getPixelColour(x, y);
            // Cream: nearly opaque, bright red and green, moderate blue, and red at least 15 above
            // blue for the warm tint, e.g. (240, 225, 200) passes while white (255, 255, 255)
            // fails on blue above 230.
            const auto cream = c.getAlpha() > 200 && c.getRed() >= 230 && c.getGreen() >= 215 &&
                               c.getBlue() >= 170 && c.getBlue() <= 230 && c.getRed() - c.getBlue() >= 15;
            if (!cream)
                continue;
            // The 0.5 moves from the pixel's corner to its centre; sums of offsets are enough
            // because atan2 ignores scale, so no division by the count is needed.
            sx += static_cast<float>(x) + 0.5f - cx;
            sy += static_cast<float>(y) + 0.5f - cy;
            ++creamPixels;
        }
    // Screen y grows downward, so -sy points up: a pointer straight up gives atan2(0, positive) =
    // 0, one to the right gives 90, and equal left and down offsets give -135. With no cream
    // pixels both sums are 0 and the result is 0, which is why callers check creamPixels.
    return juce::radiansToDegrees(std::atan2(sx, -sy));
}

// One knob frame and the pointer angle it must show, in degrees clockwise from the top.
struct PointerCase
{
    ArtCase strip;
    int frame;
    float expectedDegrees;
};

void PrintTo(const PointerCase& c, std::ostream* os)
{
    *os << c.strip.name << " frame " << c.frame;
}

class KnobPointer : public ::testing::TestWithParam<PointerCase>
{
};

TEST_P(KnobPointer, PointsWhereItsFrameSays)
{
    const auto& c = GetParam();
    const auto strip = load(c.strip);
    ASSERT_TRUE(strip.isValid());
    int creamPixels = 0;
    const auto angle = measuredPointerAngle(frameOf(strip, c.strip.frames, c.frame), creamPixels);
    // More than 40 matching pixels are required before the angle means anything; a handful of
    // stray cream pixels could point anywhere.
    ASSERT_GT(creamPixels, 40) << "no pointer found";
    // A 5-degree tolerance, about two and a half frames of a 141-frame knob at roughly 1.93
    // degrees each.
    EXPECT_NEAR(angle, c.expectedDegrees, 5.0f);
}

// Lower left at the first frame, the top at the middle one, lower right at the last.
INSTANTIATE_TEST_SUITE_P(Art, KnobPointer,
                         ::testing::Values(PointerCase{ART(KNB_OUTPUT_png, 111, 15651, 141), 0, -135.0f},
                                           PointerCase{ART(KNB_OUTPUT_png, 111, 15651, 141), 70, 0.0f},
                                           PointerCase{ART(KNB_OUTPUT_png, 111, 15651, 141), 140, 135.0f},
                                           PointerCase{ART(KNB_BIAS_png, 111, 15651, 141), 0, -135.0f},
                                           PointerCase{ART(KNB_BIAS_png, 111, 15651, 141), 70, 0.0f},
                                           PointerCase{ART(KNB_BIAS_png, 111, 15651, 141), 140, 135.0f},
                                           PointerCase{ART(KNB_EQ_freq_png, 111, 777, 7), 0, -135.0f},
                                           PointerCase{ART(KNB_EQ_freq_png, 111, 777, 7), 3, 0.0f},
                                           PointerCase{ART(KNB_EQ_freq_png, 111, 777, 7), 6, 135.0f},
                                           PointerCase{ART(KNB_EQ_gain_png, 111, 1221, 11), 0, -135.0f},
                                           PointerCase{ART(KNB_EQ_gain_png, 111, 1221, 11), 5, 0.0f},
                                           PointerCase{ART(KNB_EQ_gain_png, 111, 1221, 11), 10, 135.0f},
                                           // A step between: the fourth gain step sits 3/10 of the way.
                                           PointerCase{ART(KNB_EQ_gain_png, 111, 1221, 11), 3, -54.0f}));

// Runs every frame of each knob strip, not just the sampled ends and middle checked by
// KnobPointer.
class KnobSweep : public ::testing::TestWithParam<ArtCase>
{
};

// Between the ends the pointer turns by the same angle every frame, so that a value half-way
// through the range shows the pointer half-way through the sweep.
TEST_P(KnobSweep, TurnsEvenlyFrameByFrame)
{
    const auto& c = GetParam();
    const auto strip = load(c);
    ASSERT_TRUE(strip.isValid());
    for (int frame = 0; frame < c.frames; ++frame)
    {
        int creamPixels = 0;
        const auto angle = measuredPointerAngle(frameOf(strip, c.frames, frame), creamPixels);
        // Linear map over a 270-degree sweep, e.g. 11 gain frames, frame 3: -135 + 270 * 3 / 10 =
        // -54; with 141 frames each step is 270 / 140, about 1.93 degrees.
        const auto expected = -135.0f + 270.0f * static_cast<float>(frame) / static_cast<float>(c.frames - 1);
        // EXPECT rather than ASSERT so one bad frame still reports the angles of the rest.
        EXPECT_GT(creamPixels, 40) << "no pointer in frame " << frame;
        EXPECT_NEAR(angle, expected, 5.0f) << "frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Art, KnobSweep,
                         ::testing::Values(ART(KNB_OUTPUT_png, 111, 15651, 141),
                                           ART(KNB_BIAS_png, 111, 15651, 141),
                                           ART(KNB_EQ_freq_png, 111, 777, 7),
                                           ART(KNB_EQ_gain_png, 111, 1221, 11)),
                         [](const auto& test) { return std::string(test.param.name); });

// Two-frame buttons whose frame 1 is the lit state and frame 0 the unlit one.
class LitFrame : public ::testing::TestWithParam<ArtCase>
{
};

TEST_P(LitFrame, IsPlainlyBrighterThanTheUnlitOne)
{
    const auto& c = GetParam();
    const auto strip = load(c);
    ASSERT_TRUE(strip.isValid());
    // Frames are cut as 2 regardless of the case's frame count, so only two-frame strips belong in
    // this suite.
    const auto unlit = frameOf(strip, 2, 0), lit = frameOf(strip, 2, 1);
    // Lit must carry over 30% more light than unlit across the whole frame.
    EXPECT_GT(lightIn(lit, lit.getBounds()), 1.3f * lightIn(unlit, unlit.getBounds()));
}

INSTANTIATE_TEST_SUITE_P(
    Art, LitFrame,
    ::testing::Values(ART(BTN_lamp_IN_png, 82, 192, 2), ART(BTN_lamp_POL_png, 82, 192, 2),
                      ART(BTN_filter_HI_15K_png, 76, 200, 2), ART(BTN_filter_HI_3K_png, 76, 200, 2),
                      ART(BTN_filter_HI_8K_png, 95, 200, 2), ART(BTN_filter_HI_800_png, 95, 200, 2),
                      ART(BTN_filter_LO_30_png, 95, 200, 2), ART(BTN_filter_LO_80_png, 95, 200, 2),
                      ART(BTN_filter_LO_50_png, 76, 200, 2), ART(BTN_filter_LO_120_png, 76, 200, 2)),
    [](const auto& test) { return std::string(test.param.name); });

// Each lever frame lights the legend of its own position: measured in the switch's click zones.
struct SwitchCase
{
    // The image strip of the switch; its frames are cut by the zone count below, not by
    // strip.frames.
    ArtCase strip;
    // The switch's placement in panel art coordinates, used to shift each zone into the strip's
    // own frame.
    PanelLayout::ArtRect control;
    std::vector<PanelLayout::ArtRect> zoneLitInFrame; // frame i lights zone i
};

void PrintTo(const SwitchCase& c, std::ostream* os)
{
    *os << c.strip.name;
}

class LeverSwitch : public ::testing::TestWithParam<SwitchCase>
{
};

TEST_P(LeverSwitch, EachFrameLightsTheLegendOfItsPosition)
{
    const auto& c = GetParam();
    const auto strip = load(c.strip);
    ASSERT_TRUE(strip.isValid());
    // Moves a zone from panel art coordinates to coordinates within one frame by subtracting the
    // control's origin, then rounds to whole pixels.
    const auto zoneIn = [&c](PanelLayout::ArtRect zone) {
        return juce::Rectangle<float>(zone.x - c.control.x, zone.y - c.control.y, zone.w, zone.h)
            .toNearestInt();
    };
    // The frame count comes from the zone list, so it must equal the strip's real frame count or
    // frames are cut at the wrong height.
    const auto frames = static_cast<int>(c.zoneLitInFrame.size());
    for (int frame = 0; frame < frames; ++frame)
    {
        const auto image = frameOf(strip, frames, frame);
        const auto litZone = lightIn(image, zoneIn(c.zoneLitInFrame[static_cast<size_t>(frame)]));
        for (int other = 0; other < frames; ++other)
        {
            if (other == frame)
                continue;
            // In each frame its own zone must beat every other zone by 30%, so a strip with frames
            // in the wrong order fails on both.
            EXPECT_GT(litZone, 1.3f * lightIn(image, zoneIn(c.zoneLitInFrame[static_cast<size_t>(other)])))
                << "frame " << frame << " against the zone of frame " << other;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Art, LeverSwitch,
    ::testing::Values(
        // Frame 0 lever down, shelf legend (lower zone) lit; frame 1 lever up, peak legend lit.
        SwitchCase{ART(BTN_toggle_switch_EQ_L_png, 94, 308, 2),
                   PanelLayout::kLowShelfSwitch,
                   {PanelLayout::kLowShelfLowerZone, PanelLayout::kLowShelfUpperZone}},
        SwitchCase{ART(BTN_toggle_switch_EQ_H_png, 94, 308, 2),
                   PanelLayout::kHighShelfSwitch,
                   {PanelLayout::kHighShelfLowerZone, PanelLayout::kHighShelfUpperZone}},
        // x0.25 at the bottom, x0.5 at the left, x1 at the top.
        SwitchCase{ART(BTN_toggle_switch_EQ_X_png, 120, 471, 3),
                   PanelLayout::kGainXSwitch,
                   {PanelLayout::kGainXBottomZone, PanelLayout::kGainXLeftZone, PanelLayout::kGainXTopZone}}),
    [](const auto& test) { return std::string(test.param.strip.name); });

// Icons are grey when off and gold when on: count the gold pixels of each frame.
int goldPixels(const juce::Image& frame)
{
    const juce::Image::BitmapData pixels(frame, juce::Image::BitmapData::readOnly);
    auto count = 0;
    for (int y = 0; y < frame.getHeight(); ++y)
        for (int x = 0; x < frame.getWidth(); ++x)
        {
            const auto c = pixels.getPixelColour(x, y);
            // Gold: opaque enough, red above 150, and red and green well above blue; neutral greys
            // fail the differences whatever their brightness.
            if (c.getAlpha() > 128 && c.getRed() > 150 && c.getRed() - c.getBlue() > 80 &&
                c.getGreen() - c.getBlue() > 40)
                ++count;
        }
    return count;
}

struct IconCase
{
    ArtCase strip;
    // One flag per frame saying whether it is an on frame; it needs at least strip.frames entries
    // since it is indexed by frame.
    std::vector<bool> goldInFrame;
};

void PrintTo(const IconCase& c, std::ostream* os)
{
    *os << c.strip.name;
}

class IconTone : public ::testing::TestWithParam<IconCase>
{
};

TEST_P(IconTone, GoldShowsOnlyInTheOnFrames)
{
    const auto& c = GetParam();
    const auto strip = load(c.strip);
    ASSERT_TRUE(strip.isValid());
    for (int frame = 0; frame < c.strip.frames; ++frame)
    {
        const auto gold = goldPixels(frameOf(strip, c.strip.frames, frame));
        if (c.goldInFrame[static_cast<size_t>(frame)])
        {
            // On frames need more than 20 gold pixels, while off frames below must have none at
            // all, so any gold fringe in an off frame fails.
            EXPECT_GT(gold, 20) << "frame " << frame;
        }
        else
        {
            EXPECT_EQ(gold, 0) << "frame " << frame;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Art, IconTone,
                         ::testing::Values(IconCase{ART(ICON_04_os_png, 60, 76, 2), {false, true}},
                                           IconCase{ART(ICON_14_state_copy_png, 64, 152, 4),
                                                    {false, true, false, true}},
                                           IconCase{ART(ICON_30_menu_png, 46, 76, 2), {false, true}},
                                           IconCase{ART(ICON_25_save_png, 70, 76, 2), {false, true}},
                                           IconCase{ART(ICON_26_save_as_png, 70, 76, 2), {false, true}},
                                           IconCase{ART(BTN_meter_mode_IN_png, 75, 120, 2), {false, true}},
                                           IconCase{ART(BTN_meter_mode_OUT_png, 75, 120, 2), {false, true}},
                                           IconCase{ART(ICON_21_smoothing_png, 48, 76, 2), {false, true}}),
                         [](const auto& test) { return std::string(test.param.strip.name); });

// The size corner takes clicks only below the diagonal from its bottom-left corner (x + y at
// least its height); whatever it shows must lie there, or a user pressing the picture is refused.
TEST(SizeCornerArt, ShowsNothingWhereClicksAreRefused)
{
    // S_button is 48 high with 2 frames, so each frame checked is 24 pixels tall.
    const auto strip =
        juce::ImageCache::getFromMemory(BinaryData::S_button_png, BinaryData::S_button_pngSize);
    ASSERT_TRUE(strip.isValid());
    for (int frame = 0; frame < 2; ++frame)
    {
        const auto image = frameOf(strip, 2, frame);
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
        auto shown = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                // Pixels with alpha below 40 are treated as invisible and may lie anywhere.
                if (pixels.getPixelColour(x, y).getAlpha() < 40)
                    continue;
                ++shown;
                // A pixel counts as refused when all of it lies above the diagonal.
                EXPECT_GE(x + 1 + y + 1, image.getHeight())
                    << "frame " << frame << " pixel " << x << ", " << y;
            }
        // Keeps an empty or fully transparent frame from passing trivially.
        EXPECT_GT(shown, 100) << "frame " << frame;
    }
}

// The faceplates: the scale of every band knob printed inside its step buttons, the readout's
// window dark enough for its white numbers, and two plainly different plates.
struct ThemeCase
{
    ArtCase background;
    // Selects which side of the luminance threshold counts as ink in inkPixels and which plate
    // brightness ThemesDifferPlainly expects.
    bool darkPlate;
};

void PrintTo(const ThemeCase& c, std::ostream* os)
{
    *os << c.background.name;
}

class Faceplate : public ::testing::TestWithParam<ThemeCase>
{
};

// Legend ink: light on the dark plate, near-black on the aluminium one.
int inkPixels(const juce::Image& image, juce::Rectangle<int> area, bool darkPlate)
{
    // The area is read as given, without clipping to the image, so callers must pass bounds inside
    // it.
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    auto count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto l = luminance(pixels.getPixelColour(x, y));
            // Dark plates count light pixels above 0.6 and the aluminium plate counts dark pixels
            // below 0.35; the band between is plate or anti-aliasing and counts for neither.
            if (darkPlate ? l > 0.6f : l < 0.35f)
                ++count;
        }
    return count;
}

TEST_P(Faceplate, PrintsAScaleValueInEveryStepButton)
{
    const auto& c = GetParam();
    const auto image = load(c.background);
    ASSERT_TRUE(image.isValid());
    // The layout is scaled to the image's own pixel size, so knob and step bounds land on the art
    // as drawn.
    const auto w = static_cast<float>(image.getWidth()), h = static_cast<float>(image.getHeight());
    for (int band = 0; band < PanelLayout::kNumBands; ++band)
    {
        const auto freqKnob = PanelLayout::toBounds(PanelLayout::frequencyKnob(band), w, h);
        for (int i = 0; i < PanelLayout::kNumFrequencySteps; ++i)
            EXPECT_GT(inkPixels(image, PanelLayout::frequencyStepBounds(freqKnob, i, w, h), c.darkPlate), 15)
                << "band " << band << " frequency step " << i;
        const auto gainKnob = PanelLayout::toBounds(PanelLayout::gainKnob(band), w, h);
        for (int i = 0; i < PanelLayout::kNumGainSteps; ++i)
            EXPECT_GT(inkPixels(image, PanelLayout::gainStepBounds(gainKnob, i, w, h), c.darkPlate), 15)
                << "band " << band << " gain step " << i;
    }
}

TEST_P(Faceplate, ReadoutWindowIsDarkUnderItsWhiteNumbers)
{
    const auto& c = GetParam();
    const auto image = load(c.background);
    ASSERT_TRUE(image.isValid());
    // Uses the art size as literals rather than the image's size; both faceplates are listed at
    // 531 by 1373.
    const auto meter = PanelLayout::ioMeterBounds(531.0f, 1373.0f);
    const auto h = meter.getHeight();
    // The two lines the readout writes: the output at the top, the input at the bottom.
    for (const auto line : {meter.withHeight(h * 17 / 100), meter.withTrimmedTop(h * 85 / 100)})
        EXPECT_LT(lightIn(image, line), 0.12f) << line.toString();
}

TEST_P(Faceplate, ThemesDifferPlainly)
{
    const auto& c = GetParam();
    const auto image = load(c.background);
    ASSERT_TRUE(image.isValid());
    // The bare plate between the band names and the frequency scales.
    const auto plate = lightIn(image, {8, 1230, 60, 20});
    // The two thresholds leave a gap from 0.2 to 0.45, so a plate drifting toward mid-grey fails
    // on either theme.
    if (c.darkPlate)
        EXPECT_LT(plate, 0.2f);
    else
        EXPECT_GT(plate, 0.45f);
}

INSTANTIATE_TEST_SUITE_P(Art, Faceplate,
                         ::testing::Values(ThemeCase{ART(_Zelk_background_NEW_png, 531, 1373, 1), true},
                                           ThemeCase{ART(_Zelk_background_OLD_png, 531, 1373, 1), false}),
                         [](const auto& test) { return std::string(test.param.background.name); });
} // namespace
