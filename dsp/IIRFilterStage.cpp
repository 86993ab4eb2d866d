#include "dsp/IIRFilterStage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// One sample of a second-order section in transposed direct form II, coefficients b0 b1 b2 a1 a2.
inline double secondOrderStep(const double* c, double x, double& s0, double& s1) noexcept
{
    const double y = x * c[0] + s0;
    s0 = (x * c[1] - y * c[3]) + s1;
    s1 = x * c[2] - y * c[4];
    return y;
}

double* firstAlignedDouble(double* block) noexcept
{
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    return reinterpret_cast<double*>((address + 7u) & ~static_cast<std::uintptr_t>(7u));
}
} // namespace

IIRFilterStage::IIRFilterStage()
{
    // Room for second-order sets from the start, so that assigning never allocates.
    coefficients.ensureStorageAllocated(8);
    memory.malloc(4);
    state = firstAlignedDouble(memory.get());
    assignCoefficients(1.0, 0.0, 1.0, 0.0); // first-order pass-through
    check();
}

void IIRFilterStage::assignCoefficients(double b0, double b1, double a0, double a1) noexcept
{
    const double factor = a0 == 0.0 ? 0.0 : 1.0 / a0;
    coefficients.clearQuick();
    coefficients.add(b0 * factor, b1 * factor, a1 * factor);
}

void IIRFilterStage::assignCoefficients(double b0, double b1, double b2, double a0, double a1,
                                        double a2) noexcept
{
    const double factor = a0 == 0.0 ? 0.0 : 1.0 / a0;
    coefficients.clearQuick();
    coefficients.add(b0 * factor, b1 * factor, b2 * factor, a1 * factor, a2 * factor);
}

std::size_t IIRFilterStage::impliedOrder() const noexcept
{
    return static_cast<std::size_t>(std::max(0, (coefficients.size() - 1) / 2));
}

void IIRFilterStage::check()
{
    const std::size_t newOrder = impliedOrder();
    if (newOrder != order)
    {
        memory.malloc(std::max({newOrder, order, static_cast<std::size_t>(3)}) + 1);
        state = firstAlignedDouble(memory.get());
        order = newOrder;
    }
    std::fill(state, state + order, 0.0);
}

void IIRFilterStage::process(double* samples, int numSamples) noexcept
{
    if (impliedOrder() != order)
        check();

    const double* c = coefficients.getRawDataPointer();
    const std::size_t n = order;

    if (n == 2)
    {
        double s0 = state[0];
        double s1 = state[1];
        for (int i = 0; i < numSamples; ++i)
            samples[i] = secondOrderStep(c, samples[i], s0, s1);
        state[0] = s0;
        state[1] = s1;
    }
    else if (n == 0)
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] *= c[0];
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const double x = samples[i];
            const double y = x * c[0] + state[0];
            for (std::size_t j = 0; j + 1 < n; ++j)
                state[j] = (x * c[j + 1] - y * c[n + 1 + j]) + state[j + 1];
            state[n - 1] = x * c[n] - y * c[2 * n];
            samples[i] = y;
        }
    }

    flushState();
}

void IIRFilterStage::processSideBySide(IIRFilterStage& first, double* firstSamples, IIRFilterStage& second,
                                       double* secondSamples, int numSamples) noexcept
{
    for (auto* stage : {&first, &second})
        if (stage->impliedOrder() != stage->order)
            stage->check();

    if (first.order != 2 || second.order != 2)
    {
        first.process(firstSamples, numSamples);
        second.process(secondSamples, numSamples);
        return;
    }

    const double* c = first.coefficients.getRawDataPointer();
    const double* d = second.coefficients.getRawDataPointer();
    if (std::equal(c, c + 5, d))
    {
        runAsStateSpace(first, firstSamples, second, secondSamples, numSamples);
        return;
    }

    double s0 = first.state[0], s1 = first.state[1];
    double t0 = second.state[0], t1 = second.state[1];
    for (int i = 0; i < numSamples; ++i)
    {
        firstSamples[i] = secondOrderStep(c, firstSamples[i], s0, s1);
        secondSamples[i] = secondOrderStep(d, secondSamples[i], t0, t1);
    }
    first.state[0] = s0;
    first.state[1] = s1;
    second.state[0] = t0;
    second.state[1] = t1;

    first.flushState();
    second.flushState();
}

// Transposed direct form II is a two-state system: y = b0 x + s0, s0' = (b1 - a1 b0) x - a1 s0 + s1,
// s1' = (b2 - a2 b0) x - a2 s0. Written so, both channels run through the band models' state-space
// kernels, which work through several samples at once instead of one after the other. The double
// arithmetic is regrouped, well within the rounding that the 40 kHz section's sound allows.
void IIRFilterStage::runAsStateSpace(IIRFilterStage& first, double* firstSamples, IIRFilterStage& second,
                                     double* secondSamples, int numSamples) noexcept
{
    const double* c = first.coefficients.getRawDataPointer();
    const double b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[3], a2 = c[4];
    const BandKernels::Step step{b0, 1.0, 0.0, b1 - a1 * b0, -a1, 1.0, b2 - a2 * b0, -a2, 0.0};
    BandKernels::States states{{first.state[0], second.state[0]}, {first.state[1], second.state[1]}};

    BandKernels::Weights* const weights[1] = {&first.stateSpaceWeights};
    BandKernels::active().runSeriesWithWeights(&step, &states, weights, 1, firstSamples, secondSamples,
                                               numSamples);

    first.state[0] = states.z1[0];
    first.state[1] = states.z2[0];
    second.state[0] = states.z1[1];
    second.state[1] = states.z2[1];
    first.flushState();
    second.flushState();
}

void IIRFilterStage::flushState() noexcept
{
    // Denormal guard: 1e-8 as a float, widened. A non-finite state is cleared as well, so that one bad
    // input sample does not silence the filter for good.
    const double limit = static_cast<double>(1e-8f);
    for (std::size_t j = 0; j < order; ++j)
    {
        const double magnitude = std::abs(state[j]);
        if (!(magnitude > limit && magnitude <= std::numeric_limits<double>::max()))
            state[j] = 0.0;
    }
}
