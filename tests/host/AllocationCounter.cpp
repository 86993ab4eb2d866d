/*
 * Replaces glibc's malloc family, the global operator new and delete, and pthread_mutex_lock, so
 * that every call made on a thread that is counting is tallied and attributed by walking its call
 * stack against a PluginCode. start resets the calling thread's thread_local tallies and switches
 * counting on; stop switches it off; the getters then read those tallies. Every replacement
 * forwards to glibc's internal entry points, so the pointers they return stay interchangeable.
 * Under a sanitizer none of the replacements are compiled and isAvailable reports false.
 */
#include "tests/host/AllocationCounter.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <execinfo.h>
#include <new>
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(__SANITIZE_MEMORY__)
// Sanitizer runtimes interpose malloc themselves; this macro drops every replacement below.
#define ZELK_SANITIZER_OWNS_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define ZELK_SANITIZER_OWNS_ALLOCATOR 1
#endif
#endif

namespace
{
// Plain thread_locals without constructors: the allocator reads them before any of the
// thread's dynamic initialisation may have run.
thread_local bool counting = false;
// Set by start before counting is switched on and dereferenced only while counting, so the
// PluginCode given to start must outlive the counting.
thread_local const PluginCode* pluginCode = nullptr;
thread_local AllocationCounter::Counts allocationCounts{0, 0, 0};
thread_local AllocationCounter::Counts freeCounts{0, 0, 0};
thread_local AllocationCounter::Counts lockCounts{0, 0, 0};

[[maybe_unused]] void attribute(AllocationCounter::Counts& counts) noexcept
{
    // The stack walk may allocate the first time; nothing it does is counted.
    counting = false;
    // Only the 64 innermost frames are examined; a plug-in caller deeper than that is not
    // attributed.
    void* frames[64];
    const int numFrames = backtrace(frames, 64);
    bool inPlugin = false;
    bool inOwnCode = false;
    for (int i = 0; i < numFrames; ++i)
    {
        // A return address points just past its call.
        const auto address = reinterpret_cast<std::uintptr_t>(frames[i]) - 1;
        // Both flags are any-frame: one matching frame anywhere in the walked stack is enough.
        inPlugin = inPlugin || pluginCode->isInPlugin(address);
        inOwnCode = inOwnCode || pluginCode->isOwnCode(address);
    }
    // attribute only runs while counting is true, so setting it back to true restores the state it
    // found.
    counting = true;

    ++counts.total;
    counts.inPlugin += inPlugin ? 1 : 0;
    counts.inOwnCode += inOwnCode ? 1 : 0;
}

// Innermost frame first: the nearest of our functions or of JUCE's permitted lock sites decides.
[[maybe_unused]] void attributeLock() noexcept
{
    counting = false;
    void* frames[64];
    const int numFrames = backtrace(frames, 64);
    bool inPlugin = false;
    bool inOwnCode = false;
    // The own-code search stops at the nearest frame that is either a permitted lock site or own
    // code, while inPlugin keeps scanning every frame. For example, with frames [lock, permitted
    // JUCE site, our processBlock], the search is decided at the second frame, and inOwnCode stays
    // false although the third frame is ours.
    bool decided = false;
    for (int i = 0; i < numFrames; ++i)
    {
        const auto address = reinterpret_cast<std::uintptr_t>(frames[i]) - 1;
        inPlugin = inPlugin || pluginCode->isInPlugin(address);
        if (decided)
            continue;
        if (pluginCode->isPermittedLockSite(address))
            decided = true;
        else if (pluginCode->isOwnCode(address))
            decided = inOwnCode = true;
    }
    counting = true;

    ++lockCounts.total;
    lockCounts.inPlugin += inPlugin ? 1 : 0;
    lockCounts.inOwnCode += inOwnCode ? 1 : 0;
}
} // namespace

bool AllocationCounter::isAvailable()
{
#ifdef ZELK_SANITIZER_OWNS_ALLOCATOR
    return false;
#else
    return true;
#endif
}

void AllocationCounter::start(const PluginCode& code)
{
    // Calls backtrace once before counting starts, so whatever it sets up on first use happens
    // outside the count.
    void* warmUp[1];
    backtrace(warmUp, 1);

    // The code and the zeroed tallies are stored before counting is switched on, because the
    // allocator reads them as soon as counting is true.
    pluginCode = &code;
    allocationCounts = {0, 0, 0};
    freeCounts = {0, 0, 0};
    lockCounts = {0, 0, 0};
    counting = true;
}

void AllocationCounter::stop()
{
    // The tallies are kept until the next start, so the getters read this run's counts afterwards.
    counting = false;
}

AllocationCounter::Counts AllocationCounter::allocations()
{
    return allocationCounts;
}

AllocationCounter::Counts AllocationCounter::frees()
{
    return freeCounts;
}

AllocationCounter::Counts AllocationCounter::locks()
{
    return lockCounts;
}

#ifndef ZELK_SANITIZER_OWNS_ALLOCATOR

namespace
{
void noteAllocation() noexcept
{
    if (counting)
        attribute(allocationCounts);
}

void noteFree(void* pointer) noexcept
{
    // A free of a null pointer is not counted.
    if (counting && pointer != nullptr)
        attribute(freeCounts);
}
} // namespace

// glibc's own allocator under its internal names: the replacements count and pass everything on
// to it, so memory from any entry point can be released through any other.
extern "C"
{
    void* __libc_malloc(std::size_t size) noexcept;
    void* __libc_calloc(std::size_t count, std::size_t size) noexcept;
    void* __libc_realloc(void* pointer, std::size_t size) noexcept;
    void* __libc_memalign(std::size_t alignment, std::size_t size) noexcept;
    void* __libc_valloc(std::size_t size) noexcept;
    void* __libc_pvalloc(std::size_t size) noexcept;
    void __libc_free(void* pointer) noexcept;

    void* malloc(std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc(size);
    }

    void* calloc(std::size_t count, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc(count, size);
    }

    void* realloc(void* pointer, std::size_t size) noexcept
    {
        // Counted as one allocation whatever the pointer and size; releasing the old block is not
        // counted as a free.
        noteAllocation();
        return __libc_realloc(pointer, size);
    }

    void free(void* pointer) noexcept
    {
        noteFree(pointer);
        __libc_free(pointer);
    }

    void* memalign(std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }

    void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept
    {
        // The alignment must be a power of two and a multiple of sizeof(void*). With 8-byte
        // pointers, 24 fails the power-of-two test (24 & 23 == 16) and 4 fails the multiple test;
        // both return EINVAL uncounted.
        if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        noteAllocation();
        auto* pointer = __libc_memalign(alignment, size);
        // The allocation is already counted even when it fails; *result is then left untouched.
        if (pointer == nullptr)
            return ENOMEM;

        *result = pointer;
        return 0;
    }

    // glibc's own lock under its other exported name, which only a versioned reference reaches.
    int glibcMutexLock(pthread_mutex_t* mutex) noexcept;
    __asm__(".symver glibcMutexLock,__pthread_mutex_lock@GLIBC_2.2.5");

    // Every mutex lock of the process, std::mutex and JUCE's CriticalSection included, passes here
    // (the program exports the symbol, so the plug-in's calls bind to it too).
    int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept
    {
        // Counted before the lock is taken, so a call that has to wait is still counted once.
        if (counting)
            attributeLock();
        // Goes to glibc's lock through the versioned alias rather than by name, which would land
        // back in this replacement.
        return glibcMutexLock(mutex);
    }

    void* valloc(std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_valloc(size);
    }

    void* pvalloc(std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_pvalloc(size);
    }
}

namespace
{
void* allocateOrThrow(std::size_t size)
{
    noteAllocation();
    // A request for 0 bytes becomes 1, so that new still returns a distinct non-null pointer; when
    // glibc returns null, the call throws instead.
    if (auto* pointer = __libc_malloc(size == 0 ? 1 : size))
        return pointer;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow(std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    if (auto* pointer = __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size))
        return pointer;
    throw std::bad_alloc();
}

void release(void* pointer) noexcept
{
    noteFree(pointer);
    __libc_free(pointer);
}
} // namespace

void* operator new(std::size_t size)
{
    return allocateOrThrow(size);
}

void* operator new[](std::size_t size)
{
    return allocateOrThrow(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms count the same way, but return null on failure instead of throwing.
    noteAllocation();
    return __libc_malloc(size == 0 ? 1 : size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc(size == 0 ? 1 : size);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedOrThrow(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedOrThrow(size, alignment);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
}

// Every delete form ignores the size and alignment it is given and goes through release, because
// __libc_free frees blocks from both __libc_malloc and __libc_memalign.
void operator delete(void* pointer) noexcept
{
    release(pointer);
}

void operator delete[](void* pointer) noexcept
{
    release(pointer);
}

void operator delete(void* pointer, std::size_t) noexcept
{
    release(pointer);
}

void operator delete[](void* pointer, std::size_t) noexcept
{
    release(pointer);
}

void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    release(pointer);
}

void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    release(pointer);
}

void operator delete(void* pointer, std::align_val_t) noexcept
{
    release(pointer);
}

void operator delete[](void* pointer, std::align_val_t) noexcept
{
    release(pointer);
}

void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept
{
    release(pointer);
}

void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept
{
    release(pointer);
}

void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    release(pointer);
}

void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    release(pointer);
}

#endif
