#pragma once

#include <juce_core/juce_core.h>

#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

// What an LV2 host (jalv, Ardour) has of the built plug-in through Debian's lilv: a world that holds
// the built bundle and nothing from the system's LV2 folders, the URID map it hands its plug-ins,
// and its reading of the states it saves.
class Lv2Host
{
public:
    Lv2Host();
    ~Lv2Host();

    Lv2Host(const Lv2Host&) = delete;
    Lv2Host& operator=(const Lv2Host&) = delete;

    LilvWorld* getWorld() const { return world; }
    // The plug-in under our URI; nullptr when the bundle does not describe it.
    const LilvPlugin* getPlugin() const { return plugin; }
    LV2_URID_Map* getMap() { return &map; }
    LV2_URID_Unmap* getUnmap() { return &unmap; }
    LV2_URID urid(const char* uri) { return map.map(map.handle, uri); }

    // A URI node that lives as long as the host.
    const LilvNode* node(const char* uri);

    // The plug-in's own state block in a state, read from the Turtle a host writes for it (JUCE's
    // base64 under the state key); nothing when the state holds no such text.
    std::optional<juce::MemoryBlock> stateBlockOf(const LilvState& state);

    // Every parameter value in a state block (the processor's XML as JUCE's copyXmlToBinary
    // wraps it), by parameter ID; empty when the block is no such XML.
    static std::map<juce::String, float> parameterValuesIn(const juce::MemoryBlock& block);

    static juce::String stateKeyUri() { return juce::String(ZELK_LV2_URI) + ":StateString"; }

private:
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri);
    static const char* unmapUrid(LV2_URID_Unmap_Handle handle, LV2_URID urid);

    LilvWorld* world;
    const LilvPlugin* plugin = nullptr;
    std::map<std::string, LilvNode*> nodes;

    // The plug-in may map from threads of its own.
    std::mutex uridLock;
    // A deque keeps each URI's characters where unmap handed them out.
    std::deque<std::string> urisByUrid;
    std::unordered_map<std::string, LV2_URID> uridsByUri;
    LV2_URID_Map map{this, mapUri};
    LV2_URID_Unmap unmap{this, unmapUrid};
};
