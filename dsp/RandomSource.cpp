/*
 * Every draw and every swap of the generator is serialised behind one spin lock; draws use JUCE's
 * system generator while no replacement is installed.
 */
#include "dsp/RandomSource.h"

namespace
{
juce::SpinLock& generatorLock()
{
    static juce::SpinLock lock;
    return lock;
}

std::function<int(int)>& replacementGenerator()
{
    static std::function<int(int)> generator;
    return generator;
}
} // namespace

int RandomSource::nextInt(int maximumExclusive)
{
    const juce::SpinLock::ScopedLockType lock(generatorLock());
    // An empty std::function tests false, so draws then fall through to JUCE.
    if (auto& generator = replacementGenerator())
        return generator(maximumExclusive);
    return juce::Random::getSystemRandom().nextInt(maximumExclusive);
}

void RandomSource::setGenerator(std::function<int(int)> generator)
{
    const juce::SpinLock::ScopedLockType lock(generatorLock());
    replacementGenerator() = std::move(generator);
}
