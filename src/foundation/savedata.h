// The store every file saved for the player goes through: names relative to
// the save folder, whole-file reads and writes. Writes are atomic, so a crash
// or a full disk never leaves a half-written save. With no save folder set
// (before start-up has made it) every operation fails and touches nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/interface.h"

class ISaveData : public IInterface {
public:
    // Creates or replaces the file.
    virtual bool Write(const std::string& name, const std::vector<uint8_t>& bytes) = 0;
    // The whole file; true also for an empty one.
    virtual bool Read(const std::string& name, std::vector<uint8_t>& bytes) = 0;
    // Present and not a folder.
    virtual bool Exists(const std::string& name) = 0;
    // True when the file is absent afterwards.
    virtual bool Delete(const std::string& name) = 0;

protected:
    ~ISaveData() = default;
};

namespace savedata {

// Stateless: every call reads the process-wide save folder.
class CSaveData : public common::SuicideRefCounter<ISaveData> {
public:
    bool Write(const std::string& name, const std::vector<uint8_t>& bytes) override;
    bool Read(const std::string& name, std::vector<uint8_t>& bytes) override;
    bool Exists(const std::string& name) override;
    bool Delete(const std::string& name) override;
};

}  // namespace savedata

namespace savedata {

// Every name a store operation takes comes, one way or another, from a script
// or from game data, so it must stay inside the save folder: a name that is
// absolute (a leading separator or any ':'), holds a ".." component or a 0
// byte is refused, and every operation given one fails. Otherwise normalised
// is the name with every '/' turned into the runtime's backslash (two-byte
// characters are copied whole).
bool NormaliseSaveName(const std::string& name, std::string& normalised);

}  // namespace savedata

// A new store, count 1.
common::CInterfacePtr<ISaveData> CreateSaveData();

// The same operations without an object; a file's path is the save folder
// followed directly by its (normalised) name. Without a save folder, or for a
// refused name, all fail, except that deleting without a save folder succeeds:
// there is no file to delete.
bool WriteSaveFile(const std::string& name, const std::vector<uint8_t>& bytes);
// A link in the file's place is followed only to a file inside the save
// folder. What stands there and cannot be read (a folder, a link that leads
// nowhere or out of the save folder, no plain file, a system error) is told
// in a line "<path>: cannot be read: <why>", once for each path until a read
// of it succeeds; a missing file is told nowhere.
bool ReadSaveFile(const std::string& name, std::vector<uint8_t>& bytes);
// A folder or a link that leads nowhere in the file's place is no file, and
// is told as ReadSaveFile tells it.
bool SaveFileExists(const std::string& name);
// The file a name reaches, the same for every spelling of it ("." names,
// doubled separators, the letter case the file layer resolves); empty
// without a save folder or for a refused name.
std::string SaveFileKey(const std::string& name);
bool DeleteSaveFile(const std::string& name);
// Keeps a save file that failed to load aside (see filesystem::MoveFileAside)
// and logs it. True when the file is gone from its place (also when it was
// never there).
bool MoveSaveFileAside(const std::string& name);

// Creates save folder + "Backup\" + name with every missing parent; true when
// it exists afterwards. Without a save folder it fails rather than make the
// folder wherever the current folder happens to be.
bool CreateBackupFolder(const std::string& name);
// Writes save folder + "Backup\" + path; creates no folders.
bool WriteBackupFile(const std::string& path, const std::vector<uint8_t>& bytes);
// Copies the save file of that name to the same name in save folder +
// "Backup\" + folder, which is made first; true when there is no such file
// (nothing to copy) or the copy is written. A copy replaces the earlier copy
// of its own file in whatever case that copy's name was written, but never
// the copy of another save whose name differs only in case: it is written
// beside it under its own spelling.
bool BackupSaveFile(const std::string& folder, const std::string& name);
