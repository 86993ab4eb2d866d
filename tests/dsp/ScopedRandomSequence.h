#pragma once

#include "dsp/RandomSource.h"

#include <cstddef>
#include <memory>
#include <vector>

// Makes the models' random drift repeatable for one test: the draws return the given values in turn
// (cycling), and JUCE's generator is back when the guard goes.
class ScopedRandomSequence
{
public:
    explicit ScopedRandomSequence(std::vector<int> values)
    {
        auto sequence = std::make_shared<std::vector<int>>(std::move(values));
        auto next = std::make_shared<std::size_t>(0);
        RandomSource::setGenerator([sequence, next](int)
                                   { return (*sequence)[(*next)++ % sequence->size()]; });
    }

    ~ScopedRandomSequence() { RandomSource::setGenerator({}); }

    ScopedRandomSequence(const ScopedRandomSequence&) = delete;
    ScopedRandomSequence& operator=(const ScopedRandomSequence&) = delete;
};
