// The debugger plug-ins of one boot in debug mode: ten slots filled in load
// order (the analysis debugger, the parts viewer, the log viewer, the sound
// viewer), whose indices the debug menu and ShowZelkSetting.sav use, the
// forwarding of main-window messages to every plug-in and the service
// lookup the main window asks last. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "debugger/host/debug_plugin.h"
#include "foundation/interface.h"

class ISaveData;

namespace debugplugin {

inline constexpr int32_t kMaxPlugins = 10;
// The kinds, in load order.
inline constexpr const char* kPluginKinds[] = {"ZelkAnalysis", "ZelkParts", "ZelkLogViewer", "ZelkSound"};

// Makes the plug-in of a kind (a new reference), or null for a kind it does
// not know or a plug-in that cannot be had; `known` tells the two apart.
using PluginFactory = std::function<IStrellDebugPlugin*(const std::string& kind, platform::WindowHandle window,
                                                        void* instance, bool& known)>;
// The four built-in kinds.
IStrellDebugPlugin* CreateBuiltInPlugin(const std::string& kind, platform::WindowHandle window, void* instance,
                                        bool& known);

class CDebugPluginHost {
public:
    explicit CDebugPluginHost(PluginFactory factory = CreateBuiltInPlugin);
    ~CDebugPluginHost();
    CDebugPluginHost(const CDebugPluginHost&) = delete;
    CDebugPluginHost& operator=(const CDebugPluginHost&) = delete;

    // Empties the slots and loads the four kinds in order, stopping at the
    // first failure; true when all four loaded.
    bool LoadAll(platform::WindowHandle window, void* instance);
    bool Load(const std::string& kind, platform::WindowHandle window, void* instance);
    // Closes and releases every plug-in.
    void UnloadAll();
    // The first plug-in's answer, in slot order.
    void* QueryInterface(const GUID& id);
    bool Activate(int32_t index);
    void OnWindowMessage(platform::WindowHandle window, uint32_t message, int64_t wParam, int64_t lParam);
    std::string GetMenuText(int32_t index);
    std::vector<std::string> GetMenuTexts();
    // Activates the plug-in of each index whose tool is not running, each
    // slot at most once; indices of no slot are passed over.
    void ActivatePlugins(const std::vector<int32_t>& indices);
    std::vector<int32_t> GetActiveIndices();
    int32_t GetCount() const { return m_count; }
    // Whether LoadAll ran since the last UnloadAll.
    bool IsLoaded() const { return m_loaded; }

private:
    using MessageHandler = std::function<void(platform::WindowHandle, uint32_t, int64_t, int64_t)>;
    struct SPluginSlot {
        common::CInterfacePtr<IStrellDebugPlugin> plugin;
        MessageHandler handler;
    };
    IStrellDebugPlugin* SlotPlugin(int32_t index) const;

    PluginFactory m_factory;
    std::vector<SPluginSlot> m_slots;
    int32_t m_count = 0;
    bool m_loaded = false;
};

// The tools that were open at the end of the last run, kept in the save
// folder as ShowZelkSetting.sav.
class CShowZelkSetting {
public:
    static constexpr char kFileName[] = "ShowZelkSetting.sav";

    explicit CShowZelkSetting(ISaveData* store) : m_store(store) {}
    bool Save();
    // True with an empty list when the file does not exist.
    bool Load();
    std::vector<int32_t>& Indices() { return m_indices; }

private:
    ISaveData* m_store;
    std::vector<int32_t> m_indices;
};

// The image of the file; and its reading, which keeps the indices read
// before a short read or mismatch. Within the bytes given.
std::vector<uint8_t> MakeShowZelkSettingImage(const std::vector<int32_t>& indices);
bool ReadShowZelkSettingImage(const std::vector<uint8_t>& bytes, std::vector<int32_t>& indices);

}  // namespace debugplugin
