#include "foundation/qpk/qpk_factory.h"

#include "foundation/filesystem.h"
#include "foundation/main_system.h"
#include "foundation/qpk/qpk_names.h"
#include "foundation/strings.h"

namespace qpkfactory {
namespace {

// Holds the global reference. Releasing it, rather than deleting the factory,
// keeps the factory alive for modules that took references of their own.
common::CInterfacePtr<CQPKFactory> g_factory;

}  // namespace

bool CQPKFactory::Exists(const char* name) { return name && filesystem::FileExists(MakeArchivePath(name)); }

bool CQPKFactory::Open(int slot, const char* name) { return name && GetSlotArchive(slot)->Open(name); }

IQPKFile* CQPKFactory::GetArchive(int slot) { return GetSlotArchive(slot); }

IQPKFile* CQPKFactory::FindArchive(int slot) {
    std::lock_guard lock(m_lock);
    const auto found = m_slots.find(slot);
    return found == m_slots.end() ? nullptr : found->second.Get();
}

CQPKFile* CQPKFactory::GetSlotArchive(int slot) {
    std::lock_guard lock(m_lock);
    common::CInterfacePtr<CQPKFile>& archive = m_slots[slot];
    if (!archive.IsValid()) archive.Attach(new CQPKFile());
    return archive.Get();
}

bool CreateQPKFactory() {
    g_factory.Attach(new CQPKFactory());
    return true;
}

IQPKFactory* GetQPKFactory() { return g_factory.Get(); }

void ReleaseQPKFactory() { g_factory.Reset(); }

common::CInterfacePtr<IQPKFile> OpenArchive(int slot, const std::string& suffix) {
    // Our own reference: the factory stays alive even if it is replaced meanwhile.
    const common::CInterfacePtr<CQPKFactory> factory(g_factory);
    IVant0Ini* ini = mainsystem::QueryService<IVant0Ini>(kIID_IVant0Ini);
    if (!factory.IsValid() || !mainsystem::GetMainSystem() || !ini)
        return common::CInterfacePtr<IQPKFile>(new CQPKFile());
    const char* codeName = ini->GetCodeName();
    const std::string fileName = common::RemoveExtension(codeName ? codeName : "") + suffix;
    if (filesystem::FileExists(fileName)) factory->Open(slot, fileName.c_str());
    return common::CInterfacePtr<IQPKFile>(factory->GetArchive(slot), common::kAddRef);
}

}  // namespace qpkfactory
