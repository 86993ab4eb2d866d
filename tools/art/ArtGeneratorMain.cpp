// Draws every image of the plug-in's window and writes them as PNG files into the folder given
// on the command line (the repository's resources/ folder). The output depends on nothing but
// this code, the layout numbers and the DejaVu Sans font, so running it twice gives the same files.

#include "ArtKit.h"
#include "BackgroundPainter.h"
#include "IconPainter.h"
#include "KnobPainter.h"
#include "LampPainter.h"
#include "LogoPainter.h"
#include "SwitchPainter.h"
#include "TilePainter.h"
#include "WindowPreview.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <map>

namespace
{
// One image to produce: the file name it is written under and compared against, the function that
// draws it, and how many frames its strip holds (one unless given).
struct Artwork
{
    const char* fileName;
    std::function<juce::Image()> draw;
    // Only entries with two or more frames get a contact sheet in writePreviews, which also uses
    // this count to split the strip.
    int frames = 1;
};

// The list order is the order in which images are drawn, written and printed, and checked in
// --check mode; each call builds fresh lambdas, and nothing is drawn until one of them is called.
std::vector<Artwork> everyImage()
{
    using TilePainter::Filter;
    using TilePainter::tileImage;
    return {
        {"_Zelk_background_NEW.png",
         [] { return BackgroundPainter::faceplate(BackgroundPainter::Theme::dark); }},
        {"_Zelk_background_OLD.png",
         [] { return BackgroundPainter::faceplate(BackgroundPainter::Theme::aluminium); }},
        {"logo.png", [] { return LogoPainter::logo(); }, 1},
        {"KNB_OUTPUT.png", [] { return KnobPainter::knobStrip(juce::Colour(0xffe8812c), 141); }, 141},
        {"KNB_BIAS.png", [] { return KnobPainter::knobStrip(juce::Colour(0xffc8312b), 141); }, 141},
        {"KNB_EQ_freq.png", [] { return KnobPainter::knobStrip(juce::Colour(0xff7cc4ec), 7); }, 7},
        {"KNB_EQ_gain.png", [] { return KnobPainter::knobStrip(juce::Colour(0xff2b4f9e), 11); }, 11},
        {"BTN_toggle_switch_EQ_L.png",
         [] { return SwitchPainter::shelfSwitchStrip(SwitchPainter::Shelf::low); }, 2},
        {"BTN_toggle_switch_EQ_H.png",
         [] { return SwitchPainter::shelfSwitchStrip(SwitchPainter::Shelf::high); }, 2},
        {"BTN_toggle_switch_EQ_X.png", [] { return SwitchPainter::multiplierSwitchStrip(); }, 3},
        {"BTN_filter_HI_15K.png", [] { return tileImage(Filter::lowPass, 76, "15", "kHz"); }, 2},
        {"BTN_filter_HI_8K.png", [] { return tileImage(Filter::lowPass, 95, "8", "kHz"); }, 2},
        {"BTN_filter_HI_3K.png", [] { return tileImage(Filter::lowPass, 76, "3", "kHz"); }, 2},
        {"BTN_filter_HI_800.png", [] { return tileImage(Filter::lowPass, 95, "800", "Hz"); }, 2},
        {"BTN_filter_LO_30.png", [] { return tileImage(Filter::highPass, 95, "30", "Hz"); }, 2},
        {"BTN_filter_LO_50.png", [] { return tileImage(Filter::highPass, 76, "50", "Hz"); }, 2},
        {"BTN_filter_LO_80.png", [] { return tileImage(Filter::highPass, 95, "80", "Hz"); }, 2},
        {"BTN_filter_LO_120.png", [] { return tileImage(Filter::highPass, 76, "120", "Hz"); }, 2},
        {"BTN_lamp_IN.png", [] { return LampPainter::lampStrip(juce::Colour(0xffffc61a)); }, 2},
        {"BTN_lamp_POL.png", [] { return LampPainter::lampStrip(juce::Colour(0xff3fd35a)); }, 2},
        {"ICON_04_os.png", [] { return IconPainter::oversamplingStrip(); }, 2},
        {"ICON_29_theme.png", [] { return IconPainter::themeStrip(); }, 2},
        {"ICON_13_state_switch.png", [] { return IconPainter::abStrip(); }, 2},
        {"ICON_14_state_copy.png", [] { return IconPainter::copyStrip(); }, 4},
        {"ICON_30_menu.png", [] { return IconPainter::menuStrip(); }, 2},
        {"ICON_25_save.png", [] { return IconPainter::saveStrip(); }, 2},
        {"ICON_26_save_as.png", [] { return IconPainter::saveAsStrip(); }, 2},
        {"ICON_27_previous.png", [] { return IconPainter::previousStrip(); }, 2},
        {"ICON_28_next.png", [] { return IconPainter::nextStrip(); }, 2},
        {"S_button.png", [] { return IconPainter::sizeCornerStrip(); }, 2},
        {"BTN_meter_mode_IN.png", [] { return IconPainter::meterModeStrip(false); }, 2},
        {"BTN_meter_mode_OUT.png", [] { return IconPainter::meterModeStrip(true); }, 2},
        {"ICON_21_smoothing.png", [] { return IconPainter::smoothingStrip(); }, 2},
    };
}

// Every printed scale value must lie inside its click area and touch nothing else.
bool legendsAreClear()
{
    // Starts true and only turns false; the loop goes on past a failure so every bad legend is
    // reported, not just the first.
    auto clear = true;
    for (const auto& legend : BackgroundPainter::scaleLegends().placed())
    {
        // The whole ink rectangle must lie within the click area, so ink that overhangs by any
        // fraction of a pixel counts as leaving it.
        const auto inside = legend.clickArea.toFloat().contains(legend.ink);
        if (!inside || !legend.clear)
        {
            std::cerr << "legend " << legend.text
                      << (inside ? " touches a control or another legend" : " leaves its click area")
                      << " (click area " << legend.clickArea.toString() << ", ink " << legend.ink.toString()
                      << ")\n";
            clear = false;
        }
    }
    return clear;
}

// Contact sheets of every strip and the assembled window in both themes, off and lit, at the
// art size and at the default window size, for looking at the art as a whole.
void writePreviews(const std::map<juce::String, juce::Image>& drawn, const std::vector<Artwork>& artworks,
                   const juce::File& folder)
{
    // Looks images up by file name for WindowPreview; at() throws if a name was never drawn.
    const auto source = [&drawn](const juce::String& name) { return drawn.at(name); };
    for (const auto& artwork : artworks)
    {
        if (artwork.frames < 2)
            continue;
        std::vector<int> frames;
        // At most 11 frames are shown, spread evenly over the strip. For 141 frames, shown is 11
        // and the frames are i * 140 / 10: 0, 14, 28 ... 140. For 7 frames, all seven (0 to 6) are
        // shown. Since frames is at least 2 here, shown - 1 is never zero.
        const auto shown = juce::jmin(artwork.frames, 11);
        for (int i = 0; i < shown; ++i)
            frames.push_back(i * (artwork.frames - 1) / (shown - 1));
        // Strips narrower than 80 pixels are enlarged three times, the rest twice.
        const auto scale = drawn.at(artwork.fileName).getWidth() < 80 ? 3 : 2;
        ArtKit::writePng(
            WindowPreview::contactSheet(drawn.at(artwork.fileName), artwork.frames, frames, scale),
            folder.getChildFile(juce::String("sheet_") + artwork.fileName));
    }
    // Four windows, from the new and old themes each off and lit, each written at art size and
    // again shrunk to 265 x 686.
    for (const auto newTheme : {true, false})
        for (const auto lit : {false, true})
        {
            const auto window = WindowPreview::window(source, newTheme, lit);
            const auto name = juce::String("window_") + (newTheme ? "new" : "old") + (lit ? "_lit" : "_off");
            ArtKit::writePng(window, folder.getChildFile(name + ".png"));
            ArtKit::writePng(window.rescaled(265, 686, juce::Graphics::highResamplingQuality),
                             folder.getChildFile(name + "_default_size.png"));
        }
}

// Encodes the image as PNG and decodes it again, so that a freshly drawn image and a committed
// file are compared after the same PNG decoding.
juce::Image throughPng(const juce::Image& image)
{
    juce::MemoryOutputStream encoded;
    juce::PNGImageFormat().writeImageToStream(image, encoded);
    return juce::ImageFileFormat::loadFrom(encoded.getData(), encoded.getDataSize());
}

// Exact comparison with no tolerance: any ARGB difference in any pixel, a size difference or an
// invalid image on either side gives false.
bool samePixels(const juce::Image& a, const juce::Image& b)
{
    if (!a.isValid() || !b.isValid() || a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData pa(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb(b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (pa.getPixelColour(x, y).getARGB() != pb.getPixelColour(x, y).getARGB())
                return false;
    return true;
}

// The committed images must be what the generator draws now: a change to the layout, the band
// tables or the drawing that was not followed by scripts/generate-art.sh shows up here.
int checkFolder(const std::vector<Artwork>& artworks, const juce::File& folder)
{
    // Counts every stale image rather than stopping at the first, so one run lists them all.
    auto stale = 0;
    for (const auto& artwork : artworks)
    {
        const auto file = folder.getChildFile(artwork.fileName);
        // A committed file that is missing or cannot be decoded loads as an invalid image and so
        // counts as stale.
        if (!samePixels(throughPng(artwork.draw()), juce::ImageFileFormat::loadFrom(file)))
        {
            std::cerr << artwork.fileName << " differs from what the generator draws\n";
            ++stale;
        }
    }
    if (stale > 0)
        std::cerr << "run scripts/generate-art.sh and commit resources/\n";
    // Returned as a process exit status: 0 when all images match, 1 otherwise.
    return stale == 0 ? 0 : 1;
}

bool dejaVuInstalled()
{
    return juce::Font::findAllTypefaceNames().contains("DejaVu Sans");
}
} // namespace

int main(int argc, char* argv[])
{
    // The program name is left out, so args holds only the user's arguments.
    const juce::StringArray args(argv + 1, argc - 1);
    // Three forms are accepted: "--check <folder>" (two arguments), "<output> --preview <folder>"
    // (three), or "<output>" alone (one); any other count prints the usage and exits with 2.
    const auto check = args.size() == 2 && args[0] == "--check";
    const auto preview = args.size() == 3 && args[1] == "--preview";
    if (!check && !preview && args.size() != 1)
    {
        std::cerr << "usage: ZelkArtGenerator <output folder> [--preview <folder for contact sheets>]\n"
                     "       ZelkArtGenerator --check <folder of committed images>\n";
        return 2;
    }
    // JUCE's GUI side must be set up before fonts or images are used, and it stays up until main
    // returns.
    juce::ScopedJuceInitialiser_GUI juce;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // Checked before anything is drawn: without this font the legends cannot be drawn, so the
    // program stops with status 1.
    if (!dejaVuInstalled())
    {
        std::cerr << "DejaVu Sans is not installed (fonts-dejavu-core): the legends cannot be drawn\n";
        return 1;
    }

    // The legend check runs in both modes; a failure does not stop the images from being written,
    // but it makes the exit status 1.
    auto ok = legendsAreClear();
    const auto artworks = everyImage();
    // Check mode reads the committed folder and writes nothing; it passes only if every image
    // matches and every legend is clear.
    if (check)
        return checkFolder(artworks, cwd.getChildFile(args[1])) == 0 && ok ? 0 : 1;

    const auto folder = cwd.getChildFile(args[0]);
    std::map<juce::String, juce::Image> drawn;
    for (const auto& artwork : artworks)
    {
        // Each image is drawn once here and kept in memory, so the previews reuse it instead of
        // drawing it again or reading the file back.
        const auto image = artwork.draw();
        drawn[artwork.fileName] = image;
        const auto file = folder.getChildFile(artwork.fileName);
        if (!ArtKit::writePng(image, file))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            ok = false;
            // A failed write still leaves the image in drawn, so previews can be made from it, but
            // its size line is not printed.
            continue;
        }
        std::cout << artwork.fileName << " " << image.getWidth() << " x " << image.getHeight() << "\n";
    }
    // Contact sheets and windows go to their own folder, named relative to the working directory
    // like the output folder.
    if (preview)
        writePreviews(drawn, artworks, cwd.getChildFile(args[2]));
    return ok ? 0 : 1;
}
