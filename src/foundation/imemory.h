// The reference-counted byte buffer that file loaders, decompressors and
// readers hand around.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/interface.h"

class IMemory : public IInterface {
public:
    // Empties the buffer, then makes it n zero bytes; false for n below 0.
    virtual bool Allocate(int n) = 0;
    // Sets the size to n keeping the first bytes, new bytes zero; false for n below 0.
    virtual bool Resize(int n) = 0;
    // Size 0, capacity kept.
    virtual void Clear() = 0;
    virtual int GetSize() = 0;
    // Null when the size is 0.
    virtual uint8_t* GetBuffer() = 0;

protected:
    ~IMemory() = default;
};

namespace common {

class CIMemory : public SuicideRefCounter<IMemory> {
public:
    CIMemory() = default;
    CIMemory(const void* data, size_t size);

    bool Allocate(int n) override;
    bool Resize(int n) override;
    void Clear() override;
    int GetSize() override;
    uint8_t* GetBuffer() override;

private:
    std::vector<uint8_t> m_bytes;
};

}  // namespace common
