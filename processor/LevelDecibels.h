#pragma once

#include <array>

// Meter measures (RMS and peak magnitudes) in dB as the meters show them: 20 log10 of the measure, no
// lower than -100, rounded to single precision; a measure that is no positive finite number reads -100.
//
// reference() takes the C library's log10. ofPeaks() and ofMeanSquares() give the very same values, bit
// for bit, from a logarithm of our own: two to a SIMD register (a block's four RMS levels in one call),
// with a short chain of dependent steps (a table and a polynomial of degree 7), where the library's costs a
// call and a long chain apiece; the meters' results come at the very end of each block, so that whatever
// the chain takes is waited for. An RMS level is taken from the mean square itself (10 log10 of the sum of
// squares, less 10 log10 of the length), without its division and square root.
//
// The result is rounded to a float, so an approximation decides it wherever every value that the exact
// and the library's computation can give lies on the same side of the rounding. Ours is within 2^-50 of
// the level plus 2^-50 of the length's term; the library's log10 is within two units in the last place
// and the rounding of the mean square and its root move an RMS level by less than 2e-15 dB. The window
// checked on each side of ours is 2^-40 of the level and of the length's term, plus 2^-40 dB: hundreds of
// times wider than all of them together. Where that window holds a rounding boundary (the midpoint between
// two floats, or the floor), some few times in a hundred thousand at the levels a meter shows, the library
// decides.
class LevelDecibels
{
public:
    static constexpr double floorDb = -100.0;

    // One measure with the library's log10.
    static double reference(double measure) noexcept;

    // Two peak magnitudes.
    static std::array<double, 2> ofPeaks(double first, double second) noexcept;
    static double ofPeak(double magnitude) noexcept { return ofPeaks(magnitude, magnitude)[0]; }

    // The RMS levels of four sums of squares over numSamples samples each: those of sqrt(sum / numSamples).
    // lengthDb is 10 log10(numSamples) from the library (see lengthTerm). A block's input and output levels
    // in one call: their logarithms' chains run side by side.
    static std::array<double, 4> ofMeanSquares(const std::array<double, 4>& sums, int numSamples,
                                               double lengthDb) noexcept;
    static double lengthTerm(int numSamples) noexcept;

    // Our scale * ln(x) - offset before any rounding, for positive normal doubles x. For tests.
    static std::array<double, 2> approximate(double first, double second, double scale,
                                             double offset) noexcept;

    // The window's relative width, and its width in dB.
    static constexpr double window = 0x1p-40;
    static constexpr double windowDb = 0x1p-40;
    // Measures below this read the floor without a logarithm: 20 log10 of it is -120 dB.
    static constexpr double smallestMeasured = 1.0e-6;

    LevelDecibels() = delete;
};
