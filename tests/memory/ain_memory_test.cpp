// What a code file costs to load at its budget: the tables at the budget
// make no more than the budget says, the small files of millions of empty
// records are refused before their body is inflated, and a signature naming
// a long struct name many times is refused before it is built.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "alloc_meter.h"
#include "foundation/compression.h"
#include "foundation/imemory.h"
#include "platform/window/dialog.h"
#include "vm/ain_file.h"

namespace {

using allocmeter::kMiB;
using Bytes = std::vector<uint8_t>;

// A body written chunk by chunk, as the code file stores it.
class CAinBody {
public:
    CAinBody& Tag(const char* tag) { return Raw(std::string(tag, 4)); }
    CAinBody& Int(int32_t value) {
        for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
        return *this;
    }
    CAinBody& Raw(const std::string& bytes) {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    CAinBody& Str(const std::string& text) { return Raw(text).Raw(std::string(1, '\0')); }
    // A type without sub-types.
    CAinBody& PlainType(int32_t code, int32_t index = -1) { return Int(code).Int(index).Int(0); }

    // The body packed behind the file header.
    Bytes File() const {
        const common::CInterfacePtr<ICompressor> deflater = quibb::CreateZlibCompressor(2);
        const common::CInterfacePtr<IMemory> packed(
            deflater->Compress(m_bytes.data(), static_cast<int>(m_bytes.size())));
        CAinBody file;
        file.Raw(std::string("AI2\0", 4)).Int(0).Int(static_cast<int32_t>(m_bytes.size())).Int(packed->GetSize());
        file.m_bytes.insert(file.m_bytes.end(), packed->GetBuffer(), packed->GetBuffer() + packed->GetSize());
        return file.m_bytes;
    }
    size_t Size() const { return m_bytes.size(); }

private:
    Bytes m_bytes;
};

struct SAinLoad {
    bool ok = false;
    size_t peak = 0;
};

SAinLoad LoadAinMetered(const Bytes& file) {
    platform::CScriptedDialogBackend dialogs;
    platform::SetDialogBackend(&dialogs);
    SAinLoad result;
    {
        allocmeter::CPeakMeter meter;
        {
            vant3vm::CAinFile ain;
            result.ok = ain.LoadFromMemory(file.data(), file.size(), "code.ain");
        }
        result.peak = meter.PeakBytes();
    }
    platform::SetDialogBackend(nullptr);
    return result;
}

// Records by the million in a few kilobytes: the stated body alone passes
// the budget, so nothing is inflated.
TEST(AinMemory, MillionsOfEmptyRecordsInAFewKilobytesCostNothing) {
    struct SCase {
        const char* what;
        int32_t count;
        size_t recordBytes;
        const char* tag;
    } cases[] = {
        {"8.4 million empty enum names", 8400000, 1, "ENUM"},
        {"2 million empty messages", 2000000, 4, "MSG1"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CAinBody body;
        body.Tag(c.tag).Int(c.count);
        if (std::string(c.tag) == "MSG1") body.Int(0);
        body.Raw(std::string(c.recordBytes * static_cast<size_t>(c.count), '\0'));
        const Bytes file = body.File();
        EXPECT_LT(file.size(), 64u << 10);
        const SAinLoad load = LoadAinMetered(file);
        EXPECT_FALSE(load.ok);
        EXPECT_LT(load.peak, kMiB / 4) << load.peak;
    }
}

uint64_t AinBlockOf(uint64_t n) { return n == 0 ? 0 : ((n + 15) / 16) * 16 + 16; }

// Tables of the smallest budget's size: what loading really allocates stays
// within the budget the loader charged (the body included).
TEST(AinMemory, TablesAtTheBudgetAllocateNoMoreThanItSays) {
    const uint64_t limit = vant3vm::kAinMinimumCost;
    constexpr uint64_t kOtherActivity = 16 * 1024;
    struct SCase {
        const char* what;
        uint64_t recordCost;  // charged a record, besides its bytes in the body
        uint64_t recordBytes;
        std::string record;
        const char* tag;
    } cases[] = {
        {"empty enum names", 32, 1, std::string(1, '\0'), "ENUM"},
        {"enum names of 16 bytes", 32 + AinBlockOf(17), 17, std::string(16, 'e') + '\0', "ENUM"},
        {"empty strings", 4 + 1, 1, std::string(1, '\0'), "STR0"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The body's block and the tables', each at most 32 bytes beyond its size.
        const uint64_t count = (limit - 128) / (c.recordCost + c.recordBytes);
        CAinBody body;
        body.Tag(c.tag).Int(static_cast<int32_t>(count));
        std::string records;
        for (uint64_t i = 0; i < count; ++i) records += c.record;
        body.Raw(records);
        const SAinLoad load = LoadAinMetered(body.File());
        EXPECT_TRUE(load.ok);
        // The meter counts the whole process: a test run before this one in
        // the same process may leave a few kilobytes coming and going (3 KB
        // seen in the plain build's shard), far below what charging a
        // record one byte short would add (tens of kilobytes here).
        EXPECT_LE(load.peak, limit + kOtherActivity) << load.peak;
        EXPECT_GT(load.peak, limit / 2) << load.peak;
    }
}

// "f(S, S, ...)" with a struct name of 64 KB and 2,000 parameters would be a
// signature of 128 MB, from a file of a few kilobytes.
TEST(AinMemory, ASignatureIsRefusedBeforeItIsBuilt) {
    const int32_t parameters = 2000;
    CAinBody body;
    body.Tag("CODE").Int(16).Raw(std::string(16, '\0'));
    body.Tag("STRT").Int(1).Str(std::string(64 << 10, 'S')).Int(0).Int(-1).Int(-1).Int(0).Int(0);
    body.Tag("FUNC").Int(1).Int(4).Str("f").PlainType(0).Int(parameters).Int(parameters).Int(0).Int(0);
    for (int32_t i = 0; i < parameters; ++i) body.Str("").Str("").PlainType(13, 0).Int(0);
    const Bytes file = body.File();
    ASSERT_LT(file.size(), 8u << 10);
    const SAinLoad load = LoadAinMetered(file);
    EXPECT_FALSE(load.ok);
    EXPECT_LT(load.peak, 2 * kMiB) << load.peak;
}

}  // namespace
