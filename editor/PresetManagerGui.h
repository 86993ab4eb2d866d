#pragma once

#include "controls/ButtonLAF.h"
#include "controls/ComboBoxLAF.h"
#include "editor/PresetDialogs.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PluginProcessor;

// The preset strip of the plug-in window: Save, previous, the preset list, next and Save As, with
// the red modified marker in its top-left corner. It offers the preset store's files, loads the
// chosen one into the processor, saves the processor's state over the shown preset or into a new
// file, and shows whether a parameter changed since the last load or save.
//
// Message thread only. The processor outlives the panel. A dialog still open when the panel goes is
// closed with it, and a result that arrives afterwards is dropped.
class PresetManagerGui : public juce::AudioProcessorEditor,
                         public juce::Button::Listener,
                         public juce::ComboBox::Listener,
                         public juce::MultiTimer
{
public:
    explicit PresetManagerGui(PluginProcessor& processorToUse);
    explicit PresetManagerGui(PluginProcessor* processorToUse);
    ~PresetManagerGui() override;

    // Set to 1 by a save and by every load; the editor reads it at its next paint, applies the
    // preset's editor settings and resets it.
    int presetChanged = 0;

    void clearModifiedMarker();

    // The error message of a save, while it is up; the editor takes it down when its window is
    // hidden, as it goes when the panel is deleted.
    bool isShowingMessage() const;
    void closeMessage();

    void mouseMove(const juce::MouseEvent&) override {}
    void mouseEnter(const juce::MouseEvent&) override {}
    void mouseExit(const juce::MouseEvent&) override {}
    void mouseDown(const juce::MouseEvent&) override {}
    void mouseDrag(const juce::MouseEvent&) override {}
    void mouseUp(const juce::MouseEvent&) override {}
    void mouseDoubleClick(const juce::MouseEvent&) override {}

    void paint(juce::Graphics&) override {}
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void timerCallback(int timerID) override;

    // The panel's size in the editor's art pixels, twice its design frame.
    const float artWidth = 450.0f;
    const float artHeight = 38.0f;

    static constexpr int markerRepaintTimerId = 0;
    static constexpr int markerStartTimerId = 2;

private:
    juce::ComboBox presetBox;

    LAFs::ButtonLAF saveButtonLAF{25, false, true};
    LAFs::ButtonLAF saveAsButtonLAF{26, true, true};
    LAFs::ButtonLAF previousButtonLAF{27, true, true};
    LAFs::ButtonLAF nextButtonLAF{28, true, true};

    PluginProcessor* processor;

    juce::ToggleButton saveButton;
    juce::ToggleButton saveAsButton;
    juce::ToggleButton previousButton;
    juce::ToggleButton nextButton;

    ComboBoxLAF comboLAF;

    juce::String presetsFolderPath;
    juce::StringArray presetPaths;

    // Replaces the file chooser and the alert the panel would otherwise own.
    std::unique_ptr<PresetDialogs> dialogs;

    const float designWidth = 225.0f;
    const float designHeight = 19.0f;

    void placeButton(juce::Button& button, LAFs::ButtonLAF& laf, float leftArt, float widthArt);
    void attachButton(juce::Button& button, LAFs::ButtonLAF& laf);

    void refreshPresetList();
    void addPresetItems(const juce::Array<juce::File>& paths);
    juce::String getStoredPresetName();
    void setStoredPresetName(const juce::String& name);

    void openSaveAsDialog();
    void saveToFile(const juce::File& chosen);
    void onPresetBoxChange();
    void reloadSelectedPreset();

    void stepSelection(int direction);
    void saveOverShownPreset();
    juce::File shownPresetFile() const;
    bool writeCurrentState(const juce::File& file, const juce::String& presetName);
    void loadIntoProcessor(const juce::MemoryBlock& data);
    void showSaveError();

    friend class PresetManagerGuiTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetManagerGui)
};
