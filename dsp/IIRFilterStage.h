#pragma once

#include "dsp/BandKernels.h"

#include <juce_core/juce_core.h>

#include <cstddef>

// An IIR filter of any order in transposed direct form II, with normalised coefficients held by value:
// b0 .. bN, a1 .. aN (a0 divided out), 2N + 1 values.
//
// Threads: one thread at a time. Assigning coefficients while another thread runs process is not safe;
// the owner changes them between blocks on the audio thread or while processing is stopped.
class IIRFilterStage
{
public:
    IIRFilterStage();

    // Raw coefficients; everything is divided by a0 (a zero a0 gives all zeros). The state is kept.
    void assignCoefficients(double b0, double b1, double a0, double a1) noexcept;
    void assignCoefficients(double b0, double b1, double b2, double a0, double a1, double a2) noexcept;

    // Sets the state up for the order the coefficients imply and clears it. Allocates only when the order
    // changes.
    void check();

    // One channel, in place. Tiny and non-finite states are cleared after the block.
    void process(double* samples, int numSamples) noexcept;

    // first.process(firstSamples) and second.process(secondSamples). Two second-order stages with the
    // same coefficients (the section's usual state) run together as one state-space system, within
    // rounding of the recursion; others give the very samples of process, in one loop, so that each
    // one's wait for its previous output overlaps the other's.
    static void processSideBySide(IIRFilterStage& first, double* firstSamples, IIRFilterStage& second,
                                  double* secondSamples, int numSamples) noexcept;

    const juce::Array<double>& getCoefficients() const noexcept { return coefficients; }
    std::size_t getOrder() const noexcept { return order; }

private:
    static void runAsStateSpace(IIRFilterStage& first, double* firstSamples, IIRFilterStage& second,
                                double* secondSamples, int numSamples) noexcept;
    std::size_t impliedOrder() const noexcept;
    void flushState() noexcept;

    // The state-space kernels' block weights for these coefficients, kept while they stay.
    BandKernels::Weights stateSpaceWeights;
    juce::Array<double> coefficients;
    juce::HeapBlock<double> memory;
    double* state = nullptr;
    std::size_t order = 1;

    JUCE_DECLARE_NON_COPYABLE(IIRFilterStage)
};
