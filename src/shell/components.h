// The module objects of one start of the game, created in one fixed order and
// destroyed in the reverse order; the component modules named by the start-up
// ini; and the supplier through which those modules reach the main system and
// make a few kinds of objects.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/interface.h"
#include "foundation/main_system.h"

class IMainSystem;
namespace partsengine {
struct SPartsEngineHost;
}

// Objects the supplier makes: zlib services, new ones for every call.
inline constexpr GUID kIID_IDecompressorZlib = common::GuidFromString("{EDC55CD4-613C-43B9-A515-EC5472F5690C}");
inline constexpr GUID kIID_ICompressorZlibDefault = common::GuidFromString("{F5AAE46B-53A2-40DF-B6DE-BAD5E407EA57}");
inline constexpr GUID kIID_ICompressorZlibFastest = common::GuidFromString("{E581A213-2231-48E6-890D-7C536605BE7C}");
inline constexpr GUID kIID_ICompressorZlibSmallest = common::GuidFromString("{06B99829-AC15-40B4-BB0A-A5A49846A261}");
inline constexpr GUID kIID_ICompressorZlibStored = common::GuidFromString("{4365362D-691A-4819-BEEF-09AF1FF7EEC6}");

namespace mainsystem {

// One module's object: create releases any previous one and makes a new one;
// destroy lets it go and tolerates an object that is already gone.
struct SComponentFactory {
    const char* name;
    bool (*create)(void* instance, IComponentSupplier* supplier);
    void (*destroy)();
};

// The modules in their creation order.
const std::vector<SComponentFactory>& GetComponentFactories();
// Replaces the list until called again with an empty one; for tests that
// watch the order or make a module fail.
void SetComponentFactoriesForTest(std::vector<SComponentFactory> factories);

// The parts engine's reads of keys, pointer, wheel and the window's activity,
// through the input engine, added to its host record.
void AddPartsEngineInput(partsengine::SPartsEngineHost& host);

// Destroys what an earlier start left, sets the process-wide main system and
// runs the factories in order; the first that fails ends it with false.
bool CreateComponents(void* instance, IMainSystem* mainSystem, IComponentSupplier* supplier);
// Every module object, the last created first; then the process-wide main
// system is cleared.
void DestroyComponents();

class CComponentManager {
public:
    CComponentManager() = default;
    CComponentManager(const CComponentManager&) = delete;
    CComponentManager& operator=(const CComponentManager&) = delete;
    virtual ~CComponentManager() { DestroyComponents(); }
};

class CComponentSupplier final : public common::SuicideRefCounter<IComponentSupplier> {
public:
    IMainSystem* GetMainSystem() override;
    void* CreateComponent(const GUID& id) override;
    void* QueryInterface(const GUID& id);
};

// The native path of the shared object that stands for the module name
// ("sub\Name.dll" is Name.so, else libName.so, in sub of the folder) when it
// is a file there; empty otherwise. The folder is an internal path and must be
// absolute: a module is never found through the system's search path. A name
// that is absolute or climbs out of the folder finds nothing.
std::string FindSharedObject(const std::string& internalFolder, const std::string& moduleName);

// The component modules of one start of the game, in load order.
class CLoadDLL {
public:
    CLoadDLL() = default;
    CLoadDLL(const CLoadDLL&) = delete;
    CLoadDLL& operator=(const CLoadDLL&) = delete;
    virtual ~CLoadDLL() { FreeAll(); }

    // Loads every listed module, from the extra folder when one is given and
    // holds it, else from the DLL folder, and hands each the supplier. False
    // at the first that loads from neither, after its report; those loaded so
    // far stay until FreeAll.
    bool Load(const std::vector<std::string>& names, const std::string& extraFolder, const std::string& dllFolder,
              IComponentSupplier* supplier);
    // Unloads them, the last loaded first.
    void FreeAll();

    // The native paths loaded, in order.
    const std::vector<std::string>& GetLoaded() const { return m_loaded; }

private:
    std::vector<std::string> m_loaded;
};

}  // namespace mainsystem
