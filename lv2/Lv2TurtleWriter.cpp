/*
 * Derives the LV2 Turtle description from the processor's ranged parameters. The constructor reads
 * each one's id, name, plain range, default and step texts into a ControlPort. It finds which
 * stepped parameters' texts depend on other settings by moving the processor's stepped parameters
 * and restoring them. After that, only the stored ports are read. manifest, pluginDescription and
 * uiDescription render the three documents as text, with port indexes taken from Lv2PortLayout,
 * and writeInto saves them under the file names the manifest's seeAlso entries use.
 */
#include "lv2/Lv2TurtleWriter.h"

#include "lv2/Lv2PortLayout.h"

#include <cmath>
#include <cstdint>

namespace
{
// The plug-in URI from the build; the UI and the port groups use it as a base with a suffix such
// as ":UI".
const juce::String pluginUri{JucePlugin_LV2URI};

// A Turtle number: whole numbers as integers, others as decimals.
juce::String number(float value)
{
    // Whole values below 1e9 in size print as integers, so -12.0f gives "-12"; others, such as
    // 0.25f, go through double with nine decimal places.
    if (value == std::floor(value) && std::abs(value) < 1.0e9f)
        return juce::String(static_cast<long long>(value));

    auto text = juce::String(static_cast<double>(value), 9, false);
    // The point makes Turtle read the literal as a decimal rather than an integer.
    if (!text.containsChar('.'))
        text << ".0";
    return text;
}

juce::String quoted(const juce::String& text)
{
    // Backslashes are doubled before quotes are escaped; the other order would double the
    // backslash just added before each quote. For a"b the result is "a\"b".
    return "\"" + text.replace("\\", "\\\\").replace("\"", "\\\"") + "\"";
}

juce::String uriRef(const juce::String& uri)
{
    return "<" + uri + ">";
}

// A file name inside the bundle, as a relative IRI.
juce::String fileRef(const juce::String& name)
{
    // Characters an IRI cannot hold, such as a space in the binary's name, are escaped.
    return uriRef(juce::URL::addEscapeChars(name, false));
}

bool isStepped(const juce::RangedAudioParameter& parameter)
{
    // Only discrete parameters with whole steps count; a discrete parameter with a fractional
    // interval is treated as continuous.
    return parameter.isDiscrete() && parameter.getNormalisableRange().interval >= 1.0f;
}

std::vector<float> stepsOf(const juce::RangedAudioParameter& parameter)
{
    std::vector<float> steps;
    const auto& range = parameter.getNormalisableRange();
    // Plain values from start to end in steps of one, end included: a 0..3 range gives 0, 1, 2, 3.
    for (float step = range.start; step <= range.end; step += 1.0f)
        steps.push_back(step);
    return steps;
}

juce::StringArray stepTexts(const juce::RangedAudioParameter& parameter)
{
    juce::StringArray texts;
    for (const auto step : stepsOf(parameter))
        texts.add(parameter.getText(parameter.convertTo0to1(step), 1024));
    return texts;
}

std::vector<juce::RangedAudioParameter*> rangedParametersOf(juce::AudioProcessor& processor)
{
    std::vector<juce::RangedAudioParameter*> parameters;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            parameters.push_back(ranged);
    return parameters;
}

// The stepped parameters whose texts change when another parameter moves (the band gains' dB
// follow EQ Mult.): no one text names their steps.
std::vector<bool> textsFollowOtherSettings(const std::vector<juce::RangedAudioParameter*>& parameters)
{
    // The baseline texts at the current settings, which every probe is compared with; unstepped
    // parameters keep an empty slot so that indexes line up with parameters.
    std::vector<juce::StringArray> texts;
    for (const auto* parameter : parameters)
        texts.push_back(isStepped(*parameter) ? stepTexts(*parameter) : juce::StringArray());

    std::vector<bool> follow(parameters.size(), false);
    for (auto* mover : parameters)
    {
        if (!isStepped(*mover))
            continue;

        // The mover's own normalised value, put back once all its steps are tried, so that later
        // reads see the settings as they were.
        const auto held = mover->getValue();
        for (const auto step : stepsOf(*mover))
        {
            mover->setValueNotifyingHost(mover->convertTo0to1(step));
            // A stepped parameter whose texts differ from its baseline at any step of any other
            // mover stays flagged; the mover itself is not compared.
            for (size_t i = 0; i < parameters.size(); ++i)
                if (parameters[i] != mover && isStepped(*parameters[i]) &&
                    stepTexts(*parameters[i]) != texts[i])
                    follow[i] = true;
        }
        mover->setValueNotifyingHost(held);
    }
    return follow;
}

Lv2TurtleWriter::Kind kindOf(const juce::RangedAudioParameter& parameter, const juce::StringArray& texts)
{
    if (!isStepped(parameter))
        return Lv2TurtleWriter::Kind::continuous;

    const auto& range = parameter.getNormalisableRange();
    const bool onOff = texts == juce::StringArray{"OFF", "ON"};
    const bool silent = texts.size() == 2 && texts[0].trim().isEmpty() && texts[1].trim().isEmpty();
    // A toggle needs a range of exactly 0..1 and texts OFF then ON, or two blank texts; a stepped
    // 0..1 parameter with other texts, or any other range, is integer.
    if (range.start == 0.0f && range.end == 1.0f && (onOff || silent))
        return Lv2TurtleWriter::Kind::toggled;
    return Lv2TurtleWriter::Kind::integer;
}

bool hasRepeats(const juce::StringArray& texts)
{
    auto distinct = texts;
    // The comparison is case-sensitive: texts that differ only in case count as distinct.
    distinct.removeDuplicates(false);
    return distinct.size() != texts.size();
}
} // namespace

Lv2TurtleWriter::Lv2TurtleWriter(juce::AudioProcessor& processor, juce::String binaryFileName)
    : binary(std::move(binaryFileName))
{
    const auto parameters = rangedParametersOf(processor);
    // Probed before the texts below are read; every value is restored by then, so those texts are
    // the ones at the current settings.
    const auto follow = textsFollowOtherSettings(parameters);

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto& parameter = *parameters[i];
        const auto& range = parameter.getNormalisableRange();
        const auto texts = isStepped(parameter) ? stepTexts(parameter) : juce::StringArray();

        ControlPort port;
        port.symbol = parameter.getParameterID();
        port.name = parameter.getName(1024);
        port.minimum = range.start;
        port.maximum = range.end;
        // The default is held normalised; the port carries it in the plain range, like minimum and
        // maximum.
        port.defaultValue = parameter.convertFrom0to1(parameter.getDefaultValue());
        port.kind = kindOf(parameter, texts);
        // A port is marked as decibels when its default's text ends in " dB".
        port.decibels = parameter.getText(parameter.getDefaultValue(), 1024).endsWith(" dB");

        // Scale points are made only where no other setting changes the texts and no two steps
        // share one. stepsOf and stepTexts walk the same steps, so the text at each index names
        // the step at that index.
        if (port.kind != Kind::continuous && !follow[i] && !hasRepeats(texts))
        {
            const auto steps = stepsOf(parameter);
            for (size_t step = 0; step < steps.size(); ++step)
                port.scalePoints.push_back({steps[step], texts[static_cast<int>(step)]});
        }
        controlPorts.push_back(std::move(port));
    }
}

// The plug-in and its UI share one binary; each entry points by seeAlso to the file that writeInto
// writes under that name.
juce::String Lv2TurtleWriter::manifest() const
{
    juce::String text;
    text << "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
         << "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
         << "@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .\n\n"
         << uriRef(pluginUri) << "\n"
         << "\ta lv2:Plugin ;\n"
         << "\tlv2:binary " << fileRef(binary) << " ;\n"
         << "\trdfs:seeAlso <dsp.ttl> .\n\n"
         << uriRef(pluginUri + ":UI") << "\n"
         << "\ta ui:X11UI ;\n"
         << "\tlv2:binary " << fileRef(binary) << " ;\n"
         << "\trdfs:seeAlso <ui.ttl> .\n";
    return text;
}

juce::String Lv2TurtleWriter::pluginDescription() const
{
    const juce::String version{JucePlugin_VersionString};
    // The version is split at its dots: "1.4.2" gives minor 4 and micro 2. A missing part reads as
    // an empty string, so it becomes 0, and the major part is not written.
    const auto versionParts = juce::StringArray::fromTokens(version, ".", {});

    juce::String text;
    text << "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
         << "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
         << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
         << "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
         << "@prefix bufs:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
         << "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
         << "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
         << "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
         << "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
         << "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
         << "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
         << "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
         << "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n"
         << uriRef(pluginUri + ":input_group_1") << "\n"
         << "\ta pg:InputGroup , pg:StereoGroup ;\n"
         << "\tlv2:name \"Input\" ;\n"
         << "\tlv2:symbol \"input_group_1\" .\n\n"
         << uriRef(pluginUri + ":output_group_1") << "\n"
         << "\ta pg:OutputGroup , pg:StereoGroup ;\n"
         << "\tlv2:name \"Output\" ;\n"
         << "\tlv2:symbol \"output_group_1\" .\n\n"
         << uriRef(pluginUri) << "\n"
         << "\ta lv2:EQPlugin ;\n"
         << "\tdoap:name " << quoted(JucePlugin_Name) << " ;\n"
         << "\tdoap:description " << quoted(JucePlugin_Desc) << " ;\n"
         << "\tlv2:minorVersion " << versionParts[1].getIntValue() << " ;\n"
         << "\tlv2:microVersion " << versionParts[2].getIntValue() << " ;\n"
         << "\tdoap:maintainer [\n"
         << "\t\ta foaf:Person ;\n"
         << "\t\tfoaf:name " << quoted(JucePlugin_Manufacturer) << " ;\n"
         << "\t\tfoaf:homepage " << uriRef(JucePlugin_ManufacturerWebsite) << " ;\n"
         << "\t\tfoaf:mbox " << uriRef(juce::String("mailto:") + JucePlugin_ManufacturerEmail) << " ;\n"
         << "\t] ;\n"
         << "\tdoap:release [\n"
         << "\t\ta doap:Version ;\n"
         << "\t\tdoap:revision " << quoted(version) << " ;\n"
         << "\t] ;\n"
         << "\tui:ui " << uriRef(pluginUri + ":UI") << " ;\n"
         << "\tlv2:requiredFeature urid:map ;\n"
         << "\tlv2:optionalFeature lv2:hardRTCapable , opts:options , bufs:boundedBlockLength ;\n"
         << "\topts:supportedOption bufs:maxBlockLength , bufs:nominalBlockLength ;\n"
         << "\tlv2:extensionData state:interface ;\n"
         << "\tpg:mainInput " << uriRef(pluginUri + ":input_group_1") << " ;\n"
         << "\tpg:mainOutput " << uriRef(pluginUri + ":output_group_1") << " ;\n"
         << "\tlv2:port " << portsText() << " .\n";
    return text;
}

juce::String Lv2TurtleWriter::portsText() const
{
    juce::StringArray ports;
    // Port numbers come from Lv2PortLayout, built from the number of control ports.
    const Lv2PortLayout layout(static_cast<int>(controlPorts.size()));

    // Inputs come before outputs; within each, channel 0 is designated left and every later
    // channel right.
    for (const bool input : {true, false})
        for (int channel = 0; channel < Lv2PortLayout::numAudioChannels; ++channel)
        {
            const auto index = (input ? Lv2PortLayout::firstAudioInput : Lv2PortLayout::firstAudioOutput) +
                               static_cast<std::uint32_t>(channel);
            const juce::String number1{channel + 1};
            juce::String port;
            port << "[\n\t\ta lv2:" << (input ? "InputPort" : "OutputPort") << " , lv2:AudioPort ;\n"
                 << "\t\tlv2:index " << static_cast<int>(index) << " ;\n"
                 << "\t\tlv2:symbol \"audio_" << (input ? "in_" : "out_") << number1 << "\" ;\n"
                 << "\t\tlv2:name \"Audio " << (input ? "In " : "Out ") << number1 << "\" ;\n"
                 << "\t\tpg:group " << uriRef(pluginUri + (input ? ":input_group_1" : ":output_group_1"))
                 << " ;\n"
                 << "\t\tlv2:designation pg:" << (channel == 0 ? "left" : "right") << " ;\n\t]";
            ports.add(port);
        }

    for (size_t i = 0; i < controlPorts.size(); ++i)
    {
        const auto& control = controlPorts[i];
        juce::String port;
        port << "[\n\t\ta lv2:InputPort , lv2:ControlPort ;\n"
             << "\t\tlv2:index " << static_cast<int>(layout.parameterPort(static_cast<int>(i))) << " ;\n"
             << "\t\tlv2:symbol " << quoted(control.symbol) << " ;\n"
             << "\t\tlv2:name " << quoted(control.name) << " ;\n"
             << "\t\tlv2:default " << number(control.defaultValue) << " ;\n"
             << "\t\tlv2:minimum " << number(control.minimum) << " ;\n"
             << "\t\tlv2:maximum " << number(control.maximum) << " ;\n";
        // A port whose steps all have texts takes those steps only: hosts offer them by their texts.
        const juce::String enumeration = control.scalePoints.empty() ? "" : " , lv2:enumeration";
        // A continuous port gets no port property at all.
        if (control.kind == Kind::toggled)
            port << "\t\tlv2:portProperty lv2:toggled" << enumeration << " ;\n";
        else if (control.kind == Kind::integer)
            port << "\t\tlv2:portProperty lv2:integer" << enumeration << " ;\n";
        if (control.decibels)
            port << "\t\tunits:unit units:db ;\n";
        if (!control.scalePoints.empty())
        {
            juce::StringArray points;
            for (const auto& point : control.scalePoints)
                points.add("[\n\t\t\trdfs:label " + quoted(point.label) + " ;\n\t\t\trdf:value " +
                           number(point.value) + " ;\n\t\t]");
            port << "\t\tlv2:scalePoint " << points.joinIntoString(" , ") << " ;\n";
        }
        port << "\t]";
        ports.add(port);
    }

    // Three fixed ports follow the parameters: latency out, free-wheeling in and enabled in. Each
    // is connectionOptional and marked notOnGUI.
    ports.add(
        "[\n\t\ta lv2:OutputPort , lv2:ControlPort ;\n\t\tlv2:index " +
        juce::String(static_cast<int>(layout.latencyPort())) +
        " ;\n\t\tlv2:symbol \"latency\" ;\n\t\tlv2:name \"Latency\" ;\n"
        "\t\tlv2:designation lv2:latency ;\n"
        "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , lv2:connectionOptional , pprop:notOnGUI ;\n"
        "\t\tunits:unit units:frame ;\n\t]");
    ports.add("[\n\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:index " +
              juce::String(static_cast<int>(layout.freeWheelingPort())) +
              " ;\n\t\tlv2:symbol \"freeWheeling\" ;\n\t\tlv2:name \"Free Wheeling\" ;\n"
              "\t\tlv2:designation lv2:freeWheeling ;\n"
              "\t\tlv2:default 0 ;\n\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 1 ;\n"
              "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI ;\n\t]");
    ports.add("[\n\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:index " +
              juce::String(static_cast<int>(layout.enabledPort())) +
              " ;\n\t\tlv2:symbol \"enabled\" ;\n\t\tlv2:name \"Enabled\" ;\n"
              "\t\tlv2:designation lv2:enabled ;\n"
              "\t\tlv2:default 1 ;\n\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 1 ;\n"
              "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI ;\n\t]");

    // All ports, audio first, joined as one object list for the single lv2:port in
    // pluginDescription.
    return ports.joinIntoString(" , ");
}

juce::String Lv2TurtleWriter::uiDescription() const
{
    juce::String text;
    // Resize and touch are optional, since the window takes a missing resize or touch function and
    // works without it.
    text << "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
         << "@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .\n\n"
         << uriRef(pluginUri + ":UI") << "\n"
         << "\tlv2:requiredFeature ui:parent , ui:idleInterface , <http://lv2plug.in/ns/ext/instance-access> "
            ";\n"
         << "\tlv2:optionalFeature ui:resize , ui:touch ;\n"
         << "\tlv2:extensionData ui:idleInterface , ui:resize .\n";
    return text;
}

bool Lv2TurtleWriter::writeInto(const juce::File& bundle) const
{
    // Each file is written with "\n" line endings and without Unicode header bytes.
    const auto write = [&bundle](const char* name, const juce::String& text)
    { return bundle.getChildFile(name).replaceWithText(text, false, false, "\n"); };
    // Stops at the first failure; any files written before it stay in the bundle.
    return bundle.createDirectory() && write("manifest.ttl", manifest()) &&
           write("dsp.ttl", pluginDescription()) && write("ui.ttl", uiDescription());
}
