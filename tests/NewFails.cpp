/*
 * Replaces the program's global operator new and delete with malloc and free, routing each new
 * through one shared size limit that a NewFails object lowers and its destructor lifts.
 */
#include "NewFails.h"

#include <cstdlib>
#include <limits>
#include <new>

namespace {

// At the maximum, no request malloc could meet is refused.
std::size_t g_failsFrom = std::numeric_limits<std::size_t>::max();

void* allocate(std::size_t size) {
    if (size >= g_failsFrom) {
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would pass for exhausted memory below.
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

}  // namespace

namespace velloquin {

NewFails::NewFails(std::size_t fromBytes) {
    g_failsFrom = fromBytes;
}

NewFails::~NewFails() {
    // Restores no limit rather than an earlier one, so an inner NewFails also ends an outer one's.
    g_failsFrom = std::numeric_limits<std::size_t>::max();
}

}  // namespace velloquin

void* operator new(std::size_t size) {
    return allocate(size);
}

void* operator new[](std::size_t size) {
    return allocate(size);
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete[](void* memory) noexcept {
    std::free(memory);
}

// The size is not needed: free finds the block from its pointer alone.
void operator delete(void* memory, std::size_t /*size*/) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, std::size_t /*size*/) noexcept {
    std::free(memory);
}
