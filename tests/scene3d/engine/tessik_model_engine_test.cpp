/*
 * Checks the model engine first as a plain object, then through the script library's dispatcher.
 * The first two tests each use a local engine, covering list order and the readiness scan. The
 * last one goes through the process-wide engine and the registered library, so it has to set up
 * and tear down both.
 */
#include "scene3d/engine/tessik_model_engine.h"

#include <gtest/gtest.h>

#include <vector>

#include "vm/hll_values.h"
#include "vm/library_binding.h"
#include "vm/obj_type.h"

namespace {

// Counts its polls in asked, which lets a test see how far a readiness scan got.
struct SModel final : ITessikModel {
    explicit SModel(bool r) : ready(r) {}
    bool IsReady() override {
        ++asked;
        return ready;
    }
    bool ready;
    int asked = 0;
};

TEST(TessikModelEngine, ListKeepsOneEntryPerModelInTheOrderOfTheirLastAdd) {
    tessik::CTessikModelEngine engine;
    SModel a(true), b(true);
    EXPECT_TRUE(engine.AddModel(&a));
    EXPECT_TRUE(engine.AddModel(&b));
    // Adding a again moves it to the back: {a, b} becomes {b, a}, still two entries.
    EXPECT_TRUE(engine.AddModel(&a));
    EXPECT_EQ(engine.GetModels(), (std::vector<ITessikModel*>{&b, &a}));
    SModel stranger(true);
    EXPECT_FALSE(engine.RemoveModel(&stranger));
    EXPECT_EQ(engine.GetModels().size(), 2u);
    EXPECT_TRUE(engine.RemoveModel(&b));
    EXPECT_EQ(engine.GetModels(), std::vector<ITessikModel*>{&a});
}

TEST(TessikModelEngine, AllReadyStopsAtTheFirstModelThatIsNot) {
    tessik::CTessikModelEngine engine;
    // With no models, the answer is true.
    EXPECT_TRUE(engine.IsAllModelReady());
    SModel first(true), notReady(false), last(true);
    engine.AddModel(&first);
    engine.AddModel(&notReady);
    engine.AddModel(&last);
    EXPECT_FALSE(engine.IsAllModelReady());
    EXPECT_EQ(first.asked, 1);
    EXPECT_EQ(notReady.asked, 1);
    EXPECT_EQ(last.asked, 0);
    notReady.ready = true;
    EXPECT_TRUE(engine.IsAllModelReady());
    // Still 1, because the earlier scan ended at notReady and never polled this model.
    EXPECT_EQ(last.asked, 1);
}

TEST(TessikModelEngine, LibraryAnswersFunctionZeroAndNoOther) {
    ASSERT_TRUE(tessik::CreateTessikModelEngine());
    tessik::RegisterTessikModelEngineLibrary();
    const vant3vm::HLLDispatcher dispatch = hllbinder::CHLLBinder("TessikModelEngine").FindDispatcher();
    ASSERT_NE(dispatch, nullptr);
    SModel notReady(false);
    vant3vm::SVMValue result;
    dispatch(&result, 0, nullptr);
    EXPECT_EQ(result.type, vant3vm::kTypeBool);
    EXPECT_EQ(result.payload, 1);
    tessik::GetTessikModelEngine()->AddModel(&notReady);
    dispatch(&result, 0, nullptr);
    EXPECT_EQ(result.payload, 0);
    // A separate value, since result still holds the bool from function 0.
    vant3vm::SVMValue invalid;
    dispatch(&invalid, 1, nullptr);
    EXPECT_EQ(invalid.type, vant3vm::kTypeInvalid);
    // The shared engine still lists the stack-allocated notReady, so it must go before this scope
    // ends.
    tessik::DestroyTessikModelEngine();
    hllbinder::RegisterDispatcher("TessikModelEngine", nullptr);
}

}  // namespace
