// The device's objects. Each is shared: whoever binds it (the device's own
// context state included) holds a reference, so an object lives while it is
// bound, as Direct3D objects do. What they hold of OpenGL is freed on the
// device's thread (gpu_device.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gpu/gpu_types.h"

namespace platform::gpu {

// OpenGL names dropped by objects, waiting for the device's thread.
struct SRetiredNames {
    enum class Kind : uint8_t { Texture, Renderbuffer, Buffer, Sampler, Shader };
    struct SName {
        Kind kind;
        uint32_t name;
    };
    std::mutex lock;
    std::atomic<bool> pending{false};
    bool deviceAlive = true;
    std::vector<SName> names;
    std::vector<uint64_t> objects;  // ids of dropped objects, for the device's caches
    // Caller memory that dropped buffers read in place: freed only after
    // their names, so the driver never holds a store that is gone.
    std::vector<std::shared_ptr<const void>> hostStores;

    void Retire(Kind kind, uint32_t name);
    void RetireObject(uint64_t id);
    void RetireHostStore(std::shared_ptr<const void> store);
};

class CGpuObject {
public:
    virtual ~CGpuObject();
    CGpuObject(const CGpuObject&) = delete;
    CGpuObject& operator=(const CGpuObject&) = delete;
    // Unique in the process; never reused.
    uint64_t Id() const { return m_id; }

protected:
    explicit CGpuObject(std::shared_ptr<SRetiredNames> retired);
    void Retire(SRetiredNames::Kind kind, uint32_t name) const;
    void RetireHostStore(std::shared_ptr<const void> store) const;

private:
    std::shared_ptr<SRetiredNames> m_retired;
    uint64_t m_id;
};

class CGpuTexture final : public CGpuObject {
public:
    CGpuTexture(std::shared_ptr<SRetiredNames> retired, const STexture2DDesc& desc);
    ~CGpuTexture() override;
    const STexture2DDesc& Desc() const { return m_desc; }

    // A plain texture, or a renderbuffer for multisampled targets and depth
    // buffers; staging textures live in memory only.
    uint32_t texture = 0;
    uint32_t renderbuffer = 0;
    uint32_t mipLevels = 1;
    std::vector<uint8_t> staging;  // RGBA8 rows from the top, for staging textures

private:
    STexture2DDesc m_desc;
};
using GpuTexture = std::shared_ptr<CGpuTexture>;

class CGpuBuffer final : public CGpuObject {
public:
    CGpuBuffer(std::shared_ptr<SRetiredNames> retired, const SBufferDesc& desc);
    ~CGpuBuffer() override;
    const SBufferDesc& Desc() const { return m_desc; }

    uint32_t buffer = 0;
    std::vector<uint8_t> mapped;   // what MapDiscard hands out when the driver's store is not mapped
    bool isMapped = false;
    bool isStoreMapped = false;    // the mapping is the driver's own store, written in place
    bool isKeepMapped = false;     // mapped with its contents kept: only the ranges sent reach the store
    // What the last unmap sent stands in the store (false until one did, and
    // after a store was lost), and whether `mapped` holds it as well.
    bool contentsKept = false;
    bool shadowCurrent = false;
    // An index buffer's lowest and highest index since its last upload, read
    // as 16-bit ([0]) and as 32-bit indices ([1]): the draws' range checks
    // compare these instead of reading the indices again.
    uint32_t lowestIndex[2] = {0, 0};
    uint32_t highestIndex[2] = {0, 0};
    // Bytes from the start written since the store was made: a store made
    // without contents and filled piece by piece holds indices no draw may
    // read until this reaches its size.
    uint32_t writtenBytes = 0;
    // The caller's bytes the driver reads in place as this buffer's store
    // (CGpuDevice::CreateBufferOnHost); null for a store of the driver's.
    std::shared_ptr<const void> hostStore;

private:
    SBufferDesc m_desc;
};
using GpuBuffer = std::shared_ptr<CGpuBuffer>;

// Views name the texture they show.
template <int Kind>
class CGpuView final : public CGpuObject {
public:
    CGpuView(std::shared_ptr<SRetiredNames> retired, std::shared_ptr<CGpuTexture> texture)
        : CGpuObject(std::move(retired)), m_texture(std::move(texture)) {}
    const std::shared_ptr<CGpuTexture>& Texture() const { return m_texture; }

private:
    std::shared_ptr<CGpuTexture> m_texture;
};
using CGpuRenderTargetView = CGpuView<0>;
using CGpuDepthStencilView = CGpuView<1>;
using CGpuShaderResourceView = CGpuView<2>;
using GpuRenderTargetView = std::shared_ptr<CGpuRenderTargetView>;
using GpuDepthStencilView = std::shared_ptr<CGpuDepthStencilView>;
using GpuShaderResourceView = std::shared_ptr<CGpuShaderResourceView>;

// States are their descriptions.
template <typename Desc>
class CGpuState final : public CGpuObject {
public:
    CGpuState(std::shared_ptr<SRetiredNames> retired, const Desc& desc)
        : CGpuObject(std::move(retired)), m_desc(desc) {}
    const Desc& Descr() const { return m_desc; }

private:
    Desc m_desc;
};
using CGpuBlendState = CGpuState<SBlendDesc>;
using CGpuDepthStencilState = CGpuState<SDepthStencilDesc>;
using CGpuRasterizerState = CGpuState<SRasterizerDesc>;
using GpuBlendState = std::shared_ptr<CGpuBlendState>;
using GpuDepthStencilState = std::shared_ptr<CGpuDepthStencilState>;
using GpuRasterizerState = std::shared_ptr<CGpuRasterizerState>;

class CGpuSamplerState final : public CGpuObject {
public:
    CGpuSamplerState(std::shared_ptr<SRetiredNames> retired, const SSamplerDesc& desc);
    ~CGpuSamplerState() override;
    const SSamplerDesc& Descr() const { return m_desc; }
    uint32_t sampler = 0;

private:
    SSamplerDesc m_desc;
};
using GpuSamplerState = std::shared_ptr<CGpuSamplerState>;

class CGpuShader final : public CGpuObject {
public:
    CGpuShader(std::shared_ptr<SRetiredNames> retired, EShaderStage stage, EShaderFamily family, uint32_t key,
               std::vector<uint8_t> bytecode);
    ~CGpuShader() override;
    EShaderStage Stage() const { return m_stage; }
    EShaderFamily Family() const { return m_family; }
    uint32_t Key() const { return m_key; }
    // What the loader handed over, kept for rebuilding and for the memory
    // statistics.
    const std::vector<uint8_t>& Bytecode() const { return m_bytecode; }
    uint32_t shader = 0;

private:
    EShaderStage m_stage;
    EShaderFamily m_family;
    uint32_t m_key;
    std::vector<uint8_t> m_bytecode;
};
using GpuShader = std::shared_ptr<CGpuShader>;

class CGpuInputLayout final : public CGpuObject {
public:
    CGpuInputLayout(std::shared_ptr<SRetiredNames> retired, std::vector<SInputElement> elements)
        : CGpuObject(std::move(retired)), m_elements(std::move(elements)) {}
    const std::vector<SInputElement>& Elements() const { return m_elements; }

private:
    std::vector<SInputElement> m_elements;
};
using GpuInputLayout = std::shared_ptr<CGpuInputLayout>;

// One buffer, drawn into through its texture; presenting shows it.
class CGpuSwapChain final : public CGpuObject {
public:
    CGpuSwapChain(std::shared_ptr<SRetiredNames> retired, const SSwapChainDesc& desc, GpuTexture buffer)
        : CGpuObject(std::move(retired)), m_desc(desc), m_buffer(std::move(buffer)) {}
    const SSwapChainDesc& Desc() const { return m_desc; }
    const GpuTexture& GetBuffer() const { return m_buffer; }
    // The single-sample copy a multisampled buffer is resolved into.
    GpuTexture resolved;

private:
    SSwapChainDesc m_desc;
    GpuTexture m_buffer;
};
using GpuSwapChain = std::shared_ptr<CGpuSwapChain>;

}  // namespace platform::gpu
