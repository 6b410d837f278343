#include "foundation/qpk/qpk_factory.h"

#include <algorithm>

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

bool CQPKFactory::Open(int slot, const char* name) {
    if (!name) return false;
    {
        std::unique_lock lock(m_lock);
        const auto found = m_slots.find(slot);
        if (found != m_slots.end()) {
            CQPKFile* held = found->second.Get();
            lock.unlock();
            return held->Open(name);
        }
    }
    // A slot is made by an archive that opens only: a script naming missing
    // or broken files into ever new slots kept an archive for each. The
    // archive of a failed open waits among the last few for the next open
    // of its name, so that its memory of the failure still spares a read.
    common::CInterfacePtr<CQPKFile> archive;
    {
        std::lock_guard lock(m_lock);
        const auto waiting = std::find_if(m_failedIntoNewSlots.begin(), m_failedIntoNewSlots.end(),
                                          [name](const SFailedOpen& failed) { return failed.name == name; });
        if (waiting != m_failedIntoNewSlots.end()) {
            archive = waiting->archive;
            m_failedIntoNewSlots.erase(waiting);
        }
    }
    if (!archive.IsValid()) archive.Attach(new CQPKFile());
    const bool opened = archive->Open(name);
    std::lock_guard lock(m_lock);
    if (!opened) {
        m_failedIntoNewSlots.insert(m_failedIntoNewSlots.begin(), SFailedOpen{name, archive});
        if (m_failedIntoNewSlots.size() > kFailedOpensKept) m_failedIntoNewSlots.pop_back();
        return false;
    }
    common::CInterfacePtr<CQPKFile>& slotArchive = m_slots[slot];
    // Made by another thread meanwhile: that one is the slot's, and opens
    // the file too.
    if (slotArchive.IsValid()) return slotArchive->Open(name);
    slotArchive = archive;
    return true;
}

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
