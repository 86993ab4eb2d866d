// Renders a control of the window into a PNG file, headless (no display needed):
//   ZelkRender slider <kind> <value> <out.png> [--bypassed] [--label]
//   ZelkRender button <kind> <on|off> <out.png> [--alternate] [--force-off]
//   ZelkRender editor <new|old> <width> <height> <out.png> [--about]
// Each subcommand is one entry of the table in `commands()`; a new one (the whole window, say)
// only adds an entry there.

#include "ControlRenderer.h"
#include "EditorRenderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <iostream>
#include <vector>

namespace
{
// One row of the subcommand table. positionalArguments counts neither the command name nor the
// output file.
struct Command
{
    const char* name;
    juce::String usage;
    int positionalArguments;
    // Renders from the positional arguments (after the command name, without the output file)
    // and the option flags; empty on a bad argument, with the reason in `error`.
    std::function<std::optional<juce::Image>(const juce::StringArray& arguments,
                                             const juce::StringArray& flags, juce::String& error)>
        render;
};

// Rejects empty text and any character other than digits and '-' after trimming, so "1.5" and "x"
// fail while "-3" passes. A single leading dash never makes main treat the argument as a flag.
bool parseInt(const juce::String& text, int& result)
{
    if (!text.trim().containsOnly("-0123456789") || text.trim().isEmpty())
        return false;
    result = text.getIntValue();
    return true;
}

// Allows a sign, decimal point and exponent, so "2.5e-1" parses to 0.25. Anything else, such as
// "1,5", fails.
bool parseDouble(const juce::String& text, double& result)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || !trimmed.containsOnly("-+.0123456789eE"))
        return false;
    result = trimmed.getDoubleValue();
    return true;
}

// main has already checked the count, so arguments holds exactly the kind and the value.
std::optional<juce::Image> renderSlider(const juce::StringArray& arguments, const juce::StringArray& flags,
                                        juce::String& error)
{
    int kind = 0;
    double value = 0.0;
    if (!parseInt(arguments[0], kind) || !parseDouble(arguments[1], value))
    {
        error = "kind must be a whole number and value a number";
        return std::nullopt;
    }
    auto image =
        ControlRenderer::renderSlider(kind, value, {flags.contains("--bypassed"), flags.contains("--label")});
    if (!image)
        error = "no knob, switch or selector of kind " + arguments[0] +
                " (kinds: " + ControlRenderer::sliderKinds() + ")";
    return image;
}

std::optional<juce::Image> renderButton(const juce::StringArray& arguments, const juce::StringArray& flags,
                                        juce::String& error)
{
    int kind = 0;
    // Lower-cased first, so "ON" and "Off" are accepted.
    const auto state = arguments[1].toLowerCase();
    if (!parseInt(arguments[0], kind) || (state != "on" && state != "off"))
    {
        error = "kind must be a whole number and the state on or off";
        return std::nullopt;
    }
    auto image = ControlRenderer::renderButton(
        kind, state == "on", {flags.contains("--alternate"), flags.contains("--force-off")});
    if (!image)
        error = "no button of kind " + arguments[0] + " (kinds: " + ControlRenderer::buttonKinds() + ")";
    return image;
}

std::optional<juce::Image> renderEditor(const juce::StringArray& arguments, const juce::StringArray& flags,
                                        juce::String& error)
{
    const auto theme = arguments[0].toLowerCase();
    int width = 0, height = 0;
    // Only the themes and whether the sizes are whole numbers are checked here. An empty result
    // from EditorRenderer covers a size outside its limits.
    if ((theme != "new" && theme != "old") || !parseInt(arguments[1], width) ||
        !parseInt(arguments[2], height))
    {
        error = "the theme must be new or old, the width and height whole numbers";
        return std::nullopt;
    }
    auto image = EditorRenderer::renderEditor(width, height, {theme == "new", flags.contains("--about")});
    if (!image)
        error = "the window cannot be drawn at " + arguments[1] + " x " + arguments[2];
    return image;
}

// Built once, on the first call. main tries the rows in this order and uses the first name that
// matches.
const std::vector<Command>& commands()
{
    static const std::vector<Command> table{
        {"slider", "slider <kind> <value> <out.png> [--bypassed] [--label]", 2, renderSlider},
        {"button", "button <kind> <on|off> <out.png> [--alternate] [--force-off]", 2, renderButton},
        {"editor", "editor <new|old> <width> <height> <out.png> [--about]", 3, renderEditor},
    };
    return table;
}

// Exit code 2 for bad usage, apart from 1 for a failed render or write.
int usage()
{
    std::cerr << "Renders a control of the Zelk Qir EQ window into a PNG file.\nUsage:\n";
    for (const auto& command : commands())
        std::cerr << "  ZelkRender " << command.usage << "\n";
    return 2;
}

// The inner scope closes the stream before the temporary file replaces the target. If the function
// returns early, TemporaryFile removes its file when it goes out of scope.
bool writePng(const juce::Image& image, const juce::File& file)
{
    // Write beside the target and move into place, so a failed write leaves no half file behind.
    const juce::TemporaryFile temporary(file);
    {
        juce::FileOutputStream stream(temporary.getFile());
        juce::PNGImageFormat png;
        if (!stream.openedOk() || !png.writeImageToStream(image, stream))
            return false;
        stream.flush();
        if (stream.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace

int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;

    // Anything starting with "--" is a flag wherever it appears. Flags are never validated, so an
    // unknown one is simply ignored.
    juce::StringArray positional, flags;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument = juce::String::fromUTF8(argv[i]);
        (argument.startsWith("--") ? flags : positional).add(argument);
    }

    if (positional.isEmpty())
        return usage();

    for (const auto& command : commands())
    {
        if (positional[0] != command.name)
            continue;
        // The name, the arguments and the output file: "slider 16 3.5 out.png" is 4 = 2 + 2
        // positionals.
        if (positional.size() != command.positionalArguments + 2)
            return usage();

        juce::String error;
        // Copies the positionalArguments entries after the name, leaving out the trailing output
        // path.
        const auto arguments = juce::StringArray(positional.begin() + 1, command.positionalArguments);
        const auto image = command.render(arguments, flags, error);
        if (!image)
        {
            std::cerr << "ZelkRender: " << error << "\n";
            return 1;
        }

        // The last positional is the output. A relative path is resolved against the current
        // directory; an absolute one is used as given.
        const auto out =
            juce::File::getCurrentWorkingDirectory().getChildFile(positional[positional.size() - 1]);
        if (!writePng(*image, out))
        {
            std::cerr << "ZelkRender: could not write " << out.getFullPathName() << "\n";
            return 1;
        }
        // On success, prints the written path and the image size, then exits with 0.
        std::cout << out.getFullPathName() << " (" << image->getWidth() << " x " << image->getHeight()
                  << ")\n";
        return 0;
    }
    // Reached only when no command name matched.
    return usage();
}
