// The model engine: 3D model components register here, and the script asks
// through the TessikModelEngine library whether every one of them is ready.
// Asking is also what moves the 3D scenes on by one frame, so the list's
// order matters: a model that is not ready keeps the later ones from being
// asked. Main thread only.
#pragma once

#include <vector>

#include "foundation/interface.h"

inline constexpr GUID kIID_ITessikModelEngine = common::GuidFromString("{2B63D887-EBF3-41F7-BCF9-70B88E6651CD}");

class ITessikModel {
public:
    virtual bool IsReady() = 0;

protected:
    ~ITessikModel() = default;
};

class ITessikModelEngine {
public:
    virtual bool AddModel(ITessikModel* model) = 0;
    virtual bool RemoveModel(ITessikModel* model) = 0;
    virtual ~ITessikModelEngine() = default;
};

namespace tessik {

class CTessikModelEngine final : public ITessikModelEngine {
public:
    // A model already listed moves to the end. Always true.
    bool AddModel(ITessikModel* model) override;
    // False when the model is not listed.
    bool RemoveModel(ITessikModel* model) override;
    // Asks the models in order and stops at the first that is not ready.
    bool IsAllModelReady();

    const std::vector<ITessikModel*>& GetModels() const { return m_models; }

private:
    // Not owned: a model removes itself before it goes.
    std::vector<ITessikModel*> m_models;
};

// Factory step: a new engine with an empty list, replacing any old one.
bool CreateTessikModelEngine();
void DestroyTessikModelEngine();
// Null outside the module's lifetime.
CTessikModelEngine* GetTessikModelEngine();

// Serves the TessikModelEngine library from now on.
void RegisterTessikModelEngineLibrary();

}  // namespace tessik
