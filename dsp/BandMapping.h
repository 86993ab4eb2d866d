#pragma once

// Turns the stepped EQ band and transformer settings into the values their
// filter models run with. The bands are not computed from a formula: each
// (band, frequency step, gain step, multiplier, shape) selects tuned values
// from BandMappingTables.
//
// Both functions are pure: they touch no model, allocate nothing and take no
// lock, so parameterChanged may call them on whatever thread a parameter
// changes on. The caller applies the result to the band's model in the order
// given below; that order matters because every drift draw uses the fields set
// before it.
class BandMapping
{
public:
    enum class Band
    {
        low,
        lowMid,
        midHigh,
        high
    };

    // Everything the caller reads from its parameters, converted with its own
    // step helpers so that the band and gain tables stay in one place.
    struct BandInput
    {
        Band band = Band::low;
        bool peak = true;       // shape switch of L and H (value 1); LM and MH are always peak
        float nominalHz = 0.0f; // the band's frequency table entry at the frequency step
        int gainStep = 0;       // -5..5
        float gainDb = 0.0f;    // float(stepToGain(gainStep))
        int multStep = 2;       // EQ multiplier step 0..2
        float mult = 1.0f;      // stepToQ(multStep)
    };

    enum class Kind
    {
        flat,     // dB == 0: the band passes its input unchanged
        peak,     // L peak, LM, MH
        highPeak, // H peak
        shelf     // L shelf, H shelf
    };

    // How to apply it to the band's model M (timerCallback means
    // M.timerCallback(M.timerId)):
    //   always first: eqMultiplier = s.eqMultiplier;
    //                 if (s.writesMode && M.mode != s.mode) M.mode = s.mode;
    //   flat:     M.setDriftScale(0); M.setGainDecibels(0). Nothing else changes.
    //   peak:     if (s.hasRecord) { M.frequency = s.frequency; M.updateCoefficients(); }
    //             M.driftPercent = s.driftPercent; timerCallback; M.setDriftScale(s.amount);
    //             M.q = s.q; M.updateCoefficients();
    //   highPeak: if (s.hasRecord) { M.amount = s.amount; timerCallback; M.updateCoefficients();
    //                                M.q = s.q; M.frequency = s.frequency; M.updateCoefficients(); }
    //             M.driftPercent = s.driftPercent; timerCallback;
    //             M.setGainDecibels(s.dryDb);
    //   shelf:    if (s.hasRecord) { M.frequency = s.frequency; M.q = s.q; M.updateCoefficients();
    //                                M.setDriftScale(s.amount); M.driftPercent = s.driftPercent;
    //                                timerCallback; }
    //             if (s.writesDryGain) M.setGainDecibels(s.dryDb);
    // Fields are widened from float to double where the model holds doubles.
    struct BandSettings
    {
        Kind kind = Kind::flat;
        float eqMultiplier = 1.0f;
        float dB = 0.0f; // mult * gainDb, the level the band is set to
        bool writesMode = false;
        int mode = peakMode;
        // False only for a nominal frequency that is no table entry; then the
        // fields a tuned record supplies (frequency; for H peak also amount and
        // Q; for shelves all four) are not applied.
        bool hasRecord = false;
        float frequency = 0.0f; // Hz
        float q = 0.0f;
        float amount = 0.0f;
        float driftPercent = 0.0f;
        bool writesDryGain = false;
        float dryDb = 0.0f;
    };

    // Apply in this order to the TXHP model, then the TXTR model:
    //   TXHP: frequency = txhpHz; q = txhpQ; updateCoefficients(); driftPercent = txhpDriftPercent;
    //         timerCallback; driftIntervalMs = txhpIntervalMs; timerCallback;
    //         startTimer(timerId, int(driftIntervalMs)).
    //   TXTR: frequency = txtrHz; q = txtrQ; updateCoefficients(); setDriftScale(txtrAmount);
    //         driftPercent = txtrDriftPercent; timerCallback; driftIntervalMs = txtrIntervalMs;
    //         timerCallback; startTimer(timerId, int(driftIntervalMs)).
    // TXHP keeps its amount (1.0) and mode 1, TXTR its mode 5.
    struct TransformerSettings
    {
        bool found = false; // false: the key is none of 0.25, 0.5, 1.0 and nothing is applied
        float txhpHz = 0.0f;
        float txhpQ = 0.0f;
        float txhpDriftPercent = 0.0f;
        float txhpIntervalMs = 0.0f;
        float txtrHz = 0.0f;
        float txtrQ = 0.0f;
        float txtrAmount = 0.0f;
        float txtrDriftPercent = 0.0f;
        float txtrIntervalMs = 0.0f;
    };

    static constexpr int peakMode = 5;
    static constexpr int lowShelfMode = 2;
    static constexpr int highShelfMode = 3;

    static BandSettings mapBand(const BandInput& input);

    // key: stepToQ of the transformer step (the EQ multiplier factor).
    static TransformerSettings mapTransformer(float key);
};
