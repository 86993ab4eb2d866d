#include "processor/ProcessorTestSupport.h"
#include "processor/ScopedDenormalsOff.h"

#include <gtest/gtest.h>

#if ZELK_SCOPED_DENORMALS_OFF_USES_MXCSR
#include <xmmintrin.h>

namespace
{
constexpr unsigned int flushToZero = 0x8000;
constexpr unsigned int denormalsAreZero = 0x0040;
constexpr unsigned int statusFlags = 0x003f;

// Puts the control register as the test case asks for the life of the object, and back after.
class HostControlRegister
{
public:
    explicit HostControlRegister(unsigned int value) : saved(_mm_getcsr()) { _mm_setcsr(value); }
    ~HostControlRegister() { _mm_setcsr(saved); }

private:
    const unsigned int saved;
};

struct HostCase
{
    const char* name;
    unsigned int controlRegister; // as the host runs its audio thread
};

void PrintTo(const HostCase& c, std::ostream* os)
{
    *os << c.name;
}

// A float below the smallest normal one, multiplied by one: kept as it is with denormals on, zero with
// either flush mode on.
float denormalTimesOne()
{
    volatile float tiny = 1.0e-40f;
    volatile float one = 1.0f;
    return tiny * one;
}

class ScopedDenormalsOffHosts : public ::testing::TestWithParam<HostCase>
{
};

// Inside the scope both modes are on whatever the host had, with every other bit (rounding, exception
// masks) as the host set it; after it the register is the host's again.
TEST_P(ScopedDenormalsOffHosts, SetsBothModesInsideAndPutsTheHostsRegisterBack)
{
    const auto host = GetParam().controlRegister;
    const HostControlRegister hostRegister(host);
    {
        const ScopedDenormalsOff denormalsOff;
        const auto inside = _mm_getcsr();
        EXPECT_EQ(inside & (flushToZero | denormalsAreZero), flushToZero | denormalsAreZero);
        EXPECT_EQ(inside & ~(flushToZero | denormalsAreZero | statusFlags),
                  host & ~(flushToZero | denormalsAreZero | statusFlags));
        EXPECT_EQ(denormalTimesOne(), 0.0f);
    }
    EXPECT_EQ(_mm_getcsr() & ~statusFlags, host & ~statusFlags);
}

// The processor's block runs inside the scope: the host's register comes back from it unchanged.
TEST_P(ScopedDenormalsOffHosts, HostsRegisterIsTheSameAfterAProcessedBlock)
{
    const auto host = GetParam().controlRegister;
    auto processor = processor_test::makeProcessor(48000.0, 64);
    const HostControlRegister hostRegister(host);
    juce::AudioBuffer<float> buffer(2, 64);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 64; ++i)
            buffer.setSample(channel, i, i % 2 == 0 ? 1.0e-40f : 0.25f);
    juce::MidiBuffer midi;
    processor->processBlock(buffer, midi);
    EXPECT_EQ(_mm_getcsr() & ~statusFlags, host & ~statusFlags);
}

INSTANTIATE_TEST_SUITE_P(ControlRegisters, ScopedDenormalsOffHosts,
                         ::testing::Values(HostCase{"neitherMode", 0x1f80},
                                           HostCase{"flushToZeroOnly", 0x1f80 | flushToZero},
                                           HostCase{"denormalsAreZeroOnly", 0x1f80 | denormalsAreZero},
                                           HostCase{"bothModes", 0x1f80 | flushToZero | denormalsAreZero},
                                           HostCase{"roundTowardZeroNeitherMode", 0x7f80},
                                           HostCase{"roundUpFlushToZeroOnly", 0x5f80 | flushToZero}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A host whose register has both modes on already gets no write at all: a status flag raised inside
// the scope is still there after it (a guard that restored the register would clear it).
TEST(ScopedDenormalsOff, LeavesAHostWithBothModesOnUntouched)
{
    const HostControlRegister hostRegister(0x1f80 | flushToZero | denormalsAreZero);
    {
        const ScopedDenormalsOff denormalsOff;
        _mm_setcsr(_mm_getcsr() | 0x0001); // as an invalid operation would
    }
    EXPECT_EQ(_mm_getcsr() & 0x0001u, 0x0001u);
}

// A host with the modes off gets the whole register back, as the framework's guard gives it.
TEST(ScopedDenormalsOff, RestoresTheWholeRegisterWhenItChangedIt)
{
    const HostControlRegister hostRegister(0x1f80);
    {
        const ScopedDenormalsOff denormalsOff;
        _mm_setcsr(_mm_getcsr() | 0x0001);
    }
    EXPECT_EQ(_mm_getcsr(), 0x1f80u);
}
} // namespace
#endif
