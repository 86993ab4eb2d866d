#include "lv2/Lv2ParameterPorts.h"
#include "processor/GlobalKeys.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

// The host's control ports as the LV2 entry applies them before each block: a port the host
// changed sets its parameter, an unchanged one leaves the value the window or a preset set.
namespace
{
class HostPorts : public ::testing::Test
{
protected:
    HostPorts()
    {
        const auto& parameters = processor.getParameters();
        for (int index = 0; index < parameters.size(); ++index)
        {
            const auto& ranged = dynamic_cast<const juce::RangedAudioParameter&>(*parameters[index]);
            values[static_cast<size_t>(index)] = ranged.convertFrom0to1(ranged.getDefaultValue());
            ports.connect(index, &values[static_cast<size_t>(index)]);
        }
        ports.connectEnabled(&enabled);
    }

    float& port(const juce::String& id)
    {
        return values[static_cast<size_t>(processor.parameterIds.indexOf(id))];
    }

    float value(const juce::String& id)
    {
        const auto* parameter = processor.valueTreeState.getParameter(id);
        return parameter->convertFrom0to1(parameter->getValue());
    }

    // As the window or a preset sets a parameter.
    void setInWindow(const juce::String& id, float plain)
    {
        auto* parameter = processor.valueTreeState.getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(plain));
    }

    void blocks(int count = 3)
    {
        for (int i = 0; i < count; ++i)
            ports.applyChanges();
    }

    PluginProcessor processor;
    Lv2ParameterPorts ports{processor, kBypassId};
    std::array<float, 20> values{};
    float enabled = 1.0f;
};

struct PortCase
{
    const char* what;
    const juce::String* id;
    float port;
    float expected;
};

void PrintTo(const PortCase& c, std::ostream* out)
{
    *out << c.what;
}

class HostPortValues : public HostPorts, public ::testing::WithParamInterface<PortCase>
{
};
} // namespace

// Whatever the host writes, the parameter takes a value it can hold: its nearest step, within its
// range.
TEST_P(HostPortValues, SetTheParameterToTheNearestValueItCanHold)
{
    const auto& c = GetParam();
    port(*c.id) = c.port;
    blocks(1);
    EXPECT_FLOAT_EQ(value(*c.id), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostPortValues,
    ::testing::Values(PortCase{"LPF 3K", &kLpfId, 1.0f, 1.0f},
                      PortCase{"HPF between steps", &kHpfId, 2.6f, 3.0f},
                      PortCase{"HPF above its range", &kHpfId, 9.0f, 4.0f},
                      PortCase{"EQ L Gain below its range", &kLowGainId, -7.0f, -5.0f},
                      PortCase{"M. Out to its hundredths", &kOutputId, -3.14159f, -3.14f},
                      PortCase{"BIAS above its range", &kBiasId, 40.0f, 36.0f},
                      PortCase{"OS SW off", &kOversamplingId, 0.0f, 0.0f},
                      PortCase{"no number", &kLpfId, std::numeric_limits<float>::quiet_NaN(), 4.0f}));

// A change reaches the processor's own settings, not only the parameter.
TEST_F(HostPorts, AChangedPortReachesTheProcessorsSettings)
{
    port(kLpfId) = 1.0f;
    port(kEqMultId) = 0.0f;
    blocks(1);
    EXPECT_EQ(processor.lpfValue.load(), 1.0f);
    EXPECT_EQ(processor.eqMultValue.load(), 0.0f);
}

// The window set LPF to 800 Hz while the host's port stays at OFF: blocks leave it; the host's next
// change applies.
TEST_F(HostPorts, AnUnchangedPortLeavesWhatTheWindowSet)
{
    blocks();
    setInWindow(kLpfId, 0.0f);
    blocks();
    EXPECT_EQ(value(kLpfId), 0.0f);

    port(kLpfId) = 2.0f;
    blocks();
    EXPECT_EQ(value(kLpfId), 2.0f);
}

// An instance starts from its start-up preset; the host's ports start at the declared defaults, which
// are no change, while a port the host set otherwise before the first block is.
TEST_F(HostPorts, PortsAtTheirDefaultsKeepTheStartUpValuesAndOthersApply)
{
    setInWindow(kLpfId, 1.0f);
    setInWindow(kOversamplingId, 0.0f);
    port(kHpfId) = 3.0f;
    blocks();
    EXPECT_EQ(value(kLpfId), 1.0f);
    EXPECT_EQ(value(kOversamplingId), 0.0f);
    EXPECT_EQ(value(kHpfId), 3.0f);
}

// A restored state is not undone by the ports' values at the restore (a project saved before the
// ports existed has them at their defaults); what the host writes after the restore applies. A port
// the host connects only after the restore is read as it is at the next block.
TEST_F(HostPorts, ARestoredStateHoldsAgainstThePortsAsTheyWereAtTheRestore)
{
    port(kLpfId) = 2.0f;
    blocks();
    ports.connect(processor.parameterIds.indexOf(kHpfId), nullptr);

    setInWindow(kLpfId, 1.0f);
    setInWindow(kHpfId, 2.0f);
    ports.keepPortsAsTheyAre();
    float lateHpf = 4.0f;
    ports.connect(processor.parameterIds.indexOf(kHpfId), &lateHpf);
    blocks();
    EXPECT_EQ(value(kLpfId), 1.0f);
    EXPECT_EQ(value(kHpfId), 2.0f);

    port(kLpfId) = 3.0f;
    lateHpf = 1.0f;
    blocks();
    EXPECT_EQ(value(kLpfId), 3.0f);
    EXPECT_EQ(value(kHpfId), 1.0f);
}

// The host's enabled port is the Bypass switch (IN): switching it sets Bypass, and while it keeps its
// value IN stays as the window set it.
TEST_F(HostPorts, TheEnabledPortSwitchesBypassWhenItChanges)
{
    enabled = 0.0f;
    blocks();
    EXPECT_EQ(value(kBypassId), 1.0f);

    setInWindow(kBypassId, 0.0f);
    blocks();
    EXPECT_EQ(value(kBypassId), 0.0f);

    enabled = 1.0f;
    blocks();
    setInWindow(kBypassId, 1.0f);
    blocks();
    EXPECT_EQ(value(kBypassId), 1.0f);

    enabled = 0.0f;
    blocks();
    enabled = 1.0f;
    blocks();
    EXPECT_EQ(value(kBypassId), 0.0f);
}
