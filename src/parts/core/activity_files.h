// The activity templates of a game (the .pact files of its activity archive
// or, in debug mode, of the debug folders) and the activity instances built
// from them in a scene. Until templates can be read, the file manager opens
// with nothing to offer and a scene holds no instance, so the engine starts,
// frames run and scene images carry an empty activity record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace partsengine {

class CActivityFileManager {
public:
    CActivityFileManager() = default;
    virtual ~CActivityFileManager() = default;
    CActivityFileManager(const CActivityFileManager&) = delete;
    CActivityFileManager& operator=(const CActivityFileManager&) = delete;

    bool Open() { return true; }
};

// The named activity instances of one scene.
class CActivityTable {
public:
    CActivityTable() = default;
    virtual ~CActivityTable() = default;
    CActivityTable(const CActivityTable&) = delete;
    CActivityTable& operator=(const CActivityTable&) = delete;

    // Takes the instance of that name out of the scene, with the user values
    // (ReservedA) of its components in tree order; false without one.
    bool Remove(const std::string& name, std::vector<int32_t>& userValues) {
        (void)name;
        userValues.clear();
        return false;
    }
    void Clear() {}
    // The activity record of a scene image.
    bool Save(fileimage::CFileImageMaker& maker) const;
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader);
};

}  // namespace partsengine
