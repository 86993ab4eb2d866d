#include "editor/PresetManagerGui.h"

#include "presets/PresetFiles.h"
#include "processor/GlobalKeys.h"
#include "processor/PluginProcessor.h"

namespace
{
constexpr int markerRepaintIntervalMs = 500;
constexpr int markerStartDelayMs = 1000;
constexpr int modifiedMarkerIntervalMs = 1000;
constexpr int buttonReleaseDelayMs = 100;

const juce::Colour markerColour{0xffff0000};
const juce::String missingNameText{"Empty"};
const juce::String noNameEntryText{"false"};

// The first EXTRA entry that holds the preset name, or an invalid tree. Read from a copy, which
// the value-tree state takes under its own lock: the host may replace the state on its thread.
juce::ValueTree nameEntryOf(const juce::ValueTree& state)
{
    for (const auto& child : state)
        if (child.getType().toString().equalsIgnoreCase(kExtraTag) &&
            child["id"].toString() == kPresetNameKey)
            return child;
    return {};
}

juce::Array<juce::File> orderedPresetFiles(const juce::File& presetsFolder)
{
    auto paths = PresetFiles::listPresetFiles(presetsFolder, {});
    paths = PresetFiles::moveDefaultFirst(paths);
    return PresetFiles::sortByBaseName(paths);
}

// The file of a name typed into the save dialog, with the preset extension added when the name
// lacks it: without it the list would never show the file, and its preset name would be the file
// name cut short by the extension's length.
juce::File withPresetExtension(const juce::File& chosen)
{
    if (chosen.getFileName().endsWithIgnoreCase(kPresetExtension))
        return chosen;
    return chosen.getSiblingFile(chosen.getFileName() + kPresetExtension);
}
} // namespace

PresetManagerGui::PresetManagerGui(PluginProcessor& processorToUse)
    : juce::AudioProcessorEditor(processorToUse), processor(&processorToUse)
{
    presetsFolderPath = PresetFiles::getPresetsFolder().getFullPathName();
    dialogs = PresetDialogs::create();

    for (auto [button, laf] : {std::pair<juce::Button*, LAFs::ButtonLAF*>{&saveButton, &saveButtonLAF},
                               {&saveAsButton, &saveAsButtonLAF},
                               {&previousButton, &previousButtonLAF},
                               {&nextButton, &nextButtonLAF}})
    {
        laf->setReleaseDelayMs(buttonReleaseDelayMs);
        attachButton(*button, *laf);
    }

    presetBox.onChange = [this] { onPresetBoxChange(); };
    presetBox.setLookAndFeel(&comboLAF);
    presetBox.addListener(this);

    comboLAF.setColour(juce::ComboBox::arrowColourId, juce::Colour(0xff000000));

    presetBox.setTextWhenNothingSelected("\t  Default");
    presetBox.setJustificationType(juce::Justification::left);
    addAndMakeVisible(presetBox);

    refreshPresetList();

    startTimer(markerRepaintTimerId, markerRepaintIntervalMs);
    startTimer(markerStartTimerId, markerStartDelayMs);
}

PresetManagerGui::PresetManagerGui(PluginProcessor* processorToUse) : PresetManagerGui(*processorToUse) {}

PresetManagerGui::~PresetManagerGui()
{
    // comboLAF is destroyed before the box it draws.
    presetBox.setLookAndFeel(nullptr);
    processor->stopTimer(PluginProcessor::modifiedMarkerTimerId);
    dialogs.reset();
}

//==============================================================================
void PresetManagerGui::placeButton(juce::Button& button, LAFs::ButtonLAF& laf, float leftArt, float widthArt)
{
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());

    const auto x = static_cast<int>(leftArt * 0.5f * width / designWidth);
    const auto w = static_cast<int>(widthArt * 0.5f * width / designWidth);
    const auto y = static_cast<int>(height * 0.0f / designHeight);
    const auto h = static_cast<int>(height * 19.0f / designHeight);

    button.setBounds(x, y, w, h);
    laf.setButtonGeometry(static_cast<float>(w), static_cast<float>(h), 0.0f, 0.0f, 0.0f, 0.0f);
}

void PresetManagerGui::attachButton(juce::Button& button, LAFs::ButtonLAF& laf)
{
    button.setLookAndFeel(&laf);
    addAndMakeVisible(button);
    button.addListener(this);
}

void PresetManagerGui::resized()
{
    placeButton(saveButton, saveButtonLAF, 0.0f, 70.0f);
    placeButton(previousButton, previousButtonLAF, 76.0f, 22.0f);
    placeButton(nextButton, nextButtonLAF, artWidth - 97.0f, 22.0f);
    placeButton(saveAsButton, saveAsButtonLAF, artWidth - 70.0f, 70.0f);

    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    const auto w = static_cast<int>(width * 125.0f / designWidth);
    const auto h = static_cast<int>(height * 19.0f / designHeight);
    presetBox.setBounds(static_cast<int>(width * 0.5f) - w / 2, static_cast<int>(height * 0.5f) - h / 2, w,
                        h);
}

void PresetManagerGui::paintOverChildren(juce::Graphics& g)
{
    if (!static_cast<bool>(processor->getStateProperty(kRedDotStateKey, kExtraTag)))
        return;

    const auto diameter = static_cast<float>(getWidth()) / 50.0f;
    g.setColour(markerColour);
    g.fillEllipse(0.0f, 0.0f, diameter, diameter);
}

void PresetManagerGui::timerCallback(int timerID)
{
    if (timerID == markerRepaintTimerId)
    {
        repaint(0, 0, static_cast<int>(0.25f * static_cast<float>(saveAsButton.getWidth())),
                static_cast<int>(static_cast<float>(saveAsButton.getHeight()) / 3.0f));
    }
    else if (timerID == markerStartTimerId)
    {
        // A second's grace, so that the parameter changes of opening the window set no marker.
        stopTimer(markerStartTimerId);
        processor->startTimer(PluginProcessor::modifiedMarkerTimerId, modifiedMarkerIntervalMs);
    }
}

void PresetManagerGui::clearModifiedMarker()
{
    processor->setStateProperty(0, kRedDotStateKey, kExtraTag);
    processor->pendingModified.store(false);
}

//==============================================================================
void PresetManagerGui::refreshPresetList()
{
    repaint();

    auto paths = orderedPresetFiles(processor->presetsFolder);
    paths = PresetFiles::syncPresetIndices(paths);
    paths = PresetFiles::syncPresetNames(paths);

    presetBox.clear(juce::sendNotificationAsync);
    addPresetItems(paths);

    presetPaths.clear();
    for (const auto& file : paths)
        presetPaths.add(file.getFullPathName());

    const int index = processor->getStateProperty(kPresetIndexKey, kExtraTag);
    const bool indexInList = juce::isPositiveAndBelow(index, presetPaths.size());
    presetBox.setText(indexInList ? PresetFiles::presetNameFromPath(presetPaths[index]) : juce::String(),
                      juce::sendNotificationAsync);

    // Ids are list positions + 1, so an item skipped for its empty name leaves no gap elsewhere.
    const int storedIndex = processor->getStateProperty(kPresetIndexKey, kExtraTag);
    const int id = presetBox.indexOfItemId(storedIndex + 1) >= 0 ? storedIndex + 1 : 0;
    presetBox.setSelectedId(id, juce::sendNotificationAsync);
}

void PresetManagerGui::addPresetItems(const juce::Array<juce::File>& paths)
{
    for (int i = 0; i < paths.size(); ++i)
    {
        const auto name = PresetFiles::presetNameFromPath(paths.getReference(i).getFullPathName());
        if (name.isNotEmpty())
            presetBox.addItem(name, i + 1);
    }
}

juce::String PresetManagerGui::getStoredPresetName()
{
    const auto state = processor->valueTreeState.copyState();
    if (!state.getChildWithName(kExtraTag).isValid())
        return missingNameText;

    const auto entry = nameEntryOf(state);
    return entry.isValid() ? entry["value"].toString() : noNameEntryText;
}

void PresetManagerGui::setStoredPresetName(const juce::String& name)
{
    // Only an existing entry takes the name; a state without one keeps none.
    if (nameEntryOf(processor->valueTreeState.copyState()).isValid())
        processor->setStateProperty(name, kPresetNameKey, kExtraTag);
}

//==============================================================================
void PresetManagerGui::onPresetBoxChange()
{
    // Choosing the item that is already selected sends no change, so that item gets an action that
    // reloads it. A safe pointer: the menu posts the action, which may arrive after the panel is gone.
    const auto selectedId = presetBox.getSelectedId();
    const juce::Component::SafePointer<PresetManagerGui> safeThis(this);

    for (juce::PopupMenu::MenuItemIterator it(*presetBox.getRootMenu(), false); it.next();)
    {
        auto& item = it.getItem();
        if (item.itemID != 0 && item.itemID == selectedId)
            item.action = [safeThis]
            {
                if (safeThis != nullptr)
                    safeThis->reloadSelectedPreset();
            };
        else
            item.action = nullptr;
    }
}

void PresetManagerGui::reloadSelectedPreset()
{
    comboBoxChanged(&presetBox);
}

juce::File PresetManagerGui::shownPresetFile() const
{
    // The entry of the list the box shows, and only while it still names the preset the item
    // shows: a fresh listing may have other presets at that position since.
    const auto id = presetBox.getSelectedId();
    const auto itemIndex = presetBox.indexOfItemId(id);
    if (id <= 0 || itemIndex < 0 || !juce::isPositiveAndBelow(id - 1, presetPaths.size()))
        return {};

    const auto& path = presetPaths[id - 1];
    if (PresetFiles::presetNameFromPath(path) != presetBox.getItemText(itemIndex))
        return {};
    return juce::File(path);
}

void PresetManagerGui::comboBoxChanged(juce::ComboBox*)
{
    const auto file = shownPresetFile();
    if (file != juce::File())
    {
        const auto data = PresetFiles::loadFileData({file}, 0);
        if (!data.isEmpty())
        {
            processor->setStateProperty(presetBox.getSelectedId() - 1, kPresetIndexKey, kExtraTag);

            if (comboLAF.listTouched != 0)
                loadIntoProcessor(data);

            const auto name = getStoredPresetName();
            if (!name.equalsIgnoreCase(noNameEntryText))
                presetBox.setText(name, juce::sendNotificationAsync);
        }
    }

    repaint();
}

void PresetManagerGui::loadIntoProcessor(const juce::MemoryBlock& data)
{
    // Until prepareToPlay applies the parameters again the processor runs as if bypassed, so no
    // block plays half of the old preset and half of the new.
    processor->bypassValue.exchange(1.0f);
    processor->setStateProperty(0, kVersionKey, kExtraTag);
    processor->setStateInformation(data.getData(), static_cast<int>(data.getSize()));
    clearModifiedMarker();
    presetChanged = 1;
    processor->prepareToPlay(processor->currentSampleRate, processor->currentBlockSize);
}

//==============================================================================
void PresetManagerGui::buttonClicked(juce::Button* button)
{
    if (button == &previousButton)
        stepSelection(-1);
    else if (button == &nextButton)
        stepSelection(1);
    else if (button == &saveButton)
        saveOverShownPreset();
    else if (button == &saveAsButton)
    {
        repaint();
        openSaveAsDialog();
    }
}

void PresetManagerGui::stepSelection(int direction)
{
    // By list position, without wrapping; with nothing selected, next goes to the first preset.
    const auto position = presetBox.indexOfItemId(presetBox.getSelectedId());
    const auto target = direction < 0 ? (position > 0 ? position - 1 : -1) : position + 1;
    if (!juce::isPositiveAndBelow(target, presetBox.getNumItems()))
        return;

    comboLAF.listTouched = 1;
    presetBox.setSelectedId(presetBox.getItemId(target), juce::sendNotificationAsync);
    comboBoxChanged(&presetBox);
}

void PresetManagerGui::saveOverShownPreset()
{
    const auto file = shownPresetFile();
    if (file == juce::File())
        return;

    if (writeCurrentState(file, PresetFiles::presetNameFromPath(file.getFullPathName())))
        presetChanged = 1;
}

bool PresetManagerGui::writeCurrentState(const juce::File& file, const juce::String& presetName)
{
    const auto previousNameEntry = nameEntryOf(processor->valueTreeState.copyState());
    const auto previousMarker = processor->getStateProperty(kRedDotStateKey, kExtraTag);
    const auto changePending = processor->pendingModified.load();

    setStoredPresetName(presetName);
    clearModifiedMarker();
    repaint();

    juce::MemoryBlock block;
    processor->getStateInformation(block);
    const bool written = PresetFiles::writePresetFile(file, block);

    // The state goes on naming the preset the list shows when nothing was saved.
    if (!written && previousNameEntry.isValid())
        setStoredPresetName(previousNameEntry["value"].toString());
    if (written)
        return true;

    // Nothing was saved: the marker goes on saying so.
    if (static_cast<bool>(previousMarker))
        processor->setStateProperty(previousMarker, kRedDotStateKey, kExtraTag);
    if (changePending)
        processor->pendingModified.store(true);

    repaint();
    showSaveError();
    return false;
}

bool PresetManagerGui::isShowingMessage() const
{
    return dialogs->isShowingError();
}

void PresetManagerGui::closeMessage()
{
    dialogs->closeError();
}

void PresetManagerGui::showSaveError()
{
    dialogs->showError(TRANS("Error whilst saving"), TRANS("Couldn't write to the specified file!"));
}

//==============================================================================
void PresetManagerGui::openSaveAsDialog()
{
    const juce::Component::SafePointer<PresetManagerGui> safeThis(this);
    dialogs->chooseSaveFile(TRANS("Save Current Preset"), juce::File(presetsFolderPath),
                            "*" + kPresetExtension,
                            [safeThis](const juce::File& chosen)
                            {
                                if (safeThis != nullptr)
                                    safeThis->saveToFile(chosen);
                            });
}

void PresetManagerGui::saveToFile(const juce::File& chosen)
{
    if (chosen == juce::File() || chosen.getFullPathName().isEmpty())
        return;

    const auto target = withPresetExtension(chosen);
    const auto& presetsFolder = processor->presetsFolder;
    const auto name = PresetFiles::presetNameAsChosen(presetsFolder, target);

    // The store refuses names that some file system does not take, that lead elsewhere or that it
    // would take for one of its own temporary files, and files outside the presets folder: the
    // user learns which, to choose another, and nothing is written.
    if (const auto refusal = PresetFiles::refusalOfPresetFile(presetsFolder, target); refusal.isNotEmpty())
    {
        dialogs->showError(TRANS("Error whilst saving"), TRANS("Couldn't save the preset under the name") +
                                                             " \"" + name + "\".\n\n" + refusal);
        return;
    }
    if (PresetFiles::presetFileForName(presetsFolder, name) == juce::File())
    {
        showSaveError();
        return;
    }

    if (!writeCurrentState(target, name))
        return;

    refreshPresetList();

    int index = 0;
    while (index < presetPaths.size() && juce::File(presetPaths[index]) != target)
        ++index;
    if (index == presetPaths.size())
        return;

    const auto data = PresetFiles::loadFileData({juce::File(presetPaths[index])}, 0);
    if (!data.isEmpty())
        processor->setStateInformation(data.getData(), static_cast<int>(data.getSize()));
    processor->setStateProperty(index, kPresetIndexKey, kExtraTag);
    // The host learns that the state names another preset now; no setting changed, so the notice
    // leaves the marker clear.
    processor->stateChangedFlag.store(true);
    presetBox.setSelectedId(index + 1, juce::sendNotificationAsync);
    clearModifiedMarker();
}
