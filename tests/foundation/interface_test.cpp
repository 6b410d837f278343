#include "foundation/interface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class ICounted : public IInterface {
public:
    virtual int Value() = 0;

protected:
    ~ICounted() = default;
};

// Counts deletions so that tests can see an object die exactly once.
class CCounted : public common::SuicideRefCounter<ICounted> {
public:
    explicit CCounted(std::atomic<int>* deaths) : m_deaths(deaths) {}
    ~CCounted() override { ++*m_deaths; }
    int Value() override { return 7; }

private:
    std::atomic<int>* m_deaths;
};

using Holder = common::CInterfacePtr<ICounted>;

// The current count without changing it.
int32_t CountOf(ICounted* p) {
    p->AddRef();
    return p->Release();
}

TEST(RefCounter, NewObjectStartsAtOneAndDiesOnce) {
    std::atomic<int> deaths{0};
    auto* p = new CCounted(&deaths);
    EXPECT_EQ(p->AddRef(), 2);
    EXPECT_EQ(p->Release(), 1);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(p->Release(), 0);
    EXPECT_EQ(deaths, 1);
}

TEST(InterfacePtr, AdoptingAndCountingConstruction) {
    std::atomic<int> deaths{0};
    auto* p = new CCounted(&deaths);
    {
        Holder adopted(p);
        EXPECT_EQ(CountOf(p), 1);
        Holder counted(p, common::kAddRef);
        EXPECT_EQ(CountOf(p), 2);
        EXPECT_EQ(adopted.Get(), p);
        EXPECT_EQ(CountOf(adopted.Get()), 2);  // Get adds nothing
    }
    EXPECT_EQ(deaths, 1);
}

TEST(InterfacePtr, CopyEmptyIntoFullReleasesAndEmpties) {
    std::atomic<int> deaths{0};
    Holder full(new CCounted(&deaths));
    Holder empty;
    full = empty;
    EXPECT_FALSE(full.IsValid());
    EXPECT_EQ(deaths, 1);
}

TEST(InterfacePtr, MoveBetweenHoldersOfSameObjectKeepsBoth) {
    std::atomic<int> deaths{0};
    auto* p = new CCounted(&deaths);
    Holder a(p);
    Holder b(p, common::kAddRef);
    a = std::move(b);
    EXPECT_EQ(a.Get(), p);
    EXPECT_EQ(b.Get(), p);  // NOLINT(bugprone-use-after-move): the source keeps its reference
    EXPECT_EQ(CountOf(p), 2);
}

TEST(InterfacePtr, MoveTransfersTheReference) {
    std::atomic<int> deaths{0};
    auto* p = new CCounted(&deaths);
    Holder a(p);
    Holder b(std::move(a));
    EXPECT_FALSE(a.IsValid());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(b.Get(), p);
    EXPECT_EQ(CountOf(p), 1);
}

TEST(InterfacePtr, AttachSamePointerKeepsCallersReference) {
    std::atomic<int> deaths{0};
    auto* p = new CCounted(&deaths);
    Holder h(p);
    p->AddRef();  // the caller's own reference
    h.Attach(p);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(CountOf(p), 1);
    h.Reset();
    EXPECT_EQ(deaths, 1);
}

TEST(InterfacePtr, AssignDetachAndSelfAssignment) {
    std::atomic<int> deaths{0};
    auto* p = new CCounted(&deaths);
    Holder h;
    EXPECT_EQ(h.Detach(), nullptr);
    h.Assign(p);
    EXPECT_EQ(CountOf(p), 2);
    h.Assign(p);
    EXPECT_EQ(CountOf(p), 2);
    Holder& same = h;  // through a reference, as real self-assignments come
    h = same;  // a no-op, not a deadlock
    h = std::move(same);
    EXPECT_EQ(CountOf(p), 2);
    ICounted* d = h.Detach();
    EXPECT_EQ(d, p);
    EXPECT_FALSE(h.IsValid());
    EXPECT_EQ(CountOf(p), 2);
    p->Release();
    p->Release();
    EXPECT_EQ(deaths, 1);
}

TEST(InterfacePtr, EqualityComparesHeldPointers) {
    std::atomic<int> deaths{0};
    auto* p = new CCounted(&deaths);
    Holder a(p);
    Holder b(p, common::kAddRef);
    Holder c;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
}

TEST(InterfacePtr, ConcurrentReadersAndWritersKeepCountsRight) {
    std::atomic<int> deaths{0};
    Holder shared(new CCounted(&deaths));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&shared, &deaths, t] {
            for (int i = 0; i < 2000; ++i) {
                if (t % 2 == 0) {
                    Holder copy(shared);
                    if (ICounted* p = copy.Get()) {
                        EXPECT_EQ(p->Value(), 7);
                    }
                } else {
                    Holder fresh(new CCounted(&deaths));
                    Holder other;
                    other = shared;     // cross copies in both directions
                    shared = fresh;
                    fresh = other;
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    shared.Reset();
    EXPECT_EQ(deaths, 1 + 2 * 2000);
}

// An object whose destruction records what a holder reads at that moment.
class CWatchingCounted : public common::SuicideRefCounter<ICounted> {
public:
    CWatchingCounted(const Holder* watched, ICounted** seen) : m_watched(watched), m_seen(seen) {}
    ~CWatchingCounted() override { *m_seen = m_watched->Get(); }
    int Value() override { return 7; }

private:
    const Holder* m_watched;
    ICounted** m_seen;
};

// While the old object is released the holder already reads its new value:
// never the dying object, never empty in between.
TEST(InterfacePtr, ReleaseOfTheOldObjectSeesTheNewValue) {
    std::atomic<int> deaths{0};
    Holder holder;
    ICounted* seen = reinterpret_cast<ICounted*>(&holder);  // anything but the expected value
    auto* next = new CCounted(&deaths);
    holder.Attach(new CWatchingCounted(&holder, &seen));
    holder.Assign(next);
    EXPECT_EQ(seen, next);
    holder.Attach(new CWatchingCounted(&holder, &seen));
    next->Release();
    seen = next;
    holder.Reset();
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(deaths, 1);
}

// Bare reads and the copies and resets of empty holders take no lock; they
// race here with every kind of change. A copy must hold a live object or
// none, a holder that is only ever replaced must never read empty, and every
// object must die exactly once.
TEST(InterfacePtr, LockFreeReadsRaceCopiesAssignsAndResets) {
    std::atomic<int> deaths{0};
    std::atomic<int> made{2};
    Holder toggled(new CCounted(&deaths));   // full and empty in turn
    Holder replaced(new CCounted(&deaths));  // never empty
    constexpr int kRounds = 3000;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                if (t < 2) {
                    Holder fromToggled(toggled);
                    if (ICounted* p = fromToggled.Get()) {
                        EXPECT_EQ(p->Value(), 7);
                    }
                    Holder fromReplaced(replaced);
                    ASSERT_NE(fromReplaced.Get(), nullptr);
                    EXPECT_EQ(fromReplaced->Value(), 7);
                    EXPECT_NE(replaced.Get(), nullptr);
                    Holder assigned;
                    assigned = toggled;
                    if (ICounted* p = assigned.Get()) {
                        EXPECT_EQ(p->Value(), 7);
                    }
                    assigned.Reset();
                } else if (t == 2) {
                    // Every way of emptying and filling.
                    switch (i % 4) {
                        case 0: toggled.Reset(); break;
                        case 1:
                            toggled.Attach(new CCounted(&deaths));
                            ++made;
                            break;
                        case 2:
                            if (ICounted* p = toggled.Detach()) p->Release();
                            break;
                        default: toggled = replaced; break;
                    }
                } else {
                    // Every way of replacing one object with another.
                    Holder fresh(new CCounted(&deaths));
                    ++made;
                    switch (i % 4) {
                        case 0: replaced = fresh; break;
                        case 1: replaced = std::move(fresh); break;
                        case 2: replaced.Assign(fresh.Get()); break;
                        default: replaced.Attach(fresh.Detach()); break;
                    }
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    toggled.Reset();
    replaced.Reset();
    EXPECT_EQ(deaths, made);
}

TEST(Guid, ComparesEveryByte) {
    constexpr GUID a = common::GuidFromString("{860DCAD5-DE1F-4B97-A27A-14FFF74A0CF5}");
    constexpr GUID lower = common::GuidFromString("{860dcad5-de1f-4b97-a27a-14fff74a0cf5}");
    constexpr GUID last = common::GuidFromString("{860DCAD5-DE1F-4B97-A27A-14FFF74A0CF6}");
    EXPECT_TRUE(IsEqualGUID(a, lower));
    EXPECT_FALSE(IsEqualGUID(a, last));
    EXPECT_EQ(a.Data1, 0x860DCAD5u);
    EXPECT_EQ(a.Data4[7], 0xF5);
}

}  // namespace
