#pragma once

#include <lv2/core/lv2.h>

#include <cstring>

// The data of the host's feature with this URI; nullptr when the host does not offer it.
inline const void* findLv2Feature(const LV2_Feature* const* features, const char* uri)
{
    if (features != nullptr)
        for (auto* const* feature = features; *feature != nullptr; ++feature)
            if (std::strcmp((*feature)->URI, uri) == 0)
                return (*feature)->data;
    return nullptr;
}
