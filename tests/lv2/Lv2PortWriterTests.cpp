#include "lv2/Lv2PortLayout.h"
#include "lv2/Lv2PortWriter.h"
#include "processor/GlobalKeys.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

// What the window tells the host: the port writes and touches an LV2 host receives for changes made
// to the parameters anywhere but in its own ports.
namespace
{
struct Write
{
    std::uint32_t port;
    float value;
    bool operator==(const Write& other) const { return port == other.port && value == other.value; }
};

void PrintTo(const Write& write, std::ostream* out)
{
    *out << "port " << write.port << " = " << write.value;
}

class PortWrites : public ::testing::Test
{
protected:
    std::uint32_t portOf(const juce::String& id) const
    {
        return layout.parameterPort(processor.parameterIds.indexOf(id));
    }

    juce::RangedAudioParameter& parameter(const juce::String& id)
    {
        return *processor.valueTreeState.getParameter(id);
    }

    void setFromAnotherThread(const juce::String& id, float plain)
    {
        std::thread other([&] { parameter(id).setValueNotifyingHost(parameter(id).convertTo0to1(plain)); });
        other.join();
    }

    PluginProcessor processor;
    const Lv2PortLayout layout{processor.getParameters().size()};
    std::vector<Write> writes;
    std::vector<std::pair<std::uint32_t, bool>> touches;
    Lv2PortWriter writer{processor, kBypassId};

    void SetUp() override
    {
        writer.attach(
            [this](std::uint32_t port, float value) {
                writes.push_back({port, value});
            },
            [this](std::uint32_t port, bool grabbed) { touches.emplace_back(port, grabbed); });
    }
};
} // namespace

// A knob dragged in the window: one touch around the values, each written as it changes.
TEST_F(PortWrites, AGestureInTheWindowIsATouchAroundItsWrites)
{
    auto& output = parameter(kOutputId);
    output.beginChangeGesture();
    output.setValueNotifyingHost(output.convertTo0to1(2.5f));
    output.setValueNotifyingHost(output.convertTo0to1(3.0f));
    output.endChangeGesture();

    EXPECT_EQ(writes, (std::vector<Write>{{portOf(kOutputId), 2.5f}, {portOf(kOutputId), 3.0f}}));
    EXPECT_EQ(touches, (std::vector<std::pair<std::uint32_t, bool>>{{portOf(kOutputId), true},
                                                                    {portOf(kOutputId), false}}));
}

// IN is both the Bypass port and the host's own bypass (its enabled port, the other way round).
TEST_F(PortWrites, BypassAlsoWritesTheHostsEnabledPort)
{
    parameter(kBypassId).setValueNotifyingHost(1.0f);
    EXPECT_EQ(writes, (std::vector<Write>{{portOf(kBypassId), 1.0f}, {layout.enabledPort(), 0.0f}}));
}

// A change off the message thread (a state the host restored, the host's enabled port applied on the
// audio thread) waits for the window's idle call; a value the host reported holding is not written
// back to it.
TEST_F(PortWrites, ChangesOffTheMessageThreadWaitForIdleAndSkipWhatTheHostHolds)
{
    writer.hostValueChanged(portOf(kLpfId), 1.0f);
    setFromAnotherThread(kLpfId, 1.0f);
    setFromAnotherThread(kHpfId, 2.0f);
    EXPECT_TRUE(writes.empty());

    writer.writeMarked();
    EXPECT_EQ(writes, (std::vector<Write>{{portOf(kHpfId), 2.0f}}));
    writer.writeMarked();
    EXPECT_EQ(writes.size(), 1u);
}

// While no window is open, changes are only marked; the next window writes them.
TEST_F(PortWrites, WithNoWindowOpenChangesWaitForTheNextOne)
{
    writer.detach();
    parameter(kLpfId).setValueNotifyingHost(parameter(kLpfId).convertTo0to1(2.0f));
    EXPECT_TRUE(writes.empty());

    writer.attach([this](std::uint32_t port, float value) { writes.push_back({port, value}); }, {});
    writer.writeMarked();
    EXPECT_EQ(writes, (std::vector<Write>{{portOf(kLpfId), 2.0f}}));
}

// When the window opens the host learns every value it has not reported holding, once.
TEST_F(PortWrites, EveryValueTheHostDoesNotHoldIsWrittenOnce)
{
    writer.hostValueChanged(portOf(kLpfId), 4.0f);
    writer.writeAllDue();

    // 20 parameters and the enabled port, less the LPF the host holds already.
    EXPECT_EQ(writes.size(), static_cast<size_t>(layout.numParameters));
    EXPECT_EQ(std::count_if(writes.begin(), writes.end(),
                            [this](const Write& w) { return w.port == portOf(kLpfId); }),
              0);
    EXPECT_NE(std::find(writes.begin(), writes.end(), Write{portOf(kOversamplingId), 1.0f}), writes.end());

    writes.clear();
    writer.writeAllDue();
    EXPECT_TRUE(writes.empty());
}
