#pragma once
// A byte vector whose growth leaves the new bytes as they are: for blocks
// that are overwritten whole right after they are sized, where zeroing them
// first would be a pass over the memory for nothing.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace zarnet {

template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}

    // Default-initialised, not value-initialised: a byte keeps what was there.
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using UninitialisedBytes = std::vector<std::byte, UninitialisedAllocator<std::byte>>;

}  // namespace zarnet
