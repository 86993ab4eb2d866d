#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/BandModel.h"
#include "dsp/DSPContext.h"
#include "dsp/DualTapDelayLine.h"
#include "dsp/Ferrox.h"
#include "dsp/GainRamp.h"
#include "dsp/HalfBandOversampler.h"
#include "dsp/HarmonicNetwork.h"
#include "dsp/MultiModeFilter.h"
#include "dsp/SaturationSection.h"
#include "dsp/SaturatorPair.h"
#include "presets/PresetFiles.h"
#include "processor/LevelMeters.h"
#include "processor/MessageThreadIdentity.h"
#include "processor/Vst3ComponentHandler.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class PluginProcessor : public juce::AudioProcessor,
                        public juce::AudioProcessorValueTreeState::Listener,
                        public juce::MultiTimer,
                        public juce::VST3ClientExtensions
{
    // Declared first so that it goes last: held while the members are destroyed (see the destructor).
    std::unique_ptr<juce::MessageManagerLock> destructionLock;

public:
    // Ids of the processor's timers. The preset panel runs the modified-marker timer while it
    // exists; the meter timers belong to the processor itself.
    static constexpr int modifiedMarkerTimerId = 0;
    static constexpr int meterRampTimerId = 7;
    static constexpr int heldMeterReleaseTimerIdChannel0 = 8;
    static constexpr int heldMeterReleaseTimerIdChannel1 = 9;

    PluginProcessor();
    ~PluginProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    // JUCE's VST3 wrapper, on the message thread, as it connects the processor to its controller.
    void setIComponentHandler(Steinberg::FUnknown* handler) override;

    // Settings that are no parameters, as EXTRA children of the state tree (tag kExtraTag).
    // Message thread (and the constructor); serialised with the host's state calls.
    void setStateProperty(const juce::var& value, const juce::String& key, const juce::String& tag);
    // The text "Invalid Tree!!" when the setting was never written.
    juce::var getStateProperty(const juce::String& key, const juce::String& tag) const;

    // Called on whichever thread changed the parameter (host automation, editor, state restore),
    // the audio thread included: the value is stored at once, and the DSP settings follow without
    // that thread ever waiting for another one (see applyPendingChanges).
    void parameterChanged(const juce::String& parameterID, float newValue) override;

    // The editor's band mute (message thread). A band knob ID switches its whole band off (flag 0,
    // the band passes at unity) or back on with its current parameters; any other ID does nothing.
    void setBandActive(const juce::String& parameterID, int flag);
    bool isBandActive(const juce::String& parameterID) const;

    void timerCallback(int timerID) override;

    // The processor's timers start and stop through these (they hide the MultiTimer ones), so that
    // whether the modified-marker timer runs can be read by a parameter change on any thread, the
    // audio thread included, without taking the timer list's lock.
    void startTimer(int timerID, int intervalInMilliseconds);
    void stopTimer(int timerID);

    // Message thread: the constructor, and the editor before it shows the About overlay.
    void updateInfoStrings();

    // Level readout, any thread: which 0 is the input, 1 the output. A stereo value is the mean
    // of the two channels' dB values.
    float getFastLevel(int which) const;
    float getHeldLevel(int which) const;

    // Every parameter ID in layout order (the host's parameter order).
    juce::StringArray parameterIds;

    // Parameter values. They are the parameters' defaults when the layout is built, then hold
    // the current unnormalised values (all but infoDumpValue) for the audio thread to read.
    std::atomic<float> infoDumpValue{0.0f};
    std::atomic<float> bypassValue{0.0f};
    std::atomic<float> polarityValue{0.0f};
    std::atomic<float> lpfValue{4.0f};
    std::atomic<float> hpfValue{0.0f};
    std::atomic<float> lowShapeValue{1.0f};
    std::atomic<float> highShapeValue{1.0f};
    std::atomic<float> lowFreqValue{0.0f};
    std::atomic<float> lowMidFreqValue{0.0f};
    std::atomic<float> midHighFreqValue{0.0f};
    std::atomic<float> highFreqValue{0.0f};
    std::atomic<float> lowGainValue{0.0f};
    std::atomic<float> lowMidGainValue{0.0f};
    std::atomic<float> midHighGainValue{0.0f};
    std::atomic<float> highGainValue{0.0f};
    std::atomic<float> eqMultValue{2.0f};
    std::atomic<float> biasValue{0.0f};
    std::atomic<float> outputValue{0.0f};
    std::atomic<float> osSwitchValue{1.0f};
    std::atomic<float> txEmuTypeValue{3.0f};
    std::atomic<float> txEmuValue{0.0f};
    std::atomic<float> boostEngineValue{0.0f};

    // Band mute flags, one per band knob in the order L, LM, MH, H frequency, then L, LM, MH, H gain.
    std::array<std::atomic<int>, 8> bandActive{1, 1, 1, 1, 1, 1, 1, 1};

    // Shown by the About overlay.
    juce::String wrapperTypeName;
    juce::String osName;

    // The preset store: its folder (invalid when the machine has no documents folder, which
    // turns the store off) and the preset files in list order, position = preset index.
    juce::File presetsFolder = PresetFiles::getPresetsFolder();
    juce::Array<juce::File> presetFiles;

    // Written by parameterChanged on any thread, read and cleared on the message thread.
    std::atomic<bool> pendingModified{false};
    std::atomic<bool> modifiedMarkerTimerRunning{false};

    // A/B compare: the two state blocks and which one is live (1 on, 0 off). Kept here so a
    // comparison survives closing and reopening the editor.
    juce::MemoryBlock stateOn;
    juce::MemoryBlock stateOff;
    int abState = 0;

    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState valueTreeState;

    // Set by the editor when it changed a setting that is no parameter, so that the host can be
    // made to mark its project modified.
    std::atomic<bool> stateChangedFlag{false};

    double currentSampleRate = 44100.0;
    int currentBlockSize = 512;
    int currentNumChannels = 2;

    // stepToQ of the current EQ multiplier step; the band gain texts scale by it, so it is read
    // from whichever thread asks for a text.
    std::atomic<float> eqMultiplier{1.0f};

    //==============================================================================
    // The signal chain. Its stages are prepared only under the callback lock (prepareToPlay and
    // the OS switch), which the plug-in wrappers hold around every processBlock; parameter changes
    // reach the audio thread through atomics and whole published coefficient sets.
    std::unique_ptr<DualTapDelayLine> dryDelay;
    DSPContext dspContext;
    std::unique_ptr<juce::dsp::StateVariableTPTFilter<double>> highPassFilter;
    std::unique_ptr<juce::dsp::StateVariableTPTFilter<double>> lowPassFilter;
    BandModel<double> lowBand{"LBand"};
    BandModel<double> lowMidBand{"LMBand"};
    BandModel<double> midHighBand{"MHBand"};
    BandModel<double> highBand{"HBand"};
    // Gives bit for bit the samples of juce::dsp::Oversampling<double> with one 2x half-band
    // equiripple stage at maximum quality, in a fraction of the time.
    std::unique_ptr<HalfBandOversampler> bandOversampler;
    std::unique_ptr<GainRamp> outputGain = std::make_unique<GainRamp>();
    std::unique_ptr<GainRamp> biasPreGain = std::make_unique<GainRamp>(GainRamp::Glide::geometric);
    std::unique_ptr<GainRamp> biasPostGain = std::make_unique<GainRamp>(GainRamp::Glide::geometric);
    BandModel<double> txtrModel{"TXTR"};
    BandModel<double> txhpModel{"TXHP"};
    SaturatorPair saturatorPair{&dspContext};
    HarmonicNetwork harmonicNetwork{&dspContext};
    std::unique_ptr<Ferrox> biasSaturator = std::make_unique<Ferrox>(&dspContext);
    MultiModeFilter filterSection;

private:
    using ValueToText = std::function<juce::String(float value, int maximumLength)>;
    using TextToValue = std::function<float(const juce::String& text)>;

    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    void addFloatParameter(juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                           const juce::String& id, const juce::String& name, float minimum, float maximum,
                           float interval, float skew, const std::atomic<float>& value,
                           ValueToText valueToText, TextToValue textToValue);

    // Guards the state tree between the host's thread (get/setStateInformation) and the
    // message thread (EXTRA settings); the audio thread never takes it.
    mutable juce::CriticalSection stateTreeLock;

    void repairParameterValues(juce::ValueTree& tree) const;

    void buildDspChain();
    void runChainUnheard(const juce::AudioBuffer<double>& buffer);
    void processChain(juce::AudioBuffer<double>& buffer);
    void processBandsOversampled(juce::AudioBuffer<double>& buffer);
    void processHostBlock(juce::AudioBuffer<float>& buffer, bool bypassed);
    // The dry path while bypassed, else the dry ring and the chain; processHostBlock measures the meters'
    // levels around it, in its conversions in and out.
    void processDoubleBlock(juce::AudioBuffer<double>& buffer, bool bypassed);
    void applyPendingFilterSettings() noexcept;
    static void runFilterIfOn(juce::dsp::StateVariableTPTFilter<double>& filter, bool on, bool& running,
                              const juce::dsp::ProcessContextReplacing<double>& context) noexcept;
    bool bandsShouldBeOversampled() const;
    void updateLatency();
    enum class LatencyReport
    {
        fromAnyThread,
        fromMessageThreadOnly
    };
    void reportLatencyIfChanged(LatencyReport where);
    // Message thread: tells the host to read the parameters' texts again after EQ Mult. changed them.
    void reportParameterTextsIfChanged();

    // Parameter changes: the value is stored by the caller's thread; the DSP settings are applied
    // by whichever thread holds parameterLock, in layout order (applyParameter).
    void storeParameterValue(int parameterIndex, float newValue);
    void applyPendingChanges();
    void applyParameter(int parameterIndex);
    void applyTransformerKey(float newValue);
    void applyBandRecompute(int band);
    void applyFilterChoice(bool highPass, float choice);
    void applyOversamplingSwitch();
    void switchBandRate();
    void applyDeferredOversamplingSwitch();
    void applyDeferredChanges();
    void applyBiasSettings();
    void startRequestedDriftTimers();
    void muteBand(int band);
    void restartDriftTimer(BandModel<double>& model, int modelIndex, int intervalMs);

    void loadStartupPreset();
    void resetMeters();

    void prepareRateContext(double sampleRate);
    void prepareChain(const juce::dsp::ProcessSpec& spec);
    void prepareOversampling(const juce::dsp::ProcessSpec& spec);
    void prepareFilters(const juce::dsp::ProcessSpec& spec);
    void prepareBands();
    void prepareTransformerModels(const juce::dsp::ProcessSpec& spec);
    void prepareGains();
    void prepareSaturators();
    void prepareFilterSection(const juce::dsp::ProcessSpec& spec);
    void reapplyParameters();

    void updateModifiedMarker();
    void advanceMeterRamps();
    void releaseHeldMeter(int channel);

    // Working buffer of the chain, sized by prepareToPlay; longer host blocks run in chunks.
    juce::AudioBuffer<double> workBuffer;
    // The copy of the input that the chain runs on, unheard, while bypassed.
    juce::AudioBuffer<double> bypassedChainBuffer;

    // Serialises the DSP side of parameter changes and prepareToPlay. Taken before the callback
    // lock wherever both are needed. Only the message thread waits for it; any other thread (the
    // audio thread among them) leaves its change pending for the holder to apply.
    juce::CriticalSection parameterLock;
    std::atomic<std::uint32_t> pendingParameters{0};
    std::atomic<bool> pendingTransformerKey{false};

    // HPF and LPF cut-off and resonance, packed as two floats, for the audio thread to apply.
    std::atomic<std::uint64_t> highPassSettings{0};
    std::atomic<std::uint64_t> lowPassSettings{0};
    std::uint64_t appliedHighPassSettings = 0;
    std::uint64_t appliedLowPassSettings = 0;

    // Whether the bands are prepared at twice the rate; changes only under the callback lock, so
    // the audio thread always runs the bands at the rate they were prepared for.
    bool bandsOversampled = true;
    std::atomic<int> reportedLatency{0};
    std::atomic<bool> latencyReportPending{false};
    // Set by the thread that applied a new EQ multiplier, which changes the band gains' texts; a host
    // is told only from the message thread, since its answer may be to read every parameter.
    std::atomic<bool> parameterTextsReportPending{false};
    Vst3ComponentHandler vst3ComponentHandler;
    juce::CriticalSection latencyReportLock;
    bool filterSectionStarted = false;
    // Whether the HPF and LPF ran in the last block (audio thread).
    bool highPassRunning = false;
    bool lowPassRunning = false;
    // Bands flattened by the band switch and not set again since (L, LM, MH, H).
    std::array<std::atomic<bool>, 4> bandMuted{};
    // Interval each drift timer last started with (L, LM, MH, H, TXTR, TXHP; 0 = not yet), and the
    // interval a change off the message thread asks it to restart with (0 = none), which the meter
    // timer carries out: starting a timer takes the timer thread's lock.
    std::array<std::atomic<int>, 6> driftTimerIntervals{};
    std::array<std::atomic<int>, 6> driftTimerRequests{};

    // Known without a lock, for code that the audio thread may run.
    MessageThreadIdentity messageThread;
    // True while prepareToPlay re-applies the parameters, on the thread that prepares (which holds
    // the callback lock then).
    std::atomic<bool> preparing{false};
    // An oversampling switch that arrived off the message thread, maybe on the audio thread outside
    // the callback lock: the next block applies it, inside the lock the wrapper holds around it.
    std::atomic<bool> oversamplingSwitchPending{false};
    // Likewise a BIAS change, so that its two gains change in the same block.
    std::atomic<bool> biasSettingsPending{false};

    // The input channel counts that the meters follow, as they stand.
    LevelMeters::InputChannels meterInputs() const;
    // Message thread: a rise asked for the channel's release timer to start again.
    void restartHoldTimer(int channel);

    friend class ReferenceChain;

    LevelMeters levelMeters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginProcessor)
};
