#include "tests/host/ExpectedParameters.h"
#include "tests/lv2host/Lv2Host.h"
#include "tests/lv2host/Lv2HostedPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>

// The plug-in run through lilv as jalv runs it: what the host's ports do to the sound and to the
// parameters, and what a restored state keeps.
namespace
{
using PortValues = Lv2HostedPlugin::PortValues;

constexpr double sampleRate = Lv2HostedPlugin::sampleRate;
constexpr const char* lpfId = "kx_zelk_eq_lpf_sldr";
constexpr const char* bypassId = "kx_zelk_bypass_btn";
// Values are saved as decimal text; the steps of the continuous parameters are 0.01.
constexpr float valueTolerance = 1.0e-3f;

size_t samplesIn(double seconds)
{
    return static_cast<size_t>(seconds * sampleRate + 0.5);
}

std::vector<float> sine(double frequency, size_t numSamples, float amplitude = 0.25f)
{
    std::vector<float> samples(numSamples);
    for (size_t n = 0; n < numSamples; ++n)
        samples[n] = amplitude * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * frequency *
                                                             static_cast<double>(n) / sampleRate));
    return samples;
}

std::vector<float> part(const std::vector<float>& samples, size_t start, size_t count)
{
    return {samples.begin() + static_cast<std::ptrdiff_t>(start),
            samples.begin() + static_cast<std::ptrdiff_t>(start + count)};
}

// The level a listener hears once the sound has settled: the RMS of the last count samples of both
// channels, in dB.
float settledLevelDb(const Lv2HostedPlugin::Stereo& out, size_t count)
{
    double sum = 0.0;
    for (const auto* channel : {&out.left, &out.right})
        for (size_t n = channel->size() - count; n < channel->size(); ++n)
            sum += static_cast<double>((*channel)[n]) * (*channel)[n];
    return static_cast<float>(10.0 * std::log10(sum / static_cast<double>(2 * count) + 1.0e-30));
}

float levelDb(const std::vector<float>& samples)
{
    return settledLevelDb({samples, samples}, samples.size());
}

std::map<juce::String, float> defaultValues()
{
    std::map<juce::String, float> values;
    for (const auto& expected : expectedParameters)
        values[expected.id] = expected.defaultValue;
    return values;
}

void expectValues(const std::map<juce::String, float>& saved, const std::map<juce::String, float>& expected)
{
    ASSERT_FALSE(saved.empty()) << "no parameter values in the saved state";
    for (const auto& [id, value] : expected)
    {
        const auto found = saved.find(id);
        ASSERT_NE(found, saved.end()) << id;
        EXPECT_NEAR(found->second, value, valueTolerance) << id;
    }
}

// A step of the parameter that none of the given values holds, among its lowest three; nothing for
// a two-step switch when both steps are taken.
std::optional<float> stepOtherThan(const ExpectedParameter& expected, std::initializer_list<float> taken)
{
    for (int step = 0; step < std::min(3, expected.numSteps()); ++step)
    {
        const float value = expected.minimum + static_cast<float>(step) * expected.interval;
        if (std::none_of(taken.begin(), taken.end(),
                         [value](float held) { return std::abs(held - value) < valueTolerance; }))
            return value;
    }
    return std::nullopt;
}

// For each parameter a value other than its default: the end of its range away from the default.
float nonDefaultValue(const ExpectedParameter& expected)
{
    return expected.defaultValue != expected.maximum ? expected.maximum : expected.minimum;
}

class Lv2InstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(host.getPlugin(), nullptr) << "no plug-in " ZELK_LV2_URI " in " ZELK_BUILT_LV2;
    }

    std::unique_ptr<Lv2HostedPlugin> instantiate()
    {
        auto plugin = std::make_unique<Lv2HostedPlugin>(host);
        EXPECT_TRUE(plugin->isInstantiated());
        return plugin->isInstantiated() ? std::move(plugin) : nullptr;
    }

    std::unique_ptr<Lv2HostedPlugin> start()
    {
        auto plugin = instantiate();
        if (plugin != nullptr)
            plugin->start();
        return plugin;
    }

    static void playSilence(Lv2HostedPlugin& plugin, int numBlocks)
    {
        plugin.play(std::vector<float>(static_cast<size_t>(numBlocks) * Lv2HostedPlugin::blockSize, 0.0f));
    }

    Lv2Host host;
};
} // namespace

// A host moves a control; with the next block the plug-in plays the new setting and holds it as its
// parameter value.
TEST_F(Lv2InstanceTest, AChangedPortChangesTheSoundAndTheParameter)
{
    const struct
    {
        const char* id;
        float value;
        double frequency;
        float minimumDropDb;
        float maximumDropDb;
    } changes[] = {
        // The 3 kHz low-pass ("3K") takes at least 6 dB off a tone an octave and a half above it,
        // whatever its slope (a first-order one takes 10.4 dB).
        {lpfId, 1.0f, 10000.0, 6.0f, 200.0f},
        // Likewise the 120 Hz high-pass two octaves above a 30 Hz tone (a first-order one: 12.3 dB).
        {"kx_zelk_eq_hpf_sldr", 4.0f, 30.0, 6.0f, 200.0f},
        // The output level at -12 dB.
        {"kx_zelk_output_sldr", -12.0f, 1000.0, 11.5f, 12.5f},
    };

    // Half a second to settle, then a tenth (whole cycles of every tone) to listen to.
    const auto segment = samplesIn(0.5);
    const auto listened = samplesIn(0.1);

    for (const auto& change : changes)
    {
        const auto& expected = expectedParameter(change.id);
        SCOPED_TRACE(expected.name);
        const auto plugin = start();
        ASSERT_NE(plugin, nullptr);
        const auto tone = sine(change.frequency, 2 * segment);

        const auto before = settledLevelDb(plugin->play(part(tone, 0, segment)), listened);
        EXPECT_NEAR(plugin->savedParameterValues()[change.id], expected.defaultValue, valueTolerance);

        plugin->control(change.id) = change.value;
        const auto after = settledLevelDb(plugin->play(part(tone, segment, segment)), listened);
        EXPECT_NEAR(plugin->savedParameterValues()[change.id], change.value, valueTolerance);

        EXPECT_GE(before - after, change.minimumDropDb)
            << "before " << before << " dB, after " << after << " dB";
        EXPECT_LE(before - after, change.maximumDropDb)
            << "before " << before << " dB, after " << after << " dB";
    }
}

// The host's bypass is the plug-in's Bypass: switching the enabled port sets it, and only a switch
// of that port does, so that Bypass set otherwise while the host keeps the plug-in enabled holds.
// Bypassed, the plug-in plays its input delayed by the latency it reports, so the track stays aligned.
TEST_F(Lv2InstanceTest, TheEnabledPortSwitchesBypassWhenItChanges)
{
    const struct
    {
        const char* what;
        float enabled;
        float bypassPort;
        bool bypassed;
    } steps[] = {
        {"as instantiated", 1.0f, 0.0f, false},
        {"the host bypasses", 0.0f, 0.0f, true},
        {"the host enables again", 1.0f, 0.0f, false},
        {"Bypass switched on by its own port while the host keeps the plug-in enabled", 1.0f, 1.0f, true},
        {"... and held over further blocks", 1.0f, 1.0f, true},
        {"the host bypasses too", 0.0f, 1.0f, true},
        {"the host enables: its switch turns Bypass off", 1.0f, 1.0f, false},
    };

    const auto plugin = start();
    ASSERT_NE(plugin, nullptr);
    const auto enabledPort = lilv_port_get_index(
        host.getPlugin(),
        lilv_plugin_get_port_by_designation(host.getPlugin(), host.node(LV2_CORE__InputPort),
                                            host.node(LV2_CORE__enabled)));
    const auto latencyPort = lilv_plugin_get_latency_port_index(host.getPlugin());

    // A 10 kHz tone under the 3 kHz low-pass: the processed sound is far quieter than the dry one.
    plugin->control(lpfId) = 1.0f;
    const auto settle = samplesIn(0.3);
    const auto segment = samplesIn(0.1);
    const auto tone = sine(10000.0, settle + std::size(steps) * segment);
    plugin->play(part(tone, 0, settle));
    const auto latency = static_cast<size_t>(plugin->control(latencyPort));

    for (size_t i = 0; i < std::size(steps); ++i)
    {
        const auto& step = steps[i];
        SCOPED_TRACE(step.what);
        plugin->control(enabledPort) = step.enabled;
        plugin->control(bypassId) = step.bypassPort;
        const auto start = settle + i * segment;
        const auto out = plugin->play(part(tone, start, segment));

        EXPECT_NEAR(plugin->savedParameterValues()[bypassId], step.bypassed ? 1.0f : 0.0f, valueTolerance);
        if (step.bypassed)
        {
            float largestDifference = 0.0f;
            for (size_t n = 0; n < segment; ++n)
                for (const auto* channel : {&out.left, &out.right})
                    largestDifference =
                        std::max(largestDifference, std::abs((*channel)[n] - tone[start + n - latency]));
            EXPECT_LT(largestDifference, 1.0e-6f) << "against the input delayed by " << latency << " samples";
        }
        else
        {
            EXPECT_LT(settledLevelDb(out, segment / 2), levelDb(part(tone, 0, segment)) - 6.0f);
        }
    }
}

namespace
{
enum class RestoreOrder
{
    // Ardour's order: the ports are connected (and run) before the host restores.
    portsConnectedAtTheirDefaults,
    // The same, after the host moved every port it could away from its default and the state's value.
    portsConnectedAndMoved,
    // jalv's order: the state is restored right after instantiation, the ports connected afterwards.
    beforeThePortsAreConnected
};

std::string nameOfOrder(const ::testing::TestParamInfo<RestoreOrder>& info)
{
    switch (info.param)
    {
    case RestoreOrder::portsConnectedAtTheirDefaults:
        return "PortsConnectedAtTheirDefaults";
    case RestoreOrder::portsConnectedAndMoved:
        return "PortsConnectedAndMoved";
    case RestoreOrder::beforeThePortsAreConnected:
        return "BeforeThePortsAreConnected";
    }
    return "Unknown";
}

class Lv2RestoreTest : public Lv2InstanceTest, public ::testing::WithParamInterface<RestoreOrder>
{
protected:
    // A new instance with the state restored in the order under test, then a few blocks played.
    std::unique_ptr<Lv2HostedPlugin> restoreIntoNewInstance(const LilvState& state)
    {
        auto plugin = instantiate();
        if (plugin == nullptr)
            return nullptr;

        if (GetParam() != RestoreOrder::beforeThePortsAreConnected)
        {
            plugin->start();
            if (GetParam() == RestoreOrder::portsConnectedAndMoved)
                for (const auto& expected : expectedParameters)
                    if (const auto moved =
                            stepOtherThan(expected, {expected.defaultValue, nonDefaultValue(expected)}))
                        plugin->control(expected.id) = *moved;
            playSilence(*plugin, 4);
        }

        plugin->restore(state);

        if (GetParam() == RestoreOrder::beforeThePortsAreConnected)
            plugin->start();
        playSilence(*plugin, 16);
        return plugin;
    }
};
} // namespace

// A restored state holds against ports the host leaves as they are (a host that keeps its own port
// values, or a project from before the plug-in had parameter ports), Bypass among them against the
// enabled port the host keeps at 1, and a port the host changes afterwards is applied.
TEST_P(Lv2RestoreTest, AnUnchangedPortKeepsTheRestoredValueAndAChangedPortIsApplied)
{
    std::map<juce::String, float> restored;
    for (const auto& expected : expectedParameters)
        restored[expected.id] = nonDefaultValue(expected);

    const auto source = start();
    ASSERT_NE(source, nullptr);
    for (const auto& [id, value] : restored)
        source->control(id.toRawUTF8()) = value;
    playSilence(*source, 1);
    const auto state = source->save(PortValues::leftOut);
    ASSERT_NE(state, nullptr);
    {
        SCOPED_TRACE("the state to restore");
        const auto block = host.stateBlockOf(*state);
        ASSERT_TRUE(block.has_value());
        expectValues(Lv2Host::parameterValuesIn(*block), restored);
    }

    const auto plugin = restoreIntoNewInstance(*state);
    ASSERT_NE(plugin, nullptr);
    {
        SCOPED_TRACE("restored and played");
        expectValues(plugin->savedParameterValues(), restored);
    }

    // Each port the host now moves to a value neither it nor the state held.
    auto changed = restored;
    for (const auto& expected : expectedParameters)
    {
        auto& port = plugin->control(expected.id);
        if (const auto value = stepOtherThan(expected, {port, restored[expected.id]}))
            port = changed[expected.id] = *value;
    }
    playSilence(*plugin, 2);
    SCOPED_TRACE("ports changed after the restore");
    expectValues(plugin->savedParameterValues(), changed);
}

// The state the plug-in's previous release saved (through lilv, as hosts save it), restored as a
// host restores it: the state holds no values for the parameter ports, which therefore stay at their
// defaults, and must not overwrite the state's values. Saved again by this release and reopened, it
// keeps them too.
TEST_P(Lv2RestoreTest, AStateFromThePreviousReleaseKeepsEveryValue)
{
    // Saved by release 1.1.1 through lilv_state_save after its parameters were set by patch:Set
    // messages (48 kHz, blocks of 256); these are the values it was given.
    auto fixtureValues = defaultValues();
    fixtureValues[lpfId] = 1.0f;
    fixtureValues["kx_zelk_eq_hpf_sldr"] = 2.0f;
    fixtureValues["kx_zelk_eq_gainx_sldr"] = 1.0f;
    fixtureValues["kx_zelk_eq_lgain_sldr"] = 4.0f;
    fixtureValues["kx_zelk_eq_hfreq_sldr"] = 3.0f;
    fixtureValues["kx_zelk_eq_peaklowshelf_sldr"] = 0.0f;
    fixtureValues["kx_zelk_output_sldr"] = -3.5f;
    fixtureValues["kx_zelk_bias_sldr"] = 12.25f;
    fixtureValues["kx_vorn_os_btn"] = 0.0f;
    fixtureValues["kx_zelk_pol_btn"] = 1.0f;

    // From the file: its subject is the file itself, which a state read from text cannot resolve.
    Lv2HostedPlugin::State state(lilv_state_new_from_file(host.getWorld(), host.getMap(), nullptr,
                                                          ZELK_LV2_FIXTURES "/state-1.1.1/state.ttl"));
    ASSERT_NE(state, nullptr);
    EXPECT_STREQ(lilv_node_as_uri(lilv_state_get_plugin_uri(state.get())), ZELK_LV2_URI);
    {
        SCOPED_TRACE("the fixture itself");
        const auto block = host.stateBlockOf(*state);
        ASSERT_TRUE(block.has_value());
        expectValues(Lv2Host::parameterValuesIn(*block), fixtureValues);
    }

    for (const char* generation : {"the previous release's state", "that state saved again by this release"})
    {
        SCOPED_TRACE(generation);
        const auto plugin = restoreIntoNewInstance(*state);
        ASSERT_NE(plugin, nullptr);
        plugin->play(sine(1000.0, samplesIn(0.2)));

        state = plugin->save(PortValues::saved);
        ASSERT_NE(state, nullptr);
        const auto block = host.stateBlockOf(*state);
        ASSERT_TRUE(block.has_value());
        expectValues(Lv2Host::parameterValuesIn(*block), fixtureValues);
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, Lv2RestoreTest,
                         ::testing::Values(RestoreOrder::portsConnectedAtTheirDefaults,
                                           RestoreOrder::portsConnectedAndMoved,
                                           RestoreOrder::beforeThePortsAreConnected),
                         nameOfOrder);
