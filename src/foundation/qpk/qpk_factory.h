// The process-wide archive factory: one archive in every numbered slot,
// created empty when a module takes it or something is opened there, so a
// slot number is never invalid. The modules
// open their archive files into fixed slots while they start; scripts reach
// every slot by number.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/qpk/qpk_file.h"

namespace qpkfactory {

// The slots of the runtime's modules and the archive file suffixes they open
// after the code base (the code file's name without its extension). Every
// other slot number is free for the script.
inline constexpr int kSlotCG = 2;
inline constexpr int kSlotFlat = 3;
inline constexpr int kSlotParts = 4;
inline constexpr int kSlotSound = 5;  // the sound archive, then the voice archive
inline constexpr int kSlotScenario = 7;
inline constexpr int kSlot3D = 8;
inline constexpr char kSuffixCG[] = "CG.qpk";
inline constexpr char kSuffixFlat[] = "Flat.qpk";
inline constexpr char kSuffixParts[] = "Pact.qpk";
inline constexpr char kSuffixSound[] = "Sound.qpk";
inline constexpr char kSuffixVoice[] = "Voice.qpk";
inline constexpr char kSuffixScenario[] = "SF.qpk";
inline constexpr char kSuffix3D[] = "3D.qpk";

class CQPKFactory final : public common::SuicideRefCounter<IQPKFactory> {
public:
    CQPKFactory() = default;

    bool Exists(const char* name) override;
    bool Open(int slot, const char* name) override;
    IQPKFile* GetArchive(int slot) override;
    IQPKFile* FindArchive(int slot) override;

private:
    CQPKFile* GetSlotArchive(int slot);

    struct SFailedOpen {
        std::string name;
        common::CInterfacePtr<CQPKFile> archive;
    };
    static constexpr size_t kFailedOpensKept = 8;

    // Guards the map and the list only; each archive is used from one thread
    // at a time.
    std::mutex m_lock;
    std::unordered_map<int, common::CInterfacePtr<CQPKFile>> m_slots;
    // Opens into slots that had no archive and failed, the newest first.
    std::vector<SFailedOpen> m_failedIntoNewSlots;
};

// Replaces the global factory with a new one. The old one loses the global
// reference only: modules that still hold it keep it alive. Always true.
bool CreateQPKFactory();
// The global factory without an added reference; null before the first
// creation and after the teardown.
IQPKFactory* GetQPKFactory();
// The teardown: drops the global reference and clears the pointer.
void ReleaseQPKFactory();

// A module's archive: opens "<code base><suffix>" into the slot when that file
// exists and returns the slot's archive with a reference for the caller.
// Never empty: without a factory, a main system or start-up settings the
// caller gets an empty archive of its own, and after a failed open (already
// logged) the slot's archive with whatever it holds.
common::CInterfacePtr<IQPKFile> OpenArchive(int slot, const std::string& suffix);

}  // namespace qpkfactory
