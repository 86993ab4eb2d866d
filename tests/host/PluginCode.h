#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// Where the loaded plug-in binaries lie in memory, and which of their functions are the plug-in's
// own code rather than JUCE's (its format wrappers included) or the C++ library's, read from the
// binaries' symbol tables.
class PluginCode
{
public:
    // Scans every loaded plug-in binary of this build; empty when none is loaded or a binary has
    // no symbol table.
    static PluginCode find();

    bool isEmpty() const { return ownFunctions.empty(); }

    bool isInPlugin(std::uintptr_t address) const { return contains(binaries, address); }
    bool isOwnCode(std::uintptr_t address) const { return contains(ownFunctions, address); }

    // Functions whose lock our code may take on the audio thread: reporting a latency change (the
    // processor's own listener lock), which the LV2 entry reads after every block, and the LV2
    // entry's callback lock and delivery of a host's values, as the framework's wrappers take them.
    bool isPermittedLockSite(std::uintptr_t address) const { return contains(permittedLockSites, address); }

private:
    using Range = std::pair<std::uintptr_t, std::uintptr_t>;

    static bool contains(const std::vector<Range>& sortedRanges, std::uintptr_t address);
    static bool isOwnSymbol(const char* mangledName);
    static bool isPermittedLockSymbol(const char* mangledName);
    void addBinary(const char* path, std::uintptr_t loadAddress);

    std::vector<Range> binaries;
    std::vector<Range> ownFunctions;
    std::vector<Range> permittedLockSites;
};
