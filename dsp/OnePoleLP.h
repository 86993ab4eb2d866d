#pragma once

#include "dsp/DSPClient.h"

#include <atomic>

struct DSPContext;

// DC tracker of one channel of a saturation stage: a one-pole low-pass whose coefficient the stage
// writes and whose update the sine curve runs inline, so it has no processing routine of its own.
class OnePoleLP : public stk::DSPClient
{
public:
    OnePoleLP(DSPContext* rateContext, float initialState) : context(rateContext), state(initialState) {}
    ~OnePoleLP() override;

    OnePoleLP(const OnePoleLP&) = delete;
    OnePoleLP& operator=(const OnePoleLP&) = delete;

    DSPContext* context;
    // Rewritten by prepare on the thread that prepares the processor, read on the audio thread.
    std::atomic<float> coefficient{1.0f};
    // Touched only by the audio thread after construction.
    float state;
};
