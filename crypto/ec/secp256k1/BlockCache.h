#pragma once
// A per-thread cache of freed blocks of one size, and an allocator over it, for the
// short-lived field elements and points that every group operation makes (tens of them
// per comb step). Handing a block back to the thread's list and taking it again is much
// cheaper than a round trip through malloc.
//
// A block freed on another thread joins that thread's list. The list of a thread is
// released when the thread ends; blocks freed after that (static objects destroyed at
// process exit) go straight back to the heap. Under AddressSanitizer the cache is off so
// that use-after-free stays detectable.
#include <cstddef>
#include <memory>
#include <new>

namespace secp256k1_detail {

template <size_t Size>
class TBlockCache {
public:
    static void* Get() {
#if !defined(__SANITIZE_ADDRESS__)
        TList& l = List();
        if (l.head != nullptr) {
            TNode* n = l.head;
            l.head = n->next;
            --l.count;
            return n;
        }
#endif
        return ::operator new(Size);
    }

    static void Put(void* p) {
#if !defined(__SANITIZE_ADDRESS__)
        TList& l = List();
        if (!l.closed && l.count < kMax) {
            if (!l.guarded) {
                Guard();
                l.guarded = true;
            }
            TNode* n = static_cast<TNode*>(p);
            n->next = l.head;
            l.head = n;
            ++l.count;
            return;
        }
#endif
        ::operator delete(p);
    }

private:
    static constexpr size_t kMax = 1024;  // a comb step needs about ten live blocks
    struct TNode {
        TNode* next;
    };
    // Trivially destructible, so it stays usable after the thread's guard has run.
    struct TList {
        TNode* head;
        size_t count;
        bool guarded;
        bool closed;
    };
    static TList& List() {
        thread_local TList list = {nullptr, 0, false, false};
        return list;
    }
    // Releases the thread's list when the thread ends and closes it.
    struct TGuard {
        ~TGuard() {
            TList& l = List();
            l.closed = true;
            while (l.head != nullptr) {
                TNode* n = l.head;
                l.head = n->next;
                ::operator delete(n);
            }
            l.count = 0;
        }
    };
    static void Guard() {
        thread_local TGuard guard;
        (void)guard;
    }
};

// std::allocator-like allocator that takes single objects from TBlockCache.
template <class T>
struct TCachedAllocator {
    using value_type = T;
    TCachedAllocator() noexcept = default;
    template <class U>
    TCachedAllocator(const TCachedAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n == 1) return static_cast<T*>(TBlockCache<RoundUp(sizeof(T))>::Get());
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, size_t n) noexcept {
        if (n == 1) TBlockCache<RoundUp(sizeof(T))>::Put(p);
        else std::allocator<T>().deallocate(p, n);
    }
    template <class U>
    bool operator==(const TCachedAllocator<U>&) const noexcept {
        return true;
    }

private:
    static constexpr size_t RoundUp(size_t s) { return (s + 15) & ~size_t(15); }
};

}  // namespace secp256k1_detail
