#pragma once

namespace stk
{
// Common base of the small DSP helpers that follow a host rate; it carries no data.
class DSPClient
{
public:
    virtual ~DSPClient() = 0;

    virtual void sampleRateChanged(double newRate, double oldRate)
    {
        (void)newRate;
        (void)oldRate;
    }
};

inline DSPClient::~DSPClient() = default;
} // namespace stk
