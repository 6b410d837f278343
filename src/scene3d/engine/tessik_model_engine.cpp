/*
 * Holds the single global engine and answers the script's one library function from its model
 * list. The dispatcher looks the engine up on each call, so replacing or destroying it needs no
 * new registration.
 */
#include "scene3d/engine/tessik_model_engine.h"

#include <algorithm>
#include <memory>

#include "vm/hll_values.h"
#include "vm/library_binding.h"

namespace tessik {

namespace {

std::unique_ptr<CTessikModelEngine> g_modelEngine;

// kFunctionCount must stay last, as it is the bound for valid indices.
enum : unsigned { kIsAllModelReady = 0, kFunctionCount };

void TessikModelEngineDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg**) {
    if (result == nullptr) return;
    if (index >= kFunctionCount) {
        result->SetInvalid();
        return;
    }
    CTessikModelEngine* engine = g_modelEngine.get();
    // Without an engine the answer is true, so a script waiting for models is not held up.
    result->SetBool(!engine || engine->IsAllModelReady());
}

}  // namespace

bool CTessikModelEngine::AddModel(ITessikModel* model) {
    // Removing first keeps a model from being listed, and asked, twice.
    RemoveModel(model);
    m_models.push_back(model);
    return true;
}

bool CTessikModelEngine::RemoveModel(ITessikModel* model) {
    auto it = std::find(m_models.begin(), m_models.end(), model);
    if (it == m_models.end()) return false;
    m_models.erase(it);
    return true;
}

bool CTessikModelEngine::IsAllModelReady() {
    // A model's IsReady may not change the list; the copy keeps the walk
    // sound even if one does.
    const std::vector<ITessikModel*> models = m_models;
    for (ITessikModel* model : models)
        if (model && !model->IsReady()) return false;
    return true;
}

bool CreateTessikModelEngine() {
    // The old engine is destroyed before the new one is constructed.
    g_modelEngine.reset();
    g_modelEngine = std::make_unique<CTessikModelEngine>();
    return true;
}

void DestroyTessikModelEngine() { g_modelEngine.reset(); }

CTessikModelEngine* GetTessikModelEngine() { return g_modelEngine.get(); }

void RegisterTessikModelEngineLibrary() {
    static_cast<void>(hllbinder::RegisterDispatcher("TessikModelEngine", &TessikModelEngineDispatch));
}

}  // namespace tessik
