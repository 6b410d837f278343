/*
 * Answers the script machine's service lookups with objects a caller presets and inspects: the
 * main system holds a list of GUIDs and pointers, and a shutdown makes the message pump answer
 * false.
 */
#include "vmrun/host_services.h"

namespace vmhost {

bool CScriptedWinMsg::Pump(bool breakOnInput) {
    ++calls;
    if (breakOnInput) ++callsWithBreakOnInput;
    if (m_quit) return false;
    // Once set, m_quit stays, and neither the hook nor the count is consulted again.
    if (hook && !hook(breakOnInput)) m_quit = true;
    if (!m_quit && trueAnswers >= 0) {
        if (trueAnswers == 0) {
            m_quit = true;
        } else {
            --trueAnswers;
        }
    }
    return !m_quit;
}

void CHostShutdown::Shutdown() {
    ++calls;
    if (pump) pump->trueAnswers = 0;
}

void CHostGameVersion::SetVersion(int value) {
    version = value;
    setVersions.push_back(value);
}

bool CHostInitModules::InitModules() {
    ++calls;
    return result;
}

std::vector<std::pair<GUID, void*>> SHostServices::List() {
    // Each pointer is cast to its interface before turning into void*, since the receiver can only
    // cast back to that type.
    return {
        {kIID_IWinMsg, static_cast<IWinMsg*>(&winMsg)},
        {kIID_IShutdown, static_cast<IShutdown*>(&shutdown)},
        {kIID_IDodudPath, static_cast<IDodudPath*>(&paths)},
        {kIID_IVant0Ini, static_cast<IVant0Ini*>(&ini)},
        {kIID_IDebugMode, static_cast<IDebugMode*>(&debugMode)},
        {kIID_IVant0Ini2, static_cast<IVant0Ini2*>(&ini)},
        {kIID_IDebugFile, static_cast<IDebugFile*>(&debugFile)},
        {kIID_IGameVersion, static_cast<IGameVersion*>(&gameVersion)},
        {kIID_ITimer, static_cast<ITimer*>(&timer)},
    };
}

// Holds pointers into services and log, so both must outlive this object.
CHostMainSystem::CHostMainSystem(SHostServices& services, CHostOutputLog* log) : m_services(services.List()) {
    if (log) m_services.emplace_back(kIID_IOutputLog, static_cast<IOutputLog*>(log));
}

void* CHostMainSystem::QueryInterface(const GUID& id) {
    for (const auto& [guid, service] : m_services)
        if (IsEqualGUID(guid, id)) return service;
    return nullptr;
}

}  // namespace vmhost
