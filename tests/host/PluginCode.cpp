#include "tests/host/PluginCode.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>
#include <elf.h>
#include <link.h>

namespace
{
const char* const pluginBinaryName = "Zelk Qir EQ.so";

// Mangled-name prefixes of the code the plug-in links but does not write: JUCE (wrappers
// included), the VST3 SDK, the C++ library, and thunks that only forward.
const char* const foreignPrefixes[] = {
    "_ZN4juce",       "_ZNK4juce",      "_ZZN4juce", "_ZZNK4juce", "_ZN9Steinberg", "_ZNK9Steinberg",
    "_ZZN9Steinberg", "_ZNSt",          "_ZNKSt",    "_ZSt",       "_ZZNSt",        "_ZNSa",
    "_ZN9__gnu_cxx",  "_ZNK9__gnu_cxx", "_ZTh",      "_ZTv",       "_ZGV",          "_ZN5Linux"};

// juce::AudioProcessor::setLatencySamples and what it calls to reach the processor's listeners
// under their lock (either may be inlined into the other).
const char* const permittedLockPrefixes[] = {
    "_ZN4juce14AudioProcessor17setLatencySamples", "_ZN4juce14AudioProcessor17updateHostDisplay",
    "_ZNK4juce14AudioProcessor17getListenerLocked",
    // The LV2 entry's own wrapper work, as the framework's wrappers do it: the callback lock around
    // each block, and a host's value handed to the parameter's listeners behind the parameter's
    // listener lock; each with the function the compiler may fold it into.
    "_ZN17Lv2PluginInstance12processChunk", "_ZN17Lv2PluginInstance3run", "_ZN17Lv2ParameterPorts5apply",
    "_ZN17Lv2ParameterPorts12applyChanges"};

int collectBinary(dl_phdr_info* info, size_t, void* context)
{
    if (info->dlpi_name != nullptr && juce::String(info->dlpi_name).endsWith(pluginBinaryName))
        static_cast<std::vector<std::pair<std::string, std::uintptr_t>>*>(context)->emplace_back(
            info->dlpi_name, static_cast<std::uintptr_t>(info->dlpi_addr));
    return 0;
}
} // namespace

PluginCode PluginCode::find()
{
    std::vector<std::pair<std::string, std::uintptr_t>> loaded;
    dl_iterate_phdr(collectBinary, &loaded);

    PluginCode code;
    for (const auto& [path, loadAddress] : loaded)
        code.addBinary(path.c_str(), loadAddress);

    std::sort(code.binaries.begin(), code.binaries.end());
    std::sort(code.ownFunctions.begin(), code.ownFunctions.end());
    std::sort(code.permittedLockSites.begin(), code.permittedLockSites.end());
    return code;
}

bool PluginCode::contains(const std::vector<Range>& sortedRanges, std::uintptr_t address)
{
    auto after = std::upper_bound(sortedRanges.begin(), sortedRanges.end(), Range{address, UINTPTR_MAX});
    if (after == sortedRanges.begin())
        return false;
    --after;
    return address >= after->first && address < after->second;
}

bool PluginCode::isOwnSymbol(const char* mangledName)
{
    // Every function of ours is C++ (the factory included); unmangled names are C libraries.
    if (std::strncmp(mangledName, "_Z", 2) != 0)
        return false;
    for (const auto* prefix : foreignPrefixes)
        if (std::strncmp(mangledName, prefix, std::strlen(prefix)) == 0)
            return false;
    return true;
}

bool PluginCode::isPermittedLockSymbol(const char* mangledName)
{
    for (const auto* prefix : permittedLockPrefixes)
        if (std::strncmp(mangledName, prefix, std::strlen(prefix)) == 0)
            return true;
    return false;
}

void PluginCode::addBinary(const char* path, std::uintptr_t loadAddress)
{
    juce::MemoryBlock file;
    if (!juce::File(juce::String::fromUTF8(path)).loadFileAsData(file) || file.getSize() < sizeof(Elf64_Ehdr))
        return;

    const auto* bytes = static_cast<const char*>(file.getData());
    const auto& header = *reinterpret_cast<const Elf64_Ehdr*>(bytes);
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes + header.e_shoff);

    std::uintptr_t lowest = UINTPTR_MAX;
    std::uintptr_t highest = 0;
    for (int i = 0; i < header.e_shnum; ++i)
    {
        const auto& section = sections[i];
        if ((section.sh_flags & SHF_EXECINSTR) != 0)
        {
            lowest = std::min(lowest, static_cast<std::uintptr_t>(section.sh_addr));
            highest = std::max(highest, static_cast<std::uintptr_t>(section.sh_addr + section.sh_size));
        }

        if (section.sh_type != SHT_SYMTAB)
            continue;

        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(bytes + section.sh_offset);
        const auto* names = bytes + sections[section.sh_link].sh_offset;
        for (size_t s = 0; s < section.sh_size / sizeof(Elf64_Sym); ++s)
        {
            const auto& symbol = symbols[s];
            if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_size == 0)
                continue;

            const Range range{loadAddress + symbol.st_value, loadAddress + symbol.st_value + symbol.st_size};
            // A permitted site of ours stays our own code for every other check (allocations).
            if (isOwnSymbol(names + symbol.st_name))
                ownFunctions.push_back(range);
            if (isPermittedLockSymbol(names + symbol.st_name))
                permittedLockSites.push_back(range);
        }
    }

    if (lowest < highest)
        binaries.emplace_back(loadAddress + lowest, loadAddress + highest);
}
