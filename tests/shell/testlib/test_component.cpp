// A component module: counts the suppliers it was handed and uses the first
// to reach the main system and to make a compressor.
#include "foundation/compression.h"
#include "shell/components.h"

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int g_supplierCalls = 0;
bool g_sawMainSystem = false;
bool g_madeCompressor = false;
}  // namespace

TEST_EXPORT void SetComponentSupplier(IComponentSupplier* supplier) {
    ++g_supplierCalls;
    if (!supplier) return;
    g_sawMainSystem = supplier->GetMainSystem() != nullptr;
    if (void* object = supplier->CreateComponent(kIID_ICompressorZlibDefault)) {
        static_cast<ICompressor*>(object)->Release();
        g_madeCompressor = true;
    }
}

TEST_EXPORT int TestSupplierCalls() { return g_supplierCalls; }
TEST_EXPORT int TestSawMainSystem() { return g_sawMainSystem ? 1 : 0; }
TEST_EXPORT int TestMadeCompressor() { return g_madeCompressor ? 1 : 0; }
