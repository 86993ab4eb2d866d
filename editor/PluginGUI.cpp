/*
 * Builds and runs the control panel. The constructor binds every control to its parameter through
 * the attachments, gives each control its look and this panel as listener, and creates the step
 * button rows. resized places everything from PanelLayout's art rectangles, scaled to the current
 * size. A click goes first through runFixedControlAction, which handles the A/B, copy, theme,
 * zone, size, IN/bypass and meter mode controls, and then through runStepButtonAction, which turns
 * a step button into its knob's value. Two timers run on the message thread: one forwards the
 * processor's state change flag and shows or hides oversampling by sample rate, the other mutes or
 * restores bands from the modifier keys and the pointer.
 */
#include "editor/PluginGUI.h"

#include "BinaryData.h"
#include "editor/PanelLayout.h"
#include "processor/BandFrequencyTables.h"
#include "processor/PluginProcessor.h"

// Indexed by a gain step button's position in its row: index 0 sets -5 and index 10 sets +5. A
// gain row must therefore have no more buttons than these 11 values.
const float PluginGUI::gainStepValues[11]{-5.0f, -4.0f, -3.0f, -2.0f, -1.0f, 0.0f,
                                          1.0f,  2.0f,  3.0f,  4.0f,  5.0f};

namespace
{
// Period of the timer that forwards state changes and rechecks the sample rate for the
// oversampling switch.
constexpr int infoDumpIntervalMs = 500;
// Period of the band mute check, so a band reacts to the modifier keys within about this long.
constexpr int bandMuteIntervalMs = 100;
// Sample rates from this value up show the oversampling switch: 44100 hides it, while 88200 and
// 96000 show it.
constexpr double lowestOversamplingRate = 88200.0;

juce::Image newThemeBackground()
{
    return juce::ImageCache::getFromMemory(BinaryData::_Zelk_background_NEW_png,
                                           BinaryData::_Zelk_background_NEW_pngSize);
}

juce::Image oldThemeBackground()
{
    return juce::ImageCache::getFromMemory(BinaryData::_Zelk_background_OLD_png,
                                           BinaryData::_Zelk_background_OLD_pngSize);
}

// Both keys held is the condition for muting the band under the pointer.
bool bothAltAndCtrlDown()
{
    const auto modifiers = juce::ModifierKeys::currentModifiers;
    return modifiers.isAltDown() && modifiers.isCtrlDown();
}

// Either key held blocks restoring. Releasing only one of the two after a mute therefore leaves
// the band muted until both keys are up.
bool altOrCtrlDown()
{
    const auto modifiers = juce::ModifierKeys::currentModifiers;
    return modifiers.isAltDown() || modifiers.isCtrlDown();
}
} // namespace

// The attachments are built in the initialiser list, so each control already carries its
// parameter's value before the set-up calls below add looks and listeners.
PluginGUI::PluginGUI(PluginProcessor& processorToControl)
    : juce::AudioProcessorEditor(processorToControl), processor(&processorToControl),
      presetPanel(processorToControl),
      ioMeter([this] { return inputFastLevelGetter(); }, [this] { return inputPeakLevelGetter(); },
              [this] { return outputFastLevelGetter(); }, [this] { return outputPeakLevelGetter(); }),
      infoDumpAttachment(processorToControl.valueTreeState, kInfoDumpId, infoDumpButton),
      polarityAttachment(processorToControl.valueTreeState, kPolarityId, polarityButton),
      bypassAttachment(processorToControl.valueTreeState, kBypassId, bypassButton),
      oversamplingAttachment(processorToControl.valueTreeState, kOversamplingId, oversamplingButton),
      lpfAttachment(processorToControl.valueTreeState, kLpfId, lpfKnob),
      hpfAttachment(processorToControl.valueTreeState, kHpfId, hpfKnob),
      lowShelfAttachment(processorToControl.valueTreeState, kLowShapeId, lowShelfKnob),
      highShelfAttachment(processorToControl.valueTreeState, kHighShapeId, highShelfKnob),
      lFreqAttachment(processorToControl.valueTreeState, kLowFreqId, lFreqKnob),
      lmFreqAttachment(processorToControl.valueTreeState, kLowMidFreqId, lmFreqKnob),
      mhFreqAttachment(processorToControl.valueTreeState, kMidHighFreqId, mhFreqKnob),
      hFreqAttachment(processorToControl.valueTreeState, kHighFreqId, hFreqKnob),
      lGainAttachment(processorToControl.valueTreeState, kLowGainId, lGainKnob),
      lmGainAttachment(processorToControl.valueTreeState, kLowMidGainId, lmGainKnob),
      mhGainAttachment(processorToControl.valueTreeState, kMidHighGainId, mhGainKnob),
      hGainAttachment(processorToControl.valueTreeState, kHighGainId, hGainKnob),
      gainXAttachment(processorToControl.valueTreeState, kEqMultId, gainXKnob),
      biasAttachment(processorToControl.valueTreeState, kBiasId, biasKnob),
      outputAttachment(processorToControl.valueTreeState, kOutputId, outputKnob),
      smoothAttachment(processorToControl.valueTreeState, kBoostEngineId, smoothButton)
{
    polarityButton.setName(kPolarityId);
    themeButton.setName(kThemeKey);
    bypassButton.setName(kBypassId);
    oversamplingButton.setName(kOversamplingId);
    smoothButton.setName(kBoostEngineId);

    addAndMakeVisible(presetPanel);

    // The timers start before the controls are set up, but their callbacks only run later from the
    // message loop, after the constructor has returned.
    startTimer(infoDumpTimerId, infoDumpIntervalMs);
    startTimer(bandMuteTimerId, bandMuteIntervalMs);

    setUpButton(abButton, abLaf, 0);
    setUpButton(copyButton, copyLaf, 0);
    // The A/B switch and the copy look start from the processor's current slot without running
    // buttonClicked, so opening the panel swaps no state.
    abButton.setToggleState(processor->abState != 0, juce::dontSendNotification);
    copyLaf.setAlternateImageSet(processor->abState != 0);

    setUpKnob(biasKnob, biasLaf);
    setUpKnob(outputKnob, outputLaf);

    setUpButton(themeButton, themeLaf, 0);
    setUpButton(polarityButton, polarityLaf, 0);
    setUpButton(oversamplingButton, oversamplingLaf, 0);
    setUpButton(inButton, inLaf, 0);
    // Runs the bypass action once with the value the attachment has just set: the IN lamp, the
    // readout and the filter and polarity looks follow it from the start.
    setUpButton(bypassButton, bypassLaf, 1);

    setUpKnob(lpfKnob, lpfLaf);
    setUpKnob(hpfKnob, hpfLaf);
    setUpKnob(lowShelfKnob, lowShelfLaf);
    // Each mask is added right after its selector and the click zones after both, so in z-order
    // the zones sit above the mask and the mask above the selector.
    addAndMakeVisible(lowShelfMask);
    setUpKnob(highShelfKnob, highShelfLaf);
    addAndMakeVisible(highShelfMask);
    setUpButton(lowShelfUpperZone, lowShelfUpperZoneLaf, 0);
    setUpButton(highShelfUpperZone, highShelfUpperZoneLaf, 0);
    setUpButton(lowShelfLowerZone, lowShelfLowerZoneLaf, 0);
    setUpButton(highShelfLowerZone, highShelfLowerZoneLaf, 0);
    setUpKnob(gainXKnob, gainXLaf);
    addAndMakeVisible(gainXMask);
    setUpButton(gainXTopZone, gainXTopZoneLaf, 0);
    setUpButton(gainXLeftZone, gainXLeftZoneLaf, 0);
    setUpButton(gainXBottomZone, gainXBottomZoneLaf, 0);
    setUpKnob(lFreqKnob, lFreqLaf);
    setUpKnob(lmFreqKnob, lmFreqLaf);
    setUpKnob(mhFreqKnob, mhFreqLaf);
    setUpKnob(hFreqKnob, hFreqLaf);
    setUpKnob(lGainKnob, lGainLaf);
    setUpKnob(lmGainKnob, lmGainLaf);
    setUpKnob(mhGainKnob, mhGainLaf);
    setUpKnob(hGainKnob, hGainLaf);
    setUpButton(sizeButton, sizeLaf, 0);

    // Step buttons are created after their knobs and so sit above them. Each row follows its value
    // table's order, and runStepButtonAction relies on that order when it turns a button's index
    // into a knob value.
    createStepButtons(lFreqSteps, "LFreq", kLowBandFrequencies.data(), kNumBandFrequencySteps);
    createStepButtons(lmFreqSteps, "LMFreq", kLowMidBandFrequencies.data(), kNumBandFrequencySteps);
    createStepButtons(mhFreqSteps, "MHFreq", kMidHighBandFrequencies.data(), kNumBandFrequencySteps);
    createStepButtons(hFreqSteps, "HFreq", kHighBandFrequencies.data(), kNumBandFrequencySteps);
    createStepButtons(lGainSteps, "LGain", gainStepValues, PanelLayout::kNumGainSteps);
    createStepButtons(lmGainSteps, "LMGain", gainStepValues, PanelLayout::kNumGainSteps);
    createStepButtons(mhGainSteps, "MHGain", gainStepValues, PanelLayout::kNumGainSteps);
    createStepButtons(hGainSteps, "HGain", gainStepValues, PanelLayout::kNumGainSteps);

    setUpButton(smoothButton, smoothLaf, 0);
    addAndMakeVisible(ioMeter);

    // A missing entry reads as a text whose integer value is 0: the readout then shows levels.
    const int meterMode = processor->getStateProperty(kIoMeterModeKey, kExtraTag);
    // Both mode switches show the same state. A non-zero stored mode turns them on and selects
    // display mode 0.
    inputMeterModeButton.setToggleState(meterMode != 0, juce::dontSendNotification);
    outputMeterModeButton.setToggleState(meterMode != 0, juce::dontSendNotification);
    ioMeter.setDisplayMode(meterMode != 0 ? 0 : 1);
    setUpButton(inputMeterModeButton, inputMeterModeLaf, 0);
    setUpButton(outputMeterModeButton, outputMeterModeLaf, 0);
}

PluginGUI::~PluginGUI() = default;

void PluginGUI::mouseDown(const juce::MouseEvent&) {}

void PluginGUI::mouseUp(const juce::MouseEvent&) {}

void PluginGUI::paint(juce::Graphics&) {}

void PluginGUI::paintOverChildren(juce::Graphics&) {}

//==============================================================================
void PluginGUI::setUpKnob(juce::Slider& slider, LAFs::SliderLAF& laf)
{
    // Drag works both horizontally and vertically. A look kind of 0 leaves the slider with the
    // default look-and-feel, but every knob set up here has a non-zero kind.
    slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    if (laf.getKind() != 0)
        slider.setLookAndFeel(&laf);
    slider.addListener(this);
    addAndMakeVisible(slider);
}

void PluginGUI::setUpButton(juce::Button& button, LAFs::ButtonLAF& laf, int clickNow)
{
    // Every button set up here flips its own state on click, so buttonClicked sees the new state.
    // With clickNow == 1, the click action then runs once with the current state, without a real
    // click.
    button.setClickingTogglesState(true);
    button.setLookAndFeel(&laf);
    addAndMakeVisible(button);
    button.addListener(this);
    if (clickNow == 1)
        buttonClicked(&button);
}

// The bounds come from the art rectangle. The look then gets the knob's size in pixels together
// with the scaled image size and centre.
void PluginGUI::placeKnob(float x, float y, float w, float h, juce::Slider& slider, LAFs::SliderLAF& laf,
                          float imageWidth, float imageHeight, float centreX, float centreY)
{
    placeComponent(x, y, w, h, slider);
    const auto image = scaledImageGeometry(imageWidth, imageHeight, centreX, centreY);
    laf.setKnobGeometry(static_cast<float>(slider.getWidth()), static_cast<float>(slider.getHeight()),
                        image.width, image.height, image.centreX, image.centreY);

    // Kinds 24, 25 and 26 are the two shelf selectors and the gainX selector. For them, half the
    // knob's width of drag covers the whole range (30 px for a 60 px knob), and they show no value
    // label. Kind 18, used by the frequency knobs, hides the label; kind 19, used by the gain
    // knobs, flashes it.
    switch (laf.getKind())
    {
    case 24:
    case 25:
    case 26:
        slider.setMouseDragSensitivity(static_cast<int>(static_cast<float>(slider.getWidth()) * 0.5f));
        laf.setShowValueLabel(false);
        break;
    case 18:
        laf.setShowValueLabel(false);
        break;
    case 19:
        laf.setFlashValueLabel(true);
        break;
    default:
        break;
    }
}

void PluginGUI::placeButton(float x, float y, float w, float h, juce::Button& button, LAFs::ButtonLAF& laf,
                            float imageWidth, float imageHeight, float centreX, float centreY)
{
    placeComponent(x, y, w, h, button);
    const auto image = scaledImageGeometry(imageWidth, imageHeight, centreX, centreY);
    laf.setButtonGeometry(static_cast<float>(button.getWidth()), static_cast<float>(button.getHeight()),
                          image.width, image.height, image.centreX, image.centreY);
}

// Each value is halved and scaled by the panel's size over the layout's size: with the panel
// exactly kLayoutWidth wide, an image width of 100 gives 50. resized passes zeros, which give
// zeros.
PluginGUI::ImageGeometry PluginGUI::scaledImageGeometry(float imageWidth, float imageHeight, float centreX,
                                                        float centreY) const
{
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    const auto scaledX = [width](float v) { return v * 0.5f * width / PanelLayout::kLayoutWidth; };
    const auto scaledY = [height](float v) { return v * 0.5f * height / PanelLayout::kLayoutHeight; };
    return {scaledX(imageWidth), scaledY(imageHeight), scaledX(centreX), scaledY(centreY)};
}

// PanelLayout::toBounds turns the art rectangle into pixel bounds for the panel's current width
// and height.
void PluginGUI::placeComponent(float x, float y, float w, float h, juce::Component& component)
{
    component.setBounds(
        PanelLayout::toBounds({x, y, w, h}, static_cast<float>(getWidth()), static_cast<float>(getHeight())));
}

// Builds one button per value, named from the label, the value rounded to an integer and "btn":
// gain step -5 of the low band gives "LGain-5btn". The buttons start half transparent, share
// stepButtonLaf and are owned by steps, which deletes them with the panel.
void PluginGUI::createStepButtons(juce::OwnedArray<juce::ToggleButton>& steps, const juce::String& label,
                                  const float* values, int count)
{
    for (int i = 0; i < count; ++i)
    {
        auto* step = new juce::ToggleButton();
        step->setName(label + juce::String(juce::roundToInt(values[i])) + "btn");
        step->setAlpha(0.5f);
        step->addListener(this);
        step->setLookAndFeel(&stepButtonLaf);
        addAndMakeVisible(step);
        steps.add(step);
    }
}

// Each button's bounds come from its index and the knob's current bounds, so a knob must be placed
// before its row, as resized does.
void PluginGUI::placeFrequencyStepButtons(juce::Slider& knob, juce::OwnedArray<juce::ToggleButton>& steps)
{
    for (int i = 0; i < steps.size(); ++i)
        steps[i]->setBounds(PanelLayout::frequencyStepBounds(
            knob.getBounds(), i, static_cast<float>(getWidth()), static_cast<float>(getHeight())));
}

void PluginGUI::placeGainStepButtons(juce::Slider& knob, juce::OwnedArray<juce::ToggleButton>& steps)
{
    for (int i = 0; i < steps.size(); ++i)
        steps[i]->setBounds(PanelLayout::gainStepBounds(knob.getBounds(), i, static_cast<float>(getWidth()),
                                                        static_cast<float>(getHeight())));
}

//==============================================================================
void PluginGUI::resized()
{
    using namespace PanelLayout;
    // These helpers pass zero image geometry, so only the bounds and the kind-specific drag and
    // label settings reach the looks.
    const auto place = [this](ArtRect r, juce::Component& component)
    { placeComponent(r.x, r.y, r.w, r.h, component); };
    const auto knob = [this](ArtRect r, juce::Slider& slider, LAFs::SliderLAF& laf)
    { placeKnob(r.x, r.y, r.w, r.h, slider, laf, 0.0f, 0.0f, 0.0f, 0.0f); };
    const auto button = [this](ArtRect r, juce::Button& b, LAFs::ButtonLAF& laf)
    { placeButton(r.x, r.y, r.w, r.h, b, laf, 0.0f, 0.0f, 0.0f, 0.0f); };
    // The mask covers its selector's bounds and cuts a hole given as fractions of them: a hole x
    // of 0.25 on an 80 px wide selector starts 20 px in. It reads the selector's bounds, so it
    // must run after the selector is placed.
    const auto mask = [](ComponentMask& m, const juce::Component& over, ArtRect hole)
    {
        m.setBounds(over.getBounds());
        const auto w = static_cast<float>(m.getWidth());
        const auto h = static_cast<float>(m.getHeight());
        m.setMaskArea(hole.x * w, hole.y * h, hole.w * w, hole.h * h);
    };

    // The preset panel's size comes from its own art width and height, not from the layout table.
    place({kPresetPanel.x, kPresetPanel.y, presetPanel.artWidth, presetPanel.artHeight}, presetPanel);
    knob(kBiasKnob, biasKnob, biasLaf);
    knob(kOutputKnob, outputKnob, outputLaf);
    button(kInButton, inButton, inLaf);
    button(kPolarityButton, polarityButton, polarityLaf);
    knob(kLowPassSelector, lpfKnob, lpfLaf);
    knob(kHighPassSelector, hpfKnob, hpfLaf);

    knob(frequencyKnob(0), lFreqKnob, lFreqLaf);
    knob(frequencyKnob(1), lmFreqKnob, lmFreqLaf);
    knob(frequencyKnob(2), mhFreqKnob, mhFreqLaf);
    knob(frequencyKnob(3), hFreqKnob, hFreqLaf);
    placeFrequencyStepButtons(lFreqKnob, lFreqSteps);
    placeFrequencyStepButtons(lmFreqKnob, lmFreqSteps);
    placeFrequencyStepButtons(mhFreqKnob, mhFreqSteps);
    placeFrequencyStepButtons(hFreqKnob, hFreqSteps);

    knob(gainKnob(0), lGainKnob, lGainLaf);
    knob(gainKnob(1), lmGainKnob, lmGainLaf);
    knob(gainKnob(2), mhGainKnob, mhGainLaf);
    knob(gainKnob(3), hGainKnob, hGainLaf);
    placeGainStepButtons(lGainKnob, lGainSteps);
    placeGainStepButtons(lmGainKnob, lmGainSteps);
    placeGainStepButtons(mhGainKnob, mhGainSteps);
    placeGainStepButtons(hGainKnob, hGainSteps);

    button(kHighShelfUpperZone, highShelfUpperZone, highShelfUpperZoneLaf);
    button(kHighShelfLowerZone, highShelfLowerZone, highShelfLowerZoneLaf);
    knob(kHighShelfSwitch, highShelfKnob, highShelfLaf);
    mask(highShelfMask, highShelfKnob, kShelfMaskHole);

    button(kGainXTopZone, gainXTopZone, gainXTopZoneLaf);
    button(kGainXLeftZone, gainXLeftZone, gainXLeftZoneLaf);
    button(kGainXBottomZone, gainXBottomZone, gainXBottomZoneLaf);
    knob(kGainXSwitch, gainXKnob, gainXLaf);
    mask(gainXMask, gainXKnob, kGainXMaskHole);

    button(kLowShelfUpperZone, lowShelfUpperZone, lowShelfUpperZoneLaf);
    button(kLowShelfLowerZone, lowShelfLowerZone, lowShelfLowerZoneLaf);
    knob(kLowShelfSwitch, lowShelfKnob, lowShelfLaf);
    mask(lowShelfMask, lowShelfKnob, kShelfMaskHole);

    button(kAbButton, abButton, abLaf);
    button(kCopyButton, copyButton, copyLaf);
    button(kSmoothButton, smoothButton, smoothLaf);
    button(kOversamplingButton, oversamplingButton, oversamplingLaf);
    button(kThemeButton, themeButton, themeLaf);
    button(kSizeButton, sizeButton, sizeLaf);

    ioMeter.setBounds(ioMeterBounds(static_cast<float>(getWidth()), static_cast<float>(getHeight())));

    button(kOutputMeterModeButton, outputMeterModeButton, outputMeterModeLaf);
    button(kInputMeterModeButton, inputMeterModeButton, inputMeterModeLaf);
}

//==============================================================================
void PluginGUI::buttonClicked(juce::Button* button)
{
    // Both handlers run for every click. No fixed control is in a step row, so at most one of them
    // acts.
    runFixedControlAction(button);
    runStepButtonAction(button);
}

bool PluginGUI::runFixedControlAction(juce::Button* button)
{
    const bool state = button->getToggleState();

    // Turning A/B on saves the live state into stateOff and loads stateOn; turning it off saves
    // into stateOn and loads stateOff. abState is set before the save.
    if (button == &abButton)
    {
        copyLaf.setAlternateImageSet(state);
        auto& leaving = state ? processor->stateOff : processor->stateOn;
        const auto& entering = state ? processor->stateOn : processor->stateOff;
        processor->abState = state ? 1 : 0;
        processor->getStateInformation(leaving);
        // A copy: the block being entered must not change while the processor reads it.
        const juce::MemoryBlock block(entering);
        processor->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        copyButton.repaint();
        return true;
    }
    // Copies the live state over the slot not in use. With A/B on, the live state belongs to
    // stateOn, so it is written into stateOff; with A/B off, it goes into stateOn.
    if (button == &copyButton)
    {
        processor->getStateInformation(abButton.getToggleState() ? processor->stateOff : processor->stateOn);
        return true;
    }
    // The on state picks the new theme's art. The choice is stored in the state, and both
    // processor flags are raised so the change is forwarded and marked as modified. resized lays
    // the panel out again before the repaint.
    if (button == &themeButton)
    {
        background = state ? newThemeBackground() : oldThemeBackground();
        processor->setStateProperty(state ? kNewTheme : kOldTheme, kThemeKey, kExtraTag);
        resized();
        processor->stateChangedFlag = true;
        processor->pendingModified = true;
        repaint();
        return true;
    }

    // Each click zone sets its selector to a fixed value: shelf upper 1 and shelf lower 0; gainX
    // top 2, left 1 and bottom 0. The notification is posted, so listeners hear of the new value
    // after this handler returns.
    const std::pair<juce::Button*, std::pair<juce::Slider*, double>> zones[]{
        {&lowShelfUpperZone, {&lowShelfKnob, 1.0}},   {&lowShelfLowerZone, {&lowShelfKnob, 0.0}},
        {&highShelfUpperZone, {&highShelfKnob, 1.0}}, {&highShelfLowerZone, {&highShelfKnob, 0.0}},
        {&gainXTopZone, {&gainXKnob, 2.0}},           {&gainXLeftZone, {&gainXKnob, 1.0}},
        {&gainXBottomZone, {&gainXKnob, 0.0}}};
    for (const auto& [zone, target] : zones)
    {
        if (button == zone)
        {
            target.first->setValue(target.second, juce::sendNotificationAsync);
            return true;
        }
    }

    // Stores the current panel size in the state as the size to open with.
    if (button == &sizeButton)
    {
        storeEditorSize();
        processor->stateChangedFlag = true;
        processor->pendingModified = true;
        return true;
    }
    if (button == &inButton)
    {
        // IN is the inverse of bypass. Turning IN off turns bypass on with a notification, which
        // runs the bypass branch below. That branch sets IN to the state it already has, and
        // setToggleState does nothing for an unchanged state, so the two never call each other
        // again.
        bypassButton.setToggleState(!state, juce::sendNotification);
        return true;
    }
    if (button == &bypassButton)
    {
        applyBypassLooks(state);
        inButton.setToggleState(!state, juce::sendNotification);
        return true;
    }
    if (button == &inputMeterModeButton)
    {
        applyMeterMode(inputMeterModeButton, outputMeterModeButton);
        return true;
    }
    if (button == &outputMeterModeButton)
    {
        applyMeterMode(outputMeterModeButton, inputMeterModeButton);
        return true;
    }
    return false;
}

// Only the looks change here: the readout, both filter selectors and the polarity switch show the
// bypass. The parameter itself is set by the bypass attachment.
void PluginGUI::applyBypassLooks(bool bypassed)
{
    ioMeter.setBypassed(bypassed ? 1 : 0);
    hpfLaf.setBypassFlag(bypassed);
    lpfLaf.setBypassFlag(bypassed);
    polarityLaf.selectOnImage(bypassed ? 1 : 0);
}

// The other switch follows without a notification, so it does not run this again. On gives display
// mode 0 and off gives 1, and the state is stored as the mode the constructor reads back.
void PluginGUI::applyMeterMode(juce::Button& clicked, juce::Button& other)
{
    const bool state = clicked.getToggleState();
    if (other.getToggleState() != state)
        other.setToggleState(state, juce::dontSendNotification);
    ioMeter.setDisplayMode(state ? 0 : 1);
    processor->setStateProperty(state, kIoMeterModeKey, kExtraTag);
    processor->stateChangedFlag = true;
    processor->pendingModified = true;
}

// The clicked button's index in its row picks the value. A frequency knob gets the index itself,
// so the fourth button sets 3; a gain knob gets gainStepValues at that index, so index 3 sets -2.
// A button found in no row changes nothing.
void PluginGUI::runStepButtonAction(juce::Button* button)
{
    const std::pair<juce::OwnedArray<juce::ToggleButton>*, juce::Slider*> frequencySteps[]{
        {&lFreqSteps, &lFreqKnob},
        {&lmFreqSteps, &lmFreqKnob},
        {&mhFreqSteps, &mhFreqKnob},
        {&hFreqSteps, &hFreqKnob}};
    const std::pair<juce::OwnedArray<juce::ToggleButton>*, juce::Slider*> gainSteps[]{
        {&lGainSteps, &lGainKnob},
        {&lmGainSteps, &lmGainKnob},
        {&mhGainSteps, &mhGainKnob},
        {&hGainSteps, &hGainKnob}};

    for (const auto& [steps, knob] : frequencySteps)
    {
        // indexOf gives -1 for a button that is not in this row.
        const auto index = steps->indexOf(static_cast<juce::ToggleButton*>(button));
        if (index >= 0)
        {
            knob->setValue(index, juce::sendNotificationAsync);
            return;
        }
    }
    for (const auto& [steps, knob] : gainSteps)
    {
        const auto index = steps->indexOf(static_cast<juce::ToggleButton*>(button));
        if (index >= 0)
        {
            knob->setValue(gainStepValues[index], juce::sendNotificationAsync);
            return;
        }
    }
}

void PluginGUI::sliderValueChanged(juce::Slider*) {}

//==============================================================================
void PluginGUI::timerCallback(int timerID)
{
    // exchange clears the flag as it reads it, so any number of changes since the last tick give a
    // single click of the info dump button, whose attachment passes the click to its parameter.
    if (timerID == infoDumpTimerId)
    {
        if (processor->stateChangedFlag.exchange(false))
            infoDumpButton.triggerClick();
        updateOversamplingVisibility();
    }
    else if (timerID == bandMuteTimerId)
    {
        // All four bands are checked for a mute first, then for a restore. The two checks need
        // opposite key states, so on one tick a band is at most muted or restored, never both.
        muteBandOnHover(lFreqKnob, lGainKnob);
        muteBandOnHover(lmFreqKnob, lmGainKnob);
        muteBandOnHover(mhFreqKnob, mhGainKnob);
        muteBandOnHover(hFreqKnob, hGainKnob);
        restoreBand(lFreqKnob, lGainKnob);
        restoreBand(lmFreqKnob, lmGainKnob);
        restoreBand(mhFreqKnob, mhGainKnob);
        restoreBand(hFreqKnob, hGainKnob);
    }
}

void PluginGUI::updateOversamplingVisibility()
{
    // Acts only when the visibility must change, so the switch is not repainted on every tick.
    const bool highRate = processor->currentSampleRate >= lowestOversamplingRate;
    if (highRate && !oversamplingButton.isVisible())
    {
        oversamplingButton.setVisible(true);
        oversamplingButton.setEnabled(true);
        oversamplingButton.repaint();
    }
    else if (!highRate && oversamplingButton.isVisible())
    {
        oversamplingButton.setVisible(false);
        oversamplingButton.setEnabled(false);
        oversamplingButton.repaint();
    }
}

// A band mutes when Alt and Ctrl are both held, the pointer is over or dragging either of its
// knobs, and at least one of its two entries is still active. Both entries, looked up by knob
// name, are then set inactive, and both knobs are dimmed and disabled.
void PluginGUI::muteBandOnHover(juce::Slider& frequencyKnob, juce::Slider& gainKnob)
{
    if (!bothAltAndCtrlDown())
        return;
    if (!isPointerOver(frequencyKnob) && !isPointerOver(gainKnob))
        return;
    if (!processor->isBandActive(frequencyKnob.getName()) && !processor->isBandActive(gainKnob.getName()))
        return;

    processor->setBandActive(frequencyKnob.getName(), 0);
    processor->setBandActive(gainKnob.getName(), 0);
    for (auto* knob : {&frequencyKnob, &gainKnob})
    {
        knob->setAlpha(0.5f);
        knob->setEnabled(false);
        knob->repaint();
    }
}

// A band is restored when neither Alt nor Ctrl is held and at least one of its entries is
// inactive. The pointer's position does not matter here, so releasing the keys anywhere brings
// every muted band back within one tick.
void PluginGUI::restoreBand(juce::Slider& frequencyKnob, juce::Slider& gainKnob)
{
    if (altOrCtrlDown())
        return;
    if (processor->isBandActive(frequencyKnob.getName()) && processor->isBandActive(gainKnob.getName()))
        return;

    processor->setBandActive(frequencyKnob.getName(), 1);
    processor->setBandActive(gainKnob.getName(), 1);
    for (auto* knob : {&frequencyKnob, &gainKnob})
    {
        knob->setAlpha(1.0f);
        knob->setEnabled(true);
        knob->repaint();
    }
}

// Stores the width and height as state properties. The raised flag lets the next info dump tick
// forward the change.
void PluginGUI::storeEditorSize()
{
    processor->setStateProperty(getWidth(), kWidthKey, kExtraTag);
    processor->setStateProperty(getHeight(), kHeightKey, kExtraTag);
    processor->stateChangedFlag = true;
}

//==============================================================================
float PluginGUI::inputFastLevelGetter() const
{
    // Channel 0 is the input side and channel 1 the output side, for both the fast and the held
    // level. The readout gets these getters as lambdas in the constructor.
    return processor->getFastLevel(0);
}

float PluginGUI::inputPeakLevelGetter() const
{
    return processor->getHeldLevel(0);
}

float PluginGUI::outputFastLevelGetter() const
{
    return processor->getFastLevel(1);
}

float PluginGUI::outputPeakLevelGetter() const
{
    return processor->getHeldLevel(1);
}
