/*
 * Keeps the debugger's plug-ins in a table of slots and passes window messages, interface queries
 * and menu commands on to them. LoadAll fills the table in the order of kPluginKinds; before it
 * runs there are no slots and calls find nothing. A slot's index serves as the plug-in's number in
 * the menu and in the lists of active tools, so slots are emptied but not moved. Calls into a
 * plug-in mostly run under a reference of their own, since the call may unload it. The last part
 * stores such an index list as a small tagged image and reads it back.
 */
#include "debugger/host/plugin_host.h"

#include "debugger/host/controller.h"
#include "debugger/host/log_viewer.h"
#include "debugger/host/plugin_texts.h"
#include "debugger/host/zelk_parts.h"
#include "debugger/host/zelk_sound.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/savedata.h"
#include "foundation/usernotice.h"

namespace debugplugin {

namespace {

// Reading compares both the tag and the version for equality, so changing either makes existing
// setting files unreadable.
constexpr char kSettingTag[] = "SZelk";
constexpr int32_t kSettingVersion = 1;

}  // namespace

// The caller takes over one reference with the pointer, which is why the controller's smart
// pointer is detached. The flag tells a null for an unknown kind from a null for a known kind that
// could not be made.
IStrellDebugPlugin* CreateBuiltInPlugin(const std::string& kind, platform::WindowHandle window, void* instance,
                                        bool& known) {
    known = true;
    if (kind == "ZelkAnalysis") return zelkanalysis::GetController(window, instance).Detach();
    if (kind == "ZelkParts") return new zelkparts::CZelkParts(window);
    if (kind == "ZelkLogViewer") return new zelklogviewer::CZelkLogViewer(window);
    if (kind == "ZelkSound") return new zelksound::CZelkSound(window);
    known = false;
    return nullptr;
}

// ---- the host

CDebugPluginHost::CDebugPluginHost(PluginFactory factory) : m_factory(std::move(factory)) {}

// The plug-ins are closed before the slots go; clearing alone would release them without Close.
CDebugPluginHost::~CDebugPluginHost() {
    UnloadAll();
    m_slots.clear();
}

bool CDebugPluginHost::LoadAll(platform::WindowHandle window, void* instance) {
    for (SPluginSlot& slot : m_slots) {
        slot.plugin.Reset();
        slot.handler = nullptr;
    }
    m_slots.resize(kMaxPlugins);
    m_count = 0;
    // Set before the first plug-in is loaded and left set when one fails. Loading stops at the
    // first failure, and the plug-ins loaded up to then stay in their slots.
    m_loaded = true;
    for (const char* kind : kPluginKinds)
        if (!Load(kind, window, instance)) return false;
    return true;
}

bool CDebugPluginHost::Load(const std::string& kind, platform::WindowHandle window, void* instance) {
    if (m_count >= static_cast<int32_t>(m_slots.size())) {
        usernotice::Error(common::Format(Text(EText::TooManyPlugins), m_count));
        return false;
    }
    // The slot stays counted whatever follows: the menu's indices hold.
    SPluginSlot& slot = m_slots[static_cast<size_t>(m_count++)];
    bool known = false;
    IStrellDebugPlugin* plugin = m_factory ? m_factory(kind, window, instance, known) : nullptr;
    if (!plugin) {
        usernotice::Error(common::Format(Text(known ? EText::GetPluginFailed : EText::UnknownPlugin), kind.c_str()));
        return false;
    }
    // Adopts the reference that came from the factory, without adding one. Elsewhere the pointer
    // from SlotPlugin is only borrowed and needs kAddRef.
    slot.plugin = common::CInterfacePtr<IStrellDebugPlugin>(plugin);
    // The handler holds the bare pointer and does not keep the plug-in alive; whoever calls it
    // must hold a reference meanwhile, as OnWindowMessage does.
    slot.handler = [plugin](platform::WindowHandle w, uint32_t message, int64_t wParam, int64_t lParam) {
        plugin->OnWindowMessage(w, message, wParam, lParam);
    };
    // The slot is already filled, so a plug-in whose Initialize fails stays in it and is still
    // closed by UnloadAll.
    if (!plugin->Initialize()) {
        usernotice::Error(common::Format(Text(EText::InitializeFailed), kind.c_str()));
        return false;
    }
    return true;
}

// The local reference keeps the plug-in alive until the slot is emptied. The slots and their count
// remain, so GetMenuTexts still returns one entry per counted slot, now empty.
void CDebugPluginHost::UnloadAll() {
    for (SPluginSlot& slot : m_slots) {
        const common::CInterfacePtr<IStrellDebugPlugin> plugin = slot.plugin;
        if (!plugin.IsValid()) continue;
        plugin->Close();
        slot.plugin.Reset();
        slot.handler = nullptr;
    }
    m_loaded = false;
}

// Null both for an index outside the table and for an empty slot. No reference is added.
IStrellDebugPlugin* CDebugPluginHost::SlotPlugin(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(m_slots.size())) return nullptr;
    return m_slots[static_cast<size_t>(index)].plugin.Get();
}

// Slots are asked in order and the first answer that is not null wins.
void* CDebugPluginHost::QueryInterface(const GUID& id) {
    for (SPluginSlot& slot : m_slots) {
        const common::CInterfacePtr<IStrellDebugPlugin> plugin = slot.plugin;
        if (!plugin.IsValid()) continue;
        if (void* answer = plugin->QueryInterface(id)) return answer;
    }
    return nullptr;
}

bool CDebugPluginHost::Activate(int32_t index) {
    const common::CInterfacePtr<IStrellDebugPlugin> plugin(SlotPlugin(index), common::kAddRef);
    return plugin.IsValid() && plugin->Activate();
}

void CDebugPluginHost::OnWindowMessage(platform::WindowHandle window, uint32_t message, int64_t wParam,
                                       int64_t lParam) {
    // Copies: a handler may unload the plug-ins while the others wait.
    for (size_t i = 0; i < m_slots.size(); ++i) {
        const common::CInterfacePtr<IStrellDebugPlugin> plugin = m_slots[i].plugin;
        // The function object is copied too: unloading sets the slot's handler to null, which
        // would destroy the lambda while it is running.
        const MessageHandler handler = m_slots[i].handler;
        if (plugin.IsValid() && handler) handler(window, message, wParam, lParam);
    }
}

std::string CDebugPluginHost::GetMenuText(int32_t index) {
    const common::CInterfacePtr<IStrellDebugPlugin> plugin(SlotPlugin(index), common::kAddRef);
    return plugin.IsValid() ? plugin->GetMenuText() : std::string();
}

std::vector<std::string> CDebugPluginHost::GetMenuTexts() {
    std::vector<std::string> texts;
    // Slots without a plug-in give an empty text and are not skipped, so a text's position remains
    // the slot's index.
    for (int32_t i = 0; i < m_count; ++i) texts.push_back(GetMenuText(i));
    return texts;
}

void CDebugPluginHost::ActivatePlugins(const std::vector<int32_t>& indices) {
    // Each slot once: the setting file is read as it stands, and an index
    // repeated a million times asked a tool whose start fails to start (and
    // the machine to pause) a million times.
    std::vector<bool> asked(m_slots.size(), false);
    for (const int32_t index : indices) {
        if (index < 0 || index >= static_cast<int32_t>(asked.size()) || asked[static_cast<size_t>(index)]) continue;
        asked[static_cast<size_t>(index)] = true;
        const common::CInterfacePtr<IStrellDebugPlugin> plugin(SlotPlugin(index), common::kAddRef);
        // A tool already running is left alone, and one that fails to start does not keep the
        // others from being asked. The list 2, 2, -1 asks slot 2 once.
        if (plugin.IsValid() && !plugin->IsToolRunning()) (void)plugin->Activate();
    }
}

// The result is in ascending order and free of duplicates.
std::vector<int32_t> CDebugPluginHost::GetActiveIndices() {
    std::vector<int32_t> indices;
    for (int32_t i = 0; i < static_cast<int32_t>(m_slots.size()); ++i) {
        const common::CInterfacePtr<IStrellDebugPlugin> plugin(SlotPlugin(i), common::kAddRef);
        if (plugin.IsValid() && plugin->IsToolRunning()) indices.push_back(i);
    }
    return indices;
}

// ---- ShowZelkSetting.sav

std::vector<uint8_t> MakeShowZelkSettingImage(const std::vector<int32_t>& indices) {
    fileimage::CFileImageMaker image;
    image.WriteString(kSettingTag);
    image.WriteInt32(kSettingVersion);
    image.WriteInt32(static_cast<int32_t>(indices.size()));
    for (const int32_t index : indices) image.WriteInt32(index);
    return image.GetVector();
}

// Indices are appended as they are read. With a count of 2 and only one index present the answer
// is false, and that one index stays in the list. The indices themselves are not checked here;
// ActivatePlugins skips those outside its table.
bool ReadShowZelkSettingImage(const std::vector<uint8_t>& bytes, std::vector<int32_t>& indices) {
    fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
    std::string tag;
    int32_t version = 0;
    int32_t count = 0;
    if (!reader.ReadString(tag) || tag != kSettingTag || !reader.ReadInt32(version) || version != kSettingVersion ||
        !reader.ReadInt32(count) || count < 0)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t index = 0;
        if (!reader.ReadInt32(index)) return false;
        indices.push_back(index);
    }
    return true;
}

bool CShowZelkSetting::Save() {
    if (!m_store || !m_store->Write(kFileName, MakeShowZelkSettingImage(m_indices))) {
        usernotice::Error(common::Format(Text(EText::SettingSaveFailed), kFileName));
        return false;
    }
    return true;
}

// A missing store or file is no error and leaves the list empty. A file that exists but is empty
// or unreadable is reported to the user.
bool CShowZelkSetting::Load() {
    m_indices.clear();
    if (!m_store || !m_store->Exists(kFileName)) return true;
    std::vector<uint8_t> bytes;
    if (!m_store->Read(kFileName, bytes) || bytes.empty()) {
        usernotice::Error(common::Format(Text(EText::SettingReadFailed), kFileName));
        return false;
    }
    // An image with a wrong tag, version or length answers false without a notice, unlike the read
    // failure above.
    return ReadShowZelkSettingImage(bytes, m_indices);
}

}  // namespace debugplugin
