// The flat sprite's tests: a generated game folder whose flat archive holds
// flats written by our FLAT writer, the flat file manager opened on it, and
// the flat sprite registered as kind 28.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "flat_playback_fixture.h"
#include "parts/core/parts_context.h"
#include "parts/flat/flat_file_manager.h"
#include "parts/flat/flat_sprite.h"
#include "parts/sprites/sprite_kinds.h"
#include "support/await.h"
#include "tools/qpk/qpk_writer.h"

namespace flattest {

class FlatSpriteFixture : public FlatPlayback {
protected:
    void SetUp() override {
        FlatPlayback::SetUp();
        if (HasFatalFailure()) return;
        system.Register(kIID_IVant0Ini2, static_cast<IVant0Ini2*>(&ini));
        system.Register(kIID_IDebugMode, static_cast<IDebugMode*>(&debugMode));
        partsengine::RegisterFlatSprite();
    }
    void TearDown() override {
        manager.reset();
        partsengine::SetFlatSpriteFactory(nullptr);
        FlatPlayback::TearDown();
    }

    // The flats in the game's flat archive; the manager opened on it.
    void OpenFlats(const std::vector<std::pair<std::string, std::string>>& flats, bool development = false) {
        qpktools::CQPKWriter writer;
        for (const auto& [name, bytes] : flats) writer.Add(name, bytes);
        ASSERT_TRUE(writer.WriteFile(dir.Native("codeFlat.qpk")));
        debugMode.on = development;
        manager = std::make_unique<partsengine::CFlatFileManager>();
        ASSERT_TRUE(manager->Open());
        context.flatFiles = manager.get();
    }

    // A new sprite through the factory, as a part makes it.
    partsengine::CFlatSprite* NewSprite() {
        return new partsengine::CFlatSprite(nullptr, nullptr, manager.get());
    }

    void WaitUntilIdle() {
        testsupport::AwaitUntil([&] { return !manager->IsBusy(); }, std::chrono::milliseconds(1));
        ASSERT_FALSE(manager->IsBusy());
    }

public:
    // A flat of a picture layer of the frames, and more layers.
    static std::string FlatFile(int32_t frames, std::vector<flattools::SLayerSpec> more = {}, int32_t fps = 30,
                                std::vector<flattools::SLibraryEntrySpec> library = {}) {
        flattools::CFlatWriter w(15, true);
        w.Header().fps = fps;
        w.Header().partWidth = 64;
        w.Header().partHeight = 48;
        w.AddHeader();
        flattools::STimeLineSpec t;
        t.layers = {PictureLayer("pic", "hero", 0, frames)};
        for (auto& layer : more) t.layers.push_back(std::move(layer));
        w.AddTimeLine(t);
        library.insert(library.begin(), CGEntry("hero", 4, 4, 7));
        library.push_back({"click", flattools::kEntrySound, WAV(3), {}, {}});
        w.AddLibrary(library);
        return w.Build();
    }

protected:
    testsupport::CFakeDebugMode debugMode;
    std::unique_ptr<partsengine::CFlatFileManager> manager;
    partsengine::SPartsContext context;
};

}  // namespace flattest
