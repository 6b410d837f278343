/*
 * Exercises the hash map library through its direct functions and through HashMapDispatch, which
 * takes a function index and popped arguments. The maps live in library-wide state, so the fixture
 * creates the library over its own heap and tears it down again. Saving writes the whole list of
 * maps into an int array and loading rebuilds the list from one: word 0 is the size, 0 marking an
 * uncompressed image, and the image follows. Hand-written word lists let the load tests reach
 * particular layouts and failures.
 */
#include "vm/hashmap_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/fast_buffers.h"
#include "foundation/format.h"
#include "foundation/keyed_hash.h"
#include "foundation/messages.h"
#include "foundation/size_limits.h"
#include "support/log_capture.h"
#include "vm/heap/array_page.h"
#include "vm/heap/heap_fixture.h"
#include "vm/heap/page_table.h"
#include "vm/hll_values.h"

namespace {

using heaptest::T;
using namespace vant3vm;

class HashMapLibraryTest : public ::testing::Test {
protected:
    HashMapLibraryTest() {
        SetHLLPageTable(&fx.table);
        CreateHashMapLibrary();
    }
    // The table is a member and outlives this body, so the library is destroyed while its pages
    // can still be reached, and the shared pointer is cleared before the table goes.
    ~HashMapLibraryTest() override {
        DestroyHashMapLibrary();
        SetHLLPageTable(nullptr);
    }

    // The table owns the returned page. Empty input asks for zero elements, which leaves the page
    // unallocated; the save tests start from such an array.
    CArrayPage* NewIntArray(const std::vector<int32_t>& values) {
        const int32_t number = fx.table.CreateArrayPage(T(kTypeInt));
        CArrayPage* array = fx.table.GetArrayPage(number);
        EXPECT_TRUE(array->Alloc(static_cast<int32_t>(values.size())));
        for (size_t i = 0; i < values.size(); ++i) EXPECT_TRUE(array->SetInt(static_cast<int32_t>(i), values[i]));
        return array;
    }

    std::vector<int32_t> Elements(CArrayPage* array) {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < array->GetCount(); ++i) out.push_back(*array->GetIntPointer(i));
        return out;
    }

    // Words are pushed in argument order and the type code decides how many are popped: one for an
    // int or a string page number, two for a ref int, page first and slot second.
    SHLLArg Pop(int32_t code, const std::vector<int32_t>& words) {
        memory::CFastIntVector stack;
        for (const int32_t word : words) EXPECT_TRUE(stack.PushBack(word));
        SHLLArg arg;
        EXPECT_TRUE(arg.PopFromStack(T(code), stack));
        return arg;
    }

    SHLLArg Key(const std::string& text) { return Pop(kTypeString, {fx.table.CreateStringPage(text)}); }

    // Owning the arguments by value keeps them alive until the dispatcher returns. Their addresses
    // are gathered only once the vector is complete, since growth would move them.
    SVMValue Call(unsigned index, std::vector<SHLLArg> owned) {
        std::vector<SHLLArg*> args;
        for (SHLLArg& arg : owned) args.push_back(&arg);
        SVMValue result;
        HashMapDispatch(&result, index, args.empty() ? nullptr : args.data());
        return result;
    }

    heaptest::CHeapFixture fx;
};

// Deleting 2 and then 0 leaves two gaps. The next maps take 0 and 2, and only with no gap left
// does the list grow to number 3.
TEST_F(HashMapLibraryTest, NumbersOfDeletedMapsAreReusedLowestFirst) {
    EXPECT_EQ(HashMapCreate(), 0);
    EXPECT_EQ(HashMapCreate(), 1);
    EXPECT_EQ(HashMapCreate(), 2);
    HashMapDelete(2);
    HashMapDelete(0);
    EXPECT_EQ(HashMapCreate(), 0);
    EXPECT_EQ(HashMapCreate(), 2);
    EXPECT_EQ(HashMapCreate(), 3);
}

TEST_F(HashMapLibraryTest, SetKeepsTheFirstValueAndInvalidNumbersChangeNothing) {
    const int32_t map = HashMapCreate();
    EXPECT_TRUE(HashMapSet(map, "k", 1));
    EXPECT_TRUE(HashMapSet(map, "k", 2));
    int32_t value = -5;
    EXPECT_TRUE(HashMapGet(map, "k", &value));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(HashMapCount(map), 1);

    HashMapErase(map, "absent");
    for (const int32_t bad : {-1, 1, 1000}) {
        HashMapDelete(bad);
        HashMapClear(bad);
        EXPECT_FALSE(HashMapSet(bad, "k", 3)) << bad;
        EXPECT_EQ(HashMapCount(bad), 0) << bad;
        // An invalid number is not reported as empty, although its count is 0; the two answers
        // together tell a missing map from an empty one.
        EXPECT_FALSE(HashMapIsEmpty(bad)) << bad;
        EXPECT_FALSE(HashMapContains(bad, "k")) << bad;
        EXPECT_TRUE(HashMapKeys(bad).empty()) << bad;
    }
    EXPECT_EQ(HashMapCount(map), 1);
    EXPECT_EQ(HashMapSlotCount(), 1);

    // Keys compare byte-exact; Get on an absent key leaves the output alone.
    EXPECT_FALSE(HashMapContains(map, "K"));
    value = -5;
    // Two bytes long, with the zero byte as part of the key, so a compare that stopped at the
    // terminator would wrongly find k.
    EXPECT_FALSE(HashMapGet(map, std::string("k\0", 2), &value));
    EXPECT_EQ(value, -5);
    HashMapErase(map, "k");
    EXPECT_TRUE(HashMapIsEmpty(map));
}

// Value i is stored under the key ending in i, so a key can be rebuilt from the value at the same
// position without assuming what the order is.
TEST_F(HashMapLibraryTest, KeysAndValuesWalkTheSameOrder) {
    const int32_t map = HashMapCreate();
    for (int32_t i = 0; i < 50; ++i) HashMapSet(map, "key" + std::to_string(i), i);
    const std::vector<std::string> keys = HashMapKeys(map);
    const std::vector<int32_t> values = HashMapValues(map);
    ASSERT_EQ(keys.size(), 50u);
    ASSERT_EQ(values.size(), 50u);
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i], "key" + std::to_string(values[i]));
}

// The maps follow the process's hash key; what a script walks and what a
// save holds must not.
TEST_F(HashMapLibraryTest, KeysValuesAndImagesAreTheSameUnderAnyHashKey) {
    struct SSeen {
        std::vector<std::string> keys;
        std::vector<int32_t> values;
        std::vector<int32_t> image;
    };
    std::vector<SSeen> seen;
    // The library is created and destroyed inside the pass, so its maps are built, walked and
    // saved while that pass's key is in force.
    for (const uint64_t k : {1u, 2u}) {
        const common::CKeyedHashKeyForTests key(k, k * 7);
        CreateHashMapLibrary();
        const int32_t map = HashMapCreate();
        for (int32_t i = 0; i < 50; ++i) HashMapSet(map, "key" + std::to_string(i), i);
        CArrayPage* array = NewIntArray({});
        ASSERT_TRUE(HashMapSaveToArray(array));
        seen.push_back({HashMapKeys(map), HashMapValues(map), Elements(array)});
        DestroyHashMapLibrary();
    }
    EXPECT_EQ(seen[0].keys, seen[1].keys);
    // Sorted as text, not by number: key10 comes before key2. Checking one list is enough, as the
    // other was found equal.
    EXPECT_TRUE(std::is_sorted(seen[0].keys.begin(), seen[0].keys.end()));
    EXPECT_EQ(seen[0].values, seen[1].values);
    EXPECT_EQ(seen[0].image, seen[1].image);
}

TEST_F(HashMapLibraryTest, DispatcherReadsArgumentsAndWritesTheReference) {
    EXPECT_EQ(Call(kHashMapCreate, {}).payload, 0);
    // For the invalid number -1 IsEmpty answers 0 and IsNotEmpty 1, so the second is the plain
    // negation of the first, not a check that the map exists.
    EXPECT_EQ(Call(kHashMapIsEmpty, [&] { std::vector<SHLLArg> a; a.push_back(Pop(kTypeInt, {-1})); return a; }()).payload,
              0);
    EXPECT_EQ(
        Call(kHashMapIsNotEmpty, [&] { std::vector<SHLLArg> a; a.push_back(Pop(kTypeInt, {-1})); return a; }()).payload,
        1);

    std::vector<SHLLArg> set;
    set.push_back(Pop(kTypeInt, {0}));
    set.push_back(Key("answer"));
    set.push_back(Pop(kTypeInt, {42}));
    EXPECT_EQ(Call(kHashMapSet, std::move(set)).payload, 1);

    // A one-element int array plays the script variable; the reference argument names it as page
    // and slot, and Get must write 42 there.
    const int32_t variable = fx.table.CreateArrayPage(T(kTypeInt));
    ASSERT_TRUE(fx.table.GetArrayPage(variable)->Alloc(1));
    std::vector<SHLLArg> get;
    get.push_back(Pop(kTypeInt, {0}));
    get.push_back(Key("answer"));
    get.push_back(Pop(kTypeRefInt, {variable, 0}));
    EXPECT_EQ(Call(kHashMapGet, std::move(get)).payload, 1);
    EXPECT_EQ(*fx.table.GetArrayPage(variable)->GetIntPointer(0), 42);

    std::vector<SHLLArg> keys;
    keys.push_back(Pop(kTypeInt, {0}));
    SVMValue names = Call(kHashMapKeys, std::move(keys));
    ASSERT_EQ(names.type, kTypeArray);
    EXPECT_EQ(fx.table.GetArrayPage(names.page)->GetCount(), 1);

    EXPECT_EQ(Call(kHashMapFunctionCount, {}).type, -1);
}

TEST_F(HashMapLibraryTest, SavedListLoadsBackWithItsFreeSlot) {
    for (int i = 0; i < 3; ++i) HashMapCreate();
    HashMapSet(0, "alpha", 1);
    HashMapSet(0, "", -7);
    HashMapSet(1, "gone", 9);
    HashMapSet(2, "beta", 2);
    HashMapDelete(1);
    CArrayPage* array = NewIntArray({});
    ASSERT_TRUE(HashMapSaveToArray(array));
    ASSERT_GE(array->GetCount(), 2);

    CreateHashMapLibrary();
    ASSERT_TRUE(HashMapLoadFromArray(array));
    EXPECT_EQ(HashMapSlotCount(), 3);
    int32_t value = 0;
    EXPECT_TRUE(HashMapGet(0, "alpha", &value));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(HashMapGet(0, "", &value));
    EXPECT_EQ(value, -7);
    EXPECT_EQ(HashMapCount(1), 0);
    // False although the count is 0: slot 1 came back as free, not as an empty map, so the next
    // create takes it.
    EXPECT_FALSE(HashMapIsEmpty(1));
    EXPECT_TRUE(HashMapGet(2, "beta", &value));
    EXPECT_EQ(value, 2);
    EXPECT_EQ(HashMapCreate(), 1);
}

// The words hold bytes in little-endian order: 0x00070061 is 61 00 07 00, the text a with its
// terminator and the low half of 7. The last word gives the high half and two bytes of padding.
TEST_F(HashMapLibraryTest, AnUncompressedImageLoadsWhenTheSizeWordIsZero) {
    // version 1, one slot with the entry "a" = 7, then zero padding.
    const std::vector<int32_t> words = {0, 1, 1, 1, 0x00070061, 0};
    // A map that is already there, so a slot count of 1 afterwards shows that loading replaces the
    // list and does not append to it.
    HashMapCreate();
    ASSERT_TRUE(HashMapLoadFromArray(NewIntArray(words)));
    int32_t value = 0;
    EXPECT_TRUE(HashMapGet(0, "a", &value));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(HashMapSlotCount(), 1);
}

TEST_F(HashMapLibraryTest, BadArraysFailAndLeaveOnlyWhatWasRead) {
    HashMapCreate();
    HashMapSet(0, "x", 1);
    CArrayPage* saved = NewIntArray({});
    ASSERT_TRUE(HashMapSaveToArray(saved));
    const std::vector<int32_t> good = Elements(saved);

    std::vector<int32_t> larger = good;
    larger[0] += 1;  // the stream ends before the stated size
    std::vector<int32_t> smaller = good;
    smaller[0] -= 1;
    std::vector<int32_t> huge = good;
    huge[0] = 0x7FFFFFFF;
    std::vector<int32_t> negative = good;
    negative[0] = -4;
    std::vector<int32_t> corrupt = good;
    corrupt[1] ^= 0x5A5A5A5A;
    const std::vector<int32_t> badVersion = {0, 2, 0};
    // Two entries announced: "a" = 7 whole, then "b" without its value.
    const std::vector<int32_t> shortMap = {0, 1, 1, 2, 0x00070061, 0x00620000};

    // In the short map, 0x00620000 is 00 00 62 00: two bytes that finish the 7, then b and its
    // terminator, where the data ends. That case alone leaves a slot, as its first entry was read
    // whole.
    const struct {
        const char* name;
        std::vector<int32_t> words;
        int32_t slotsLeft;
    } cases[] = {
        {"one element", {good[0]}, 0},
        {"empty", {}, 0},
        {"size too large", larger, 0},
        {"size too small", smaller, 0},
        {"size past the cap", huge, 0},
        {"negative size", negative, 0},
        {"corrupt stream", corrupt, 0},
        {"wrong version", badVersion, 0},
        {"short map", shortMap, 1},
    };
    for (const auto& c : cases) {
        // At least two maps exist before each load, so a slot count of 0 shows that even a failed
        // load drops the old list.
        HashMapCreate();
        HashMapCreate();
        EXPECT_FALSE(HashMapLoadFromArray(NewIntArray(c.words))) << c.name;
        EXPECT_EQ(HashMapSlotCount(), c.slotsLeft) << c.name;
    }
    EXPECT_EQ(HashMapCount(0), 1);  // the short map keeps the entry read before the end

    EXPECT_FALSE(HashMapLoadFromArray(nullptr));
    EXPECT_FALSE(HashMapSaveToArray(nullptr));
    const int32_t floats = fx.table.CreateArrayPage(T(kTypeFloat));
    EXPECT_FALSE(HashMapSaveToArray(fx.table.GetArrayPage(floats)));
}

// An image and what loading it makes stay within a save load's floor: the
// most empty maps an image may hold (each its word, its slot and its map)
// load, and one more is refused with a line and leaves no map; the writer
// saves the most and refuses one more, the array kept.
TEST_F(HashMapLibraryTest, AnImageMakesAtMostWhatASavesLoadMay) {
    using CMap = common::NameMap<int32_t>;
    constexpr uint64_t kPerMap = 4 + 2 * sizeof(void*) + common::HeapBlockCost(sizeof(CMap));
    // The 8 bytes match the version and slot-count words ahead of the maps. Division rounds down,
    // so this many maps fit under the floor and one more goes over it.
    const auto most = static_cast<int32_t>((common::kLoadCostFloor - 8) / kPerMap);
    const std::string refusal =
        common::Format(messages::Text(messages::Id::HashMapImageMakesTooMuch),
                       common::KiBForLog(common::kLoadCostFloor)) +
        "\n";
    // Uncompressed: version 1, the slots, an empty map each.
    auto emptyMaps = [](int32_t count) {
        // Word 0 stays 0 for an uncompressed image, and the zeros after the slot count are the
        // entry counts. For two maps the words are 0, 1, 2, 0, 0.
        std::vector<int32_t> words(size_t(count) + 3, 0);
        words[1] = 1;
        words[2] = count;
        return words;
    };
    for (const int32_t count : {most, most + 1}) {
        SCOPED_TRACE(count);
        testsupport::CLogCapture capture;
        HashMapCreate();
        const bool loads = count == most;
        EXPECT_EQ(HashMapLoadFromArray(NewIntArray(emptyMaps(count))), loads);
        EXPECT_EQ(HashMapSlotCount(), loads ? count : 0);
        EXPECT_EQ(capture.All(), loads ? std::string() : refusal);
    }

    ASSERT_TRUE(HashMapLoadFromArray(NewIntArray(emptyMaps(most))));
    CArrayPage* saved = NewIntArray({5});
    ASSERT_TRUE(HashMapSaveToArray(saved));
    // One map above the limit; the save must fail without touching its target, which still holds
    // the 5.
    HashMapCreate();
    CArrayPage* kept = NewIntArray({5});
    EXPECT_FALSE(HashMapSaveToArray(kept));
    EXPECT_EQ(Elements(kept), std::vector<int32_t>{5});
    testsupport::CLogCapture capture;
    ASSERT_TRUE(HashMapLoadFromArray(saved));
    EXPECT_EQ(HashMapSlotCount(), most);
    EXPECT_EQ(capture.All(), "");
}

}  // namespace
