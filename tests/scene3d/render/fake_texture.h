// A device texture that draws nothing: it answers whether it has alpha and
// records where it was bound, for the shader set's tests.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/graph_interfaces.h"

namespace scene3dtest {

struct SBindCall {
    int32_t stage, filter, third;
    bool clamp;
    bool operator==(const SBindCall&) const = default;
};

class CFakeTexture final : public common::NotifyRefCounter<ITexture> {
public:
    explicit CFakeTexture(bool alpha = true, std::vector<SBindCall>* log = nullptr) : m_alpha(alpha), m_log(log) {}
    void Notify(int32_t) override {}

    bool Create(ISurface*, bool) override { return false; }
    void ReleaseResources() override {}
    bool IsCreated() override { return true; }
    bool HasPixels() override { return true; }
    bool HasAlpha() override { return m_alpha; }
    int32_t GetWidth() override { return 4; }
    int32_t GetHeight() override { return 4; }
    int32_t GetImageWidth() override { return 4; }
    int32_t GetImageHeight() override { return 4; }
    bool SetToStage(int32_t stage, int32_t filter, int32_t third, bool clamp) override {
        if (m_log) m_log->push_back({stage, filter, third, clamp});
        return !failBind;
    }

    bool failBind = false;

private:
    bool m_alpha;
    std::vector<SBindCall>* m_log;
};

}  // namespace scene3dtest
