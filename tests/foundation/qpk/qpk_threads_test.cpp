// An archive read on one thread while another opens archive files into it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "foundation/qpk/qpk_file.h"
#include "qpk_fixture.h"

namespace {

using qpkfactory::CQPKFile;
using qpktest::LoadText;
using qpktools::CQPKWriter;

class QPKThreadsTest : public qpktest::CArchiveTest {};

// The 3D engine's worker loads from its slot while the script opens patch
// archives into it: every patch adds enough names to grow the table, and
// replaces one the worker keeps asking for. The worker finds each name it
// asks, with the base's bytes or the patch's, whatever the opens do.
TEST_F(QPKThreadsTest, LookupsOnAnotherThreadFindTheirEntriesWhileArchivesOpen) {
    constexpr int kAsked = 16;
    constexpr int kPatches = 64;
    constexpr int kAddedByPatch = 400;
    const auto asked = [](int i) { return "model\\" + std::to_string(i); };
    CQPKWriter base;
    for (int i = 0; i < kAsked; ++i) base.Add(asked(i), "base");
    WriteArchive("base.qpk", base);
    for (int p = 0; p < kPatches; ++p) {
        CQPKWriter patch;
        patch.Add(asked(p % kAsked), "patch");
        for (int i = 0; i < kAddedByPatch; ++i) patch.Add("more\\" + std::to_string(p) + "\\" + std::to_string(i), "m");
        WriteArchive("patch" + std::to_string(p) + ".qpk", patch);
    }
    common::CInterfacePtr<CQPKFile> archive(new CQPKFile());
    ASSERT_TRUE(archive->Open("base"));

    std::atomic<bool> opening{true};
    std::atomic<int> wrong{0};
    std::atomic<int> rounds{0};
    std::thread worker([&] {
        while (opening.load() || rounds.load() == 0) {
            // Lookups mostly, and a load a round: a load opens a file.
            const int round = rounds.load();
            for (int i = 0; i < kAsked; ++i) {
                const std::string name = asked(i);
                if (!archive->Exists(name.c_str()) || archive->GetEntryFile(name.c_str()).empty()) ++wrong;
                if (i != round % kAsked) continue;
                const std::string text = LoadText(*archive.Get(), name.c_str());
                if (text != "base" && text != "patch") ++wrong;
            }
            ++rounds;
        }
    });
    for (int p = 0; p < kPatches; ++p) EXPECT_TRUE(archive->Open("patch" + std::to_string(p)));
    opening = false;
    worker.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(archive->GetEntryCount(), kAsked + kPatches * kAddedByPatch);
    EXPECT_EQ(LoadText(*archive.Get(), asked(0).c_str()), "patch");
}

}  // namespace
