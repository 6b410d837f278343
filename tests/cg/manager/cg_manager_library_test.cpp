// The script's CGManager library, called from assembled code on the script
// machine against a CG manager started on the machine's game folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cg/codecs/cg_decoder.h"
#include "cg/manager/cg_manager.h"
#include "cg/manager/cg_manager_library.h"
#include "cg/graph/graph.h"
#include "cg_manager_fixture.h"
#include "foundation/main_system.h"
#include "foundation/qpk/qpk_file.h"
#include "graphics/surface_factory.h"
#include "support/vm_fixture.h"
#include "vm/hll_values.h"
#include "vm/library_binding.h"

namespace {

using cgmtest::PatternPNG;

// Declared as the script declares the library; `widthType` lets a test pass
// a plain int where the reference belongs.
std::string CGLibraryDeclaration(const char* widthType) {
    return std::string("library CGManager\n    function bool IsExist(string name)\n"
                       "    function void GetSize(string name, ") +
           widthType +
           " width, ref int height)\n    function int GetWidth(string name)\n"
           "    function int GetHeight(string name)\nend\n";
}

std::string CGLibString(const std::string& text) { return "    NewString " + vmtest::Literal(text) + "\n"; }
std::string CGLibGlobalRef(int slot) { return "    PushGlobalPage\n    Push " + std::to_string(slot) + "\n"; }

class CGManagerLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(surfacefactory::CreateSurfaceFactory());
        ASSERT_TRUE(graph::CreateGraph());
        ASSERT_TRUE(decodecg::CreateDecodeCG());
        cgmanager::RegisterCGManagerLibrary();
        m_oldSystem = mainsystem::GetMainSystem();
    }
    void TearDown() override {
        cgmanager::DestroyCGManager();
        mainsystem::SetMainSystem(m_oldSystem);
        hllbinder::RegisterDispatcher("CGManager", nullptr);
        decodecg::DestroyDecodeCG();
        graph::DestroyGraph();
        surfacefactory::DestroySurfaceFactory();
    }

    // Runs the calls on a game folder whose archive holds a 30 x 20 picture,
    // whose save folder holds a 7 x 3 one, with a cut-out shown at 150 % and
    // 50 %; the stack words and the two int globals come back.
    void Run(const char* widthType, const std::string& calls, std::vector<int32_t>& stack,
             std::vector<int32_t>& globals) {
        vmtest::CVMFixture f;
        qpktools::CQPKWriter writer;
        const cgmtest::PictureBytes pic = PatternPNG(30, 20, 1);
        const cgmtest::PictureBytes ccr = cgmtest::ScaledCutOut("pic");
        writer.Add("cg\\pic.png", std::string(pic.begin(), pic.end()));
        writer.Add("cut", std::string(ccr.begin(), ccr.end()));
        ASSERT_TRUE(writer.WriteFile(f.dir.Native("codeCG.qpk")));
        const cgmtest::PictureBytes saved = PatternPNG(7, 3, 2);
        f.dir.WriteFile("SaveData/shot.png", std::string(saved.begin(), saved.end()));

        std::string unset;
        for (const int slot : {0, 1}) unset += CGLibGlobalRef(slot) + "    Push -1\n    Assign 1\n    Pop\n";
        // Library 0's first two functions are the machine's own resume calls.
        const std::string system =
            "library system\n    function bool ResumeSave(string tag, string name, ref int result)\n"
            "    function void ResumeLoad(string tag, string name)\nend\n";
        f.WriteCode("global int w\nglobal int h\n" + system + CGLibraryDeclaration(widthType) +
                    vmtest::Program("", unset + calls));
        ASSERT_TRUE(f.Init());
        mainsystem::SetMainSystem(&f.system);
        ASSERT_TRUE(cgmanager::CreateCGManager());
        common::CInterfacePtr<qpkfactory::CQPKFile> archive(new qpkfactory::CQPKFile());
        ASSERT_TRUE(archive->Open("codeCG.qpk"));
        ASSERT_TRUE(cgmanager::GetCGManager()->Init(common::CInterfacePtr<IQPKFile>(archive.Get(), common::kAddRef),
                                                    false));
        f.RunToHalt();
        stack = f.Stack();
        EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{vmtest::kEndOfMain});
        globals = {vmtest::GlobalSlot(f, 0), vmtest::GlobalSlot(f, 1)};
    }

private:
    IMainSystem* m_oldSystem = nullptr;
};

TEST_F(CGManagerLibraryTest, ExistenceAndDisplayedSizes) {
    const std::string calls =
        CGLibString("cg\\pic") + "    CallHll CGManager.IsExist, 0\n" +
        CGLibString("missing") + "    CallHll CGManager.IsExist, 0\n" +
        CGLibString("<save>shot.png") + "    CallHll CGManager.IsExist, 0\n" +
        CGLibString("<save>pic.png") + "    CallHll CGManager.IsExist, 0\n" +
        CGLibString("cg\\pic") + "    CallHll CGManager.GetWidth, 0\n" +
        CGLibString("cg\\pic") + "    CallHll CGManager.GetHeight, 0\n" +
        CGLibString("cut") + "    CallHll CGManager.GetWidth, 0\n" +
        CGLibString("cut") + "    CallHll CGManager.GetHeight, 0\n" +
        CGLibString("missing") + "    CallHll CGManager.GetWidth, 0\n" +
        CGLibString("<save>shot.png") + "    CallHll CGManager.GetHeight, 0\n" +
        CGLibString("cut") + CGLibGlobalRef(0) + CGLibGlobalRef(1) + "    CallHll CGManager.GetSize, 0\n";
    std::vector<int32_t> stack, globals;
    Run("ref int", calls, stack, globals);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(stack, (std::vector<int32_t>{1, 0, 1, 0, 30, 20, 151, 16, 0, 3}));
    EXPECT_EQ(globals, (std::vector<int32_t>{151, 16}));
}

TEST_F(CGManagerLibraryTest, SizesAreWrittenOnlyThroughTwoReferencesToAKnownCG) {
    // A plain int where the width's reference belongs: nothing is written.
    const std::string plain = CGLibString("cut") + "    Push 5\n" + CGLibGlobalRef(1) + "    CallHll CGManager.GetSize, 0\n";
    // A CG without a record: both stay.
    const std::string missing =
        CGLibString("missing") + CGLibGlobalRef(0) + CGLibGlobalRef(1) + "    CallHll CGManager.GetSize, 0\n";
    for (const auto& [type, calls] : {std::pair{"int", plain}, std::pair{"ref int", missing}}) {
        std::vector<int32_t> stack, globals;
        Run(type, calls, stack, globals);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(stack.empty());
        EXPECT_EQ(globals, (std::vector<int32_t>{-1, -1})) << type;
    }
}

TEST_F(CGManagerLibraryTest, UnknownFunctionsGiveNoValue) {
    vant3vm::SVMValue result;
    cgmanager::CGManagerDispatch(&result, cgmanager::kCGManagerFunctionCount, nullptr);
    EXPECT_EQ(result.type, -1);
    // Without a manager every question has the empty answer.
    cgmanager::CGManagerDispatch(&result, cgmanager::kCGManagerIsExist, nullptr);
    EXPECT_EQ(result.type, 47);
    EXPECT_EQ(result.payload, 0);
    cgmanager::CGManagerDispatch(&result, cgmanager::kCGManagerGetSize, nullptr);
    EXPECT_EQ(result.type, 0);
}

}  // namespace
