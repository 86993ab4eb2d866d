#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The numeric level readout: the output level on the top line, the input level on the bottom line,
// each in dB with one decimal. Mode 0 shows the held peaks; mode 1 shows the fast RMS level plus
// 3 dB (a full-scale sine reads about 0 dB), which jumps up at once, holds its highest value for a
// second after the last rise and then glides down. A line turns red while its peak is at or above
// 0 dB. The readout polls its four sources every 50 ms; nothing pushes values to it.
class IOMeter : public juce::Component, public juce::MultiTimer
{
public:
    using LevelSource = std::function<float()>;

    static constexpr int pollTimerId = 0;
    static constexpr int inputHoldTimerId = 10;
    static constexpr int outputHoldTimerId = 11;
    static constexpr int pollIntervalMs = 50;
    static constexpr int holdMs = 1000;
    static constexpr float floorDb = -60.0f;
    static constexpr float ceilingDb = 12.0f;

    // Sources return dB. They are read on the message thread while the audio thread may write the
    // values behind them; a stale or torn value only shows for one tick.
    IOMeter(LevelSource inputLevelGetter, LevelSource inputPeakGetter, LevelSource outputLevelGetter,
            LevelSource outputPeakGetter);
    ~IOMeter() override;

    // Non-zero while the plug-in is bypassed: the readout falls to its floor.
    void setBypassed(int isBypassed) { bypassed = isBypassed; }
    int getBypassed() const { return bypassed; }
    // 0 shows the peaks, 1 the smoothed levels.
    void setDisplayMode(int mode) { displayMode = mode; }
    int getDisplayMode() const { return displayMode; }

    float getInputDisplay() const { return inputDisplay.getCurrentValue(); }
    float getOutputDisplay() const { return outputDisplay.getCurrentValue(); }
    float getInputPeak() const { return inputPeak; }
    float getOutputPeak() const { return outputPeak; }

    // What each line shows and in which colour.
    juce::String getInputText() const;
    juce::String getOutputText() const;
    juce::Colour getInputColour() const { return lineColour(inputPeak); }
    juce::Colour getOutputColour() const { return lineColour(outputPeak); }

    void paint(juce::Graphics& g) override;
    void timerCallback(int timerID) override;

private:
    struct Side
    {
        float& level;
        float& peak;
        juce::SmoothedValue<float>& display;
        int& holdOver;
        int holdTimerId;
    };

    void updateSide(const Side& side, const LevelSource& levelSource, const LevelSource& peakSource);
    void drawLine(juce::Graphics& g, const juce::String& text, juce::Colour colour,
                  juce::Rectangle<int> area) const;
    static float readSource(const LevelSource& source);
    static float clampLevel(float db);
    static juce::Colour lineColour(float peak);

    LevelSource inputLevelSource, inputPeakSource, outputLevelSource, outputPeakSource;
    int bypassed = 0;
    float inputLevel = -100.0f, outputLevel = -100.0f;
    juce::SmoothedValue<float> inputDisplay{floorDb}, outputDisplay{floorDb};
    int rampRate = 44100;
    int inputHoldOver = 1, outputHoldOver = 1;
    float inputPeak = floorDb, outputPeak = floorDb;
    int displayMode = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(IOMeter)
};
