/*
 * Draws a rotary slider in one of two modes. Mode 0 shows the frame of a vertical filmstrip that
 * matches the slider's proportional position. Mode 1 draws the low-pass or high-pass selector as
 * four two-state tiles, at most one of them lit. It attaches itself to the slider at the first
 * paint after construction or after setKnobGeometry, becoming its listener, mouse listener and key
 * listener. A mouse press sets the drag behaviour and, on a selector, maps the press to a quadrant
 * and its value. Three timers fade the value label in, hold it and fade it out, driven by hovering
 * or, in flash mode, by presses and value changes.
 */
#include "controls/SliderLAF.h"

#include "BinaryData.h"

#include <cmath>

namespace LAFs
{
namespace
{
// Kinds that get special handling here; any other kind is drawn through the filmstrip table below.
constexpr int lowPassSelectorKind = 13;
constexpr int highPassSelectorKind = 14;
constexpr int outputKnobKind = 16;
constexpr int biasKnobKind = 17;
constexpr int gainKnobKind = 19;

// The selector columns are deliberately wider together than the control: the right column's
// tiles run past the right edge and are cut off there.
constexpr float narrowColumn = 0.4606f;
// Low-pass puts the narrow column on the left and high-pass puts it on the right; together the
// columns span about 1.036 of the width.
constexpr float wideColumn = 0.575757f;

struct Strip
{
    int kind;
    const char* data;
    int size;
    int frames;
};

// Frame count of each strip. A kind that is missing here keeps the frame count it already had.
const Strip filmstrips[] = {
    {outputKnobKind, BinaryData::KNB_OUTPUT_png, BinaryData::KNB_OUTPUT_pngSize, 141},
    {biasKnobKind, BinaryData::KNB_BIAS_png, BinaryData::KNB_BIAS_pngSize, 141},
    {18, BinaryData::KNB_EQ_freq_png, BinaryData::KNB_EQ_freq_pngSize, 7},
    {gainKnobKind, BinaryData::KNB_EQ_gain_png, BinaryData::KNB_EQ_gain_pngSize, 11},
    {24, BinaryData::BTN_toggle_switch_EQ_L_png, BinaryData::BTN_toggle_switch_EQ_L_pngSize, 2},
    {25, BinaryData::BTN_toggle_switch_EQ_H_png, BinaryData::BTN_toggle_switch_EQ_H_pngSize, 2},
    {26, BinaryData::BTN_toggle_switch_EQ_X_png, BinaryData::BTN_toggle_switch_EQ_X_pngSize, 3},
};

struct Tile
{
    const char* data;
    int size;
    int value;
};

// Per selector, the tiles in quadrant order: top-left, top-right, bottom-left, bottom-right.
const Tile lowPassTiles[] = {
    {BinaryData::BTN_filter_HI_15K_png, BinaryData::BTN_filter_HI_15K_pngSize, 3},
    {BinaryData::BTN_filter_HI_8K_png, BinaryData::BTN_filter_HI_8K_pngSize, 2},
    {BinaryData::BTN_filter_HI_3K_png, BinaryData::BTN_filter_HI_3K_pngSize, 1},
    {BinaryData::BTN_filter_HI_800_png, BinaryData::BTN_filter_HI_800_pngSize, 0},
};
// Each tile's value is the slider value its quadrant sets. Low-pass runs 3 to 0 with 4 as off;
// high-pass runs 1 to 4 with 0 as off, as in getOffValue.
const Tile highPassTiles[] = {
    {BinaryData::BTN_filter_LO_30_png, BinaryData::BTN_filter_LO_30_pngSize, 1},
    {BinaryData::BTN_filter_LO_50_png, BinaryData::BTN_filter_LO_50_pngSize, 2},
    {BinaryData::BTN_filter_LO_80_png, BinaryData::BTN_filter_LO_80_pngSize, 3},
    {BinaryData::BTN_filter_LO_120_png, BinaryData::BTN_filter_LO_120_pngSize, 4},
};

// Both arrays are indexed by quadrant number. Other kinds get null, which callers treat as having
// no tiles.
const Tile* tilesForKind(int kind)
{
    if (kind == lowPassSelectorKind)
        return lowPassTiles;
    if (kind == highPassSelectorKind)
        return highPassTiles;
    return nullptr;
}

bool isSelectorKind(int kind)
{
    return kind == lowPassSelectorKind || kind == highPassSelectorKind;
}

bool hasLargeLabel(int kind)
{
    return kind == outputKnobKind || kind == biasKnobKind || kind == gainKnobKind;
}

// Quadrants are painted and hit-tested from the bottom right to the top left.
constexpr std::array<int, SliderLAF::numQuadrants> quadrantOrder{
    SliderLAF::bottomRight, SliderLAF::bottomLeft, SliderLAF::topRight, SliderLAF::topLeft};
} // namespace

SliderLAF::SliderLAF(int kindToDraw, int drawingMode) : mode(drawingMode), kind(kindToDraw)
{
    loadFilmstrip(kind);
    // Returns at once for non-selector kinds, so knobs keep empty quadrant images.
    loadButtonImages();
}

SliderLAF::~SliderLAF()
{
    // Timers stop first so that no tick runs during destruction.
    for (int id : {fadeInTimerId, fadeOutTimerId, holdTimerId})
        stopTimer(id);

    // Only reached with the slider still alive when an owner broke the member order; unhook so the
    // slider is not left calling a deleted listener or drawing with a deleted look-and-feel.
    if (auto* stillAlive = slider.getComponent())
    {
        stillAlive->removeListener(this);
        stillAlive->removeMouseListener(this);
        stillAlive->removeKeyListener(this);
        // Only mode 1 installs the drag-start callback, which captures this.
        if (mode == 1)
            stillAlive->onDragStart = nullptr;
        if (&stillAlive->getLookAndFeel() == this)
            stillAlive->setLookAndFeel(nullptr);
    }
}

void SliderLAF::loadFilmstrip(int kindToLoad)
{
    juce::Image strip;
    for (const auto& candidate : filmstrips)
        if (candidate.kind == kindToLoad)
        {
            strip = juce::ImageCache::getFromMemory(candidate.data, candidate.size);
            frameCount = candidate.frames;
        }

    frames.clearQuick();
    // A 141-frame strip 14100 pixels tall gives 100-pixel frames. Without a match the strip is
    // invalid and every frame is an empty image.
    const int frameHeight = strip.getHeight() / frameCount;
    for (int i = 0; i < frameCount; ++i)
        frames.add(strip.isValid()
                       ? strip.getClippedImage({0, i * frameHeight, strip.getWidth(), frameHeight})
                       : juce::Image());
}

void SliderLAF::loadButtonImages()
{
    const auto* tiles = tilesForKind(kind);
    if (tiles == nullptr)
        return;

    for (int q = 0; q < numQuadrants; ++q)
    {
        const auto image = juce::ImageCache::getFromMemory(tiles[q].data, tiles[q].size);
        // Each tile stacks two halves: the top half is the unlit look and the bottom half the lit
        // one, matching index 0 or 1 in drawSelector.
        auto& pair = quadrantImages[static_cast<size_t>(q)];
        pair.clearQuick();
        const int half = image.getHeight() / 2;
        pair.add(image.isValid() ? image.getClippedImage({0, 0, image.getWidth(), half}) : juce::Image());
        pair.add(image.isValid() ? image.getClippedImage({0, half, image.getWidth(), half}) : juce::Image());
    }
}

void SliderLAF::setKnobGeometry(float width, float height, float newImageWidth, float newImageHeight,
                                float centreX, float centreY)
{
    knobWidth = width;
    knobHeight = height;
    // Unlike the button, each dimension falls back to the control's size on its own.
    imageWidth = newImageWidth > 0.0f ? newImageWidth : width;
    imageHeight = newImageHeight > 0.0f ? newImageHeight : height;
    imageCentreX = centreX > 0.0f ? centreX : width * 0.5f;
    imageCentreY = centreY > 0.0f ? centreY : height * 0.5f;
    needsWiring = true;
}

void SliderLAF::setBypassFlag(bool bypassed)
{
    bypassFlag = bypassed;
    // Kind 0 never repaints; other kinds repaint only once wired.
    if (kind != 0)
        if (auto* attached = slider.getComponent())
            attached->repaint();
}

void SliderLAF::disableOnDragStart()
{
    if (kind != 0)
        if (auto* attached = slider.getComponent())
            attached->setEnabled(false);
}

bool SliderLAF::isQuadrantLit(int quadrant) const
{
    // Reports what the last paint or click stored; quadrants out of range count as unlit.
    return juce::isPositiveAndBelow(quadrant, static_cast<int>(numQuadrants)) &&
           quadrantLit[static_cast<size_t>(quadrant)] == 1;
}

juce::Rectangle<float> SliderLAF::getQuadrantBounds(int quadrant) const
{
    if (!isSelectorKind(kind) || !juce::isPositiveAndBelow(quadrant, static_cast<int>(numQuadrants)))
        return {};

    // A low-pass control 100 wide and 60 high gives a top-right quadrant of {46.06, 0, 57.58, 30},
    // which ends at 103.64, past the edge.
    const float leftWidth = (kind == lowPassSelectorKind ? narrowColumn : wideColumn) * knobWidth;
    const float rightWidth = (kind == lowPassSelectorKind ? wideColumn : narrowColumn) * knobWidth;
    const float rowHeight = 0.5f * knobHeight;
    const bool right = quadrant == topRight || quadrant == bottomRight;
    const bool bottom = quadrant == bottomLeft || quadrant == bottomRight;
    return {right ? leftWidth : 0.0f, bottom ? rowHeight : 0.0f, right ? rightWidth : leftWidth, rowHeight};
}

int SliderLAF::getQuadrantValue(int quadrant) const
{
    const auto* tiles = tilesForKind(kind);
    if (tiles == nullptr || !juce::isPositiveAndBelow(quadrant, static_cast<int>(numQuadrants)))
        return getOffValue();
    return tiles[quadrant].value;
}

int SliderLAF::getOffValue() const
{
    // Low-pass takes 4 as off because its tiles use 0 to 3; high-pass tiles use 1 to 4, leaving 0
    // free.
    return kind == lowPassSelectorKind ? 4 : 0;
}

int SliderLAF::quadrantShowing(int value) const
{
    // -1 means no tile is lit: the value is the off value, the kind is a knob, or no tile holds
    // the value, such as 5 on low-pass.
    if (!isSelectorKind(kind) || value == getOffValue())
        return -1;

    for (int q = 0; q < numQuadrants; ++q)
        if (getQuadrantValue(q) == value)
            return q;
    return -1;
}

int SliderLAF::quadrantAt(juce::Point<int> position) const
{
    const auto point = position.toFloat();
    // Walks bottom-right first; the rectangles only touch, so the first hit is the only hit.
    for (int q : quadrantOrder)
    {
        // Half-open on every side, so a press on a border belongs to the right or lower quadrant.
        const auto area = getQuadrantBounds(q);
        if (point.x >= area.getX() && point.x < area.getRight() && point.y >= area.getY() &&
            point.y < area.getBottom())
            return q;
    }
    return -1;
}

void SliderLAF::drawRotarySlider(juce::Graphics& g, int, int, int, int, float sliderPosProportional, float,
                                 float, juce::Slider& sliderToDraw)
{
    if (needsWiring)
        wireTo(sliderToDraw);

    updateImageArea();

    if (mode == 0)
        drawFilmstrip(g, sliderPosProportional);
    else if (isSelectorKind(kind))
    {
        const double value = sliderToDraw.getValue();
        // The value is clamped to -1..5 and truncated, so 2.7 gives 2. NaN and infinity give -1,
        // which lights nothing.
        drawSelector(g, std::isfinite(value) ? static_cast<int>(juce::jlimit(-1.0, 5.0, value)) : -1);
    }
}

void SliderLAF::wireTo(juce::Slider& sliderToWire)
{
    slider = &sliderToWire;
    // None of these registers a listener twice.
    sliderToWire.addListener(this);
    sliderToWire.addMouseListener(this, true);
    sliderToWire.addKeyListener(this);

    // Mode 1 disables the slider once its own drag starts and hides the value label.
    if (mode == 1)
    {
        // The slider starts its own drag on the first press; from then on only the quadrant
        // clicks choose a value.
        sliderToWire.onDragStart = [this] { disableOnDragStart(); };
        if (showValueLabel)
            if (auto* label = valueLabel.getComponent())
                label->setVisible(false);
    }
    else
    {
        // Other sliders get a text box below only when showValueLabel is set; getSliderLayout
        // overrides its bounds.
        sliderToWire.setTextBoxStyle(showValueLabel ? juce::Slider::TextBoxBelow : juce::Slider::NoTextBox,
                                     false, static_cast<int>(knobWidth),
                                     static_cast<int>(knobHeight * 0.01f));
    }

    if (showValueLabel)
        if (auto* label = valueLabel.getComponent())
        {
            // The label starts fully transparent and is made visible only by the fade timers.
            label->setAlpha(0.0f);
            // The slider makes a new label click-editable; an invisible one must not open its
            // editor before the first fade tick decides.
            label->setEditable(false, false, false);
        }

    needsWiring = false;
}

void SliderLAF::updateImageArea()
{
    const auto& first = frames[0];
    const float w = imageWidth;
    // The height follows the first frame's aspect ratio: a 100 by 120 frame drawn 80 wide gets 96
    // high.
    const float h = first.isValid()
                        ? w * (static_cast<float>(first.getHeight()) / static_cast<float>(first.getWidth()))
                        : 0.0f;

    // When any geometry value is set, the image is centred on the stored point. Otherwise it sits
    // at the origin, and with imageWidth 0 its area is empty and nothing draws.
    if (imageCentreX > 0.0f || imageCentreY > 0.0f || imageWidth > 0.0f || imageHeight > 0.0f)
    {
        // The output, bias and gain images sit high in their controls, leaving room for the label.
        const float lift = (kind == outputKnobKind || kind == biasKnobKind) ? 0.74f
                           : kind == gainKnobKind                           ? 0.75f
                                                                            : 1.0f;
        imageArea = {imageCentreX - w / 2.0f, lift * imageCentreY - h / 2.0f, w, h};
    }
    else
    {
        imageArea = {0.0f, 0.0f, w, h};
    }
}

void SliderLAF::drawFilmstrip(juce::Graphics& g, float proportion)
{
    // With 141 frames, proportion 0.5 gives position 70 and so frame 70. The bounds of -0.5 and
    // count − 0.5 are the positions that round into frames 0 to 140.
    const float position = static_cast<float>(frameCount - 1) * proportion;
    // A position outside the strip (a value outside the range, or not a number) draws nothing.
    if (!(position > -0.5f && position < static_cast<float>(frameCount) - 0.5f))
        return;

    const auto& frame = frames[static_cast<int>(std::round(position))];
    if (frame.isValid() && !imageArea.isEmpty())
        g.drawImage(frame, imageArea, juce::RectanglePlacement::stretchToFit);
}

void SliderLAF::drawSelector(juce::Graphics& g, int value)
{
    const int lit = quadrantShowing(value);

    for (int q : quadrantOrder)
    {
        const auto& pair = quadrantImages[static_cast<size_t>(q)];
        // Bypass shows every tile unlit without changing the slider's value.
        const auto& tile = pair[(q == lit && !bypassFlag) ? 1 : 0];
        const auto area = getQuadrantBounds(q);
        if (tile.isValid() && !area.isEmpty())
            g.drawImage(tile, area, juce::RectanglePlacement::stretchToFit);
    }

    // The lit flags follow what was just painted, so a click on the lit tile then switches the
    // selector off.
    for (int q = 0; q < numQuadrants; ++q)
        quadrantLit[static_cast<size_t>(q)] = q == lit ? 1 : 0;
}

juce::Label* SliderLAF::createSliderTextBox(juce::Slider& sliderForLabel)
{
    // The V2 base builds the label. Keeping it in a SafePointer lets the fade timers reach it and
    // notice when the slider deletes it.
    auto* label = juce::LookAndFeel_V2::createSliderTextBox(sliderForLabel);
    valueLabel = label;
    label->setJustificationType(juce::Justification::centred);
    // The font scales with the knob width: a 100-wide output knob gets 26-pixel text, while other
    // kinds get 16.
    valueFont.setHeight((hasLargeLabel(kind) ? 0.26f : 0.16f) * knobWidth);
    label->setFont(valueFont);
    label->setColour(juce::Label::textColourId, juce::Colour(0xffffffff));
    label->setColour(juce::Label::textWhenEditingColourId, juce::Colour(0xffffffff));
    label->setColour(juce::Label::backgroundColourId, juce::Colour(0x99000000));
    label->setColour(juce::Label::backgroundWhenEditingColourId, juce::Colour(0xff000000));
    label->setColour(juce::Label::outlineColourId, juce::Colour(0x00000000));
    return label;
}

juce::Slider::SliderLayout SliderLAF::getSliderLayout(juce::Slider&)
{
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = {0, 0, static_cast<int>(knobWidth), static_cast<int>(knobHeight)};

    const bool large = hasLargeLabel(kind);
    const int w = static_cast<int>(large ? knobWidth : knobWidth * 0.7f);
    const int h = static_cast<int>(knobHeight * (large ? 0.235f : 0.14f));
    const int centreY = static_cast<int>(knobHeight * (large ? 0.89f : 0.92f));
    // A large label on a 100 by 100 knob is 100 by 23, centred at y 89, giving {0, 78, 100, 23}.
    layout.textBoxBounds = {static_cast<int>(knobWidth * 0.5f) - w / 2, centreY - h / 2, w, h};
    return layout;
}

void SliderLAF::fillTextEditorBackground(juce::Graphics&, int, int, juce::TextEditor& editor)
{
    if (editor.getJustificationType() != juce::Justification::centred)
        editor.setJustification(juce::Justification::centred);

    // Editor text is 95% of the label font height, narrowed to 95% width: a 26-pixel label font
    // gives 24.7.
    juce::Font font(valueFont.getHeight() * 0.95f);
    font.setHorizontalScale(0.95f);
    // Applying the font repaints the editor: only when it differs, or every paint would ask for
    // the next one.
    if (editor.getFont() != font)
        editor.applyFontToAllText(font);
}

// Empty, so the editor is drawn without an outline.
void SliderLAF::drawTextEditorOutline(juce::Graphics&, int, int, juce::TextEditor&) {}

void SliderLAF::mouseEnter(const juce::MouseEvent&)
{
    if (!flashValueLabel)
        startFadeIn();
}

void SliderLAF::mouseMove(const juce::MouseEvent&)
{
    // The running-timer check keeps each move from resetting the fade-in interval. Once the label
    // is fully shown the timer has stopped, so a move restarts it, and a label that is fading out
    // comes back.
    if (!flashValueLabel && !isTimerRunning(fadeInTimerId))
        startFadeIn();
}

void SliderLAF::mouseExit(const juce::MouseEvent&)
{
    if (flashValueLabel)
        return;
    // Fading out waits for the hold tick, which checks whether the mouse has really left both the
    // slider and the label.
    startTimer(holdTimerId, holdIntervalMs);
}

void SliderLAF::mouseDown(const juce::MouseEvent& event)
{
    // Presses are ignored before wiring and for kind 0.
    if (slider == nullptr || kind == 0)
        return;

    applyDragSettings();

    if (mode == 1 && isSelectorKind(kind))
        clickSelector(event);
    else if (kind == gainKnobKind)
        showGainLabelOnPress();
}

void SliderLAF::applyDragSettings()
{
    const auto mods = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::Flags swapModifier;
    // Ctrl toggles fine dragging during a left-button drag, and the right button itself does so
    // during a right-button drag; any other button leaves the settings alone.
    if (mods.isLeftButtonDown())
        swapModifier = juce::ModifierKeys::ctrlModifier;
    else if (mods.isRightButtonDown())
        swapModifier = juce::ModifierKeys::rightButtonModifier;
    else
        return;

    // Fine (velocity) dragging only where a pixel of drag is worth less than a step of the value:
    // a stepped knob or switch always drags absolutely, step by step. JUCE's rotary sliders do not
    // make this check themselves.
    const double range = slider->getMaximum() - slider->getMinimum();
    const double dragPixels = juce::jmax(1, slider->getMouseDragSensitivity());
    // A range of 0 to 10 with interval 1 and sensitivity 250 gives 0.04, below 1, so fine dragging
    // is off. A continuous range with interval 0 always allows it.
    const bool fineDragAllowed = range / dragPixels >= slider->getInterval();

    // The last two arguments decide whether the modifier may switch into velocity mode and which
    // modifier does it.
    slider->setVelocityModeParameters(0.01, 0, 0.1, fineDragAllowed, swapModifier);
}

void SliderLAF::clickSelector(const juce::MouseEvent& event)
{
    // The press is taken relative to the slider and rounded to whole pixels before hit-testing.
    const auto position = event.getEventRelativeTo(slider.getComponent()).getMouseDownPosition();
    const int q = quadrantAt(position.roundToInt());
    if (q < 0)
        return;

    auto& lit = quadrantLit[static_cast<size_t>(q)];
    // For low-pass, a click on an unlit top-left tile sets 3 and lights it; a second click sets 4
    // (off) and clears it.
    const int value = lit == 1 ? getOffValue() : getQuadrantValue(q);
    // Listeners are notified after this handler returns; the lit flags below are set before then.
    slider->setValue(value, juce::sendNotificationAsync);

    for (auto& other : quadrantLit)
        if (&other != &lit)
            other = 0;
    lit = lit == 1 ? 0 : 1;
}

void SliderLAF::showGainLabelOnPress()
{
    // Refreshes the label text before it is shown.
    slider->updateText();
    if (!flashValueLabel || !showValueLabel)
        return;

    if (auto* label = valueLabel.getComponent())
        label->setAlpha(1.0f);
    // With alpha already at 1, the next fade-in tick ends the fade at once and starts the hold.
    startFadeIn();
}

void SliderLAF::startFadeIn()
{
    // Cancels any fade-out, so the label brightens from its current alpha.
    stopTimer(fadeOutTimerId);
    startTimer(fadeInTimerId, fadeInIntervalMs);
}

bool SliderLAF::labelIsUsable() const
{
    return slider != nullptr && kind != 0 && showValueLabel && valueLabel != nullptr;
}

void SliderLAF::timerCallback(int timerID)
{
    // Timers do nothing until the slider and label exist and the label is wanted.
    if (!labelIsUsable())
        return;

    auto& label = *valueLabel;
    const float alpha = label.getAlpha();
    // A label that can hardly be seen must not open its editor on a click.
    label.setEditable(alpha >= 0.01f, false, false);

    if (timerID == fadeInTimerId)
    {
        // Rises in steps of 0.2, so the label is fully shown after about five ticks.
        label.setAlpha(alpha + 0.2f);
        if (label.getAlpha() >= 1.0f)
        {
            stopTimer(fadeInTimerId);
            if (flashValueLabel)
                startTimer(holdTimerId, holdIntervalMs);
        }
    }
    else if (timerID == holdTimerId)
    {
        // In flash mode the hold always ends on its first tick. Otherwise it keeps waiting while
        // the mouse is over either part or the label is being edited.
        const bool inUse =
            slider->isMouseOverOrDragging() || label.isMouseOverOrDragging() || label.isBeingEdited();
        if (flashValueLabel || !inUse)
        {
            stopTimer(holdTimerId);
            startTimer(fadeOutTimerId, fadeOutIntervalMs);
        }
    }
    else if (timerID == fadeOutTimerId)
    {
        // Fades in steps of 0.1, twice as slowly as it appears.
        label.setAlpha(alpha - 0.1f);
        if (label.getAlpha() <= 0.0f)
        {
            stopTimer(fadeOutTimerId);
            // Closes any open editor and discards its unsaved text once the label is invisible.
            label.hideEditor(true);
        }
    }
}

// Empty label listener callbacks.
void SliderLAF::labelTextChanged(juce::Label*) {}
void SliderLAF::editorShown(juce::Label*, juce::TextEditor&) {}
void SliderLAF::editorHidden(juce::Label*, juce::TextEditor&) {}

bool SliderLAF::keyPressed(const juce::KeyPress&, juce::Component*)
{
    // Refreshes the framework's modifier state for the drag settings; the key itself is left to
    // the slider and its parents.
    juce::ModifierKeys::getCurrentModifiersRealtime();
    return false;
}

void SliderLAF::sliderValueChanged(juce::Slider*)
{
    // In flash mode every value change, from any source, shows the label, then holds it and fades
    // it through the timers.
    if (flashValueLabel)
        startFadeIn();
}
} // namespace LAFs
