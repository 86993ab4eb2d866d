// Writes the LV2 bundle's description at build time from the processor's own parameters.
// Usage: ZelkLv2Description <bundle folder> <binary file name>

#include "lv2/Lv2PluginInstance.h"
#include "lv2/Lv2TurtleWriter.h"
#include "processor/PluginProcessor.h"

#include <iostream>

int main(int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: " << argv[0] << " <bundle folder> <binary file name>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto processor = Lv2PluginInstance::createProcessor();

    const Lv2TurtleWriter writer(*processor, juce::String::fromUTF8(argv[2]));
    const juce::File bundle(
        juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[1])));
    if (!writer.writeInto(bundle))
    {
        std::cerr << "cannot write the description into " << bundle.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
