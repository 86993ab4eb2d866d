#include "tests/host/ExpectedParameters.h"
#include "tests/lv2host/Lv2Host.h"

#include <gtest/gtest.h>

#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

// What an LV2 host learns of the plug-in from the built bundle alone, read through lilv as jalv,
// Ardour and lv2info read it.
namespace
{
constexpr const char* rdfType = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type";
constexpr std::uint32_t numAudioPorts = 4;
constexpr std::uint32_t firstParameterPort = numAudioPorts;

bool isSwitch(const ExpectedParameter& expected)
{
    static const std::set<std::string> switches{"kx_zelk_infodump_btn", "kx_zelk_bypass_btn",
                                                "kx_zelk_pol_btn", "kx_vorn_os_btn",
                                                "kx_zelk_boostengine_sldr"};
    return switches.count(expected.id) > 0;
}

bool isStepped(const ExpectedParameter& expected)
{
    return expected.interval == 1.0f;
}

// The band gains' texts follow EQ Mult., and InfoDump shows a blank at both steps: no text names
// one of their steps for good.
bool hasNamedSteps(const ExpectedParameter& expected)
{
    const std::string id(expected.id);
    return isStepped(expected) && id.find("gain_sldr") == std::string::npos && id != "kx_zelk_infodump_btn";
}

bool isDecibels(const ExpectedParameter& expected)
{
    const std::string text(expected.defaultText);
    return text.size() > 3 && text.compare(text.size() - 3, 3, " dB") == 0;
}

// Takes an owned node: its text, or "" for none.
std::string textOf(LilvNode* owned)
{
    std::string text = owned != nullptr ? lilv_node_as_string(owned) : "";
    lilv_node_free(owned);
    return text;
}

std::set<std::string> urisOf(LilvNodes* owned)
{
    std::set<std::string> uris;
    LILV_FOREACH(nodes, i, owned)
    uris.insert(lilv_node_as_string(lilv_nodes_get(owned, i)));
    lilv_nodes_free(owned);
    return uris;
}

class Lv2BundleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = host.getPlugin();
        ASSERT_NE(plugin, nullptr) << "no plug-in " ZELK_LV2_URI " in " ZELK_BUILT_LV2;
    }

    const LilvPort* port(std::uint32_t index) const { return lilv_plugin_get_port_by_index(plugin, index); }

    bool is(const LilvPort* of, const char* portClass)
    {
        return lilv_port_is_a(plugin, of, host.node(portClass));
    }

    bool has(const LilvPort* of, const char* property)
    {
        return lilv_port_has_property(plugin, of, host.node(property));
    }

    // The scale points by value: (value, label), in the order of their values.
    std::vector<std::pair<float, std::string>> scalePointsOf(const LilvPort* of) const
    {
        std::vector<std::pair<float, std::string>> points;
        auto* owned = lilv_port_get_scale_points(plugin, of);
        LILV_FOREACH(scale_points, i, owned)
        {
            const auto* point = lilv_scale_points_get(owned, i);
            points.emplace_back(lilv_node_as_float(lilv_scale_point_get_value(point)),
                                lilv_node_as_string(lilv_scale_point_get_label(point)));
        }
        lilv_scale_points_free(owned);
        std::sort(points.begin(), points.end());
        return points;
    }

    Lv2Host host;
    const LilvPlugin* plugin = nullptr;
};
} // namespace

// The ports a host shows as the plug-in's controls, one per parameter in the processor's order,
// each with the parameter's ID, name, range, default, steps and step texts.
TEST_F(Lv2BundleTest, EachParameterIsAControlInputPortInTheProcessorsOrder)
{
    for (int i = 0; i < numExpectedParameters; ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE(expected.id);
        const auto* control = port(firstParameterPort + static_cast<std::uint32_t>(i));
        ASSERT_NE(control, nullptr);

        EXPECT_TRUE(is(control, LV2_CORE__ControlPort));
        EXPECT_TRUE(is(control, LV2_CORE__InputPort));
        EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, control)), expected.id);
        EXPECT_EQ(textOf(lilv_port_get_name(plugin, control)), expected.name);

        LilvNode* defaultValue = nullptr;
        LilvNode* minimum = nullptr;
        LilvNode* maximum = nullptr;
        lilv_port_get_range(plugin, control, &defaultValue, &minimum, &maximum);
        ASSERT_TRUE(defaultValue != nullptr && minimum != nullptr && maximum != nullptr);
        EXPECT_FLOAT_EQ(lilv_node_as_float(defaultValue), expected.defaultValue);
        EXPECT_FLOAT_EQ(lilv_node_as_float(minimum), expected.minimum);
        EXPECT_FLOAT_EQ(lilv_node_as_float(maximum), expected.maximum);
        lilv_node_free(defaultValue);
        lilv_node_free(minimum);
        lilv_node_free(maximum);

        EXPECT_EQ(has(control, LV2_CORE__toggled), isSwitch(expected));
        EXPECT_EQ(has(control, LV2_CORE__integer), isStepped(expected) && !isSwitch(expected));
        EXPECT_EQ(has(control, LV2_CORE__enumeration), hasNamedSteps(expected));

        std::vector<std::pair<float, std::string>> namedSteps;
        if (hasNamedSteps(expected))
        {
            const auto& texts = expectedStepTextsOf(expected.id);
            for (size_t step = 0; step < texts.size(); ++step)
                namedSteps.emplace_back(expected.minimum + static_cast<float>(step), texts[step]);
        }
        EXPECT_EQ(scalePointsOf(control), namedSteps);

        EXPECT_EQ(textOf(lilv_port_get(plugin, control, host.node(LV2_UNITS__unit))),
                  isDecibels(expected) ? LV2_UNITS__db : "");
    }
}

// A parameter described a second time, as a patch property beside its port, would show up twice in
// hosts that read both, or as a dead control in those that read only the property.
TEST_F(Lv2BundleTest, EachParameterIsDeclaredOnlyAsItsPort)
{
    const auto numPorts = lilv_plugin_get_num_ports(plugin);
    EXPECT_EQ(numPorts, firstParameterPort + static_cast<std::uint32_t>(numExpectedParameters) + 3);

    for (const auto& expected : expectedParameters)
    {
        int found = 0;
        for (std::uint32_t index = 0; index < numPorts; ++index)
            found +=
                std::string(lilv_node_as_string(lilv_port_get_symbol(plugin, port(index)))) == expected.id;
        EXPECT_EQ(found, 1) << expected.id;
    }

    EXPECT_TRUE(urisOf(lilv_world_find_nodes(host.getWorld(), nullptr, host.node(rdfType),
                                             host.node(LV2_CORE_PREFIX "Parameter")))
                    .empty());
    EXPECT_TRUE(urisOf(lilv_plugin_get_value(plugin, host.node(LV2_PATCH__writable))).empty());
    EXPECT_TRUE(urisOf(lilv_plugin_get_value(plugin, host.node(LV2_PATCH__readable))).empty());
}

// The stereo audio ports, and the ports hosts use for the plug-in's delay and their own bypass and
// offline rendering, which they find by designation.
TEST_F(Lv2BundleTest, AudioLatencyEnabledAndFreeWheelingPorts)
{
    for (std::uint32_t index = 0; index < numAudioPorts; ++index)
    {
        SCOPED_TRACE("audio port " + std::to_string(index));
        EXPECT_TRUE(is(port(index), LV2_CORE__AudioPort));
        EXPECT_TRUE(is(port(index), index < 2 ? LV2_CORE__InputPort : LV2_CORE__OutputPort));
    }

    const auto latencyIndex = firstParameterPort + static_cast<std::uint32_t>(numExpectedParameters);
    ASSERT_TRUE(lilv_plugin_has_latency(plugin));
    EXPECT_EQ(lilv_plugin_get_latency_port_index(plugin), latencyIndex);
    EXPECT_TRUE(is(port(latencyIndex), LV2_CORE__ControlPort));
    EXPECT_TRUE(is(port(latencyIndex), LV2_CORE__OutputPort));
    EXPECT_TRUE(has(port(latencyIndex), LV2_CORE__reportsLatency));

    const struct
    {
        const char* designation;
        std::uint32_t index;
        float defaultValue;
    } hostSwitches[] = {{LV2_CORE__freeWheeling, latencyIndex + 1, 0.0f},
                        {LV2_CORE__enabled, latencyIndex + 2, 1.0f}};
    for (const auto& expected : hostSwitches)
    {
        SCOPED_TRACE(expected.designation);
        const auto* designated = lilv_plugin_get_port_by_designation(plugin, host.node(LV2_CORE__InputPort),
                                                                     host.node(expected.designation));
        ASSERT_NE(designated, nullptr);
        EXPECT_EQ(lilv_port_get_index(plugin, designated), expected.index);
        EXPECT_TRUE(is(designated, LV2_CORE__ControlPort));
        EXPECT_TRUE(has(designated, LV2_CORE__toggled));

        LilvNode* defaultValue = nullptr;
        lilv_port_get_range(plugin, designated, &defaultValue, nullptr, nullptr);
        ASSERT_NE(defaultValue, nullptr);
        EXPECT_FLOAT_EQ(lilv_node_as_float(defaultValue), expected.defaultValue);
        lilv_node_free(defaultValue);
    }
}

// What a host lists about the plug-in: its URI, its class, how to reach its maker, and its presets,
// of which the bundle has none (the plug-in's presets live in its own window).
TEST_F(Lv2BundleTest, DescribesOneEqualiserWithItsMakersAddressAndNoPresets)
{
    EXPECT_EQ(lilv_plugins_size(lilv_world_get_all_plugins(host.getWorld())), 1u);
    EXPECT_STREQ(lilv_node_as_uri(lilv_plugin_get_uri(plugin)), ZELK_LV2_URI);
    EXPECT_EQ(urisOf(lilv_plugin_get_value(plugin, host.node(rdfType))).count(LV2_CORE__EQPlugin), 1u);

    auto* email = lilv_plugin_get_author_email(plugin);
    ASSERT_NE(email, nullptr);
    EXPECT_TRUE(lilv_node_is_uri(email));
    EXPECT_EQ(textOf(email), "mailto:support@korvintessel.example");

    EXPECT_EQ(urisOf(lilv_plugin_get_related(plugin, host.node(LV2_PRESETS__Preset))),
              std::set<std::string>{});
}

// suil embeds an X11 window given its parent; the window drives itself from the host's idle calls
// and reaches the processor through instance access. A host that cannot give all three must not
// try, and one that can needs nothing more.
TEST_F(Lv2BundleTest, TheWindowIsAnX11UiNeedingItsParentIdleCallsAndTheInstance)
{
    auto* uis = lilv_plugin_get_uis(plugin);
    ASSERT_NE(uis, nullptr);
    ASSERT_EQ(lilv_uis_size(uis), 1u);
    const auto* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
    EXPECT_TRUE(lilv_ui_is_a(ui, host.node(LV2_UI__X11UI)));

    lilv_world_load_resource(host.getWorld(), lilv_ui_get_uri(ui));
    const auto required = urisOf(lilv_world_find_nodes(host.getWorld(), lilv_ui_get_uri(ui),
                                                       host.node(LV2_CORE__requiredFeature), nullptr));
    EXPECT_EQ(required,
              (std::set<std::string>{LV2_UI__parent, LV2_UI__idleInterface, LV2_INSTANCE_ACCESS_URI}));
    lilv_uis_free(uis);
}
