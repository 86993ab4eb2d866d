#pragma once

#include <cmath>
#include <limits>
#include <vector>

// The `count` doubles on each side of `around`, nearest first, added to `values`: where a threshold or a
// rounding boundary sits, a fault shows in the last bits.
inline void addDoubleNeighbours(std::vector<double>& values, double around, int count)
{
    double below = around, above = around;
    for (int k = 0; k < count; ++k)
    {
        below = std::nextafter(below, 0.0);
        above = std::nextafter(above, std::numeric_limits<double>::infinity());
        values.push_back(below);
        values.push_back(above);
    }
}
