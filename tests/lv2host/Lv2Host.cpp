/*
 * Loads only the built bundle into a lilv world, finds the plug-in by its URI, and serves the URID
 * map and unmap that a host hands its plug-ins. URI nodes are made once per string and freed
 * before the world. stateBlockOf turns a LilvState into the Turtle a host would write, uses a serd
 * reader to pick out the literal under the state key, and base64-decodes it. parameterValuesIn
 * then unwraps that block's length-prefixed XML into values keyed by PARAM id.
 */
#include "tests/lv2host/Lv2Host.h"

#include <serd/serd.h>

#include <memory>

namespace
{
// The Turtle of a saved state as a host's reader sees it: prefixes expanded, each statement
// handed over as it is read.
struct StateTextReader
{
    explicit StateTextReader(std::string keyIn) : key(std::move(keyIn)) {}
    ~StateTextReader() { serd_env_free(env); }

    static SerdStatus onBase(void* handle, const SerdNode* uri)
    {
        return serd_env_set_base_uri(static_cast<StateTextReader*>(handle)->env, uri);
    }

    static SerdStatus onPrefix(void* handle, const SerdNode* name, const SerdNode* uri)
    {
        return serd_env_set_prefix(static_cast<StateTextReader*>(handle)->env, name, uri);
    }

    static SerdStatus onStatement(void* handle, SerdStatementFlags, const SerdNode*, const SerdNode*,
                                  const SerdNode* predicate, const SerdNode* object, const SerdNode*,
                                  const SerdNode*)
    {
        auto& reader = *static_cast<StateTextReader*>(handle);
        // Predicates may arrive as prefixed names; expanding them against the prefixes onPrefix
        // collected lets one full-URI comparison match either spelling.
        auto expanded = serd_env_expand_node(reader.env, predicate);
        const bool isKey = expanded.buf != nullptr && std::string(reinterpret_cast<const char*>(expanded.buf),
                                                                  expanded.n_bytes) == reader.key;
        serd_node_free(&expanded);

        // Only a literal object counts; when several statements carry the key, the last one read
        // wins.
        if (isKey && object->type == SERD_LITERAL)
            reader.value = std::string(reinterpret_cast<const char*>(object->buf), object->n_bytes);
        return SERD_SUCCESS;
    }

    std::optional<std::string> read(const char* turtle)
    {
        auto* reader = serd_reader_new(SERD_TURTLE, this, nullptr, onBase, onPrefix, onStatement, nullptr);
        const auto status = serd_reader_read_string(reader, reinterpret_cast<const std::uint8_t*>(turtle));
        serd_reader_free(reader);
        // A parse error discards anything found, and a clean parse with no matching statement
        // still gives nothing.
        return status == SERD_SUCCESS ? value : std::nullopt;
    }

    const std::string key;
    SerdEnv* env = serd_env_new(nullptr);
    std::optional<std::string> value;
};

// The magic number JUCE's copyXmlToBinary puts before the XML's length and text.
constexpr juce::uint32 xmlBlockMagic = 0x21324356;
} // namespace

Lv2Host::Lv2Host() : world(lilv_world_new())
{
    // The bundle's folder URI, which lilv wants with its closing slash.
    const auto bundlePath = juce::File(ZELK_BUILT_LV2).getFullPathName() + "/";
    // Only this bundle is loaded, so no other installed plug-in can answer to the URI.
    auto* bundle = lilv_new_file_uri(world, nullptr, bundlePath.toRawUTF8());
    lilv_world_load_bundle(world, bundle);
    lilv_node_free(bundle);

    plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node(ZELK_LV2_URI));
}

Lv2Host::~Lv2Host()
{
    for (auto& [uri, owned] : nodes)
        lilv_node_free(owned);
    lilv_world_free(world);
}

const LilvNode* Lv2Host::node(const char* uri)
{
    // operator[] inserts a null entry the first time a URI is seen, so each URI is created once
    // and later calls return the same node.
    auto& owned = nodes[uri];
    if (owned == nullptr)
        owned = lilv_new_uri(world, uri);
    return owned;
}

LV2_URID Lv2Host::mapUri(LV2_URID_Map_Handle handle, const char* uri)
{
    auto& host = *static_cast<Lv2Host*>(handle);
    const std::lock_guard<std::mutex> lock(host.uridLock);
    // A new URI gets the current count plus one, so URIDs run 1, 2, 3 and 0 is never handed out;
    // try_emplace leaves an existing entry alone, so a repeated URI keeps its first number.
    const auto [found, added] =
        host.uridsByUri.try_emplace(uri, static_cast<LV2_URID>(host.urisByUrid.size() + 1));
    if (added)
        host.urisByUrid.emplace_back(uri);
    return found->second;
}

const char* Lv2Host::unmapUrid(LV2_URID_Unmap_Handle handle, LV2_URID urid)
{
    auto& host = *static_cast<Lv2Host*>(handle);
    const std::lock_guard<std::mutex> lock(host.uridLock);
    // URID n lives at index n - 1; 0, or any number not yet handed out, gives nullptr.
    return urid >= 1 && urid <= host.urisByUrid.size() ? host.urisByUrid[urid - 1].c_str() : nullptr;
}

std::optional<juce::MemoryBlock> Lv2Host::stateBlockOf(const LilvState& state)
{
    // Written as a host writes a project's or a preset's state.ttl, under a URI of its own.
    auto* turtle =
        lilv_state_to_string(world, &map, &unmap, &state, "urn:zelk-lv2-host-tests:state", nullptr);
    if (turtle == nullptr)
        return std::nullopt;

    StateTextReader reader(stateKeyUri().toStdString());
    const auto text = reader.read(turtle);
    lilv_free(turtle);

    juce::MemoryBlock block;
    // Fails when the key's literal is missing or is not valid base64.
    if (!text.has_value() || !block.fromBase64Encoding(juce::String::fromUTF8(text->c_str())))
        return std::nullopt;
    return block;
}

std::map<juce::String, float> Lv2Host::parameterValuesIn(const juce::MemoryBlock& block)
{
    std::map<juce::String, float> values;
    const auto* bytes = static_cast<const char*>(block.getData());
    // The 4-byte magic and the 4-byte little-endian length must both be present, with at least one
    // byte after them.
    if (block.getSize() <= 8 || juce::ByteOrder::littleEndianInt(bytes) != xmlBlockMagic)
        return values;

    // The stated length is clamped to the bytes present: a 108-byte block claiming 200 bytes of
    // XML is read as its 100 remaining bytes.
    const auto length = static_cast<size_t>(juce::ByteOrder::littleEndianInt(bytes + 4));
    const auto xml = juce::XmlDocument::parse(
        juce::String::fromUTF8(bytes + 8, static_cast<int>(juce::jmin(length, block.getSize() - 8))));
    if (xml == nullptr)
        return values;

    // Each PARAM child gives one entry by its id attribute; a later duplicate id overwrites an
    // earlier one.
    for (const auto* child : xml->getChildWithTagNameIterator("PARAM"))
        values[child->getStringAttribute("id")] = static_cast<float>(child->getDoubleAttribute("value"));
    return values;
}
