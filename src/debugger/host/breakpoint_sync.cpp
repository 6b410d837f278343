#include "debugger/host/breakpoint_sync.h"

#include <unordered_map>
#include <vector>

#include "debugger/host/model.h"
#include "foundation/debug_info.h"
#include "foundation/keyed_hash.h"
#include "foundation/logline.h"
#include "foundation/strings.h"

namespace zelkanalysis {

namespace {

// Whether an entry of this cost still fits the list's bound; one that does
// not is counted in `left`.
bool Fits(const CBreakPointList& list, size_t entryCost, size_t& left) {
    if (list.GetCost() + entryCost <= kMaxBreakPointCost) return true;
    ++left;
    return false;
}

void LogLeftOut(const CBreakPointFile& file, size_t left, const char* what) {
    if (left == 0) return;
    WriteLogLine("breakpoints: " + file.GetPath() + ": " + std::to_string(left) + " entries left out, past the " +
                 std::to_string(kMaxBreakPointCost >> 20) + " MiB the entries of " + what + " may make");
}

}  // namespace

void ReloadBreakPoints(CModel& model) {
    CBreakPointFile& file = model.GetBreakPointFile();
    file.Read();
    CBreakPointList& list = model.GetBreakPoints();
    list.Clear();
    const IDebugFile* debugFile = model.GetDebugFile();
    if (!debugFile) return;
    // The files by name and by key, made once: a point's files are found
    // without a walk over every file for every point.
    common::NameMap<int32_t> byName;
    common::NameMap<std::vector<int32_t>> byKey;
    const int32_t count = debugFile->GetFileCount();
    for (int32_t i = 0; i < count; ++i) {
        std::string name = model.FileName(i);
        byKey[common::TrimExtensionlessName(name)].push_back(i);
        byName.try_emplace(std::move(name), i);
    }
    size_t left = 0;
    for (const CBreakPointFile::SPoint& point : file.GetPoints()) {
        const auto named = byName.find(point.fileName);
        const std::string fileName = named == byName.end() ? std::string() : model.FileName(named->second);
        const auto files = byKey.find(common::TrimExtensionlessName(fileName));
        if (files == byKey.end()) continue;
        const size_t entryCost = BreakPointCost(fileName, point.condition);
        for (const int32_t i : files->second) {
            int32_t address = 0;
            if (!debugFile->GetCodeAddress(i, point.line, &address)) continue;
            if (!Fits(list, entryCost, left)) continue;
            list.Append(i, fileName, point.line, address, point.enabled, point.condition, point.mode);
        }
    }
    list.Reindex();
    LogLeftOut(file, left, "a reload");
}

int AddBreakPoints(CModel& model, const std::string& fileName, int32_t line, bool enabled,
                   const std::string& condition, int32_t mode) {
    const IDebugFile* debugFile = model.GetDebugFile();
    if (!debugFile) return 0;
    const std::string key = common::TrimExtensionlessName(fileName);
    CBreakPointList& list = model.GetBreakPoints();
    int added = 0;
    size_t left = 0;
    const int32_t count = debugFile->GetFileCount();
    for (int32_t i = 0; i < count; ++i) {
        const std::string name = model.FileName(i);
        if (common::TrimExtensionlessName(name) != key) continue;
        int32_t address = 0;
        if (!debugFile->GetCodeAddress(i, line, &address)) continue;
        if (!Fits(list, BreakPointCost(name, condition), left)) continue;
        // The index is made once for all of them: made at each, a name that
        // many files bear made the toggle cost their count squared.
        list.Append(i, name, line, address, enabled, condition, mode);
        ++added;
    }
    if (added > 0) list.Reindex();
    LogLeftOut(model.GetBreakPointFile(), left, "the list");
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
