// What loading a code file may make: every table at its size in memory,
// against a budget in proportion to the file's stored size. Each case finds
// the largest table the budget holds by the documented cost of what it makes,
// loads it, and sees one record more refused with a log line naming the file
// and the chunk.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "platform/text/codepage.h"
#include "platform/window/dialog.h"
#include "support/fake_main_system.h"
#include "vm/ain_file.h"
#include "vm/ain_fixture.h"

namespace aincosttest {

using ainfixture::CBodyWriter;
using ainfixture::MakeFile;
using ainfixture::Type;
using messages::Id;
using vant3vm::AinLoadCostLimit;
using vant3vm::CAinFile;
using Bytes = std::vector<uint8_t>;

const std::string kCodeName = "game\\big.ain";

// The documented costs: a heap block is its size rounded up to 16 bytes plus
// 16; a string longer than 15 bytes holds a block of its length and a zero; a
// hash index entry costs 72 bytes, an ordered one 56.
uint64_t Block(uint64_t n) { return n == 0 ? 0 : ((n + 15) / 16) * 16 + 16; }
uint64_t StringHeap(uint64_t length) { return length <= 15 ? 0 : Block(length + 1); }
constexpr uint64_t kHash = 72;
constexpr uint64_t kTree = 56;

class AinLoadCost : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetDialogBackend(&m_dialogs);
        m_system.Register(kIID_IOutputLog, static_cast<IOutputLog*>(&m_log));
        mainsystem::SetMainSystem(&m_system);
    }
    void TearDown() override {
        ResetOutputLog();
        mainsystem::SetMainSystem(nullptr);
        platform::SetDialogBackend(nullptr);
    }

    // The log lines and the notices shown since the last call.
    std::vector<std::string> TakeLog() {
        std::vector<std::string> lines;
        for (const std::string& text : m_log.texts) lines.push_back(text.substr(0, text.find_last_not_of('\n') + 1));
        m_log.texts.clear();
        return lines;
    }
    std::vector<std::string> TakeNotices() {
        std::vector<std::string> texts;
        const auto& shown = m_dialogs.ShownMessageBoxes();
        for (size_t i = m_noticesTaken; i < shown.size(); ++i) {
            std::string text;
            EXPECT_TRUE(platform::text::Utf8ToCodePage(shown[i].request.text, text));
            texts.push_back(text);
        }
        m_noticesTaken = shown.size();
        return texts;
    }

    platform::CScriptedDialogBackend m_dialogs;
    testsupport::CFakeMainSystem m_system;
    testsupport::CFakeOutputLog m_log;
    size_t m_noticesTaken = 0;
};

bool LoadCodeFile(CAinFile& ain, const Bytes& file) { return ain.LoadFromMemory(file.data(), file.size(), kCodeName); }

std::string ChunkLine(const std::string& tag, uint64_t limit) {
    return common::Format(messages::Text(Id::AinChunkCostExceeded), kCodeName, tag, static_cast<int32_t>(limit >> 10));
}

std::string BodyLine(uint64_t body, uint64_t limit) {
    return common::Format(messages::Text(Id::AinBodyCostExceeded), kCodeName, static_cast<int32_t>(body >> 10),
                          static_cast<int32_t>(limit >> 10));
}

// A table of n records and what loading it makes, body included.
struct STableCase {
    const char* what;
    const char* tag;  // the chunk a refusal names
    std::function<CBodyWriter(uint64_t)> body;
    std::function<uint64_t(uint64_t n, uint64_t bodySize)> cost;
};

CBodyWriter Code16() {
    CBodyWriter w;
    w.Tag("CODE").Int(16).Raw(std::string(16, '\0'));
    return w;
}

// Bytes no deflate stream packs: the stored size then passes the smallest
// budget.
std::string Incompressible(size_t n) {
    std::string text(n, 'x');
    uint32_t state = 12345;
    for (char& c : text) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(1 + (state >> 16) % 255);
    }
    return text;
}

std::vector<STableCase> TableCases() {
    const std::string stored = Incompressible(64 << 10);
    return {
        // The names index one entry for each name the first time it is met.
        {"empty enum names", "ENUM",
         [](uint64_t n) { return CBodyWriter().Tag("ENUM").Int(int32_t(n)).Raw(std::string(n, '\0')); },
         [](uint64_t n, uint64_t body) { return Block(body) + Block(32 * n) + kHash; }},
        {"object group names of 16 bytes", "OBJG",
         [](uint64_t n) {
             CBodyWriter w;
             w.Tag("OBJG").Int(int32_t(n));
             for (uint64_t i = 0; i < n; ++i) w.Str("gggggggggggggggg");
             return w;
         },
         [](uint64_t n, uint64_t body) { return Block(body) + Block(32 * n) + n * StringHeap(16); }},
        {"empty messages", "MSG1",
         [](uint64_t n) { return CBodyWriter().Tag("MSG1").Int(int32_t(n)).Int(0).Raw(std::string(4 * n, '\0')); },
         [](uint64_t n, uint64_t body) { return Block(body) + Block(24 * n); }},
        {"one message of n bytes", "MSG1",
         [](uint64_t n) { return CBodyWriter().Tag("MSG1").Int(1).Int(0).Int(int32_t(n)).Raw(std::string(n, 'm')); },
         [](uint64_t n, uint64_t body) { return Block(body) + Block(24) + Block(n); }},
        {"code of n bytes", "CODE",
         [](uint64_t n) { return CBodyWriter().Tag("CODE").Int(int32_t(n)).Raw(std::string(n, '\0')); },
         [](uint64_t n, uint64_t body) { return Block(body) + Block(n); }},
        {"empty strings", "STR0",
         [](uint64_t n) { return CBodyWriter().Tag("STR0").Int(int32_t(n)).Raw(std::string(n, '\0')); },
         [](uint64_t n, uint64_t body) { return Block(body) + Block(4 * n) + Block(n); }},
        {"switch cases", "SWI0",
         [](uint64_t n) {
             CBodyWriter w = Code16();
             w.Tag("SWI0").Int(1).Int(2).Int(-1).Int(int32_t(n)).Raw(std::string(8 * n, '\0'));
             return w;
         },
         [](uint64_t n, uint64_t body) {
             return Block(body) + Block(16) + Block(sizeof(vant3vm::SSwitchTable)) + Block(8 * n) + kHash * n;
         }},
        // Each case copies its string into the table's index.
        {"string switch cases of one long string", "SWI0",
         [](uint64_t n) {
             CBodyWriter w = Code16();
             w.Tag("STR0").Int(1).Str(std::string(100, 's'));
             w.Tag("SWI0").Int(1).Int(4).Int(-1).Int(int32_t(n)).Raw(std::string(8 * n, '\0'));
             return w;
         },
         [](uint64_t n, uint64_t body) {
             return Block(body) + Block(16) + Block(4) + Block(101) + Block(sizeof(vant3vm::SSwitchTable)) +
                    Block(8 * n) + kHash * n + n * (kHash + StringHeap(100));
         }},
        // The signature names every parameter's type: "f(int, int, ...)".
        {"parameters of one function", "FUNC",
         [](uint64_t n) {
             CBodyWriter w = Code16();
             w.Tag("FUNC").Int(1).Int(4).Str("f").Type(Type(0)).Int(int32_t(n)).Int(int32_t(n)).Int(0).Int(0);
             for (uint64_t i = 0; i < n; ++i) w.Str("").Str("").Type(Type(10)).Int(0);
             return w;
         },
         [](uint64_t n, uint64_t body) {
             const uint64_t signature = n == 0 ? 3 : 5 * n + 1;
             return Block(body) + Block(16) + Block(sizeof(vant3vm::SFunction)) +
                    Block(n * sizeof(vant3vm::SVariable)) + kHash + kTree + 2 * StringHeap(signature) + kHash;
         }},
        // Stored beyond the smallest budget: the budget grows with the file.
        {"empty enum names beside 64 KB of stored text", "ENUM",
         [stored](uint64_t n) {
             CBodyWriter w;
             w.Tag("STR0").Int(1).Str(stored);
             w.Tag("ENUM").Int(int32_t(n)).Raw(std::string(n, '\0'));
             return w;
         },
         [](uint64_t n, uint64_t body) {
             return Block(body) + Block(4) + Block((64 << 10) + 1) + Block(32 * n) + kHash;
         }},
    };
}

TEST_F(AinLoadCost, TablesAtTheBudgetLoadAndOneRecordMoreIsRefusedWithALine) {
    for (const STableCase& c : TableCases()) {
        SCOPED_TRACE(c.what);
        const auto fits = [&](uint64_t n, Bytes* file = nullptr) {
            const Bytes body = c.body(n).Bytes();
            const uint64_t cost = c.cost(n, body.size());
            // No file is allowed less than the smallest budget.
            if (!file && cost <= vant3vm::kAinMinimumCost) return true;
            const Bytes made = MakeFile(body);
            if (file) *file = made;
            return cost <= AinLoadCostLimit(made.size());
        };
        uint64_t low = 0;
        uint64_t high = 1;
        while (fits(high)) high *= 2;
        while (high - low > 1) {
            const uint64_t middle = (low + high) / 2;
            (fits(middle) ? low : high) = middle;
        }
        Bytes atBound;
        Bytes past;
        ASSERT_TRUE(fits(low, &atBound));
        ASSERT_FALSE(fits(low + 1, &past));
        ASSERT_GT(low, 100u);

        CAinFile ain;
        EXPECT_TRUE(LoadCodeFile(ain, atBound)) << low << " records";
        EXPECT_TRUE(TakeLog().empty());
        EXPECT_FALSE(LoadCodeFile(ain, past)) << low + 1 << " records";
        EXPECT_EQ(TakeLog(), std::vector<std::string>{ChunkLine(c.tag, AinLoadCostLimit(past.size()))});
        EXPECT_EQ(TakeNotices(), std::vector<std::string>{common::Format(messages::Text(Id::AinChunkParseFailed), kCodeName)});
        EXPECT_TRUE(ain.functions.empty());
    }
}

// A library function whose one argument has a name of the given length: the
// name is read and dropped, so the body is nearly all the file makes.
Bytes BodyOfSize(uint64_t bodySize) {
    CBodyWriter w;
    w.Tag("HLL0").Int(1).Str("Math").Int(1).Str("F").Type(Type(0)).Int(1);
    const size_t head = w.Bytes().size() + 1 + 12;
    w.Str(std::string(bodySize - head, 'a')).Type(Type(10));
    return w.Bytes();
}

TEST_F(AinLoadCost, ABodyPastTheBudgetIsRefusedBeforeItIsInflated) {
    const uint64_t limit = vant3vm::kAinMinimumCost;
    // Inflated at the budget, the body leaves nothing for the records.
    const Bytes atBudget = MakeFile(BodyOfSize(limit - 16));
    const Bytes past = MakeFile(BodyOfSize(limit - 15));
    ASSERT_EQ(AinLoadCostLimit(atBudget.size()), limit);
    ASSERT_EQ(AinLoadCostLimit(past.size()), limit);
    CAinFile ain;
    EXPECT_FALSE(LoadCodeFile(ain, atBudget));
    EXPECT_EQ(TakeLog(), std::vector<std::string>{ChunkLine("HLL0", limit)});
    EXPECT_FALSE(LoadCodeFile(ain, past));
    EXPECT_EQ(TakeLog(), std::vector<std::string>{BodyLine(limit - 15, limit)});
    EXPECT_EQ(TakeNotices(), (std::vector<std::string>{common::Format(messages::Text(Id::AinChunkParseFailed), kCodeName),
                                                       common::Format(messages::Text(Id::AinInflateFailed), kCodeName)}));
    // Well within it, the same file loads.
    EXPECT_TRUE(LoadCodeFile(ain, MakeFile(BodyOfSize(limit / 2))));
    EXPECT_TRUE(TakeLog().empty());
}

// The small files of the review: millions of empty names or messages packed
// into a few kilobytes are refused at their stated body size, before
// anything is inflated or made.
TEST_F(AinLoadCost, MillionsOfEmptyRecordsInAFewKilobytesAreRefusedAtTheBody) {
    struct SCase {
        const char* what;
        uint64_t count;
        CBodyWriter body;
    };
    const uint64_t names = 8400000;
    const uint64_t messageCount = 2000000;
    const std::vector<SCase> cases = {
        {"8.4 million empty enum names", names,
         CBodyWriter().Tag("ENUM").Int(int32_t(names)).Raw(std::string(names, '\0'))},
        {"2 million empty messages", messageCount,
         CBodyWriter().Tag("MSG1").Int(int32_t(messageCount)).Int(0).Raw(std::string(4 * messageCount, '\0'))},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = MakeFile(c.body.Bytes());
        EXPECT_LT(file.size(), 16u << 10);
        CAinFile ain;
        EXPECT_FALSE(LoadCodeFile(ain, file));
        EXPECT_EQ(TakeLog(), std::vector<std::string>{BodyLine(c.body.Bytes().size(), AinLoadCostLimit(file.size()))});
        EXPECT_TRUE(ain.enumNames.empty());
        EXPECT_TRUE(ain.messages.empty());
    }
}

// A signature names the type of every parameter; a struct name of 64 KB
// under 2,000 parameters would make one of 128 MB from a file of a few KB.
TEST_F(AinLoadCost, ASignatureIsBuiltNoFurtherThanTheBudget) {
    const std::string structName(64 << 10, 'S');
    const int32_t parameters = 2000;
    CBodyWriter w = Code16();
    w.Tag("STRT").Int(1).Str(structName).Int(0).Int(-1).Int(-1).Int(0).Int(0);
    w.Tag("FUNC").Int(1).Int(4).Str("f").Type(Type(0)).Int(parameters).Int(parameters).Int(0).Int(0);
    for (int32_t i = 0; i < parameters; ++i) w.Str("").Str("").Type(Type(13, 0)).Int(0);
    const Bytes file = MakeFile(w.Bytes());
    CAinFile ain;
    EXPECT_FALSE(LoadCodeFile(ain, file));
    EXPECT_EQ(TakeLog(), std::vector<std::string>{ChunkLine("FUNC", AinLoadCostLimit(file.size()))});
    EXPECT_TRUE(ain.functionsBySignature.empty());
}

}  // namespace aincosttest
