/*
 * Turns four polled dB sources into two text lines. A 50 ms poll timer passes each side through
 * updateSide, which clamps the values, moves the smoothed display and restarts that side's hold
 * timer on every rise. paint then draws whichever value the display mode picks. Each side has its
 * own hold timer, and its expiry only sets that side's holdOver flag; later poll ticks apply falls
 * only while that flag is 1.
 */
#include "editor/IOMeter.h"

#include <cmath>

namespace
{
// The display ramp is 220 steps long (5 ms at 44.1 kHz, as a count of skip steps, not samples): a
// rise skips past its end, a fall moves 20 steps (1/11 of the way) per tick.
constexpr double rampSeconds = 0.005;
constexpr int riseSkip = 300;
constexpr int fallSkip = 20;
constexpr float rmsToReadingDb = 3.0f;
constexpr float bypassedLevelDb = -100.0f;
} // namespace

IOMeter::IOMeter(LevelSource inputLevelGetter, LevelSource inputPeakGetter, LevelSource outputLevelGetter,
                 LevelSource outputPeakGetter)
    : inputLevelSource(std::move(inputLevelGetter)), inputPeakSource(std::move(inputPeakGetter)),
      outputLevelSource(std::move(outputLevelGetter)), outputPeakSource(std::move(outputPeakGetter))
{
    // With a rate of 44100 and 5 ms, each SmoothedValue ramps over 220 steps, and the skip counts
    // are measured against that length.
    inputDisplay.reset(rampRate, rampSeconds);
    outputDisplay.reset(rampRate, rampSeconds);
    startTimer(pollTimerId, pollIntervalMs);
}

IOMeter::~IOMeter()
{
    for (int id : {pollTimerId, inputHoldTimerId, outputHoldTimerId})
        stopTimer(id);
}

float IOMeter::readSource(const LevelSource& source)
{
    // A missing source reads as silence rather than throwing out of a timer callback.
    return source ? source() : bypassedLevelDb;
}

float IOMeter::clampLevel(float db)
{
    // NaN would pass through jlimit unchanged, so it is mapped to the floor first. Otherwise 15 dB
    // reads 12 and -80 dB reads -60.
    if (std::isnan(db))
        return floorDb;
    return juce::jlimit(floorDb, ceilingDb, db);
}

juce::Colour IOMeter::lineColour(float peak)
{
    return peak >= 0.0f ? juce::Colour(0xffff0000) : juce::Colour(0xffffffff);
}

void IOMeter::timerCallback(int timerID)
{
    if (timerID == pollTimerId)
    {
        updateSide({inputLevel, inputPeak, inputDisplay, inputHoldOver, inputHoldTimerId}, inputLevelSource,
                   inputPeakSource);
        updateSide({outputLevel, outputPeak, outputDisplay, outputHoldOver, outputHoldTimerId},
                   outputLevelSource, outputPeakSource);

        const int w = getWidth();
        const auto h = static_cast<float>(getHeight());
        // Each tick redraws only the two strips that hold the text lines, not the whole component.
        repaint(0, 0, w, static_cast<int>(0.16f * h));
        repaint(0, static_cast<int>(0.84f * h), w, static_cast<int>(0.2f * h));
    }
    else if (timerID == inputHoldTimerId)
    {
        stopTimer(inputHoldTimerId);
        inputHoldOver = 1;
    }
    else if (timerID == outputHoldTimerId)
    {
        stopTimer(outputHoldTimerId);
        outputHoldOver = 1;
    }
}

void IOMeter::updateSide(const Side& side, const LevelSource& levelSource, const LevelSource& peakSource)
{
    // While bypassed, the peak stays at the floor and the level at -100 dB, which the clamp below
    // raises to -60. The line then reads -60.0 and stays white.
    float peak = floorDb;
    if (bypassed != 0)
        side.level = bypassedLevelDb;
    else
    {
        side.level = readSource(levelSource) + rmsToReadingDb;
        peak = readSource(peakSource);
    }

    side.peak = clampLevel(peak);
    side.level = clampLevel(side.level);

    // A level equal to the display counts as a rise, so a steady level keeps restarting the hold
    // timer and the display never starts to fall. Calling startTimer on a running id restarts its
    // one-second count.
    if (side.level >= side.display.getCurrentValue())
    {
        side.display.setTargetValue(side.level);
        side.display.skip(riseSkip);
        side.holdOver = 0;
        startTimer(side.holdTimerId, holdMs);
    }
    else if (side.holdOver == 1)
    {
        // Each tick re-targets from the current value, so the steps shrink with the gap: from -10
        // dB toward -60 dB the display goes to about -14.5, then about -18.7.
        side.display.setTargetValue(side.level);
        side.display.skip(fallSkip);
    }
}

juce::String IOMeter::getInputText() const
{
    return juce::String(displayMode == 0 ? inputPeak : inputDisplay.getCurrentValue(), 1);
}

juce::String IOMeter::getOutputText() const
{
    return juce::String(displayMode == 0 ? outputPeak : outputDisplay.getCurrentValue(), 1);
}

void IOMeter::paint(juce::Graphics& g)
{
    const auto h = static_cast<float>(getHeight());
    const int w = getWidth();
    juce::Font font(0.15f * h);
    font.setHorizontalScale(0.8f);
    g.setFont(font);

    drawLine(g, getInputText(), getInputColour(),
             {0, static_cast<int>(0.85f * h), w, static_cast<int>(0.17f * h)});
    drawLine(g, getOutputText(), getOutputColour(), {0, 0, w, static_cast<int>(0.17f * h)});
}

void IOMeter::drawLine(juce::Graphics& g, const juce::String& text, juce::Colour colour,
                       juce::Rectangle<int> area) const
{
    g.setColour(colour);
    g.setOpacity(0.75f);
    g.drawFittedText(text, area, juce::Justification::centred, 1, 0.0f);
}
