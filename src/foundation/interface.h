// Reference-counted interfaces, the counting mix-ins, GUIDs and the locked
// interface pointer that holds every module singleton and interface member.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

// Field by field, stopping at the first difference.
bool IsEqualGUID(const GUID& a, const GUID& b);

namespace common {

namespace detail {
constexpr uint32_t HexDigit(char c) {
    return (c >= '0' && c <= '9')   ? uint32_t(c - '0')
           : (c >= 'a' && c <= 'f') ? uint32_t(c - 'a' + 10)
           : (c >= 'A' && c <= 'F') ? uint32_t(c - 'A' + 10)
                                    : throw "GUID text holds a non-hexadecimal digit";
}
constexpr uint32_t HexField(const char* s, int digits) {
    uint32_t v = 0;
    for (int i = 0; i < digits; ++i) v = (v << 4) | HexDigit(s[i]);
    return v;
}
}  // namespace detail

// A GUID from its registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
// letter case carries no meaning. Meant for constants, evaluated at compile time.
consteval GUID GuidFromString(const char (&s)[39]) {
    if (s[0] != '{' || s[9] != '-' || s[14] != '-' || s[19] != '-' || s[24] != '-' || s[37] != '}')
        throw "GUID text is not in registry form";
    GUID g{};
    g.Data1 = detail::HexField(s + 1, 8);
    g.Data2 = static_cast<uint16_t>(detail::HexField(s + 10, 4));
    g.Data3 = static_cast<uint16_t>(detail::HexField(s + 15, 4));
    g.Data4[0] = static_cast<uint8_t>(detail::HexField(s + 20, 2));
    g.Data4[1] = static_cast<uint8_t>(detail::HexField(s + 22, 2));
    for (int i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<uint8_t>(detail::HexField(s + 25 + 2 * i, 2));
    return g;
}

}  // namespace common

// Root of every reference-counted interface: AddRef and Release come first in
// every virtual table. Objects are never deleted through this type.
class IInterface {
public:
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;

protected:
    ~IInterface() = default;
};

namespace common {

namespace detail {
class EmptyClass {};
}  // namespace detail

// Implements the count for interface I (or for a plain counted object when I is
// detail::EmptyClass). A new object starts at 1, owned by its creator; Release
// hands the count it produced to Notify, which the deriving class defines.
template <class I>
class NotifyRefCounter : public I {
public:
    NotifyRefCounter() = default;
    NotifyRefCounter(const NotifyRefCounter&) = delete;
    NotifyRefCounter& operator=(const NotifyRefCounter&) = delete;

    int32_t AddRef() { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    int32_t Release() {
        const int32_t count = DecrementCount();
        Notify(count);
        return count;  // the object may be gone here
    }
    virtual void Notify(int32_t newCount) = 0;
    virtual ~NotifyRefCounter() = default;

protected:
    int32_t DecrementCount() { return m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    // A plain read: only meaningful where the caller knows that no other
    // holder can appear meanwhile (a cache asking, under its lock, whether it
    // holds the last reference).
    int32_t GetRefCount() const { return m_refCount.load(std::memory_order_acquire); }

private:
    std::atomic<int32_t> m_refCount{1};
};

// The usual concrete base: the object deletes itself when the count reaches 0.
template <class I>
class SuicideRefCounter : public NotifyRefCounter<I> {
public:
    // Only the Release that reaches 0 may touch the object afterwards: once a
    // thread has dropped a reference that was not the last, another thread may
    // delete the object at any moment, so no virtual call may follow.
    int32_t Release() {
        const int32_t count = this->DecrementCount();
        if (count == 0) delete this;
        return count;
    }
    // No 'override' here: with the empty base this Release is not virtual, and
    // the two members must be spelled alike.
    void Notify(int32_t newCount) {
        if (newCount == 0) delete this;
    }
};

// Tag for the counting construction of CInterfacePtr.
struct AddRefTag {};
inline constexpr AddRefTag kAddRef{};

// An interface pointer with its own reader/writer lock. The holder owns exactly
// one reference; the lock guards the pointer value, never the object. Changes
// take the lock exclusive, and the old object is released while the lock is
// still held, so a copy that takes the source's lock shared keeps the
// source's object alive until its own reference is added. A bare read adds
// no reference and so needs no lock: the value is atomic, stored with release
// under the lock and loaded with acquire. An empty holder is read the same
// way; copying or resetting it then takes no lock, being the same as copying
// or resetting it at the moment of that load. The integer parameter is
// always 0.
template <class T, int Tag = 0>
class CInterfacePtr {
public:
    CInterfacePtr() noexcept = default;
    // Adopting: takes over the caller's reference.
    explicit CInterfacePtr(T* p) noexcept : m_p(p) {}
    // Counting: adds a reference of its own.
    CInterfacePtr(T* p, AddRefTag) noexcept : m_p(p) {
        if (p) p->AddRef();
    }
    // No other thread can see a holder under construction: only the
    // source's lock is taken, and shared.
    CInterfacePtr(const CInterfacePtr& other) noexcept {
        if (!other.m_p.load(std::memory_order_acquire)) return;
        std::shared_lock lock(other.m_lock);
        T* p = other.m_p.load(std::memory_order_relaxed);
        if (p) p->AddRef();
        m_p.store(p, std::memory_order_relaxed);
    }
    CInterfacePtr(CInterfacePtr&& other) noexcept { MoveAssign(other); }
    // Nobody may use a holder while it is destroyed: no lock is taken, and
    // plain atomic accesses do where changes need read-modify-write ones.
    ~CInterfacePtr() {
        T* p = m_p.load(std::memory_order_relaxed);
        if (!p) return;
        m_p.store(nullptr, std::memory_order_relaxed);
        p->Release();
    }

    CInterfacePtr& operator=(const CInterfacePtr& other) noexcept {
        CopyAssign(other);
        return *this;
    }
    CInterfacePtr& operator=(CInterfacePtr&& other) noexcept {
        MoveAssign(other);
        return *this;
    }

    void Reset() noexcept {
        if (!m_p.load(std::memory_order_acquire)) return;
        std::unique_lock lock(m_lock);
        Replace(nullptr);
    }

    // Both locks are taken together (the source's shared): two threads
    // assigning two holders to each other cannot deadlock. Assigning a holder
    // to itself changes nothing.
    void CopyAssign(const CInterfacePtr& source) noexcept {
        if (&source == this) return;
        std::shared_lock sourceLock(source.m_lock, std::defer_lock);
        std::unique_lock lock(m_lock, std::defer_lock);
        std::lock(sourceLock, lock);
        T* p = source.m_p.load(std::memory_order_relaxed);
        if (p == m_p.load(std::memory_order_relaxed)) return;
        if (p) p->AddRef();
        Replace(p);
    }

    // When both hold the same object nothing changes: each keeps its reference.
    void MoveAssign(CInterfacePtr& source) noexcept {
        if (&source == this) return;
        std::scoped_lock lock(source.m_lock, m_lock);
        T* p = source.m_p.load(std::memory_order_relaxed);
        if (p == m_p.load(std::memory_order_relaxed)) return;
        source.m_p.store(nullptr, std::memory_order_release);
        Replace(p);
    }

    // No reference is added: the caller keeps the holder alive while it uses it.
    T* Get() const noexcept { return m_p.load(std::memory_order_acquire); }
    bool IsValid() const noexcept { return Get() != nullptr; }
    T* operator->() const noexcept { return Get(); }

    // Takes over the caller's reference; the old object is released even when it
    // is p itself.
    void Attach(T* p) noexcept {
        std::unique_lock lock(m_lock);
        Replace(p);
    }

    // Stores p with a reference of its own; nothing when p is already held.
    void Assign(T* p) noexcept {
        std::unique_lock lock(m_lock);
        if (p == m_p.load(std::memory_order_relaxed)) return;
        if (p) p->AddRef();
        Replace(p);
    }

    // Hands the holder's reference to the caller.
    T* Detach() noexcept {
        std::unique_lock lock(m_lock);
        return m_p.exchange(nullptr, std::memory_order_acq_rel);
    }

    friend bool operator==(const CInterfacePtr& a, const CInterfacePtr& b) noexcept {
        return a.Get() == b.Get();
    }

private:
    // With the lock held exclusive: the new value is in place before the old
    // object's Release runs, so code run by that Release, and a bare read on
    // another thread, never sees the dying object here, nor an empty holder
    // between the two.
    void Replace(T* p) noexcept {
        T* old = m_p.exchange(p, std::memory_order_acq_rel);
        if (old) old->Release();
    }

    std::atomic<T*> m_p{nullptr};
    mutable std::shared_mutex m_lock;
};

}  // namespace common
