// The fixtures of the activity tests: a GUI engine with the test views for
// every type, and the same with a game folder, a main system and the
// template files' manager.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/qpk/qpk_factory.h"
#include "main_ex_scope.h"
#include "parts/core/activity_files.h"
#include "parts/core/activity_table.h"
#include "parts/core/gui_engine.h"
#include "parts_core_fixture.h"
#include "support/fake_main_system.h"
#include "support/temp_dir.h"
#include "tools/qpk/qpk_writer.h"

namespace partstest {

// Gives a test a GUI engine whose components carry test views. SetUp registers the views for the
// types first and then makes the engine, and the helpers work on that engine's main scene, so they
// are of use only between SetUp and TearDown.
class Activities : public ::testing::Test {
protected:
    void SetUp() override {
        partstools::RegisterTestViewsForAllTypes();
        engine = std::make_unique<partsengine::CGUIEngine>();
    }
    void TearDown() override {
        // The engine goes first, so its components end while the view types they were made from
        // are still registered.
        engine.reset();
        partsengine::ResetViewTypes();
    }
    partsengine::CGUIScene& Scene() { return engine->GetMainScene(); }
    size_t ComponentCount() { return Scene().GetStack().GetRegistry().GetComponentCount(); }
    int ValueOf(const partsengine::CActivityData& data, const std::string& name) {
        // A name the activity does not know gives the number 0, and with no component found the
        // result is -1. Test values should therefore not be -1. The view is taken as a CTestView
        // unchecked.
        const auto component = Scene().FindComponent(data.GetComponentNumber(testsupport::Cp(name)));
        return component ? component->ViewAs<partstools::CTestView>()->value : -1;
    }
    std::vector<std::string> Names(const partsengine::CActivityData& data) {
        std::vector<std::string> names;
        for (const auto& entry : data.GetNameMap().Entries()) names.push_back(entry.name);
        return names;
    }

    CPartsTestHost host;
    CMainEXFileScope mainEX;
    std::unique_ptr<partsengine::CGUIEngine> engine;
};

// Adds an own temporary game folder, fake system services and the file manager. The globals it
// replaces are kept and put back, so tests that follow see the ones they had.
class ActivityFiles : public Activities {
protected:
    void SetUp() override {
        Activities::SetUp();
        m_oldGameFolder = mainsystem::GetGameFolder();
        m_oldSystem = mainsystem::GetMainSystem();
        mainsystem::SetGameFolder(dir.InternalPath());
        // The fakes are registered before the system is set and the output log is acquired.
        system.Register(kIID_IVant0Ini2, static_cast<IVant0Ini2*>(&ini));
        system.Register(kIID_IOutputLog, static_cast<IOutputLog*>(&log));
        mainsystem::SetMainSystem(&system);
        AcquireOutputLog();
        ASSERT_TRUE(qpkfactory::CreateQPKFactory());
    }
    void TearDown() override {
        // The file manager and the engine go before the factory, and the old system and folder
        // come back last.
        files.reset();
        Activities::TearDown();
        qpkfactory::ReleaseQPKFactory();
        ResetOutputLog();
        mainsystem::SetMainSystem(m_oldSystem);
        mainsystem::SetGameFolder(m_oldGameFolder);
    }
    void WriteArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
        qpktools::CQPKWriter writer;
        for (const auto& [name, bytes] : entries) writer.Add(name, bytes);
        ASSERT_TRUE(writer.WriteFile(dir.Native("codePact.qpk")));
    }
    bool Open(bool debug) {
        // Debug mode is set before the manager is made and opened.
        host.SetDebugMode(debug);
        files = std::make_unique<partsengine::CActivityFileManager>();
        return files->Open();
    }
    std::string Read(const std::string& name) {
        std::vector<uint8_t> bytes;
        // A failed read gives "none", so no test file should hold just that text.
        if (!files->ReadFile(name, bytes)) return "none";
        return std::string(bytes.begin(), bytes.end());
    }

    testsupport::CTempDir dir;
    testsupport::CFakeMainSystem system;
    testsupport::CFakeIni ini;
    testsupport::CFakeOutputLog log;
    std::unique_ptr<partsengine::CActivityFileManager> files;

private:
    std::string m_oldGameFolder;
    IMainSystem* m_oldSystem = nullptr;
};

}  // namespace partstest
