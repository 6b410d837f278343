// The function names a script asks of a text: what a fresh read of the file
// gives, the file read once while it stays as it is, and read again once it
// changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "adv/function_name_lists.h"
#include "adv/function_syntax.h"
#include "support/temp_dir.h"

namespace {

using advengine::CFunctionNameLists;
using advengine::CFunctionSyntax;

TEST(FunctionNameLists, NamesAreWhatAFreshReadGivesAndEverySpellingSharesOneRead) {
    testsupport::CTempDir dir;
    const char* const texts[] = {
        "void A() {} void B() { 'x' }",
        "void A() { 'open' ",
        "void A() {} junk void B() {}",
        "void Same() {}\nvoid Same() {}\nvoid \"Quoted\"() {}",
        "",
        "junk",
    };
    CFunctionNameLists lists;
    size_t reads = 0;
    for (size_t i = 0; i < std::size(texts); ++i) {
        const std::string name = "sub/t" + std::to_string(i) + ".txt";
        dir.WriteFile(name, texts[i]);
        const std::vector<std::string> fresh = CFunctionSyntax::ListFunctionNames(dir.Internal(name));
        const CFunctionNameLists::Names names = lists.Find(dir.Internal(name));
        ASSERT_TRUE(names) << texts[i];
        EXPECT_EQ(*names, fresh) << texts[i];
        EXPECT_EQ(lists.GetFilesRead(), ++reads) << texts[i];
        // The same file however it is spelt: asked again, in other case,
        // through a folder climbed out of.
        for (const std::string& spelling :
             {name, "SUB/T" + std::to_string(i) + ".TXT", "sub/../sub/t" + std::to_string(i) + ".txt"}) {
            EXPECT_EQ(lists.Find(dir.Internal(spelling)), names) << spelling;
            EXPECT_EQ(lists.GetFilesRead(), reads) << spelling;
        }
    }
    // Nothing there: no names, and nothing read.
    EXPECT_TRUE(lists.Find(dir.Internal("missing.txt"))->empty());
    EXPECT_TRUE(lists.Find(dir.Internal("sub"))->empty());
    EXPECT_EQ(lists.GetFilesRead(), reads);
}

// The developer edits a text while the game runs, or the game replaces it.
TEST(FunctionNameLists, AFileChangedOrReplacedIsReadAgain) {
    testsupport::CTempDir dir;
    struct SStep {
        const char* text;
        bool replace;  // written beside and renamed over it: another file of the same size
        bool remove;
    };
    const SStep steps[] = {
        {"void A() {}", false, false},
        {"void A() {} void B() {}", false, false},
        {"void C() {} void D() {}", true, false},
        {"", false, true},
        {"void E() {}", false, false},
    };
    CFunctionNameLists lists;
    const std::string path = dir.Internal("scene.txt");
    for (const SStep& step : steps) {
        if (step.remove) {
            std::filesystem::remove(dir.Native("scene.txt"));
        } else if (step.replace) {
            dir.WriteFile("beside.txt", step.text);
            std::filesystem::rename(dir.Native("beside.txt"), dir.Native("scene.txt"));
        } else {
            dir.WriteFile("scene.txt", step.text);
        }
        const CFunctionNameLists::Names names = lists.Find(path);
        EXPECT_EQ(*names, CFunctionSyntax::ListFunctionNames(path)) << step.text;
        EXPECT_EQ(lists.Find(path), names) << step.text;
    }
}

// A few files' names are kept, within what they may cost together; a file
// whose names cost more alone is read at each ask.
TEST(FunctionNameLists, WhatIsKeptStaysWithinItsCountAndCost) {
    testsupport::CTempDir dir;
    const size_t count = advengine::kKeptFunctionNameLists;
    std::vector<std::string> files;
    for (size_t i = 0; i <= count; ++i) {
        const std::string name = "t" + std::to_string(i) + ".txt";
        // Names of one length: every file's names cost the same.
        dir.WriteFile(name, "void F" + std::string(30, char('a' + i % 26)) + "() {}");
        files.push_back(dir.Internal(name));
    }
    const auto file = [&files](size_t i) { return files[i]; };
    {
        CFunctionNameLists lists;
        for (size_t i = 0; i <= count; ++i) (void)lists.Find(file(i));
        EXPECT_EQ(lists.GetFilesRead(), count + 1);
        // The most recent ones are kept, the first asked for is not.
        for (size_t i = count; i >= 1; --i) (void)lists.Find(file(i));
        EXPECT_EQ(lists.GetFilesRead(), count + 1);
        (void)lists.Find(file(0));
        EXPECT_EQ(lists.GetFilesRead(), count + 2);
    }
    size_t each = 0;
    {
        CFunctionNameLists lists;
        (void)lists.Find(file(0));
        each = lists.GetCost();
        ASSERT_GT(each, 0u);
    }
    {
        // Room for two files' names: a third pushes out the oldest.
        CFunctionNameLists lists(2 * each + each / 2);
        for (size_t i = 0; i < 3; ++i) (void)lists.Find(file(i));
        EXPECT_LE(lists.GetCost(), 2 * each + each / 2);
        (void)lists.Find(file(2));
        (void)lists.Find(file(1));
        EXPECT_EQ(lists.GetFilesRead(), 3u);
        (void)lists.Find(file(0));
        EXPECT_EQ(lists.GetFilesRead(), 4u);
    }
    {
        CFunctionNameLists lists(each - 1);
        for (int ask = 1; ask <= 3; ++ask) {
            EXPECT_EQ(*lists.Find(file(0)), CFunctionSyntax::ListFunctionNames(file(0)));
            EXPECT_EQ(lists.GetFilesRead(), size_t(ask));
        }
        EXPECT_EQ(lists.GetCost(), 0u);
    }
}

}  // namespace
