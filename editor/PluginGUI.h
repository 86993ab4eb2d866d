/*
 * Declares the control panel component: its controls, each with its look and parameter attachment,
 * and the helpers that lay them out and act on clicks and timer ticks. The member order sets both
 * construction and destruction order, which the class comment relies on.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "controls/ButtonLAF.h"
#include "controls/SliderLAF.h"
#include "editor/ComponentMask.h"
#include "editor/IOMeter.h"
#include "editor/PresetManagerGui.h"
#include "processor/GlobalKeys.h"

#include <functional>

class PluginProcessor;

// The control panel that fills the editor: every knob, switch and step button bound to its
// parameter, the selector masks and click zones, the level readout and the preset panel. The editor
// paints `background` behind it; the panel itself draws nothing.
//
// Every look-and-feel is declared before the control it draws and the attachments last, so each
// look-and-feel outlives its control (it never leaves the control's listener lists) and every
// attachment dies before its control.
class PluginGUI : public juce::AudioProcessorEditor,
                  public juce::Button::Listener,
                  public juce::Slider::Listener,
                  public juce::MultiTimer
{
public:
    // Ids of the panel's two timers: infoDumpTimerId ticks every 500 ms and bandMuteTimerId every
    // 100 ms.
    static constexpr int infoDumpTimerId = 0;
    static constexpr int bandMuteTimerId = 7;

    explicit PluginGUI(PluginProcessor& processorToControl);
    ~PluginGUI() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

    void buttonClicked(juce::Button* button) override;
    void sliderValueChanged(juce::Slider* slider) override;
    void timerCallback(int timerID) override;

    void muteBandOnHover(juce::Slider& frequencyKnob, juce::Slider& gainKnob);
    void restoreBand(juce::Slider& frequencyKnob, juce::Slider& gainKnob);
    void storeEditorSize();

    float inputFastLevelGetter() const;
    float inputPeakLevelGetter() const;
    float outputFastLevelGetter() const;
    float outputPeakLevelGetter() const;

    // Whether the pointer is over a band knob or drags it; the band mute asks this. Tests that
    // have no pointer replace it.
    std::function<bool(juce::Component&)> isPointerOver = [](juce::Component& component)
    { return component.isMouseOverOrDragging(true); };

    // The current theme's art. The theme switch sets it, and the editor paints it behind the
    // panel.
    juce::Image background;
    // Not owned, so the processor must outlive the panel. Every state change, A/B swap and band
    // mute goes through it.
    PluginProcessor* processor;
    PresetManagerGui presetPanel;
    LAFs::ButtonLAF stepButtonLaf{0, false, false};
    // The constructor does not add this button as a child. The info dump timer clicks it whenever
    // the processor raises stateChangedFlag, and its attachment passes the toggle to kInfoDumpId.
    juce::ToggleButton infoDumpButton;
    LAFs::ButtonLAF polarityLaf{7, false, false};
    juce::ToggleButton polarityButton;
    LAFs::ButtonLAF abLaf{19, false, false};
    // Switches its image set with the A/B state.
    LAFs::ButtonLAF copyLaf{20, false, true};
    juce::ToggleButton abButton;
    juce::ToggleButton copyButton;
    LAFs::ButtonLAF themeLaf{18, false, false};
    juce::ToggleButton themeButton;
    LAFs::SliderLAF lpfLaf{13, 1};
    LAFs::SliderLAF hpfLaf{14, 1};
    juce::Slider lpfKnob{kLpfId};
    juce::Slider hpfKnob{kHpfId};
    LAFs::ButtonLAF inLaf{4, false, false};
    juce::ToggleButton inButton;
    LAFs::ButtonLAF bypassLaf{6, false, false};
    juce::ToggleButton bypassButton;
    LAFs::SliderLAF biasLaf{17, 0};
    juce::Slider biasKnob{kBiasId};
    LAFs::SliderLAF lowShelfLaf{24, 0};
    LAFs::SliderLAF highShelfLaf{25, 0};
    juce::Slider lowShelfKnob{kLowShapeId};
    juce::Slider highShelfKnob{kHighShapeId};
    // Each mask covers its selector and gets its hole in resized.
    ComponentMask lowShelfMask;
    ComponentMask highShelfMask;
    LAFs::ButtonLAF lowShelfUpperZoneLaf{0, false, false};
    LAFs::ButtonLAF highShelfUpperZoneLaf{0, false, false};
    LAFs::ButtonLAF lowShelfLowerZoneLaf{0, false, false};
    LAFs::ButtonLAF highShelfLowerZoneLaf{0, false, false};
    // Click zones with look kind 0. Each one sets its selector to a fixed value when clicked.
    juce::ToggleButton lowShelfUpperZone;
    juce::ToggleButton highShelfUpperZone;
    juce::ToggleButton lowShelfLowerZone;
    juce::ToggleButton highShelfLowerZone;
    LAFs::SliderLAF lFreqLaf{18, 0};
    LAFs::SliderLAF lmFreqLaf{18, 0};
    LAFs::SliderLAF mhFreqLaf{18, 0};
    LAFs::SliderLAF hFreqLaf{18, 0};
    LAFs::SliderLAF gainXLaf{26, 0};
    LAFs::SliderLAF outputLaf{16, 0};
    LAFs::ButtonLAF gainXTopZoneLaf{0, false, false};
    LAFs::ButtonLAF gainXLeftZoneLaf{0, false, false};
    LAFs::ButtonLAF gainXBottomZoneLaf{0, false, false};
    // Each knob is named after its parameter id. muteBandOnHover and restoreBand pass these names
    // to the processor to switch a band, so renaming a knob changes which band entry it affects.
    juce::Slider lFreqKnob{kLowFreqId};
    juce::Slider lmFreqKnob{kLowMidFreqId};
    juce::Slider mhFreqKnob{kMidHighFreqId};
    juce::Slider hFreqKnob{kHighFreqId};
    juce::Slider outputKnob{kOutputId};
    juce::Slider gainXKnob{kEqMultId};
    ComponentMask gainXMask;
    juce::ToggleButton gainXTopZone;
    juce::ToggleButton gainXLeftZone;
    juce::ToggleButton gainXBottomZone;
    LAFs::SliderLAF lGainLaf{19, 0};
    LAFs::SliderLAF lmGainLaf{19, 0};
    LAFs::SliderLAF mhGainLaf{19, 0};
    LAFs::SliderLAF hGainLaf{19, 0};
    juce::Slider lGainKnob{kLowGainId};
    juce::Slider lmGainKnob{kLowMidGainId};
    juce::Slider mhGainKnob{kMidHighGainId};
    juce::Slider hGainKnob{kHighGainId};
    LAFs::ButtonLAF sizeLaf{29, false, true};
    juce::ToggleButton sizeButton;
    LAFs::ButtonLAF oversamplingLaf{9, false, false};
    juce::ToggleButton oversamplingButton;
    LAFs::ButtonLAF smoothLaf{50, false, false};
    juce::ToggleButton smoothButton;
    LAFs::ButtonLAF inputMeterModeLaf{48, false, false};
    LAFs::ButtonLAF outputMeterModeLaf{49, false, false};
    juce::ToggleButton inputMeterModeButton;
    juce::ToggleButton outputMeterModeButton;
    // Reads its levels through the four getters above.
    IOMeter ioMeter;
    // Step button rows, filled by createStepButtons in value order. The arrays own their buttons.
    juce::OwnedArray<juce::ToggleButton> lFreqSteps;
    juce::OwnedArray<juce::ToggleButton> lmFreqSteps;
    juce::OwnedArray<juce::ToggleButton> mhFreqSteps;
    juce::OwnedArray<juce::ToggleButton> hFreqSteps;
    juce::OwnedArray<juce::ToggleButton> lGainSteps;
    juce::OwnedArray<juce::ToggleButton> lmGainSteps;
    juce::OwnedArray<juce::ToggleButton> mhGainSteps;
    juce::OwnedArray<juce::ToggleButton> hGainSteps;

    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    // Declared after every control, so each attachment is destroyed before the control it drives.
    ButtonAttachment infoDumpAttachment;
    ButtonAttachment polarityAttachment;
    ButtonAttachment bypassAttachment;
    ButtonAttachment oversamplingAttachment;
    SliderAttachment lpfAttachment;
    SliderAttachment hpfAttachment;
    SliderAttachment lowShelfAttachment;
    SliderAttachment highShelfAttachment;
    SliderAttachment lFreqAttachment;
    SliderAttachment lmFreqAttachment;
    SliderAttachment mhFreqAttachment;
    SliderAttachment hFreqAttachment;
    SliderAttachment lGainAttachment;
    SliderAttachment lmGainAttachment;
    SliderAttachment mhGainAttachment;
    SliderAttachment hGainAttachment;
    SliderAttachment gainXAttachment;
    SliderAttachment biasAttachment;
    SliderAttachment outputAttachment;
    ButtonAttachment smoothAttachment;

    // The gain step each gain step button sets, lowest first.
    static const float gainStepValues[11];

private:
    void setUpKnob(juce::Slider& slider, LAFs::SliderLAF& laf);
    // A clickNow of 1 runs the click action once right away.
    void setUpButton(juce::Button& button, LAFs::ButtonLAF& laf, int clickNow);
    void placeKnob(float x, float y, float w, float h, juce::Slider& slider, LAFs::SliderLAF& laf,
                   float imageWidth, float imageHeight, float centreX, float centreY);
    void placeButton(float x, float y, float w, float h, juce::Button& button, LAFs::ButtonLAF& laf,
                     float imageWidth, float imageHeight, float centreX, float centreY);
    void placeComponent(float x, float y, float w, float h, juce::Component& component);
    // A control's requested image size and centre, from art pixels to the current window size.
    struct ImageGeometry
    {
        float width, height, centreX, centreY;
    };
    ImageGeometry scaledImageGeometry(float imageWidth, float imageHeight, float centreX,
                                      float centreY) const;
    void createStepButtons(juce::OwnedArray<juce::ToggleButton>& steps, const juce::String& label,
                           const float* values, int count);
    void placeFrequencyStepButtons(juce::Slider& knob, juce::OwnedArray<juce::ToggleButton>& steps);
    void placeGainStepButtons(juce::Slider& knob, juce::OwnedArray<juce::ToggleButton>& steps);

    // Returns true when the button is one of the fixed controls; buttonClicked ignores the result.
    bool runFixedControlAction(juce::Button* button);
    void runStepButtonAction(juce::Button* button);
    void applyBypassLooks(bool bypassed);
    // Keeps the two meter mode switches in step and stores the shared mode.
    void applyMeterMode(juce::Button& clicked, juce::Button& other);
    void updateOversamplingVisibility();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginGUI)
};
