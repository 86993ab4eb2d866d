/*
 * Loads an image strip by kind, cuts it into equal horizontal frames and paints the off or on
 * frame, stretched into an area centred on a chosen point. Presses are tracked from mouseDown to
 * mouseUp, with buttonClicked falling between them. This lets a corner button revert a click and
 * lets an auto-release button be switched back off by a timer. Two timers share the object: one
 * releases the button, the other alternates the on picture between frames 0 and 1 to blink. The
 * button pointer is set only by wireTo, which runs at the next paint after construction or after
 * setButtonGeometry.
 */
#include "controls/ButtonLAF.h"

#include "BinaryData.h"

namespace LAFs
{
namespace
{
// Searches the fixed table in order. A kind that is not listed, such as 0, gives an invalid image,
// which loadImagesForKind turns into empty frames, so nothing is drawn.
juce::Image stripForKind(int kind)
{
    struct Strip
    {
        int kind;
        const char* data;
        int size;
    };
    static const Strip strips[] = {
        {4, BinaryData::BTN_lamp_IN_png, BinaryData::BTN_lamp_IN_pngSize},
        {7, BinaryData::BTN_lamp_POL_png, BinaryData::BTN_lamp_POL_pngSize},
        {9, BinaryData::ICON_04_os_png, BinaryData::ICON_04_os_pngSize},
        {18, BinaryData::ICON_29_theme_png, BinaryData::ICON_29_theme_pngSize},
        {19, BinaryData::ICON_13_state_switch_png, BinaryData::ICON_13_state_switch_pngSize},
        {20, BinaryData::ICON_14_state_copy_png, BinaryData::ICON_14_state_copy_pngSize},
        {21, BinaryData::ICON_30_menu_png, BinaryData::ICON_30_menu_pngSize},
        {25, BinaryData::ICON_25_save_png, BinaryData::ICON_25_save_pngSize},
        {26, BinaryData::ICON_26_save_as_png, BinaryData::ICON_26_save_as_pngSize},
        {27, BinaryData::ICON_27_previous_png, BinaryData::ICON_27_previous_pngSize},
        {28, BinaryData::ICON_28_next_png, BinaryData::ICON_28_next_pngSize},
        {29, BinaryData::S_button_png, BinaryData::S_button_pngSize},
        {48, BinaryData::BTN_meter_mode_IN_png, BinaryData::BTN_meter_mode_IN_pngSize},
        {49, BinaryData::BTN_meter_mode_OUT_png, BinaryData::BTN_meter_mode_OUT_pngSize},
        {50, BinaryData::ICON_21_smoothing_png, BinaryData::ICON_21_smoothing_pngSize},
    };

    for (const auto& strip : strips)
        if (strip.kind == kind)
            return juce::ImageCache::getFromMemory(strip.data, strip.size);

    return {};
}
} // namespace

ButtonLAF::ButtonLAF(int kindToDraw, bool shouldBlinkWhenOn, bool shouldAutoRelease)
    : kind(kindToDraw), blinkWhenOn(shouldBlinkWhenOn), autoRelease(shouldAutoRelease)
{
    loadImagesForKind(kind);
}

ButtonLAF::~ButtonLAF()
{
    // Timers are stopped first so that no tick reaches fields while the object is being destroyed.
    stopTimer(releaseTimerId);
    stopTimer(blinkTimerId);

    // Only reached with the button still alive when an owner broke the member order; unhook so the
    // button is not left calling a deleted listener or drawing with a deleted look-and-feel.
    if (auto* stillAlive = button.getComponent())
    {
        stillAlive->removeMouseListener(this);
        stillAlive->removeListener(this);
        if (&stillAlive->getLookAndFeel() == this)
            stillAlive->setLookAndFeel(nullptr);
    }
}

void ButtonLAF::loadImagesForKind(int kindToLoad)
{
    stripImage = stripForKind(kindToLoad);
    if (kindToLoad == stateCopyKind)
        frameCount = 4;

    frames.clearQuick();
    // The frame height is the strip height divided by the frame count, rounded down. A 180-pixel
    // strip of 2 frames gives 90-pixel frames; the four-frame state-copy strip gives 45.
    const int frameHeight = stripImage.isValid() ? stripImage.getHeight() / frameCount : 0;
    for (int i = 0; i < frameCount; ++i)
        frames.add(stripImage.isValid()
                       ? stripImage.getClippedImage({0, i * frameHeight, stripImage.getWidth(), frameHeight})
                       : juce::Image());

    offImage = frames[0];
    onImage = frames[1];
    // -1 keeps the pair just chosen and only repaints the attached button, if any.
    selectOnImage(-1);
}

void ButtonLAF::setButtonGeometry(float width, float height, float newImageWidth, float newImageHeight,
                                  float centreX, float centreY)
{
    buttonWidth = width;
    buttonHeight = height;
    // A centre of 0 or less means the middle: a 60 by 40 button with centre 0,0 has its image
    // centred at 30,20.
    imageCentreX = centreX > 0.0f ? centreX : width / 2.0f;
    imageCentreY = centreY > 0.0f ? centreY : height / 2.0f;

    // Only the width decides whether a custom image size applies; a height given with width 0 is
    // ignored.
    if (newImageWidth > 0.0f)
    {
        imageWidth = newImageWidth;
        imageHeight = newImageHeight;
    }
    else
    {
        imageWidth = width;
        imageHeight = height;
    }

    // Makes the next paint run wireTo again; adding a listener that is already registered has no
    // effect.
    needsWiring = true;
}

void ButtonLAF::selectOnImage(int choice)
{
    if (choice == 0)
    {
        offImage = frames[0];
        onImage = frames[1];
    }
    else if (choice != -1)
    {
        offImage = frames[0];
        onImage = frames[0];
    }

    repaintAttachedButton();
}

void ButtonLAF::setAlternateImageSet(bool alternate)
{
    // Only the state-copy kind loads four frames. Unlike selectOnImage, this does not repaint, so
    // the change shows at the button's next paint.
    if (kind != stateCopyKind)
        return;

    offImage = frames[alternate ? 2 : 0];
    onImage = frames[alternate ? 3 : 1];
}

void ButtonLAF::mouseDown(const juce::MouseEvent& event)
{
    pressed = true;
    const auto position = event.getMouseDownPosition();
    pressX = juce::roundToInt(position.x);
    pressY = juce::roundToInt(position.y);
}

void ButtonLAF::mouseUp(const juce::MouseEvent&)
{
    // The button's click, if any, ran before this; a press that ended without one must not be
    // taken for the mouse press of a later click from the keyboard or from code.
    pressed = false;

    if (autoRelease)
    {
        // A click that the corner kind rejected starts no release, and the flag is cleared so the
        // next press starts fresh.
        if (!clickRejected)
            startTimer(releaseTimerId, releaseDelayMs);
        clickRejected = false;
    }

    if (blinkWhenOn)
    {
        // Blinking restarts at each mouse-up: the first tick shows frame 0 and the second brings
        // frame 1 back.
        blinkPhase = true;
        startTimer(blinkTimerId, blinkIntervalMs);
    }
}

void ButtonLAF::drawToggleButton(juce::Graphics& g, juce::ToggleButton& toggle, bool, bool)
{
    if (needsWiring)
        wireTo(toggle);

    // Rebuilt at every paint from the stored centre and size. A 90 by 90 image centred at 45,45
    // gives the area {0, 0, 90, 90}.
    imageArea = {imageCentreX - imageWidth / 2.0f, imageCentreY - imageHeight / 2.0f, imageWidth,
                 imageHeight};

    const auto& image = toggle.getToggleState() ? onImage : offImage;
    if (image.isValid() && !imageArea.isEmpty())
        g.drawImage(image, imageArea, juce::RectanglePlacement::stretchToFit);
}

void ButtonLAF::wireTo(juce::Button& buttonToWire)
{
    button = &buttonToWire;
    // Adding twice is harmless: both lists ignore a listener they already hold.
    buttonToWire.addMouseListener(this, true);
    buttonToWire.addListener(this);
    needsWiring = false;
}

void ButtonLAF::buttonClicked(juce::Button* clicked)
{
    // Without a press on this button the click came from code or the keyboard: never undone.
    if (!pressed)
        return;

    // Rejects presses in the upper-left triangle, where x + y is below the height. With height 90,
    // a press at 20,30 sums to 50 and the toggle is flipped back silently; a press at 60,50 sums
    // to 110 and the click stands.
    if (kind == sizeCornerKind && clicked != nullptr && buttonHeight > static_cast<float>(pressX + pressY))
    {
        clicked->setToggleState(!clicked->getToggleState(), juce::dontSendNotification);
        clickRejected = true;
    }

    // Cleared here as well as in mouseUp, so one press can reject at most one click.
    pressed = false;
}

void ButtonLAF::timerCallback(int timerID)
{
    // The release timer acts once: on its first tick it turns the button off without notifying
    // listeners, then stops.
    if (timerID == releaseTimerId)
    {
        if (auto* attached = button.getComponent())
            attached->setToggleState(false, juce::dontSendNotification);
        stopTimer(releaseTimerId);
    }
    else if (timerID == blinkTimerId)
    {
        onImage = frames[blinkPhase ? 0 : 1];
        blinkPhase = !blinkPhase;
        repaintAttachedButton();
    }
}

void ButtonLAF::repaintAttachedButton()
{
    // Kind 0 is never repainted from here.
    if (kind == 0)
        return;

    if (auto* attached = button.getComponent())
        attached->repaint();
}
} // namespace LAFs
