#include "foundation/values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "foundation/fast_buffers.h"
#include "foundation/fileimage.h"
#include "foundation/id_manager.h"
#include "foundation/imemory.h"

namespace {

using common::CIDManager;
using common::CPoint;
using common::CRect;
using common::CSize;
using common::SColor;

// ---- colours, points, sizes, rectangles

TEST(SColor, ConstructionClampsEachComponent) {
    struct Case {
        int32_t in[4];
        int32_t out[4];
    };
    const Case cases[] = {
        {{-5, 300, 128, 256}, {0, 255, 128, 255}},
        {{0, 255, 1, 254}, {0, 255, 1, 254}},
        {{INT32_MIN, INT32_MAX, -1, 0}, {0, 255, 0, 0}},
    };
    for (const Case& c : cases) {
        const SColor s(c.in[0], c.in[1], c.in[2], c.in[3]);
        EXPECT_EQ(s.r, c.out[0]);
        EXPECT_EQ(s.g, c.out[1]);
        EXPECT_EQ(s.b, c.out[2]);
        EXPECT_EQ(s.a, c.out[3]);
    }
}

TEST(SColor, SetRGBClampsAndMakesOpaque) {
    SColor s(1, 2, 3, 4);
    s.SetRGB(-1, 999, 77);
    EXPECT_FALSE(s != SColor(0, 255, 77, 255));
}

TEST(SColor, ComparesEveryComponentAndOrdersLexicographically) {
    const SColor base(10, 20, 30, 40);
    EXPECT_FALSE(base != SColor(10, 20, 30, 40));
    EXPECT_TRUE(base != SColor(10, 20, 30, 41));  // alpha alone counts
    EXPECT_TRUE(base != SColor(11, 20, 30, 40));

    EXPECT_TRUE(SColor(1, 255, 255, 255) < SColor(2, 0, 0, 0));  // r decides first
    EXPECT_TRUE(SColor(1, 2, 3, 4) < SColor(1, 2, 3, 5));        // a decides last
    EXPECT_TRUE(SColor(1, 2, 3, 5) > SColor(1, 2, 3, 4));
    EXPECT_FALSE(base < base);
    EXPECT_FALSE(base > base);

    std::map<SColor, int> byColour;
    byColour[SColor(1, 2, 3, 4)] = 1;
    byColour[SColor(1, 2, 3, 4)] = 2;
    byColour[SColor(1, 2, 4, 0)] = 3;
    EXPECT_EQ(byColour.size(), 2u);
    EXPECT_EQ(byColour.begin()->second, 2);
}

TEST(CPoint, ArithmeticIsComponentWise) {
    const CPoint a(7, 9), b(3, -4);
    const CPoint sum = a + b, diff = a - b, prod = a * b;
    EXPECT_EQ(sum.x, 10);
    EXPECT_EQ(sum.y, 5);
    EXPECT_EQ(diff.x, 4);
    EXPECT_EQ(diff.y, 13);
    EXPECT_EQ(prod.x, 21);
    EXPECT_EQ(prod.y, -36);
    EXPECT_TRUE(a != CPoint(7, 8));
    EXPECT_TRUE(a != CPoint(6, 9));
    EXPECT_FALSE(a != CPoint(7, 9));
}

TEST(CPoint, DivisionTakesDivisorsBelowOneAsOne) {
    struct Case {
        CPoint a, b, expected;
    };
    const Case cases[] = {
        {{7, 9}, {0, 2}, {7, 4}},
        {{-7, 9}, {2, -3}, {-3, 9}},  // truncates toward zero; negative divisor counts as 1
        {{INT32_MIN, 5}, {-1, 1}, {INT32_MIN, 5}},
    };
    for (const Case& c : cases) {
        const CPoint q = c.a / c.b;
        EXPECT_EQ(q.x, c.expected.x) << c.a.x << "/" << c.b.x;
        EXPECT_EQ(q.y, c.expected.y) << c.a.y << "/" << c.b.y;
    }
}

TEST(CPoint, ClipNegativeAndOverflowWraps) {
    const CPoint c = CPoint(-3, 4).ClipNegative();
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.y, 4);
    const CPoint w = CPoint(INT32_MAX, INT32_MIN) + CPoint(1, 0) - CPoint(0, 1);
    EXPECT_EQ(w.x, INT32_MIN);
    EXPECT_EQ(w.y, INT32_MAX);
}

TEST(CSize, HalfTruncatesTowardZero) {
    const CSize h = CSize(-3, 5).Half();
    EXPECT_EQ(h.width, -1);
    EXPECT_EQ(h.height, 2);
    const CSize s = CSize(1, 2) + CSize(10, 20) - CSize(5, 5);
    EXPECT_EQ(s.width, 6);
    EXPECT_EQ(s.height, 17);
}

TEST(CRect, ConstructionFormsAndEquality) {
    EXPECT_TRUE(CRect() == CRect(0, 0, 0, 0));
    EXPECT_TRUE(CRect(CPoint(1, 2), CSize(3, 4)) == CRect(1, 2, 3, 4));
    EXPECT_FALSE(CRect(1, 2, 3, 4) == CRect(1, 2, 3, 5));
    EXPECT_FALSE(CRect(1, 2, 3, 4) == CRect(0, 2, 3, 4));
    const CRect r(5, 6, 7, 8);
    EXPECT_EQ(r.pos.x, 5);
    EXPECT_EQ(r.size.height, 8);
}

// ---- id manager

std::vector<int32_t> Created(CIDManager& m, int n) {
    std::vector<int32_t> ids;
    for (int i = 0; i < n; ++i) ids.push_back(m.CreateID());
    return ids;
}

// An id image: used ids, then the carried list.
std::vector<uint8_t> IdImage(const std::vector<int32_t>& used, const std::vector<int32_t>& carried) {
    fileimage::CFileImageMaker maker;
    maker.WriteInt32(static_cast<int32_t>(used.size()));
    for (int32_t v : used) maker.WriteInt32(v);
    maker.WriteInt32(static_cast<int32_t>(carried.size()));
    for (int32_t v : carried) maker.WriteInt32(v);
    return maker.GetVector();
}

std::vector<uint8_t> Saved(const CIDManager& m) {
    fileimage::CFileImageMaker maker;
    m.Save(maker);
    return maker.GetVector();
}

TEST(CIDManager, HandsOutDenselyUntilExhausted) {
    CIDManager m(10, 3);
    EXPECT_EQ(Created(m, 4), (std::vector<int32_t>{10, 11, 12, -1}));
    CIDManager none(10, 0);
    EXPECT_EQ(none.CreateID(), -1);
}

TEST(CIDManager, FillsGapsOfALoadedImageFirst) {
    CIDManager m(10, 3);
    const auto image = IdImage({10, 12}, {});
    fileimage::CFileImageAnalyser reader(image.data(), image.size());
    ASSERT_TRUE(m.Load(40, reader));
    EXPECT_EQ(Created(m, 2), (std::vector<int32_t>{11, -1}));
    EXPECT_EQ(Saved(m), IdImage({10, 11, 12}, {}));
}

TEST(CIDManager, ReserveIgnoresIdsBelowFirstAndAcceptsThosePastTheEnd) {
    CIDManager m(10, 3);
    m.ReserveID(9);
    EXPECT_EQ(Saved(m), IdImage({}, {}));
    m.ReserveID(50);
    m.ReserveID(50);
    m.ReserveID(11);
    EXPECT_EQ(Saved(m), IdImage({11, 50}, {}));
    // 50 counts against the maximum: only 10 and 12 are left to hand out.
    EXPECT_EQ(Created(m, 3), (std::vector<int32_t>{10, 12, -1}));

    CIDManager empty(10, 0);
    empty.ReserveID(10);
    EXPECT_EQ(Saved(empty), IdImage({}, {}));
}

TEST(CIDManager, ReleasedIdIsHandedOutAgain) {
    CIDManager m(0, 999999);
    EXPECT_EQ(Created(m, 4), (std::vector<int32_t>{0, 1, 2, 3}));
    m.ReleaseID(1);
    m.ReleaseID(1);    // absent now: nothing
    m.ReleaseID(500);  // never used: nothing
    EXPECT_EQ(Saved(m), IdImage({0, 2, 3}, {}));
    EXPECT_EQ(Created(m, 2), (std::vector<int32_t>{1, 4}));
}

TEST(CIDManager, RangeRunningToTheTopOfInt32) {
    // first + count is 2^31: the end must not wrap to a negative number, or
    // every reservation would be refused as an empty range.
    CIDManager m(2, 0x7ffffffe);
    EXPECT_EQ(Created(m, 2), (std::vector<int32_t>{2, 3}));
    m.ReserveID(INT32_MAX);
    EXPECT_EQ(Saved(m), IdImage({2, 3, INT32_MAX}, {}));
    EXPECT_EQ(m.CreateID(), 4);

    // The last id of a range past INT32_MAX has no int32 form: refused, not wrapped.
    CIDManager top(INT32_MAX, 5);
    EXPECT_EQ(Created(top, 2), (std::vector<int32_t>{INT32_MAX, -1}));
}

TEST(CIDManager, SaveAndLoadCarryBothLists) {
    const auto image = IdImage({1000010000, 1000010002}, {7, -8, 9});
    fileimage::CFileImageAnalyser reader(image.data(), image.size());
    CIDManager m(1000010000, 1000000);
    ASSERT_TRUE(m.Load(40, reader));
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_EQ(Saved(m), image);
}

TEST(CIDManager, LoadOfOldVersionsAndTruncatedImages) {
    const auto full = IdImage({10, 11}, {5, 6});
    CIDManager m(10, 3);
    ASSERT_EQ(m.CreateID(), 10);

    // Older images carry no ids: nothing read, nothing changed.
    fileimage::CFileImageAnalyser old(full.data(), full.size());
    EXPECT_TRUE(m.Load(39, old));
    EXPECT_EQ(old.GetRemaining(), full.size());
    EXPECT_EQ(Saved(m), IdImage({10}, {}));

    struct Case {
        size_t length;
        bool ok;
        std::vector<uint8_t> after;  // what Save writes after the load
    };
    // A load cut short anywhere leaves both lists as they were.
    const auto before = IdImage({12}, {4});
    const Case cases[] = {
        {0, false, before},   // no count
        {3, false, before},   // short count
        {8, false, before},   // one of two used ids
        {12, false, before},  // carried count missing
        {20, false, before},  // one of two carried values
        {full.size(), true, full},
    };
    for (const Case& c : cases) {
        CIDManager t(10, 3);
        fileimage::CFileImageAnalyser earlier(before.data(), before.size());
        ASSERT_TRUE(t.Load(40, earlier));
        fileimage::CFileImageAnalyser reader(full.data(), c.length);
        EXPECT_EQ(t.Load(40, reader), c.ok) << c.length;
        EXPECT_EQ(Saved(t), c.after) << c.length;
    }

    // A negative carried count stands for none.
    fileimage::CFileImageMaker negative;
    negative.WriteInt32(0);
    negative.WriteInt32(-4);
    fileimage::CFileImageAnalyser reader(negative.GetData(), negative.GetSize());
    EXPECT_TRUE(m.Load(40, reader));
    EXPECT_EQ(Saved(m), IdImage({}, {}));
}

TEST(CIDManager, HugeCountInAnImageFailsWithoutAllocatingForIt) {
    fileimage::CFileImageMaker maker;
    maker.WriteInt32(INT32_MAX);
    maker.WriteInt32(10);
    CIDManager m(10, 3);
    ASSERT_EQ(m.CreateID(), 10);
    fileimage::CFileImageAnalyser reader(maker.GetData(), maker.GetSize());
    EXPECT_FALSE(m.Load(40, reader));
    EXPECT_EQ(Saved(m), IdImage({10}, {}));
    EXPECT_EQ(m.CreateID(), 11);
}

// A damaged or hand-made image may list ids out of order, twice or outside
// the range: none may be handed out while it is still listed as used.
TEST(CIDManager, ALoadedListIsOrderedWithoutDuplicatesAndWithinTheRange) {
    const auto image = IdImage({12, 10, 12, 9, 40, 15, 11}, {3, 3});
    fileimage::CFileImageAnalyser reader(image.data(), image.size());
    CIDManager m(10, 5);
    ASSERT_TRUE(m.Load(40, reader));
    EXPECT_EQ(Saved(m), IdImage({10, 11, 12}, {3, 3})) << "the carried list is kept as it stands";
    EXPECT_EQ(Created(m, 3), (std::vector<int32_t>{13, 14, -1}));
    m.ReleaseID(11);
    EXPECT_EQ(Created(m, 2), (std::vector<int32_t>{11, -1}));
}

// Ids handed out after frees in various orders are the smallest free ones,
// as a plain set of used ids gives them; runs that split and join on the way.
TEST(CIDManager, HandsOutTheSmallestFreeIdAfterFreesInAnyOrder) {
    struct Case {
        const char* what;
        int32_t count;
        std::vector<int32_t> created;   // ids made before the frees
        std::vector<int32_t> released;  // in this order
        std::vector<int32_t> next;      // what the following calls hand out
        std::vector<int32_t> used;      // the used ids saved after that
    };
    const Case cases[] = {
        {"fresh", 5, {}, {}, {10, 11, 12, 13, 14, -1}, {10, 11, 12, 13, 14}},
        {"the first id", 5, {10, 11, 12}, {10}, {10, 13}, {10, 11, 12, 13}},
        {"the last id", 5, {10, 11, 12}, {12}, {12, 13}, {10, 11, 12, 13}},
        {"a middle id", 5, {10, 11, 12, 13}, {11}, {11, 14, -1}, {10, 11, 12, 13, 14}},
        {"upwards", 6, {10, 11, 12, 13, 14}, {11, 13}, {11, 13, 15, -1}, {10, 11, 12, 13, 14, 15}},
        {"downwards", 6, {10, 11, 12, 13, 14}, {13, 11}, {11, 13, 15}, {10, 11, 12, 13, 14, 15}},
        {"a whole run", 6, {10, 11, 12, 13, 14}, {12, 11, 13}, {11, 12}, {10, 11, 12, 14}},
        {"all, back to front", 3, {10, 11, 12}, {12, 11, 10}, {10, 11, 12, -1}, {10, 11, 12}},
        {"all, front to back", 3, {10, 11, 12}, {10, 11, 12}, {10, 11}, {10, 11}},
        {"twice and a free id", 4, {10, 11}, {11, 11, 12}, {11, 12, 13, -1}, {10, 11, 12, 13}},
    };
    for (const Case& c : cases) {
        CIDManager m(10, c.count);
        for (const int32_t id : c.created) ASSERT_EQ(m.CreateID(), id) << c.what;
        for (const int32_t id : c.released) m.ReleaseID(id);
        EXPECT_EQ(Created(m, int(c.next.size())), c.next) << c.what;
        EXPECT_EQ(Saved(m), IdImage(c.used, {})) << c.what;
    }
}

// Reserved ids join the runs made by handing out: a gap reserved closes it.
TEST(CIDManager, ReservedIdsJoinAndSplitRuns) {
    CIDManager m(10, 8);
    m.ReserveID(12);
    m.ReserveID(14);
    EXPECT_EQ(Created(m, 2), (std::vector<int32_t>{10, 11}));
    m.ReserveID(13);  // 10 to 14 in one run now
    EXPECT_EQ(m.CreateID(), 15);
    m.ReleaseID(12);
    m.ReserveID(12);
    m.ReleaseID(10);
    EXPECT_EQ(Saved(m), IdImage({11, 12, 13, 14, 15}, {}));
    EXPECT_EQ(Created(m, 4), (std::vector<int32_t>{10, 16, 17, -1}));
}

// Handing out and freeing n ids looks at a few runs a call, not at the ids in
// use: from the first id at every call, a hundred thousand components took
// seconds to make.
TEST(CIDManager, ManyIdsCostAFewStepsEach) {
    constexpr int32_t kIds = 20000;
    CIDManager m(1, kIds);
    const uint64_t before = CIDManager::RunVisits();
    for (int32_t i = 0; i < kIds; ++i) ASSERT_EQ(m.CreateID(), i + 1);
    for (int32_t i = 0; i < kIds; i += 2) m.ReleaseID(i + 1);
    for (int32_t i = 0; i < kIds; i += 2) ASSERT_EQ(m.CreateID(), i + 1);
    EXPECT_LE(CIDManager::RunVisits() - before, uint64_t(8) * kIds);
    EXPECT_EQ(m.CreateID(), -1);
}

// ---- reference-counted byte buffer

TEST(CIMemory, SizesBufferAndNegativeCounts) {
    auto* mem = new common::CIMemory();
    EXPECT_EQ(mem->GetSize(), 0);
    EXPECT_EQ(mem->GetBuffer(), nullptr);

    ASSERT_TRUE(mem->Allocate(16));
    ASSERT_EQ(mem->GetSize(), 16);
    ASSERT_NE(mem->GetBuffer(), nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(mem->GetBuffer()[i], 0) << i;

    mem->GetBuffer()[0] = 0xAB;
    mem->GetBuffer()[3] = 0xCD;
    ASSERT_TRUE(mem->Resize(4));
    ASSERT_TRUE(mem->Resize(6));
    EXPECT_EQ(mem->GetBuffer()[0], 0xAB);
    EXPECT_EQ(mem->GetBuffer()[3], 0xCD);
    EXPECT_EQ(mem->GetBuffer()[5], 0);

    EXPECT_FALSE(mem->Allocate(-1));
    EXPECT_FALSE(mem->Resize(-1));
    EXPECT_EQ(mem->GetSize(), 6);

    ASSERT_TRUE(mem->Allocate(2));  // empties first: old bytes do not survive
    EXPECT_EQ(mem->GetBuffer()[0], 0);

    mem->Clear();
    EXPECT_EQ(mem->GetSize(), 0);
    EXPECT_EQ(mem->GetBuffer(), nullptr);
    EXPECT_EQ(mem->Release(), 0);

    const uint8_t bytes[] = {1, 2, 3};
    IMemory* copy = new common::CIMemory(bytes, sizeof bytes);
    ASSERT_EQ(copy->GetSize(), 3);
    EXPECT_NE(copy->GetBuffer(), bytes);
    EXPECT_EQ(copy->GetBuffer()[2], 3);
    copy->Release();
}

// ---- growable buffers

TEST(CFastIntVector, PushBackGrowsCapacityByCountPlusOne) {
    memory::CFastIntVector v;
    EXPECT_EQ(v.GetCapacity(), 0u);
    EXPECT_EQ(v.GetData(), nullptr);
    const uint32_t expectedCapacity[] = {1, 3, 3, 7, 7, 7, 7, 15, 15};
    for (uint32_t i = 0; i < 9; ++i) {
        ASSERT_TRUE(v.PushBack(static_cast<int32_t>(i * 10 - 5)));
        EXPECT_EQ(v.GetCapacity(), expectedCapacity[i]) << "after value " << i + 1;
        EXPECT_EQ(v.GetCount(), i + 1);
    }
    for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(v[i], static_cast<int32_t>(i * 10 - 5));
}

TEST(CFastIntVector, ResizeGrowsOnlyWhenCapacityIsBelow) {
    memory::CFastIntVector v;
    ASSERT_TRUE(v.Resize(4));
    EXPECT_EQ(v.GetCapacity(), 4u);
    ASSERT_TRUE(v.Resize(4));
    EXPECT_EQ(v.GetCapacity(), 4u);  // not below: unchanged
    ASSERT_TRUE(v.Resize(1));
    EXPECT_EQ(v.GetCount(), 1u);
    EXPECT_EQ(v.GetCapacity(), 4u);
    v[0] = 42;
    ASSERT_TRUE(v.Resize(5));
    EXPECT_EQ(v.GetCapacity(), 9u);
    EXPECT_EQ(v[0], 42);  // kept across reallocation

    // A capacity past 32 bits is refused and changes nothing.
    EXPECT_FALSE(v.Resize(UINT32_MAX));
    EXPECT_EQ(v.GetCount(), 5u);
    EXPECT_EQ(v.GetCapacity(), 9u);
    EXPECT_EQ(v[0], 42);

    memory::CFastIntVector moved(std::move(v));
    EXPECT_EQ(moved.GetCount(), 5u);
    EXPECT_EQ(moved[0], 42);
    EXPECT_EQ(v.GetData(), nullptr);  // the moved-from vector is empty
}

TEST(CFastMemory, ResizeToExactCapacityGrows) {
    struct Step {
        uint32_t n;
        uint32_t capacity;  // afterwards
    };
    const Step steps[] = {{0, 0}, {8, 8}, {8, 16}, {3, 16}, {15, 16}, {16, 32}};
    memory::CFastMemory m;
    for (const Step& s : steps) {
        ASSERT_TRUE(m.Resize(s.n)) << s.n;
        EXPECT_EQ(m.GetSize(), s.n);
        EXPECT_EQ(m.GetCapacity(), s.capacity) << "after Resize(" << s.n << ")";
    }
    m.GetData()[0] = 0x5A;
    EXPECT_FALSE(m.Resize(UINT32_MAX - 8));
    EXPECT_EQ(m.GetSize(), 16u);
    EXPECT_EQ(m.GetCapacity(), 32u);
    EXPECT_EQ(m.GetData()[0], 0x5A);
}

TEST(CFastMemory, MoveAssignTakesOverAndEmptiesTheSource) {
    memory::CFastMemory a, b;
    ASSERT_TRUE(a.Resize(4));
    ASSERT_TRUE(b.Resize(2));
    a.GetData()[0] = 7;
    const uint8_t* buffer = a.GetData();

    b.MoveAssign(a);
    EXPECT_EQ(b.GetData(), buffer);
    EXPECT_EQ(b.GetSize(), 4u);
    EXPECT_EQ(b.GetCapacity(), 4u);
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(a.GetSize(), 0u);
    EXPECT_EQ(a.GetCapacity(), 0u);

    b.MoveAssign(b);
    EXPECT_EQ(b.GetData(), buffer);
    EXPECT_EQ(b.GetData()[0], 7);
}

// ---- process queries

TEST(ProcessQueries, WorkingSetAndProcessorFeatures) {
    EXPECT_GT(memory::GetWorkingSetMB(), 0);
#if defined(__x86_64__)
    // Every x86-64 processor has both.
    EXPECT_TRUE(HasSSE());
    EXPECT_TRUE(HasSSE2());
#elif !defined(__i386__)
    EXPECT_FALSE(HasSSE());
    EXPECT_FALSE(HasSSE2());
#endif
}

}  // namespace
