#include "processor/PluginProcessor.h"

#include "presets/StateBlock.h"
#include "processor/GlobalKeys.h"

#include <cmath>

namespace
{
const juce::String missingSettingText{"Invalid Tree!!"};

bool isFiniteNumberText(const juce::String& text)
{
    const auto trimmed = text.trim();
    return trimmed.isNotEmpty() && trimmed.containsOnly("0123456789+-.eE") &&
           std::isfinite(trimmed.getDoubleValue());
}

// A hand-edited block can name an attribute twice. The tree reads the first one but would save
// the last, so a state restored from such a block would come back different: only the first
// is kept.
void dropRepeatedProperties(juce::ValueTree tree)
{
    juce::NamedValueSet firstOnes;
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName(i);
        if (!firstOnes.contains(name))
            firstOnes.set(name, tree.getProperty(name));
    }

    if (firstOnes.size() != tree.getNumProperties())
    {
        tree.removeAllProperties(nullptr);
        for (const auto& property : firstOnes)
            tree.setProperty(property.name, property.value, nullptr);
    }

    for (auto child : tree)
        dropRepeatedProperties(child);
}

// The value a parameter ends up holding when the framework restores the given one: clamped,
// snapped to the parameter's steps and passed through its normalisation twice on the way.
float legalValueOf(const juce::RangedAudioParameter& parameter, float value)
{
    for (int pass = 0; pass < 2; ++pass)
        value = parameter.convertFrom0to1(parameter.convertTo0to1(value));
    return value;
}

} // namespace

void PluginProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    juce::ValueTree copy;
    {
        const juce::ScopedLock lock(stateTreeLock);
        copy = valueTreeState.copyState();
    }

    if (const auto xml = copy.createXml())
        copyXmlToBinary(*xml, destData);
}

void PluginProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 0)
        return;

    const auto xml = StateBlock::parse(data, static_cast<size_t>(sizeInBytes));
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase(kStateType))
        return;

    auto tree = juce::ValueTree::fromXml(*xml);
    if (!tree.isValid())
        return;

    dropRepeatedProperties(tree);
    repairParameterValues(tree);

    {
        const juce::ScopedLock lock(stateTreeLock);
        valueTreeState.replaceState(tree);
    }
}

// The framework hands every child of the new tree, of whatever type, whose "id" names a
// parameter to that parameter in turn (the last one wins), reads a value that is no number as 0
// or NaN, keeps the current value of a parameter the tree lacks, and leaves a value off the
// parameter's steps in the tree while the parameter takes the snapped one. So each such child
// gets a value the parameter can hold (the default when it had no number) and each missing
// parameter its default: a damaged preset or project restores a complete and valid state, no
// NaN reaches parameterChanged on the way, and the state saved afterwards does not depend on what
// the instance held before.
void PluginProcessor::repairParameterValues(juce::ValueTree& tree) const
{
    static const juce::Identifier idProperty{"id"};
    static const juce::Identifier valueProperty{"value"};

    for (auto* parameter : getParameters())
    {
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(parameter);
        if (ranged == nullptr)
            continue;

        const auto defaultValue = ranged->convertFrom0to1(ranged->getDefaultValue());
        bool present = false;
        for (auto child : tree)
        {
            if (child.getProperty(idProperty).toString() != ranged->getParameterID())
                continue;

            present = true;
            const auto& stored = child.getProperty(valueProperty);
            const auto value = stored.isString() && isFiniteNumberText(stored.toString())
                                   ? legalValueOf(*ranged, static_cast<float>(stored))
                                   : defaultValue;
            if (!stored.isString() || static_cast<float>(stored) != value)
                child.setProperty(valueProperty, static_cast<double>(value), nullptr);
        }

        if (!present)
        {
            juce::ValueTree child("PARAM");
            child.setProperty(idProperty, ranged->getParameterID(), nullptr);
            child.setProperty(valueProperty, static_cast<double>(defaultValue), nullptr);
            tree.appendChild(child, nullptr);
        }
    }
}

void PluginProcessor::setStateProperty(const juce::var& value, const juce::String& key,
                                       const juce::String& tag)
{
    const juce::ScopedLock lock(stateTreeLock);
    auto& state = valueTreeState.state;

    bool matched = false;
    for (auto child : state)
    {
        if (child.getType().toString().equalsIgnoreCase(tag) && child["id"].toString().equalsIgnoreCase(key))
        {
            child.setProperty("value", value, &undoManager);
            matched = true;
        }
    }

    if (!matched)
    {
        juce::ValueTree child(tag);
        child.setProperty("id", key, &undoManager);
        child.setProperty("value", value, &undoManager);
        state.appendChild(child, &undoManager);
    }
}

juce::var PluginProcessor::getStateProperty(const juce::String& key, const juce::String& tag) const
{
    const juce::ScopedLock lock(stateTreeLock);
    const auto& state = valueTreeState.state;

    if (!state.getChildWithName(tag).isValid())
        return missingSettingText;

    for (const auto& child : state)
        if (child["id"].toString().equalsIgnoreCase(key) && child.getType().toString().equalsIgnoreCase(tag))
            return child["value"];

    return missingSettingText;
}
