#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <type_traits>

// Hands a whole set of values (a filter's coefficients and settings) from the threads that compute it
// to the audio thread, so the audio thread never sees half of an old set and half of a new one. It is a
// triple buffer: the writer fills a slot of its own and swaps it into the middle; the reader swaps the
// middle out when it holds a newer set. Neither side waits, locks or allocates.
//
// One reader thread. Writers must be serialised by the owner (one writer at a time).
template <typename Values> class CoefficientExchange
{
    static_assert(std::is_trivially_copyable_v<Values>, "the exchanged set is copied slot to slot");

public:
    explicit CoefficientExchange(const Values& initial = {}) { slots.fill(initial); }

    // Writer side.
    void publish(const Values& values) noexcept
    {
        slots[static_cast<std::size_t>(backIndex)] = values;
        backIndex = middle.exchange(backIndex | freshFlag, std::memory_order_acq_rel) & indexMask;
    }

    // Reader side: takes the newest published set, if there is one, and returns true when it did.
    bool pull() noexcept
    {
        if ((middle.load(std::memory_order_relaxed) & freshFlag) == 0)
            return false;
        frontIndex = middle.exchange(frontIndex, std::memory_order_acq_rel) & indexMask;
        return true;
    }

    // Reader side: the set taken by the last pull (the initial set before any).
    const Values& current() const noexcept { return slots[static_cast<std::size_t>(frontIndex)]; }

private:
    static constexpr int indexMask = 3;
    static constexpr int freshFlag = 4;

    std::array<Values, 3> slots;
    alignas(64) std::atomic<int> middle{2};
    alignas(64) int frontIndex = 0; // owned by the reader
    alignas(64) int backIndex = 1;  // owned by the writer
};
