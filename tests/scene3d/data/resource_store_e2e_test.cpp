// The 3D resource store over the real modules: an archive written by our
// writers and a loose folder, read in release and in debug mode, and a
// script that reads a model's definition through the MainEXFile library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exdata/main_ex_file.h"
#include "foundation/main_system.h"
#include "foundation/qpk/qpk_factory.h"
#include "scene3d/data/definition_store.h"
#include "scene3d/data/game_texture.h"
#include "scene3d/data/resource_fixture.h"
#include "scene3d/data/resource_manager.h"
#include "support/vm_fixture.h"
#include "tools/ex/ex_binary_writer.h"

namespace {

namespace storetest {

using scene3dtest::CompiledInts;
using scene3dtest::Cp;
using scene3dtest::PixelByte;
using scene3dtest::PngPicture;
using scene3dtest::QntPicture;
using scene3dtest::Solid;

// A compiled definition file with the motion data tree of the walk motion.
std::string CompiledDefinition(int32_t answer, int32_t walk) {
    // The two values sit at different depths, so a reader must find a plain entry by "Answer" and
    // a nested one by the tree's name followed by ".walk". Callers pass numbers that differ per
    // definition, so a value read back tells which definition it came from.
    extools::CEXBinaryWriter writer;
    writer.Add("Answer", extools::SEXValue::Int(answer));
    extools::SEXNode motions;
    motions.AddValue("walk", extools::SEXValue::Int(walk));
    writer.Add(Cp("モーション添加数据"), extools::SEXValue::Tree(std::move(motions)));
    return writer.Build();
}

// The same names exist in the archive and in the loose folder with different contents, so a value
// read back shows its source: Answer is 100 archived and 1 loose, walk is 10 and 11, the skin's
// red is 100 and 150.
class ResourceStore : public scene3dtest::ResourceFixture {
protected:
    void SetUp() override {
        // The base comes first, because the archive and the folder filled below belong to it.
        scene3dtest::ResourceFixture::SetUp();
        // Models, their sounds and definitions, pictures, a motion marker.
        AddPacked("chara\\hero\\hero.pol", "POL archived hero");
        // Equal bytes in both places: reading the box cannot tell the modes apart, so the test
        // asks LooseFileExists about it instead.
        AddPacked("props\\box\\box.pol", "POL box, the same both ways");
        AddPacked("chara\\hero\\hero.wav", "RIFF archived");
        // An empty entry; its presence is all that is asked for.
        AddEntry("chara\\hero\\HasMotion", "");
        AddEntry("chara\\hero\\hero.txtex.ex", CompiledDefinition(100, 10));
        // This has no loose counterpart, so debug mode has to fall back to the archive and both
        // modes read walk as 20.
        AddEntry("Chara01\\X.txtex.ex", CompiledDefinition(200, 20));
        AddEntry("chara\\hero\\skin.png.qnt", QntPicture(Solid(4, 4, 100, 0, 0, 255)));
        // Written without alpha, so a plain combination takes its first byte, 60, as the alpha.
        AddEntry("chara\\hero\\mask.png.qnt", QntPicture(Solid(4, 4, 60, 0, 0, 255), false));
        AddEntry("chara\\hero\\anim.png.qnt", QntPicture(Solid(4, 4, 1, 0, 0, 255)));
        // Two archived frames against three loose ones, so the frame count alone tells which
        // source was listed.
        AddEntry("chara\\hero\\anim[1].png.qnt", QntPicture(Solid(4, 4, 2, 0, 0, 255)));
        // Entries have to be added before this call, which writes the archive the managers open.
        WriteArchive();
        // The loose names differ from the requested ones in letter case and in the slash; the
        // lookup has to bridge both.
        WriteLoose("Chara/Hero/HERO.pol", "POL loose hero");
        WriteLoose("props/box/box.pol", "POL box, the same both ways");
        // The loose definition is source text, not the compiled form the archive holds, yet it
        // must answer to the same paths.
        WriteLoose("Chara/Hero/hero.txtex", Cp("Answer = 1\nモーション添加数据\n* walk = 11\n"));
        WriteLoose("Chara/Hero/skin.png", PngPicture(Solid(4, 4, 150, 0, 0, 255)));
        WriteLoose("Chara/Hero/mask.png", PngPicture(Solid(4, 4, 90, 0, 0, 255)));
        WriteLoose("Chara/Hero/anim.png", PngPicture(Solid(4, 4, 5, 0, 0, 255)));
        WriteLoose("Chara/Hero/anim[1].png", PngPicture(Solid(4, 4, 6, 0, 0, 255)));
        WriteLoose("Chara/Hero/anim[2].png", PngPicture(Solid(4, 4, 7, 0, 0, 255)));
    }

    static std::string Read(varrowengine::CResourceManager& manager, const std::string& name) {
        varrowengine::CResourceData data;
        if (!manager.ReadResourceData(name, data) || !data.IsPresent()) return "<none>";
        return std::string(reinterpret_cast<const char*>(data.GetData()), data.GetSize());
    }
};

TEST_F(ResourceStore, ReleaseModeReadsTheArchiveAndDebugModeLetsLooseFilesShadowIt) {
    // Appended to a folder key, this gives a full path of key, tree name and "walk".
    const std::string walk = "." + Cp("モーション添加数据") + ".walk";
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        // Each mode gets a manager of its own, so nothing cached in the release pass can answer in
        // the debug pass.
        const auto manager = OpenManager(debug);
        // The helper takes just the model's folder; the name it makes must lead to
        // chara\hero\hero.pol.
        const std::string hero = varrowengine::CResourceManager::MakePolFileName("chara\\hero");
        EXPECT_EQ(Read(*manager, hero), debug ? "POL loose hero" : "POL archived hero");
        EXPECT_EQ(Read(*manager, "CHARA\\HERO\\hero.POL"), debug ? "POL loose hero" : "POL archived hero");
        EXPECT_EQ(Read(*manager, "props\\box\\box.pol"), "POL box, the same both ways");
        // The loose box lies on disk in both passes, but it is reported in debug mode only.
        EXPECT_EQ(manager->LooseFileExists("props\\box\\box.pol"), debug);
        EXPECT_TRUE(manager->GetArchive()->Exists("chara\\hero\\HasMotion"));
        const common::CInterfacePtr<IMemory> wave = manager->GetWaveData("chara\\hero\\hero.wav");
        ASSERT_TRUE(wave.IsValid());
        // "RIFF archived" has 13 characters. There is no loose wave, so debug mode reads the
        // archived one too.
        EXPECT_EQ(wave->GetSize(), 13);

        // Definitions by folder key, in any case.
        IEXReaderList* definitions = manager->GetDefinitionStore()->GetReaderList();
        // The key is the folder without the file's name: chara\hero\hero.txtex is found under
        // "chara\hero", and Chara01\X.txtex under "Chara01".
        for (const char* key : {"chara\\hero", "Chara\\Hero"}) {
            EXPECT_EQ(definitions->GetInt((std::string(key) + ".Answer").c_str(), -1), debug ? 1 : 100);
            EXPECT_EQ(definitions->GetInt((std::string(key) + walk).c_str(), -1), debug ? 11 : 10);
        }
        for (const char* key : {"Chara01", "chara01"})
            EXPECT_EQ(definitions->GetInt((std::string(key) + walk).c_str(), -1), 20);
        // The tree is already the model's own definition, so the path below starts at "Answer"
        // without the folder key.
        IEXTreeReader* tree = manager->GetDefinitionStore()->FindTree("chara\\hero");
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->GetInt("Answer", -1), debug ? 1 : 100);

        // Surfaces: plain, combined both ways, reduced.
        const auto skin = manager->GetSurface("chara\\hero\\skin.png");
        ASSERT_TRUE(skin.IsValid());
        EXPECT_EQ(PixelByte(skin.Get(), 3, 3, 0), debug ? 150 : 100);
        const auto masked = manager->GetCombinedSurface("chara\\hero\\skin.png", "chara\\hero\\mask.png", false);
        const auto inverted = manager->GetCombinedSurface("chara\\hero\\skin.png", "chara\\hero\\mask.png", true);
        ASSERT_TRUE(masked.IsValid());
        ASSERT_TRUE(inverted.IsValid());
        // The loose mask is a PNG with alpha 255: its alpha is taken.
        EXPECT_EQ(PixelByte(masked.Get(), 0, 0, 3), debug ? 255 : 60);
        // Inverted mode ignores the loose mask's alpha of 255 and uses the first byte in both
        // passes: 255 - 90 = 165 loose, 255 - 60 = 195 archived.
        EXPECT_EQ(PixelByte(inverted.Get(), 0, 0, 3), debug ? 255 - 90 : 255 - 60);
        // Level 1 halves 4 x 4 to 2 x 2. The skin has one flat colour, so averaging leaves its red
        // unchanged.
        const auto reduced = manager->CreateReducedSurface(skin.Get(), 1);
        ASSERT_TRUE(reduced.IsValid());
        EXPECT_EQ(reduced->GetWidth(), 2);
        EXPECT_EQ(PixelByte(reduced.Get(), 1, 1, 0), debug ? 150 : 100);

        // Game textures and their frames.
        varrowengine::CGameTextureCache textures(*manager);
        const auto texture = textures.GetOrLoad("chara\\hero\\skin.png", "chara\\hero\\mask.png");
        ASSERT_TRUE(texture);
        // The same object as the combined surface above, not an equal copy: the texture cache gets
        // its source through the manager's cache, in normal mode.
        EXPECT_EQ(texture->GetSource(), static_cast<ISurface*>(masked.Get()));
        varrowengine::CTextureFrameList frames;
        ASSERT_TRUE(frames.Load("chara\\hero\\anim.png", "", textures));
        // The plain name is frame 0 and "[1]" is frame 1, so the loose folder gives reds 5, 6, 7
        // and the archive 1, 2.
        ASSERT_EQ(frames.GetCount(), debug ? 3u : 2u);
        EXPECT_EQ(PixelByte(frames.GetFrame(1)->GetSource(), 0, 0, 0), debug ? 6 : 2);
    }
    // Checked after both passes: falling back to the archive for files with no loose copy is not
    // worth a notice.
    EXPECT_TRUE(TakeNotices().empty());
}

// The MainEXFile library's functions in their order.
const char* const kMainEXFileLibrary = R"(
library system
    function void Exit(int code)
end
library MainEXFile
    function bool ReloadMainEXFile()
    function int LoadEXFile(string path)
    function void ReleaseEXFile(int id)
    function bool AddMainBinaryFile(string path)
    function bool AddMainTextFile(string path)
    function bool SaveState(ref array<int> state)
    function bool LoadState(ref array<int> state)
    function int GetTableRowCount(string name, int id)
    function int GetArraySize(string name, int id)
    function int GetType(string name, int id)
    function int GetArrayType(string name, int index, int id)
    function int GetTableType(string name, int row, int column, int id)
    function bool Exists(string name, int id)
    function bool ArrayExists(string name, int index, int id)
    function bool TableExists(string name, int row, int column, int id)
    function int GetInt(string name, int fallback, int id)
end
)";

TEST(ResourceStoreScript, AScriptReadsAModelsDefinitionThroughReaderOne) {
    vmtest::CVMFixture f;
    qpktools::CQPKWriter archive;
    archive.Add("Chara01\\X.txtex.ex", CompiledDefinition(42, 7));
    // The file's name has to match what OpenArchive works out from the code name set below and the
    // 3D suffix.
    ASSERT_TRUE(archive.WriteFile(f.dir.Native("code3D.qpk")));
    std::string body;
    // Pushes the name, the fallback -1 and the reader id 1. Each call leaves its result on the
    // stack, where the test reads it after the halt.
    const auto getInt = [&](const std::string& name) {
        body += "    NewString " + vmtest::Literal(name) + "\n    Push -1\n    Push 1\n    CallHll MainEXFile.GetInt, 0\n";
    };
    // A plain value, a nested one asked for in another case, and a folder that has no definition.
    getInt("chara01.Answer");
    getInt("CHARA01." + Cp("モーション添加数据") + ".walk");
    getInt("chara02.Answer");
    const std::string source = std::string(kMainEXFileLibrary) + "function int main()\n" + body + "    Push 0\n    Return\nend\n";
    // The manager is never handed to the script. The two meet in this global object, so it is
    // created before the program starts and destroyed last.
    ASSERT_TRUE(mainexfile::CreateMainEXFile());
    f.Start(source);
    // A fatal assertion inside Start only leaves Start itself, so the test has to stop here on its
    // own.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    // The 3D engine's start: the archive of slot 8, the manager, its store.
    f.services.ini.codeName = "code.ain";
    // Kept to be put back at the end, since the main system is global and outlives this test.
    IMainSystem* oldSystem = mainsystem::GetMainSystem();
    mainsystem::SetMainSystem(&f.system);
    ASSERT_TRUE(qpkfactory::CreateQPKFactory());
    {
        // The block makes the manager and then the archive go away before the factory that opened
        // it is released.
        const common::CInterfacePtr<IQPKFile> archiveFile =
            qpkfactory::OpenArchive(qpkfactory::kSlot3D, qpkfactory::kSuffix3D);
        // No surface factory, graph or decoder: this test reads definitions only. The last
        // argument selects release mode.
        varrowengine::CResourceManager manager(archiveFile.Get(), nullptr, nullptr, nullptr, false);
        ASSERT_TRUE(manager.Open(varrowengine::GetDebugResourceFolder()));
        // The script runs while the manager is alive, for its store supplies the definition.
        f.RunToHalt();
    }
    // The message for the end of main is the only dialog, so no library call raised one of its
    // own.
    EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{vmtest::kEndOfMain});
    // In call order: Answer 42, walk 7, and the fallback -1 for chara02. The 0 that main returns
    // is not among them.
    EXPECT_EQ(f.Stack(), (std::vector<int32_t>{42, 7, -1}));
    qpkfactory::ReleaseQPKFactory();
    mainsystem::SetMainSystem(oldSystem);
    mainexfile::DestroyMainEXFile();
}

}  // namespace storetest

}  // namespace
