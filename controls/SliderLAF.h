#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace LAFs
{
// The look of one rotary slider of the editor, and the click and label behaviour that comes with
// it. Mode 0 draws one frame of an embedded filmstrip chosen from the slider's position; mode 1 draws
// a two-by-two filter selector whose quadrants are clicked to choose (or, clicked again, switch off)
// a frequency. Output, bias and gain knobs get a value label below the knob that fades in on hover
// (output, bias) or on every change (gain, when flashing is on).
//
// Each slider has its own SliderLAF. At the first paint after construction or after
// setKnobGeometry the SliderLAF registers itself as the slider's value, mouse and key listener and
// stays registered while the slider lives: the owner must declare the SliderLAF as a member *before*
// its slider, so that the slider is destroyed first.
class SliderLAF : public juce::Component,
                  public juce::LookAndFeel_V4,
                  public juce::MultiTimer,
                  public juce::Label::Listener,
                  public juce::KeyListener,
                  public juce::Slider::Listener
{
public:
    static constexpr int fadeInTimerId = 0;
    static constexpr int fadeOutTimerId = 1;
    static constexpr int holdTimerId = 2;
    static constexpr int fadeInIntervalMs = 25;
    static constexpr int fadeOutIntervalMs = 50;
    static constexpr int holdIntervalMs = 1000;

    enum Quadrant
    {
        topLeft = 0,
        topRight,
        bottomLeft,
        bottomRight,
        numQuadrants
    };

    SliderLAF(int kind, int mode);
    ~SliderLAF() override;

    void loadFilmstrip(int kind);
    void loadButtonImages();

    // Called by the owner after every setBounds of the slider, with the slider's width and height;
    // image sizes and centre of 0 select an image of the control's size, centred.
    void setKnobGeometry(float width, float height, float imageWidth, float imageHeight, float centreX,
                         float centreY);

    // While bypassed a selector shows every tile unlit; clicks still choose.
    void setBypassFlag(bool bypassed);
    void disableOnDragStart();

    // Set by the owner after construction: whether the control has a value label at all, and
    // whether it flashes on value changes instead of showing on hover.
    void setShowValueLabel(bool shouldShow) { showValueLabel = shouldShow; }
    void setFlashValueLabel(bool shouldFlash) { flashValueLabel = shouldFlash; }
    bool getShowValueLabel() const { return showValueLabel; }
    bool getFlashValueLabel() const { return flashValueLabel; }

    int getKind() const { return kind; }
    int getMode() const { return mode; }
    int getFrameCount() const { return frameCount; }
    juce::Image getFrame(int index) const { return frames[index]; }
    juce::Rectangle<float> getImageArea() const { return imageArea; }
    juce::Label* getValueLabel() const { return valueLabel.getComponent(); }
    bool isQuadrantLit(int quadrant) const;
    // The selector rectangle of a quadrant in the control's coordinates; empty for knobs.
    juce::Rectangle<float> getQuadrantBounds(int quadrant) const;
    // The value a quadrant chooses, and the value that lights no quadrant (filter off).
    int getQuadrantValue(int quadrant) const;
    int getOffValue() const;

    // Mouse listener of the slider and its children (the value label).
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;

    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& sliderToDraw) override;
    juce::Label* createSliderTextBox(juce::Slider& sliderForLabel) override;
    juce::Slider::SliderLayout getSliderLayout(juce::Slider& sliderToLayOut) override;

    void fillTextEditorBackground(juce::Graphics& g, int width, int height,
                                  juce::TextEditor& editor) override;
    void drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;

    void timerCallback(int timerID) override;

    void labelTextChanged(juce::Label* labelThatHasChanged) override;
    void editorShown(juce::Label* label, juce::TextEditor& editor) override;
    void editorHidden(juce::Label* label, juce::TextEditor& editor) override;

    using juce::Component::keyPressed;
    bool keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent) override;

    void sliderValueChanged(juce::Slider* sliderThatChanged) override;

private:
    void wireTo(juce::Slider& sliderToWire);
    void updateImageArea();
    void drawFilmstrip(juce::Graphics& g, float proportion);
    void drawSelector(juce::Graphics& g, int value);
    int quadrantShowing(int value) const;
    int quadrantAt(juce::Point<int> position) const;
    void applyDragSettings();
    void clickSelector(const juce::MouseEvent& event);
    void showGainLabelOnPress();
    void startFadeIn();
    bool labelIsUsable() const;

    int mode;
    int kind;
    bool showValueLabel = true;
    int frameCount = 100;
    juce::Array<juce::Image> frames;
    juce::Rectangle<float> imageArea;
    float knobWidth = 90.0f, knobHeight = 90.0f;
    float imageWidth = 0.0f, imageHeight = 0.0f;
    float imageCentreX = 0.0f, imageCentreY = 0.0f;
    bool needsWiring = true;
    // Owned by the slider, which may replace it: safe pointers, never dangling.
    juce::Component::SafePointer<juce::Label> valueLabel;
    juce::Component::SafePointer<juce::Slider> slider;
    juce::Font valueFont{17.0f, juce::Font::plain};
    std::array<int, numQuadrants> quadrantLit{};
    std::array<juce::Array<juce::Image>, numQuadrants> quadrantImages;
    bool flashValueLabel = false;
    bool bypassFlag = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SliderLAF)
};
} // namespace LAFs
