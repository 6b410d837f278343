#include "debugger/host/breakpoint_sync.h"

#include "debugger/host/model.h"
#include "foundation/debug_info.h"
#include "foundation/strings.h"

namespace zelkanalysis {

void ReloadBreakPoints(CModel& model) {
    CBreakPointFile& file = model.GetBreakPointFile();
    file.Read();
    model.GetBreakPoints().Clear();
    for (const CBreakPointFile::SPoint& point : file.GetPoints()) {
        const int32_t index = model.FindFileIndex(point.fileName);
        AddBreakPoints(model, index == -1 ? std::string() : model.FileName(index), point.line, point.enabled,
                       point.condition, point.mode);
    }
}

int AddBreakPoints(CModel& model, const std::string& fileName, int32_t line, bool enabled,
                   const std::string& condition, int32_t mode) {
    const IDebugFile* debugFile = model.GetDebugFile();
    if (!debugFile) return 0;
    const std::string key = common::TrimExtensionlessName(fileName);
    int added = 0;
    const int32_t count = debugFile->GetFileCount();
    for (int32_t i = 0; i < count; ++i) {
        const std::string name = model.FileName(i);
        if (common::TrimExtensionlessName(name) != key) continue;
        int32_t address = 0;
        if (!debugFile->GetCodeAddress(i, line, &address)) continue;
        model.GetBreakPoints().Add(i, name, line, address, enabled, condition, mode);
        ++added;
    }
    return added;
}

void ToggleBreakPoint(CModel& model, int32_t fileIndex, int32_t line) {
    const std::string name = model.FileName(fileIndex);
    CBreakPointFile& file = model.GetBreakPointFile();
    if (model.GetBreakPoints().Find(fileIndex, line)) {
        model.GetBreakPoints().RemoveMatching(name, line);
        file.RemovePoint(name, line);
        return;
    }
    if (AddBreakPoints(model, name, line, true, std::string(), 0) > 0) {
        file.AddPoint(name, line);
        return;
    }
    // No code at the line: the point alone goes in and out of the file, so
    // that a second toggle takes it away again.
    if (!file.Read()) return;
    if (file.HasPoint(name, line)) {
        file.RemovePoint(name, line);
    } else {
        file.AddPoint(name, line);
    }
}

void ToggleBreakPointEnabled(CModel& model, int32_t fileIndex, int32_t line) {
    const CBreakPoint* entry = model.GetBreakPoints().Find(fileIndex, line);
    if (!entry) return;
    const bool enabled = !entry->IsEnabled();
    const std::string name = model.FileName(fileIndex);
    model.GetBreakPoints().SetEnabledMatching(name, line, enabled);
    model.GetBreakPointFile().SetPointEnabled(name, line, enabled);
}

}  // namespace zelkanalysis
