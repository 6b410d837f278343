#include "parts/core/activity_files.h"

#include "foundation/fileimage.h"

namespace partsengine {

// No instance: the record of an empty table is its count.
bool CActivityTable::Save(fileimage::CFileImageMaker& maker) const {
    maker.WriteInt32(0);
    return true;
}

bool CActivityTable::Load(int32_t, fileimage::CFileImageAnalyser& reader) {
    int32_t count = 0;
    return reader.ReadInt32(count);
}

}  // namespace partsengine
