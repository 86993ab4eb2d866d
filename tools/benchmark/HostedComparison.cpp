// Real-time factor of equalisers as a host runs them, in one run on one core: this build's VST3 and
// LV2, and other LV2 equalisers installed on the machine, each loaded through JUCE's plug-in hosting
// and fed the same noise, stereo, in blocks of 512 at 44.1 and 48 kHz. The "realtime" counter is
// seconds of audio processed per second of CPU time. Ours runs with all four bands boosting +9 dB
// and OS on, as in ZelkBenchmark; ZELK_INSTRUCTION_SET picks its kernels here too.
//
//   build/tools/ZelkHostedBenchmark
//   ZELK_INSTRUCTION_SET=avx2 taskset -c 5 build/tools/ZelkHostedBenchmark --benchmark_repetitions=5
//   ZELK_COMPARE_LV2='urn:example:eq gain1=6 gain2=6; urn:example:other' build/tools/ZelkHostedBenchmark
//
// ZELK_COMPARE_LV2 lists the other plug-ins, separated by ";": a URI, then settings "parameter=value",
// the parameter named by its port symbol, its ID or its name, the value as its text field takes it.
// Without it, x42-eq (Debian's x42-plugins) runs with its four parametric sections at +9 dB when it
// is installed. A plug-in that is not installed is reported and left out.

#include "tests/host/BuiltPlugin.h"
#include "tests/support/TemporaryHome.h"
#include "tools/benchmark/BlockTiming.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

namespace
{
constexpr int kBlockSize = 512;
constexpr int kNumChannels = 2;
constexpr double kRates[] = {44100.0, 48000.0};

// A parameter and its value: ours by ID and plain value, the others' by port symbol, ID or name and
// the text their field takes.
struct Setting
{
    juce::String parameter;
    juce::String value;
};

struct Candidate
{
    juce::String label;
    // Set for this build's own bundles, loaded as the host tests load them.
    std::optional<BuiltPlugin::Format> ours;
    juce::String identifier;
    std::vector<Setting> settings;
};

// OS on; each band gain at step 4 of -5 to 5, +9 dB at EQ Mult. 1.00.
const std::vector<Setting> kOurSettings{
    {"kx_vorn_os_btn", "1"},         {"kx_zelk_eq_lgain_sldr", "4"}, {"kx_zelk_eq_lmgain_sldr", "4"},
    {"kx_zelk_eq_mhgain_sldr", "4"}, {"kx_zelk_eq_hgain_sldr", "4"},
};

const char* const kDefaultComparison =
    "http://gareus.org/oss/lv2/fil4#stereo gain1=9 gain2=9 gain3=9 gain4=9";

std::vector<Candidate> parseComparison(const juce::String& text)
{
    std::vector<Candidate> result;
    for (const auto& entry : juce::StringArray::fromTokens(text, ";", ""))
    {
        auto words = juce::StringArray::fromTokens(entry.trim(), " \t", "");
        words.removeEmptyStrings();
        if (words.isEmpty())
            continue;

        Candidate candidate{words[0], std::nullopt, words[0], {}};
        for (int i = 1; i < words.size(); ++i)
        {
            if (!words[i].contains("="))
            {
                std::cerr << "ignoring \"" << words[i] << "\": a setting is parameter=value\n";
                continue;
            }
            candidate.settings.push_back({words[i].upToFirstOccurrenceOf("=", false, false),
                                          words[i].fromFirstOccurrenceOf("=", false, false)});
        }
        result.push_back(std::move(candidate));
    }
    return result;
}

// Another plug-in's parameter by its whole ID, by the last part of a designated LV2 ID
// ("des:<uri>:<ID>"), or by its name.
juce::AudioProcessorParameter* findParameter(juce::AudioPluginInstance& instance, const juce::String& wanted)
{
    for (auto* parameter : instance.getParameters())
    {
        if (parameter->getName(256) == wanted)
            return parameter;
        if (auto* hosted = dynamic_cast<juce::AudioPluginInstance::HostedParameter*>(parameter))
        {
            const auto id = hosted->getParameterID();
            if (id == wanted || id.endsWith(":" + wanted))
                return parameter;
        }
    }
    return nullptr;
}

struct Loaded
{
    BuiltPlugin::Instance instance;
    juce::String description;
};

// Another installed LV2 plug-in, unprepared; nullptr with the reason in error when it cannot be loaded.
BuiltPlugin::Instance loadOther(const Candidate& candidate, double rate, juce::String& error)
{
    juce::LV2PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, candidate.identifier);
    if (found.isEmpty())
    {
        error = candidate.identifier + " is not installed";
        return nullptr;
    }
    return BuiltPlugin::Instance(
        format.createInstanceFromDescription(*found[0], rate, kBlockSize, error).release());
}

// Loads, lays out in stereo, prepares and sets; on failure the reason instead of an instance.
Loaded load(const Candidate& candidate, double rate, juce::String& error)
{
    Loaded loaded;
    loaded.instance = candidate.ours ? BuiltPlugin::instantiate(*candidate.ours, rate, kBlockSize, error)
                                     : loadOther(candidate, rate, error);
    if (loaded.instance == nullptr)
        return loaded;

    auto& instance = *loaded.instance;
    // Some plug-ins come as two mono ports each way: two channels in and out is what counts.
    auto layout = instance.getBusesLayout();
    for (auto* buses : {&layout.inputBuses, &layout.outputBuses})
        if (!buses->isEmpty())
            buses->getReference(0) = juce::AudioChannelSet::stereo();
    const auto takesStereo = [&instance]
    {
        return instance.getTotalNumInputChannels() == kNumChannels &&
               instance.getTotalNumOutputChannels() == kNumChannels;
    };
    if (!takesStereo() && (!instance.setBusesLayout(layout) || !takesStereo()))
    {
        error = candidate.label + " does not take a stereo layout";
        loaded.instance.reset();
        return loaded;
    }
    instance.setRateAndBufferSizeDetails(rate, kBlockSize);
    instance.prepareToPlay(rate, kBlockSize);

    juce::StringArray shown;
    for (const auto& setting : candidate.settings)
    {
        // Ours by the ID hosts store it under and its plain value: LV2 shows the band gains as step
        // numbers, VST3 as decibels, and the same normalised value is the same step in both.
        auto* parameter =
            candidate.ours
                ? BuiltPlugin::findParameter(instance, expectedParameter(setting.parameter.toRawUTF8()))
                : findParameter(instance, setting.parameter);
        if (parameter == nullptr)
        {
            error = candidate.label + " has no parameter " + setting.parameter;
            loaded.instance.reset();
            return loaded;
        }
        parameter->setValueNotifyingHost(
            candidate.ours
                ? expectedParameter(setting.parameter.toRawUTF8()).normalised(setting.value.getFloatValue())
                : parameter->getValueForText(setting.value));
        shown.add(parameter->getName(64) + " " + parameter->getCurrentValueAsText());
    }
    loaded.description = instance.getPluginDescription().name + " (" +
                         instance.getPluginDescription().pluginFormatName + ")" +
                         (shown.isEmpty() ? juce::String() : ": " + shown.joinIntoString(", "));
    return loaded;
}

void timeBlocks(benchmark::State& state, const Candidate& candidate, double rate)
{
    juce::String error;
    auto loaded = load(candidate, rate, error);
    if (loaded.instance == nullptr)
    {
        state.SkipWithError(error.toRawUTF8());
        return;
    }
    auto& instance = *loaded.instance;

    // Wrappers hand parameter changes over asynchronously; a few blocks and messages let them land
    // before the clock starts, and let ramps and smoothing settle.
    const auto input = noiseBlock(
        juce::jmax(kNumChannels, instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()),
        kNumChannels, kBlockSize, 0.25f);
    juce::AudioBuffer<float> buffer(input.getNumChannels(), kBlockSize);
    juce::MidiBuffer midi;
    for (int warm = 0; warm < 200; ++warm)
    {
        buffer.makeCopyOf(input, true);
        instance.processBlock(buffer, midi);
        if (warm % 50 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }

    state.SetLabel(loaded.description.toStdString());
    timeProcessBlocks(state, instance, input, rate);
}

std::vector<Candidate> candidates()
{
    std::vector<Candidate> result{
        {"Zelk Qir EQ VST3", BuiltPlugin::Format::vst3, ZELK_BUILT_VST3, kOurSettings},
        {"Zelk Qir EQ LV2", BuiltPlugin::Format::lv2, ZELK_LV2_URI, kOurSettings}};
    const char* listed = std::getenv("ZELK_COMPARE_LV2");
    for (auto& other : parseComparison(listed != nullptr ? listed : kDefaultComparison))
        result.push_back(std::move(other));
    return result;
}
} // namespace

int main(int argc, char** argv)
{
    // The plug-ins' preset stores and our LV2 bundle live in a temporary HOME; the LV2 host still
    // finds the system's bundles.
    const TemporaryHome home("zelk-hosted-benchmark-home");
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::String error;
    if (!BuiltPlugin::linkLv2BundleIntoHome(error))
    {
        std::cerr << error << "\n";
        return 1;
    }

    static const auto all = candidates();
    for (const auto& candidate : all)
        for (const auto rate : kRates)
        {
            const auto name = "hosted/" + candidate.label.replaceCharacter(' ', '_') +
                              "/rate:" + juce::String(static_cast<int>(rate)) +
                              "/block:" + juce::String(kBlockSize);
            benchmark::RegisterBenchmark(name.toRawUTF8(), [&candidate, rate](benchmark::State& state)
                                         { timeBlocks(state, candidate, rate); })
                ->Unit(benchmark::kMicrosecond);
        }

    return runRegisteredBenchmarks(argc, argv);
}
