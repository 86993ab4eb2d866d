#pragma once

// The framework's sum of squares and magnitude of one channel of a block, worked out on the way through the
// loops that every block runs anyway: the widening of the host's float samples to the chain's doubles, and
// the narrowing back. The meters then cost no pass of their own over the block, nor a loop's start and end.
//
// The sum is spread over eight partial sums (samples 8i + j go to sum j), folded as ((0 + 2) + (4 + 6)) +
// ((1 + 3) + (5 + 7)) in pairs, and the samples past the last whole group of eight are added to it in
// order; one running sum would make every sample wait for the one before. Every function here gives the
// same bits as measure() on the same doubles. A NaN sample is passed over by the magnitude and makes the
// sum NaN; an infinite one makes both infinite.
class BlockScan
{
public:
    struct Measure
    {
        double sumOfSquares = 0.0;
        double magnitude = 0.0;
    };

    static Measure measure(const double* samples, int numSamples) noexcept;

    // Channels 0 and 1 in one loop, so that their chains of additions overlap.
    static void measurePair(const double* first, const double* second, int numSamples, Measure& firstMeasure,
                            Measure& secondMeasure) noexcept;

    // Each float widened to double, plus 0 (so -0 enters as +0); a sample that is no finite number enters
    // as 0. The measure is that of the doubles written.
    static void widen(const float* source, double* destination, int numSamples) noexcept;
    static Measure widenAndMeasure(const float* source, double* destination, int numSamples) noexcept;

    // Each double rounded to float. The measure is that of the doubles read.
    static void narrow(const double* source, float* destination, int numSamples) noexcept;
    static Measure narrowAndMeasure(const double* source, float* destination, int numSamples) noexcept;

    BlockScan() = delete;
};
