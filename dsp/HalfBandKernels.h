#pragma once

#include "dsp/InstructionSet.h"

// The half-band oversampler's two steps over one channel's block, in three builds of the same source:
// baseline x86-64 (SSE2, two doubles an instruction), AVX2 + FMA (four) and AVX-512 (eight), picked at
// run time through InstructionSet. The builds sum the same products in different orders and fuse
// where the processor can, so they agree with one another and with the framework's oversampler to a
// few units in the last place, not bit for bit.
//
// Only every other tap of a half-band filter is nonzero: the even ones meet the even lane of the
// input, the middle one alone meets the odd lane. The even taps come in P equal pairs (tap j equals
// tap 2P - 1 - j): they span 2P values of the even lane, 2P - 1 of which stay from block to block,
// and the middle tap lags P values behind the newest.
struct HalfBandKernels
{
    // The two filters' pairs of even taps: 119 taps up, 79 down.
    static constexpr int upPairs = 30;
    static constexpr int downPairs = 20;

    static constexpr int historyOf(int pairs) noexcept { return 2 * pairs - 1; }

    // Values past the end of the block the kernels may read, for samples past its end that they work
    // out along with the block's and drop: windows hold historyOf(P) + block + windowPadding values,
    // the odd lane P + block + windowPadding.
    static constexpr int windowPadding = 128;

    // Tap arrays hold a filter's even taps in order, all 2P of them, gain included.

    // 2x up: in[0 .. n) joins the window after its history; out[2i] is the even-lane convolution for
    // sample i and out[2i + 1] the middle tap times window[i + upPairs]. The window's last history
    // values then move to its front.
    void (*up)(const double* taps, double middle, double* window, const double* in, double* out,
               int n) noexcept;

    // 2x down: the even samples of in[0 .. 2n) join the window after its history, the odd ones the odd
    // lane after its downPairs values; out[i] is the even-lane convolution for sample i plus the middle
    // tap times odd[i]. Both then move their last values to their fronts.
    void (*down)(const double* taps, double middle, double* window, double* odd, const double* in,
                 double* out, int n) noexcept;

    // The build that runs here (InstructionSet::active()).
    static const HalfBandKernels& active() noexcept;
    // The build of a level, or null where the processor lacks it or it is not compiled in.
    static const HalfBandKernels* at(InstructionSet::Level level) noexcept;
};
