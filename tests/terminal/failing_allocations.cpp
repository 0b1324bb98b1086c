#include "terminal/failing_allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// How many more allocations succeed; -1 for all of them.
std::atomic<long> allocationsLeft{-1};

// Whether the allocation now may succeed, counting it.
bool MaySucceed() {
    long left = allocationsLeft.load();
    while (left > 0 && !allocationsLeft.compare_exchange_weak(left, left - 1)) {
    }
    return left != 0;
}

}  // namespace

// The replaced allocation functions sit on the C heap themselves, as the library's do, and hand
// out and take back raw blocks: that is what they are for.
// NOLINTBEGIN(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)

void FailAllocationsAfter(long succeeding) {
    allocationsLeft.store(succeeding);
}

void* operator new(std::size_t size) {
    for (;;) {
        if (MaySucceed()) {
            if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
        }
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

// The library's other plain forms end in the same heap, so that any pairing of them with the
// replaced delete matches.
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size) {
    return ::operator new(size);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return ::operator new(size, tag);
}

void operator delete[](void* block) noexcept {
    std::free(block);
}

void operator delete[](void* block, std::size_t /*size*/) noexcept {
    std::free(block);
}

void operator delete(void* block, const std::nothrow_t& /*tag*/) noexcept {
    std::free(block);
}

void operator delete[](void* block, const std::nothrow_t& /*tag*/) noexcept {
    std::free(block);
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t /*size*/) noexcept {
    std::free(block);
}

// NOLINTEND(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
