/*
 * Checks BandMapping::mapBand and BandMapping::mapTransformer against hand-typed expected values.
 * It covers four bands, seven nominal frequency steps, three multiplier steps and gain steps
 * -5..+5. The helpers in the anonymous namespace turn a (band, frequency step, gain step,
 * multiplier step) key into a BandInput the same way for every test, so each test only has to
 * state the outputs it expects. forEveryKey walks every non-zero key of one band and labels each
 * check with a SCOPED_TRACE. Later tests read BandMappingTables directly to check for unique keys,
 * and build inputs from the processor's own step functions to compare them with the hand-built
 * ones.
 */
#include "dsp/BandMapping.h"
#include "dsp/BandMappingTables.h"
#include "processor/BandFrequencyTables.h"
#include "processor/StepMappings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>

// Expected values below are the tuned figures, typed here independently of
// the generator and its output.
namespace
{
using Band = BandMapping::Band;
using Kind = BandMapping::Kind;
using Settings = BandMapping::BandSettings;

// Nominal frequencies by frequency step 0..6 for each band. EveryTableHoldsOneRecordPerKey
// requires every table record's nominalHz to appear in the matching array, so these values must
// stay equal to the table keys.
constexpr std::array<float, 7> lowHz{30.0f, 40.0f, 50.0f, 100.0f, 200.0f, 300.0f, 400.0f};
constexpr std::array<float, 7> lowMidHz{75.0f, 150.0f, 180.0f, 240.0f, 500.0f, 700.0f, 1000.0f};
constexpr std::array<float, 7> midHighHz{800.0f, 1500.0f, 3000.0f, 5000.0f, 8000.0f, 10000.0f, 12500.0f};
constexpr std::array<float, 7> highHz{2500.0f, 5000.0f, 7000.0f, 10000.0f, 12500.0f, 15000.0f, 20000.0f};
// Multiplier values by multiplier step: step 0 is 0.25, step 1 is 0.5 and step 2 is 1.0. The
// constants x025, x05 and x1 below name these indices.
constexpr std::array<float, 3> multipliers{0.25f, 0.5f, 1.0f};
// Column order of every ten-value row: gain steps +1..+5, then -1..-5.
constexpr std::array<int, 10> gainSteps{1, 2, 3, 4, 5, -1, -2, -3, -4, -5};
using Row = std::array<float, 10>;

// Picks the frequency array for a band. Band::high breaks out of the switch and reaches the final
// return, as does any value the first three cases don't match, so both get highHz.
const std::array<float, 7>& nominalHz(Band band)
{
    switch (band)
    {
    case Band::low:
        return lowHz;
    case Band::lowMid:
        return lowMidHz;
    case Band::midHigh:
        return midHighHz;
    case Band::high:
        break;
    }
    return highHz;
}

// Takes the magnitude in dB from db[|gainStep|] and the sign from the step. For example, -4 gives
// -9 dB, +5 gives 12 dB and 0 gives 0 dB. The step must lie in -5..+5 to stay inside the six-entry
// array.
float gainDbOf(int gainStep)
{
    constexpr std::array<int, 6> db{0, 2, 4, 6, 9, 12};
    return static_cast<float>(gainStep < 0 ? -db[static_cast<size_t>(-gainStep)]
                                           : db[static_cast<size_t>(gainStep)]);
}

// Maps a gain step to its column in a ten-value row. Steps +1..+5 become 0..4 and -1..-5 become
// 5..9, so -3 gives 4 + 3 = 7. It is only called with non-zero steps, because 0 would give column
// 4, the +5 column.
size_t columnOf(int gainStep)
{
    return static_cast<size_t>(gainStep > 0 ? gainStep - 1 : 4 - gainStep);
}

// Builds the input from steps alone, so gainDb and mult always agree with gainStep and multStep.
// peak defaults to true, so tests that omit it check the peak shape.
Settings mapBand(Band band, int freqStep, int gainStep, int multStep, bool peak = true)
{
    BandMapping::BandInput input;
    input.band = band;
    input.peak = peak;
    input.nominalHz = nominalHz(band)[static_cast<size_t>(freqStep)];
    input.gainStep = gainStep;
    input.gainDb = gainDbOf(gainStep);
    input.multStep = multStep;
    input.mult = multipliers[static_cast<size_t>(multStep)];
    return BandMapping::mapBand(input);
}

// Builds the trace text for one key. The band is printed as its integer value, and the frequency
// and multiplier are printed as the values the steps select, not as the indices.
std::string describe(Band band, int freqStep, int gainStep, int multStep, bool peak)
{
    return "band " + std::to_string(static_cast<int>(band)) + (peak ? " peak" : " shelf") + ", f " +
           std::to_string(nominalHz(band)[static_cast<size_t>(freqStep)]) + " Hz, gain step " +
           std::to_string(gainStep) + ", mult " + std::to_string(multipliers[static_cast<size_t>(multStep)]);
}

// Shared peak tables, [multiplier step][abs(gain step) - 1].
using PeakTable = std::array<std::array<float, 5>, 3>;
// These shared tables are indexed [multiplier step][|gain step| - 1]. Low, low-mid and mid-high
// peaks take Q, amount and drift from them; the high peak takes only drift from them.
constexpr PeakTable driftBoost{{{0.03f, 0.1f, 0.85f, 1.8f, 1.82f},
                                {0.35f, 0.6f, 0.85f, 1.05f, 1.08f},
                                {0.1f, 0.35f, 0.75f, 2.0f, 2.4f}}};
constexpr PeakTable driftCut{{{0.05f, 0.07f, 0.09f, 1.0f, 1.54f},
                              {0.44f, 0.6f, 0.85f, 1.05f, 0.9f},
                              {0.02f, 0.05f, 0.12f, 0.19f, 0.9f}}};
constexpr PeakTable amountBoost{{{0.091f, 0.142f, 0.193f, 0.278f, 0.41f},
                                 {0.146f, 0.276f, 0.417f, 0.67f, 1.06f},
                                 {0.276f, 0.6f, 1.021f, 1.758f, 2.895f}}};
constexpr PeakTable amountCut{{{-0.1275f, -0.2539f, -0.3659f, -0.5512f, -0.765f},
                               {-0.289f, -0.551f, -0.796f, -1.114f, -1.482f},
                               {-0.598f, -1.083f, -1.471f, -1.899f, -2.219f}}};
constexpr PeakTable qBoost{{{0.176f, 0.2495f, 0.2875f, 0.3445f, 0.4f},
                            {0.2319f, 0.375f, 0.4335f, 0.55f, 0.7006f},
                            {0.3444f, 0.528f, 0.71f, 0.9237f, 1.24f}}};
constexpr PeakTable qCut{{{0.3365f, 0.2982f, 0.3196f, 0.337f, 0.3125f},
                          {0.2423f, 0.33f, 0.3655f, 0.3605f, 0.3663f},
                          {0.3365f, 0.3525f, 0.354f, 0.3574f, 0.3173f}}};

// Uses the boost table for positive steps and the cut table for negative ones. For example, x1
// (index 2) with gain step -3 reads qCut[2][2] = 0.354, the Q expected in WorkedExamples. A gain
// step of 0 would index -1, so callers pass only non-zero steps.
float fromPeakTable(const PeakTable& boost, const PeakTable& cut, int multStep, int gainStep)
{
    const auto& table = gainStep > 0 ? boost : cut;
    return table[static_cast<size_t>(multStep)][static_cast<size_t>(std::abs(gainStep) - 1)];
}

// Rows tuned in full: (band, frequency step, multiplier step, values for gain steps +1..+5, -1..-5).
struct TunedRow
{
    Band band;
    int freqStep;
    int multStep;
    // Ten frequencies for one row, indexed by columnOf(gainStep).
    Row values;
};

// Indices into multipliers, not the multiplier values themselves.
constexpr int x025 = 0;
constexpr int x05 = 1;
constexpr int x1 = 2;

// Runs check on 7 frequency steps × 3 multiplier steps × 10 gain steps, which is 210 keys,
// skipping gain step 0. The SCOPED_TRACE ends with each loop body, so a failure message names only
// the current key. The lambda receives (freqStep, multStep, gainStep), which is not the argument
// order of mapBand.
void forEveryKey(Band band, bool peak, const std::function<void(int, int, int)>& check)
{
    for (int freqStep = 0; freqStep < 7; ++freqStep)
        for (int multStep = 0; multStep < 3; ++multStep)
            for (int gainStep : gainSteps)
            {
                SCOPED_TRACE(describe(band, freqStep, gainStep, multStep, peak));
                check(freqStep, multStep, gainStep);
            }
}
} // namespace

// Covers 4 bands × peak and shelf × 7 frequencies × 3 multipliers = 168 keys, all at gain step 0.
TEST(BandMapping, GainStepZeroLeavesEveryBandFlat)
{
    for (Band band : {Band::low, Band::lowMid, Band::midHigh, Band::high})
        for (bool peak : {true, false})
            for (int freqStep = 0; freqStep < 7; ++freqStep)
                for (int multStep = 0; multStep < 3; ++multStep)
                {
                    SCOPED_TRACE(describe(band, freqStep, 0, multStep, peak));
                    const auto s = mapBand(band, freqStep, 0, multStep, peak);
                    EXPECT_EQ(s.kind, Kind::flat);
                    EXPECT_EQ(s.dB, 0.0f);
                    // The multiplier is still passed through at zero gain, so eqMultiplier equals
                    // the value selected by the step.
                    EXPECT_EQ(s.eqMultiplier, multipliers[static_cast<size_t>(multStep)]);
                    EXPECT_FALSE(s.writesDryGain);

                    // The shape is still taken over, so the mode is right once the gain moves.
                    const bool hasShape = band == Band::low || band == Band::high;
                    // Of the four bands, only low and high write a mode at all.
                    EXPECT_EQ(s.writesMode, hasShape);
                    if (hasShape)
                    {
                        // The expected modes are 5 for any peak, 2 for the low shelf and 3 for the
                        // high shelf. These are the same values the peak and shelf tests below
                        // expect once the gain is non-zero.
                        EXPECT_EQ(s.mode, peak ? 5 : (band == Band::low ? 2 : 3));
                    }
                }
}

// The level is the gain in dB times the multiplier. For example, +4 is 9 dB, and × 0.5 gives 4.5;
// -5 is -12 dB, and × 0.25 gives -3; +1 is 2 dB, and × 0.25 gives 0.5. Every multiplier is a power
// of two, so EXPECT_EQ can compare these products exactly.
TEST(BandMapping, LevelIsGainStepScaledByMultiplierWithItsSign)
{
    struct Case
    {
        int gainStep;
        int multStep;
        float dB;
    };
    for (const auto& c : {Case{4, x05, 4.5f}, Case{-4, x05, -4.5f}, Case{5, x1, 12.0f}, Case{-5, x025, -3.0f},
                          Case{1, x025, 0.5f}, Case{-1, x025, -0.5f}, Case{3, x05, 3.0f}})
    {
        // All cases use the low-mid band at frequency step 2 (180 Hz); only the gain step and
        // multiplier vary.
        const auto s = mapBand(Band::lowMid, 2, c.gainStep, c.multStep);
        EXPECT_EQ(s.dB, c.dB) << "gain step " << c.gainStep << " mult step " << c.multStep;
    }
}

TEST(BandMapping, PeakBandsTakeQAmountAndDriftFromTheSharedTables)
{
    // Each band is paired with whether it writes a mode. The high peak is left out here because
    // its kind is highPeak and its Q and amount come from its own rows.
    const std::array<std::pair<Band, bool>, 3> peakBands{
        {{Band::low, true}, {Band::lowMid, false}, {Band::midHigh, false}}};
    for (const auto& [band, hasShape] : peakBands)
        forEveryKey(band, true,
                    [band = band, hasShape = hasShape](int freqStep, int multStep, int gainStep)
                    {
                        const auto s = mapBand(band, freqStep, gainStep, multStep);
                        EXPECT_EQ(s.kind, Kind::peak);
                        EXPECT_TRUE(s.hasRecord);
                        EXPECT_EQ(s.writesMode, hasShape);
                        EXPECT_EQ(s.mode, 5);
                        // For these bands, Q, amount and drift are expected to be the same for all
                        // seven frequency steps, since the lookup ignores freqStep.
                        EXPECT_EQ(s.q, fromPeakTable(qBoost, qCut, multStep, gainStep));
                        EXPECT_EQ(s.amount, fromPeakTable(amountBoost, amountCut, multStep, gainStep));
                        EXPECT_EQ(s.driftPercent, fromPeakTable(driftBoost, driftCut, multStep, gainStep));
                        EXPECT_FALSE(s.writesDryGain);
                    });
}

// The low peak output frequency changes only between three gain groups: |gain| 1..3, 4 and 5. For
// example, 30 Hz with x1 at +3 reads fOut[0][2][0] = 29, which WorkedExamples also expects.
TEST(BandMapping, LowPeakFrequenciesAreTheTunedTable)
{
    // [frequency step][multiplier step]: gain steps +-1..3, +-4, +-5.
    constexpr std::array<std::array<std::array<float, 3>, 3>, 7> fOut{{
        {{{24, 24, 26}, {28, 28, 27}, {29, 29, 30}}},
        {{{33, 33, 38}, {40, 40, 40}, {41, 43, 43}}},
        {{{36, 36, 43}, {45, 45, 48}, {46, 49, 50}}},
        {{{80, 80, 83}, {93, 93, 96}, {95, 100, 102}}},
        {{{160, 160, 173}, {187, 187, 193}, {195, 200, 203}}},
        {{{260, 260, 265}, {280, 280, 285}, {290, 295, 298}}},
        {{{360, 360, 385}, {405, 405, 412}, {420, 425, 430}}},
    }};
    forEveryKey(Band::low, true,
                [&](int freqStep, int multStep, int gainStep)
                {
                    // max(0, |g| - 3) folds |g| = 1, 2, 3 into column 0 and sends 4 to column 1
                    // and 5 to column 2.
                    const size_t column = static_cast<size_t>(std::max(0, std::abs(gainStep) - 3));
                    EXPECT_EQ(mapBand(Band::low, freqStep, gainStep, multStep).frequency,
                              fOut[static_cast<size_t>(freqStep)][static_cast<size_t>(multStep)][column]);
                });
}

TEST(BandMapping, TunedPeakRowsAreKeptExactly)
{
    // These rows are the first and last frequency steps of the low-mid and mid-high bands, with
    // the output frequency for each gain column.
    const std::array<TunedRow, 4> rows{{
        {Band::lowMid, 0, x1, {75, 75, 76, 78, 79, 75, 78, 77.5f, 79, 80.28f}},
        {Band::lowMid, 6, x025, {920, 920, 900, 940, 1000, 912, 941.98f, 941.98f, 972.91f, 999.56f}},
        {Band::midHigh,
         0,
         x1,
         {783.2f, 770.51f, 758.65f, 765.1f, 765.4f, 783.2f, 770.51f, 758.65f, 765.1f, 780.4f}},
        {Band::midHigh,
         6,
         x05,
         {14702.18f, 13595.85f, 12798.66f, 12274.39f, 12213.47f, 12679.41f, 12650.31f, 12608.59f, 12818.68f,
          13194.99f}},
    }};
    for (const auto& row : rows)
        for (int gainStep : gainSteps)
        {
            SCOPED_TRACE(describe(row.band, row.freqStep, gainStep, row.multStep, true));
            EXPECT_EQ(mapBand(row.band, row.freqStep, gainStep, row.multStep).frequency,
                      row.values[columnOf(gainStep)]);
        }
}

// The high peak rows carry their own amount and Q, which differ from the shared tables. For
// example, Q at 2500 Hz, x1, +1 is 0.36, where qBoost[2][0] is 0.3444.
TEST(BandMapping, TunedHighPeakRowsAreKeptExactly)
{
    struct HighPeakRow
    {
        int freqStep;
        int multStep;
        Row amount;
        Row q;
        Row fOut;
    };
    const std::array<HighPeakRow, 2> rows{{
        {0,
         x1,
         {0.2578f, 0.5754f, 0.98f, 1.71f, 2.8155f, -0.62f, -1.1075f, -1.5f, -1.923f, -2.23f},
         {0.36f, 0.5339f, 0.6859f, 0.9237f, 1.1727f, 0.288f, 0.33f, 0.3453f, 0.3322f, 0.2999f},
         {2380, 2370, 2356.64f, 2380, 2419, 2470, 2440, 2400, 2420, 2462}},
        {6,
         x025,
         {0.079f, 0.135f, 0.19f, 0.28f, 0.405f, -0.12f, -0.258f, -0.3998f, -0.605f, -0.876f},
         {0.18f, 0.22f, 0.26f, 0.327f, 0.375f, 0.26f, 0.245f, 0.259f, 0.262f, 0.24f},
         {20360, 22900, 21108.65f, 20000, 20500, 22140, 22140, 22140, 22140, 25000}},
    }};
    for (const auto& row : rows)
        for (int gainStep : gainSteps)
        {
            SCOPED_TRACE(describe(Band::high, row.freqStep, gainStep, row.multStep, true));
            const auto s = mapBand(Band::high, row.freqStep, gainStep, row.multStep);
            const auto column = columnOf(gainStep);
            EXPECT_EQ(s.kind, Kind::highPeak);
            EXPECT_EQ(s.mode, 5);
            EXPECT_EQ(s.amount, row.amount[column]);
            EXPECT_EQ(s.q, row.q[column]);
            EXPECT_EQ(s.frequency, row.fOut[column]);
        }
}

// Only the high peak's drift comes from the shared tables. It always writes a dry gain, and that
// gain is 0 dB.
TEST(BandMapping, HighPeakDriftsByTheSharedTablesAndRunsTheDryPathAtUnity)
{
    forEveryKey(Band::high, true,
                [](int freqStep, int multStep, int gainStep)
                {
                    const auto s = mapBand(Band::high, freqStep, gainStep, multStep);
                    EXPECT_EQ(s.kind, Kind::highPeak);
                    EXPECT_TRUE(s.hasRecord);
                    EXPECT_EQ(s.driftPercent, fromPeakTable(driftBoost, driftCut, multStep, gainStep));
                    EXPECT_TRUE(s.writesDryGain);
                    EXPECT_EQ(s.dryDb, 0.0f);
                });
}

// For shelves, Q, amount and drift depend only on the multiplier and gain step. The exception is
// the high shelf Q cells marked NaN, which are looked up per frequency step in highQByFrequency.
TEST(BandMapping, ShelvesTakeQAmountAndDriftByMultiplierAndGain)
{
    // [multiplier step] rows of ten; NAN marks the H shelf Q that depends on the frequency.
    const std::array<Row, 3> lowQ{
        {{0.08f, 0.072f, 0.0704f, 0.074f, 0.0914f, 0.0667f, 0.0667f, 0.0667f, 0.0667f, 0.0667f},
         {0.09f, 0.0729f, 0.0729f, 0.073f, 0.059f, 0.0667f, 0.0667f, 0.0667f, 0.0667f, 0.0667f},
         {0.159f, 0.11f, 0.088f, 0.0522f, 0.0522f, 0.0652f, 0.0652f, 0.0652f, 0.0652f, 0.0652f}}};
    const std::array<Row, 3> lowAmount{
        {{0.0078f, 0.0117f, 0.0171f, 0.0285f, 0.0591f, -0.0042f, -0.0081f, -0.012f, -0.0171f, -0.0246f},
         {0.0135f, 0.0221f, 0.0356f, 0.0622f, 0.0901f, -0.0082f, -0.0145f, -0.021f, -0.0297f, -0.04f},
         {0.042f, 0.0674f, 0.093f, 0.106f, 0.1803f, -0.0142f, -0.0251f, -0.0332f, -0.0435f, -0.0507f}}};
    const std::array<Row, 3> lowDrift{
        {{0.001f, 0.003f, 0.6f, 0.003f, 0.003f, 0.002f, 0.002f, 0.001f, 0.002f, 0.002f},
         {0.003f, 0.004f, 0.004f, 0.01f, 0.01f, 0.004f, 0.004f, 0.004f, 0.004f, 0.004f},
         {0.02f, 0.02f, 0.02f, 0.02f, 0.02f, 0.003f, 0.003f, 0.003f, 0.02f, 0.2f}}};
    // The NaN cells are (x025, -5), (x05, -5), (x1, -4) and (x1, -5). Each of them must have an
    // entry in highQByFrequency, because .at() below throws for a missing pair.
    const std::array<Row, 3> highQ{
        {{0.18f, 0.156f, 0.1355f, 0.113f, 0.1087f, 0.216f, 0.2f, 0.2f, 0.196f, NAN},
         {0.15f, 0.15f, 0.1191f, 0.0896f, 0.1f, 0.216f, 0.2f, 0.2f, 0.196f, NAN},
         {0.21f, 0.1625f, 0.1131f, 0.0731f, 0.0731f, 0.214f, 0.214f, 0.214f, NAN, NAN}}};
    const std::array<Row, 3> highAmount{
        {{0.012f, 0.021f, 0.029f, 0.04f, 0.0668f, -0.011f, -0.02f, -0.03f, -0.045f, -0.06f},
         {0.02f, 0.04f, 0.055f, 0.071f, 0.15f, -0.0225f, -0.039f, -0.0581f, -0.08f, -0.1f},
         {0.057f, 0.091f, 0.118f, 0.178f, 0.197f, -0.04f, -0.071f, -0.1f, -0.136f, -0.153f}}};
    const std::array<Row, 3> highDrift{
        {{0.001f, 0.001f, 0.001f, 0.004f, 0.004f, 0.001f, 0.001f, 0.001f, 0.004f, 0.004f},
         {0.001f, 0.001f, 0.001f, 0.004f, 0.004f, 0.001f, 0.001f, 0.001f, 0.004f, 0.004f},
         {0.001f, 0.002f, 0.002f, 0.1f, 0.2f, 0.001f, 0.002f, 0.002f, 0.15f, 0.2f}}};
    // H shelf Q by frequency step for (multiplier step, gain step).
    const std::map<std::pair<int, int>, std::array<float, 7>> highQByFrequency{
        {{x1, -4}, {0.2195f, 0.219f, 0.22f, 0.2215f, 0.222f, 0.223f, 0.227f}},
        {{x1, -5}, {0.21f, 0.21f, 0.2115f, 0.213f, 0.214f, 0.216f, 0.2195f}},
        {{x05, -5}, {0.192f, 0.192f, 0.1922f, 0.1925f, 0.1927f, 0.1937f, 0.196f}},
        {{x025, -5}, {0.192f, 0.192f, 0.1922f, 0.1895f, 0.1895f, 0.189f, 0.1898f}},
    };

    forEveryKey(Band::low, false,
                [&](int freqStep, int multStep, int gainStep)
                {
                    const auto s = mapBand(Band::low, freqStep, gainStep, multStep, false);
                    const auto m = static_cast<size_t>(multStep);
                    const auto column = columnOf(gainStep);
                    EXPECT_EQ(s.kind, Kind::shelf);
                    EXPECT_TRUE(s.hasRecord);
                    EXPECT_EQ(s.mode, 2);
                    EXPECT_EQ(s.q, lowQ[m][column]);
                    EXPECT_EQ(s.amount, lowAmount[m][column]);
                    EXPECT_EQ(s.driftPercent, lowDrift[m][column]);
                    EXPECT_FALSE(s.writesDryGain);
                });

    forEveryKey(Band::high, false,
                [&](int freqStep, int multStep, int gainStep)
                {
                    const auto s = mapBand(Band::high, freqStep, gainStep, multStep, false);
                    const auto m = static_cast<size_t>(multStep);
                    const auto column = columnOf(gainStep);
                    EXPECT_EQ(s.kind, Kind::shelf);
                    EXPECT_TRUE(s.hasRecord);
                    EXPECT_EQ(s.mode, 3);
                    const float q = highQ[m][column];
                    // NaN never compares equal, so std::isnan, not ==, is what decides whether the
                    // frequency-dependent lookup applies.
                    EXPECT_EQ(s.q, std::isnan(q) ? highQByFrequency.at(
                                                       {multStep, gainStep})[static_cast<size_t>(freqStep)]
                                                 : q);
                    EXPECT_EQ(s.amount, highAmount[m][column]);
                    EXPECT_EQ(s.driftPercent, highDrift[m][column]);
                    // The high shelf writes a dry gain for every key, including those whose dryDb
                    // is 0.
                    EXPECT_TRUE(s.writesDryGain);
                });
}

TEST(BandMapping, TunedShelfRowsAreKeptExactly)
{
    // The shelf outputs sit far from their nominal values. The low shelf at 30 Hz, x1, +1 gives
    // 1115.05, and the high shelf at 2500 Hz, x1, +1 gives 115.02.
    const std::array<TunedRow, 4> rows{{
        {Band::low,
         0,
         x1,
         {1115.05f, 1019.67f, 944.78f, 1125.5f, 923.18f, 2355.302f, 2355.302f, 2355.302f, 2355.302f,
          3095.467f}},
        {Band::low,
         6,
         x025,
         {39878.01f, 35474.023f, 30600.05f, 26500.123f, 19996.045f, 34257.11f, 34257.11f, 36672.22f,
          34257.11f, 34044.047f}},
        {Band::high, 0, x1, {115.02f, 115.02f, 134, 150, 150, 95, 115.02f, 113.511f, 112.52f, 101.1f}},
        {Band::high,
         6,
         x025,
         {550.02f, 585.02f, 599.004f, 599.002f, 770.006f, 690, 700.02f, 800.453f, 850.102f, 898.41f}},
    }};
    for (const auto& row : rows)
        for (int gainStep : gainSteps)
        {
            SCOPED_TRACE(describe(row.band, row.freqStep, gainStep, row.multStep, false));
            EXPECT_EQ(mapBand(row.band, row.freqStep, gainStep, row.multStep, false).frequency,
                      row.values[columnOf(gainStep)]);
        }
}

TEST(BandMapping, HighShelfDryGainFollowsItsTableAndIsUnityWithoutARecord)
{
    // [multiplier step] rows of ten gain steps, each by frequency step; 0 where no record exists.
    using ByFrequency = std::array<float, 7>;
    // Builds a row that holds the same dB at all seven frequency steps.
    auto all = [](float dB)
    {
        ByFrequency f;
        f.fill(dB);
        return f;
    };
    const ByFrequency none = all(0.0f);
    // Indexed [multiplier step][columnOf(gain step)][frequency step]. Positive gains have no
    // record and read 0, except x1 at +4 and +5, which vary with frequency. For example, x1, +5 at
    // step 0 reads -5.65, the value WorkedExamples converts.
    const std::array<std::array<ByFrequency, 10>, 3> dryDb{{
        {none, none, none, none, none, all(-0.37f), all(-0.37f), all(-0.46f), all(-0.6f), all(-1.0f)},
        {none, none, none, none, none, all(-0.37f), all(-0.37f),
         ByFrequency{-0.42f, -0.42f, -0.42f, -0.41f, -0.4f, -0.4f, -0.4f}, all(-0.6f), all(-1.0f)},
        {none, none, none, ByFrequency{-2.49f, -2.69f, -1.53f, -0.5f, 0, 0, 0},
         ByFrequency{-5.65f, -4.76f, -1.99f, -0.64f, -0.36f, -0.34f, -0.2f}, all(-0.37f), all(-0.37f),
         all(-0.37f), all(-0.37f), all(-0.37f)},
    }};
    forEveryKey(
        Band::high, false,
        [&](int freqStep, int multStep, int gainStep)
        {
            const auto s = mapBand(Band::high, freqStep, gainStep, multStep, false);
            EXPECT_TRUE(s.writesDryGain);
            // A missing record still writes a dry gain, but at 0 dB, which leaves the dry path at
            // unity.
            EXPECT_EQ(
                s.dryDb,
                dryDb[static_cast<size_t>(multStep)][columnOf(gainStep)][static_cast<size_t>(freqStep)]);
        });
}

// Each block checks one key end to end against the same tables the broader tests use.
TEST(BandMapping, WorkedExamples)
{
    {
        SCOPED_TRACE("L 30 Hz, x1.0, +3, peak");
        const auto s = mapBand(Band::low, 0, 3, x1);
        EXPECT_EQ(s.mode, 5);
        EXPECT_EQ(s.frequency, 29.0f);
        EXPECT_EQ(s.q, 0.71f);
        EXPECT_EQ(s.amount, 1.021f);
        EXPECT_EQ(s.driftPercent, 0.75f);
    }
    {
        SCOPED_TRACE("L 30 Hz, x1.0, -3, peak");
        const auto s = mapBand(Band::low, 0, -3, x1);
        EXPECT_EQ(s.frequency, 29.0f);
        EXPECT_EQ(s.q, 0.354f);
        EXPECT_EQ(s.amount, -1.471f);
        EXPECT_EQ(s.driftPercent, 0.12f);
    }
    {
        SCOPED_TRACE("H 2500 Hz, x1.0, +5, shelf");
        const auto s = mapBand(Band::high, 0, 5, x1, false);
        EXPECT_EQ(s.mode, 3);
        EXPECT_EQ(s.frequency, 150.0f);
        EXPECT_EQ(s.q, 0.0731f);
        EXPECT_EQ(s.amount, 0.197f);
        EXPECT_EQ(s.driftPercent, 0.2f);
        // 10^(dB × 0.05) converts dB to a linear gain, since 0.05 = 1/20. -5.65 dB gives about
        // 0.521795.
        EXPECT_NEAR(std::pow(10.0, static_cast<double>(s.dryDb) * 0.05), 0.521795, 1e-6); // -5.65 dB
    }
    {
        SCOPED_TRACE("H shelf +1 has no dry-gain record");
        const auto s = mapBand(Band::high, 0, 1, x1, false);
        EXPECT_TRUE(s.writesDryGain);
        EXPECT_EQ(s.dryDb, 0.0f);
    }
    {
        SCOPED_TRACE("x0.5 halves the level and uses the x0.5 row");
        // 9 dB × 0.5 gives 4.5 dB, and the amount 0.67 is amountBoost[x05][3], the +4 cell.
        const auto s = mapBand(Band::lowMid, 3, 4, x05);
        EXPECT_EQ(s.dB, 4.5f);
        EXPECT_EQ(s.eqMultiplier, 0.5f);
        EXPECT_EQ(s.amount, 0.67f);
    }
}

// 76 Hz is not in the low-mid list, whose nearest entry is 75 Hz, so no tuned record matches this
// input. The fields left unset keep the defaults BandInput gives them.
TEST(BandMapping, ANominalFrequencyOutsideTheTablesFindsNoRecord)
{
    BandMapping::BandInput input;
    input.band = Band::lowMid;
    input.nominalHz = 76.0f;
    input.gainStep = 3;
    input.gainDb = 6.0f;
    const auto peak = BandMapping::mapBand(input);
    EXPECT_FALSE(peak.hasRecord);
    // 0.71 is the x1, +3 cell of qBoost, so a Q is still produced even when there is no record.
    EXPECT_EQ(peak.q, 0.71f); // the shared tables do not depend on the frequency

    // The same input is reused, and only band and peak change, so the high shelf lookup also
    // misses at 76 Hz.
    input.band = Band::high;
    input.peak = false;
    const auto shelf = BandMapping::mapBand(input);
    EXPECT_FALSE(shelf.hasRecord);
    EXPECT_TRUE(shelf.writesDryGain);
    EXPECT_EQ(shelf.dryDb, 0.0f);
}

// The values not tuned by hand must stay inside the range the tuned ones span,
// keep the sign of the gain, and stay well below the Nyquist frequency of the
// oversampled bands (they never run below 88.2 kHz).
TEST(BandMapping, EveryRecordStaysInItsTuningRange)
{
    // lowRatio and highRatio bound the output relative to the nominal frequency, while lowHz and
    // highHz bound the rounded output in Hz. Ranges of 0.0 and 1e9 turn a bound off.
    struct FrequencyRange
    {
        Band band;
        bool peak;
        double lowRatio;
        double highRatio;
        double lowHz;
        double highHz; // stated to whole hertz
    };
    const std::array<FrequencyRange, 6> ranges{{
        {Band::low, true, 0.0, 1e9, 24.0, 430.0},
        {Band::lowMid, true, 0.67, 1.14, 0.0, 1e9},
        {Band::midHigh, true, 0.81, 1.20, 0.0, 1e9},
        {Band::high, true, 0.81, 1.27, 0.0, 25000.0},
        {Band::low, false, 29.0, 115.0, 923.0, 39878.0},
        {Band::high, false, 0.024, 0.06, 69.0, 1020.0},
    }};
    // This relative slack lets an output that lands exactly on a bound pass despite float rounding
    // in ratio × f.
    constexpr double relative = 1e-6;

    for (const auto& range : ranges)
        forEveryKey(range.band, range.peak,
                    [&range](int freqStep, int multStep, int gainStep)
                    {
                        const auto s = mapBand(range.band, freqStep, gainStep, multStep, range.peak);
                        const double f = nominalHz(range.band)[static_cast<size_t>(freqStep)];
                        const double fOut = s.frequency;
                        // ASSERT_TRUE returns only from the lambda, so the remaining keys are
                        // still checked after a missing record.
                        ASSERT_TRUE(s.hasRecord);
                        EXPECT_GE(fOut, range.lowRatio * f * (1.0 - relative));
                        EXPECT_LE(fOut, range.highRatio * f * (1.0 + relative));
                        EXPECT_GE(std::round(fOut), range.lowHz);
                        EXPECT_LE(std::round(fOut), range.highHz);
                        // 44100 Hz is half of 88.2 kHz, the lowest rate the oversampled bands run
                        // at.
                        EXPECT_LT(fOut, 44100.0);
                        EXPECT_GT(s.q, 0.0f);
                        // Together with the next line, this requires the amount to share the gain
                        // step's sign and to be non-zero.
                        EXPECT_EQ(s.amount > 0.0f, gainStep > 0);
                        EXPECT_EQ(s.amount < 0.0f, gainStep < 0);
                        EXPECT_GE(s.driftPercent, 0.0f);

                        if (range.band == Band::high && range.peak)
                        {
                            // The high peak amount and Q bounds match the extremes of the tuned
                            // high peak rows, such as 2.8155 and 1.1727 at 2500 Hz, x1, +5.
                            if (gainStep > 0)
                            {
                                EXPECT_GE(s.amount, 0.075f);
                                EXPECT_LE(s.amount, 2.8155f);
                            }
                            else
                            {
                                EXPECT_GE(s.amount, -2.25f);
                                EXPECT_LE(s.amount, -0.12f);
                            }
                            EXPECT_GE(s.q, 0.18f);
                            EXPECT_LE(s.q, 1.1727f);
                        }
                    });
}

TEST(BandMapping, EveryTableHoldsOneRecordPerKey)
{
    using Key = std::tuple<float, float, float>;
    // A key set smaller than the table means two records share a key. Peak records are keyed by
    // (nominalHz, mult, dB).
    auto checkPeak = [](const auto& table, const std::array<float, 7>& frequencies)
    {
        std::set<Key> keys;
        for (const auto& r : table)
        {
            EXPECT_NE(std::find(frequencies.begin(), frequencies.end(), r.nominalHz), frequencies.end());
            keys.insert({r.nominalHz, r.mult, r.dB});
        }
        EXPECT_EQ(keys.size(), table.size());
    };
    // Shelf and dry-gain records are keyed by (gainDb, nominalHz, multPercent), which is a
    // different set of fields from the peak records.
    auto checkShelf = [](const auto& table, const std::array<float, 7>& frequencies)
    {
        std::set<Key> keys;
        for (const auto& r : table)
        {
            EXPECT_NE(std::find(frequencies.begin(), frequencies.end(), r.nominalHz), frequencies.end());
            keys.insert({r.gainDb, r.nominalHz, r.multPercent});
        }
        EXPECT_EQ(keys.size(), table.size());
    };
    checkPeak(BandMappingTables::lowPeak, lowHz);
    checkPeak(BandMappingTables::lowMidPeak, lowMidHz);
    checkPeak(BandMappingTables::midHighPeak, midHighHz);
    checkPeak(BandMappingTables::highPeak, highHz);
    checkShelf(BandMappingTables::lowShelf, lowHz);
    checkShelf(BandMappingTables::highShelf, highHz);
    checkShelf(BandMappingTables::highShelfDryGain, highHz);
    // The dry-gain table holds records only for some keys, so its size is pinned at 116 rather
    // than implied by the key grid.
    EXPECT_EQ(BandMappingTables::highShelfDryGain.size(), 116u);
}

// The transformer lookup is keyed by the multiplier value itself.
TEST(BandMapping, TransformerRowsFollowTheMultiplier)
{
    struct Case
    {
        float key;
        std::array<float, 9> values; // TXHP Hz, Q, drift, ms; TXTR Hz, Q, amount, drift, ms
    };
    const std::array<Case, 3> cases{{
        {1.0f, {13.59f, 0.44f, 0.5f, 60, 23.5f, 2.2f, 0.984f, 0.9f, 30}},
        {0.5f, {17.5f, 0.4472f, 0.5f, 60, 23, 1.461f, 1.082f, 1.16f, 30}},
        {0.25f, {22.99f, 0.575f, 0.1f, 60, 18, 1.41f, 1.377f, 1.6f, 30}},
    }};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key);
        const auto t = BandMapping::mapTransformer(c.key);
        ASSERT_TRUE(t.found);
        // The fields are gathered in the order the values comment lists them, so one array
        // comparison checks all nine.
        const std::array<float, 9> got{t.txhpHz, t.txhpQ,      t.txhpDriftPercent, t.txhpIntervalMs, t.txtrHz,
                                       t.txtrQ,  t.txtrAmount, t.txtrDriftPercent, t.txtrIntervalMs};
        EXPECT_EQ(got, c.values);
    }

    // 0.75 is not one of the three keys, so the lookup reports that nothing was found.
    EXPECT_FALSE(BandMapping::mapTransformer(0.75f).found);
}

// Inputs built the way the processor builds them from its parameters reach a
// tuned record for every key, and the same values as the hand-typed steps.
TEST(BandMapping, ProcessorStepsReachARecordForEveryKey)
{
    // These use the processor's frequency tables instead of the hand-typed arrays, so each nominal
    // frequency must match exactly for the tuned records to be found.
    const std::array<std::pair<Band, const BandFrequencyTable*>, 4> bands{
        {{Band::low, &kLowBandFrequencies},
         {Band::lowMid, &kLowMidBandFrequencies},
         {Band::midHigh, &kMidHighBandFrequencies},
         {Band::high, &kHighBandFrequencies}}};
    for (const auto& [band, frequencies] : bands)
        for (bool peak : {true, false})
            for (int freqStep = 0; freqStep < 7; ++freqStep)
                for (int multStep = 0; multStep < 3; ++multStep)
                    for (int gainStep = -5; gainStep <= 5; ++gainStep)
                    {
                        SCOPED_TRACE(describe(band, freqStep, gainStep, multStep, peak));
                        BandMapping::BandInput input;
                        input.band = band;
                        input.peak = peak;
                        input.nominalHz = (*frequencies)[static_cast<size_t>(freqStep)];
                        input.gainStep = gainStep;
                        // The gain and multiplier come from the processor's step functions, and
                        // the comparison below requires them to give the same results as gainDbOf
                        // and multipliers.
                        input.gainDb = static_cast<float>(stepToGain(gainStep));
                        input.multStep = multStep;
                        input.mult = stepToQ(multStep);
                        const auto s = BandMapping::mapBand(input);
                        const auto expected = mapBand(band, freqStep, gainStep, multStep, peak);

                        // kind, frequency and dryDb are checked against the hand-built input for
                        // all 4 × 2 × 7 × 3 × 11 = 1848 keys.
                        EXPECT_EQ(s.hasRecord, gainStep != 0);
                        EXPECT_EQ(s.kind, expected.kind);
                        EXPECT_EQ(s.frequency, expected.frequency);
                        EXPECT_EQ(s.dryDb, expected.dryDb);
                    }
}
