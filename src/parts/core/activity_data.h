// One activity: a named group of components built in one go from a
// template (EX data whose tree "アクティビティ" holds a subtree per top-level
// component, children nested below). The activity keeps the names of its
// components and their numbers, the names the script closed, locked or took
// out, the end keys and the template's extension text (bound in the main EX
// file for the script) and background image. Components refer to each
// other by name inside a template; the name map turns names into numbers
// and back while one is read or written.
//
// Every order the data hands out is the order of insertion, so listings,
// saved states and written templates are the same on every run.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/keyed_hash.h"

class IEXTreeReader;

namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace partsengine {

class CGUIScene;

// The data version of the activity state record that is written.
inline constexpr int32_t kActivityStateVersion = 6;

// The end keys, ascending. A script reads them by their index, one after
// the other: the key at an index is found from the one asked last (or an
// end, when nearer), so a walk over all of them costs their count, where a
// walk from the first key for each index cost its square, and a template or
// a saved state may hold hundreds of thousands.
class CActivityEndKeys {
public:
    CActivityEndKeys() = default;
    CActivityEndKeys(const CActivityEndKeys& other) : m_keys(other.m_keys) {}
    CActivityEndKeys(CActivityEndKeys&& other) noexcept : m_keys(std::move(other.m_keys)) { other.Forget(); }
    CActivityEndKeys& operator=(const CActivityEndKeys& other) {
        m_keys = other.m_keys;
        Forget();
        return *this;
    }
    CActivityEndKeys& operator=(CActivityEndKeys&& other) noexcept {
        m_keys = std::move(other.m_keys);
        Forget();
        other.Forget();
        return *this;
    }

    void Insert(int32_t key) {
        m_keys.insert(key);
        Forget();
    }
    // How many were removed.
    size_t Erase(int32_t key) {
        Forget();
        return m_keys.erase(key);
    }
    void Clear() {
        m_keys.clear();
        Forget();
    }
    bool Contains(int32_t key) const { return m_keys.count(key) != 0; }
    size_t Size() const { return m_keys.size(); }
    bool Empty() const { return m_keys.empty(); }
    const std::set<int32_t>& Keys() const { return m_keys; }
    // The key at the index, which is below the size.
    int32_t At(size_t index) const;

private:
    void Forget() { m_atValid = false; }

    std::set<int32_t> m_keys;
    mutable std::set<int32_t>::const_iterator m_at;
    mutable size_t m_atIndex = 0;
    mutable bool m_atValid = false;
};

// Names to numbers, each name and each number at most once, kept in the
// order they were added.
class CActivityNameMap {
public:
    struct SEntry {
        std::string name;
        int32_t number;
    };

    bool Add(const std::string& name, int32_t number);
    bool Erase(const std::string& name);
    void Clear();
    // Keeps the entries the predicate accepts, in their order.
    template <class Keep>
    void Filter(Keep keep) {
        std::vector<SEntry> kept;
        for (SEntry& entry : m_entries)
            if (keep(entry)) kept.push_back(std::move(entry));
        m_entries = std::move(kept);
        Reindex();
    }

    const SEntry* FindName(const std::string& name) const;
    const SEntry* FindNumber(int32_t number) const;
    size_t Size() const { return m_entries.size(); }
    const std::vector<SEntry>& Entries() const { return m_entries; }

private:
    void Reindex();

    std::vector<SEntry> m_entries;
    common::NameMap<size_t> m_byName;
    common::NumberMap<int32_t, size_t> m_byNumber;
};

class CActivityData {
public:
    CActivityData() = default;
    // Removes the extension's binding from the main EX file; the components
    // stay.
    ~CActivityData();
    CActivityData(CActivityData&& other) noexcept;
    CActivityData& operator=(CActivityData&& other) noexcept;
    CActivityData(const CActivityData&) = delete;
    CActivityData& operator=(const CActivityData&) = delete;

    // ---- the name map
    // False when the name or the number is registered already.
    bool RegisterComponent(const std::string& name, int32_t number);
    // The name joins the unregistered names when it was registered; true
    // either way.
    bool UnregisterComponent(const std::string& name);
    void UnregisterAll();
    bool IsNameRegistered(const std::string& name) const { return m_names.FindName(name) != nullptr; }
    bool IsNumberRegistered(int32_t number) const { return m_names.FindNumber(number) != nullptr; }
    // 0 when the name is not registered.
    int32_t GetComponentNumber(const std::string& name) const;
    // Empty when the number is not registered.
    std::string GetComponentName(int32_t number) const;
    int32_t GetComponentCount() const { return int32_t(m_names.Size()); }
    bool GetEntry(int32_t index, std::string& name, int32_t& number) const;
    const CActivityNameMap& GetNameMap() const { return m_names; }
    const std::set<std::string>& GetUnregisteredNames() const { return m_unregistered; }

    // ---- name sets and end keys
    void AddClosedName(const std::string& name) { m_closed.insert(name); }
    void AddLockedName(const std::string& name) { m_locked.insert(name); }
    bool IsClosedName(const std::string& name) const { return m_closed.count(name) != 0; }
    bool IsLockedName(const std::string& name) const { return m_locked.count(name) != 0; }
    void AddEndKey(int32_t key) { m_endKeys.Insert(key); }
    // How many were removed.
    int32_t RemoveEndKey(int32_t key) { return int32_t(m_endKeys.Erase(key)); }
    bool HasEndKey(int32_t key) const { return m_endKeys.Contains(key); }
    const std::set<int32_t>& GetEndKeys() const { return m_endKeys.Keys(); }
    int32_t GetEndKeyCount() const { return int32_t(m_endKeys.Size()); }
    // The key at the index ascending; false past them.
    bool GetEndKeyAt(int32_t index, int32_t& key) const {
        if (index < 0 || size_t(index) >= m_endKeys.Size()) return false;
        key = m_endKeys.At(size_t(index));
        return true;
    }

    // ---- extension and background
    // The old binding goes; a text that parses as EX text is bound under a
    // fresh id of the main EX file (the parser logs a text that does not).
    void SetExtension(const std::string& text);
    // -1 when nothing is bound.
    int32_t GetExtensionId() const { return m_extensionId; }
    const std::string& GetExtension() const { return m_extension; }
    void SetBackgroundImage(const std::string& name) { m_background = name; }
    const std::string& GetBackgroundImage() const { return m_background; }

    // The children of the component, in its child order, that belong to
    // this activity; false when the scene has no such component.
    bool GetChildrenInActivity(int32_t number, const CGUIScene* scene, std::vector<int32_t>& out) const;

    // ---- templates
    // Builds the template's components in the scene (those hidden in the
    // editor only with createAll). A build that fails takes the components
    // it made out of the scene again. What the build makes is charged
    // before it is made against the template's share (TemplateBuildLimit);
    // past it the build fails with a line naming the source (the template's
    // file; empty for a template from text).
    bool Load(const std::vector<uint8_t>& image, CGUIScene* scene, bool createAll, const std::string& source = {});
    // After a GUI state load: drops the components the template no longer
    // holds, makes the ones it holds anew (never those the script took
    // out), and takes extension, background, closed and locked names from it.
    bool Reload(const std::vector<uint8_t>& image, CGUIScene* scene);
    // What Reload of that template would make: the components it would make
    // anew, each as a fresh one of its type (0 for a template it could not
    // read).
    int64_t ReloadCharge(const std::vector<uint8_t>& image) const;
    // The activity as template EX text, CR LF line ends.
    bool WriteText(std::string& out, const CGUIScene* scene) const;

    // ---- the state record of a GUI state image
    bool SaveState(fileimage::CFileImageMaker& maker) const;
    bool LoadState(fileimage::CFileImageAnalyser& reader);

    // The first user value of every registered component (-1 for one that
    // is gone) goes to tags, in map order; every component but a layer's
    // root leaves the scene. Everything but the end keys is emptied.
    void ReleaseComponents(CGUIScene* scene, std::vector<int32_t>& tags);

private:
    void RemoveExtensionBinding();
    // The number goes back when its component was never made.
    bool CreateComponent(IEXTreeReader* tree, CGUIScene& scene, int32_t number, const std::string& name);
    bool LoadComponent(int32_t componentVersion, int32_t version, IEXTreeReader* tree, CGUIScene& scene,
                       int32_t number, const std::string& name);
    bool WriteComponent(int32_t number, int32_t level, const std::string& indent, std::string& out,
                        const CGUIScene& scene) const;

    friend class CActivityBuild;

    CActivityNameMap m_names;
    std::set<std::string> m_closed;
    std::set<std::string> m_locked;
    std::set<std::string> m_unregistered;
    CActivityEndKeys m_endKeys;
    int32_t m_extensionId = -1;
    std::string m_extension;
    std::string m_background;
};

}  // namespace partsengine
