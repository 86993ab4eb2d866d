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

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
struct Artwork
{
    const char* fileName;
    std::function<juce::Image()> draw;
};

std::vector<Artwork> everyImage()
{
    using TilePainter::Filter;
    using TilePainter::tileImage;
    return {
        {"_Zelk_background_NEW.png",
         [] { return BackgroundPainter::faceplate(BackgroundPainter::Theme::dark); }},
        {"_Zelk_background_OLD.png",
         [] { return BackgroundPainter::faceplate(BackgroundPainter::Theme::aluminium); }},
        {"logo.png", [] { return LogoPainter::logo(); }},
        {"KNB_OUTPUT.png", [] { return KnobPainter::knobStrip(juce::Colour(0xffe8812c), 141); }},
        {"KNB_BIAS.png", [] { return KnobPainter::knobStrip(juce::Colour(0xffc8312b), 141); }},
        {"KNB_EQ_freq.png", [] { return KnobPainter::knobStrip(juce::Colour(0xff7cc4ec), 7); }},
        {"KNB_EQ_gain.png", [] { return KnobPainter::knobStrip(juce::Colour(0xff2b4f9e), 11); }},
        {"BTN_toggle_switch_EQ_L.png",
         [] { return SwitchPainter::shelfSwitchStrip(SwitchPainter::Shelf::low); }},
        {"BTN_toggle_switch_EQ_H.png",
         [] { return SwitchPainter::shelfSwitchStrip(SwitchPainter::Shelf::high); }},
        {"BTN_toggle_switch_EQ_X.png", [] { return SwitchPainter::multiplierSwitchStrip(); }},
        {"BTN_filter_HI_15K.png", [] { return tileImage(Filter::lowPass, 76, "15K", "Hz"); }},
        {"BTN_filter_HI_8K.png", [] { return tileImage(Filter::lowPass, 95, "8K", "Hz"); }},
        {"BTN_filter_HI_3K.png", [] { return tileImage(Filter::lowPass, 76, "3K", "Hz"); }},
        {"BTN_filter_HI_800.png", [] { return tileImage(Filter::lowPass, 95, "800", "Hz"); }},
        {"BTN_filter_LO_30.png", [] { return tileImage(Filter::highPass, 95, "30", "Hz"); }},
        {"BTN_filter_LO_50.png", [] { return tileImage(Filter::highPass, 76, "50", "Hz"); }},
        {"BTN_filter_LO_80.png", [] { return tileImage(Filter::highPass, 95, "80", "Hz"); }},
        {"BTN_filter_LO_120.png", [] { return tileImage(Filter::highPass, 76, "120", "Hz"); }},
        {"BTN_lamp_IN.png", [] { return LampPainter::lampStrip(juce::Colour(0xffffc61a)); }},
        {"BTN_lamp_POL.png", [] { return LampPainter::lampStrip(juce::Colour(0xff3fd35a)); }},
        {"ICON_04_os.png", [] { return IconPainter::oversamplingStrip(); }},
        {"ICON_29_theme.png", [] { return IconPainter::themeStrip(); }},
        {"ICON_13_state_switch.png", [] { return IconPainter::abStrip(); }},
        {"ICON_14_state_copy.png", [] { return IconPainter::copyStrip(); }},
        {"ICON_30_menu.png", [] { return IconPainter::menuStrip(); }},
        {"ICON_25_save.png", [] { return IconPainter::saveStrip(); }},
        {"ICON_26_save_as.png", [] { return IconPainter::saveAsStrip(); }},
        {"ICON_27_previous.png", [] { return IconPainter::previousStrip(); }},
        {"ICON_28_next.png", [] { return IconPainter::nextStrip(); }},
        {"S_button.png", [] { return IconPainter::sizeCornerStrip(); }},
        {"BTN_meter_mode_IN.png", [] { return IconPainter::meterModeStrip(false); }},
        {"BTN_meter_mode_OUT.png", [] { return IconPainter::meterModeStrip(true); }},
        {"ICON_21_smoothing.png", [] { return IconPainter::smoothingStrip(); }},
    };
}

// Every printed scale value must lie inside its click area and touch nothing else.
bool legendsAreClear()
{
    auto clear = true;
    for (const auto& legend : BackgroundPainter::scaleLegends().placed())
    {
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
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: ZelkArtGenerator <output folder>\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);

    if (!juce::Font("DejaVu Sans", 16.0f, juce::Font::plain).getTypefaceName().containsIgnoreCase("DejaVu"))
        std::cerr << "warning: DejaVu Sans not found (install fonts-dejavu-core)\n";

    auto ok = legendsAreClear();
    for (const auto& artwork : everyImage())
    {
        const auto image = artwork.draw();
        const auto file = folder.getChildFile(artwork.fileName);
        if (!ArtKit::writePng(image, file))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            ok = false;
            continue;
        }
        std::cout << artwork.fileName << " " << image.getWidth() << " x " << image.getHeight() << "\n";
    }
    return ok ? 0 : 1;
}
