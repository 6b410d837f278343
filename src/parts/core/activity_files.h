// The activity template files of a game: ".pact" files, members of the
// activity archive "<code name without extension>Pact.qpk" (archive slot 4)
// or, in debug mode, loose files in DebugData\01_First\Activity (in front of
// the archive) and DebugData\02_Last\Activity (behind it), and last the
// requested name taken as a path. Names from scripts and save data are kept
// to the game folder and the user-data root; a loose name never climbs out
// of its debug folder. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/interface.h"
#include "foundation/qpk/qpk_interfaces.h"

namespace partsengine {

class CActivityFileManager {
public:
    CActivityFileManager() = default;
    virtual ~CActivityFileManager() = default;
    CActivityFileManager(const CActivityFileManager&) = delete;
    CActivityFileManager& operator=(const CActivityFileManager&) = delete;

    // Takes the debug mode and the archive factory and opens the archive
    // when its file exists; always true (without the factory or the
    // start-up settings there is no archive).
    bool Open();

    // The whole template from the first place that has it; logs a name found
    // nowhere. A loose file found but unreadable fails without looking
    // further.
    bool ReadFile(const std::string& name, std::vector<uint8_t>& out);
    bool Exists(const std::string& name);
    bool ReadFromArchive(const std::string& name, std::vector<uint8_t>& out);
    std::string GetFirstDebugPath(const std::string& name) const;
    std::string GetLastDebugPath(const std::string& name) const;

    bool IsDebugMode() const { return m_debug; }

private:
    IQPKFile* Archive() const;
    // The file of the name's stem with the template extension in the debug
    // folder, when it is a file there.
    bool FindInDebugFolder(const std::string& folder, const std::string& name, std::string& path) const;
    bool FindPlain(const std::string& name, std::string& path) const;

    common::CInterfacePtr<IQPKFactory> m_factory;
    bool m_debug = false;
};

}  // namespace partsengine
