#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace LAFs
{
// Draws one toggle button as a frame of an embedded image strip (frame 0 off, frame 1 on) and adds
// the click rules a plain button lacks: lighting up for a moment after a click (auto-release), a
// corner button that only takes clicks in its lower-right triangle, a blinking picture, a second
// picture set and a forced off look.
//
// The object is the button's look-and-feel, its mouse listener (to learn where the press was) and
// its button listener (to undo a click). It wires itself to the button at the first paint after
// construction or after setButtonGeometry, and it never unregisters while the button lives: the
// owner must declare the ButtonLAF as a member *before* its button, so that the button is
// destroyed first. A kind without a strip draws nothing and serves as an invisible click area.
class ButtonLAF : public juce::Component,
                  public juce::LookAndFeel_V4,
                  public juce::MultiTimer,
                  public juce::Button::Listener
{
public:
    static constexpr int releaseTimerId = 3;
    static constexpr int blinkTimerId = 4;
    static constexpr int blinkIntervalMs = 500;
    static constexpr int sizeCornerKind = 29;
    static constexpr int stateCopyKind = 20;

    ButtonLAF(int kind, bool blinkWhenOn, bool autoRelease);
    ~ButtonLAF() override;

    void loadImagesForKind(int kind);

    // Called by the owner after every setBounds of the button, with the button's width and height;
    // image sizes and centre of 0 select an image of the button's size, centred.
    void setButtonGeometry(float width, float height, float imageWidth, float imageHeight, float centreX,
                           float centreY);

    // -1 keeps the pictures; any other non-zero value shows the off picture whatever the state;
    // 0 restores the off and on pictures.
    void selectOnImage(int choice);

    // Only the state-copy strip has an alternate pair (frames 2 and 3); other kinds ignore it.
    void setAlternateImageSet(bool alternate);

    void setReleaseDelayMs(int milliseconds) { releaseDelayMs = milliseconds; }
    int getReleaseDelayMs() const { return releaseDelayMs; }

    int getKind() const { return kind; }
    const juce::Image& getOnImage() const { return onImage; }
    const juce::Image& getOffImage() const { return offImage; }
    juce::Image getFrame(int index) const { return frames[index]; }
    juce::Rectangle<float> getImageArea() const { return imageArea; }

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& toggle, bool shouldDrawButtonAsHighlighted,
                          bool shouldDrawButtonAsDown) override;

    void timerCallback(int timerID) override;
    void buttonClicked(juce::Button* clicked) override;

private:
    void wireTo(juce::Button& buttonToWire);
    void repaintAttachedButton();

    int kind;
    bool blinkPhase = true;
    bool blinkWhenOn;
    bool clickRejected = false;
    // Not owned. A safe pointer, so that a timer tick after the button's end touches nothing.
    juce::Component::SafePointer<juce::Button> button;
    bool autoRelease;
    int frameCount = 2;
    juce::Array<juce::Image> frames;
    juce::Image stripImage;
    juce::Image onImage;
    juce::Image offImage;
    juce::Rectangle<float> imageArea;
    float buttonWidth = 90.0f, buttonHeight = 90.0f;
    float imageWidth = 0.0f, imageHeight = 0.0f;
    float imageCentreX = 0.0f, imageCentreY = 0.0f;
    bool needsWiring = true;
    int releaseDelayMs = 300;
    int pressX = 100, pressY = 100;
    bool pressed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ButtonLAF)
};
} // namespace LAFs
