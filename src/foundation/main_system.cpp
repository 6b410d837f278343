/*
 * Keeps one process-wide copy of each value behind the mainsystem accessors, in plain globals that
 * no lock guards.
 */
#include "foundation/main_system.h"

namespace mainsystem {
namespace {
// Borrowed, never deleted here; QueryService reads it at every lookup, so setting it to null makes
// later lookups answer null.
IMainSystem* g_mainSystem = nullptr;
std::string g_gameFolder;
std::string g_saveFolder;
bool g_consoleMode = false;
platform::WindowHandle g_ownerWindow = nullptr;
std::string g_caption;
}  // namespace

IMainSystem* GetMainSystem() { return g_mainSystem; }
void SetMainSystem(IMainSystem* mainSystem) { g_mainSystem = mainSystem; }

// Hands out the global itself: a kept reference shows later SetGameFolder calls, and a kept
// c_str() may dangle after one.
const std::string& GetGameFolder() { return g_gameFolder; }
void SetGameFolder(const std::string& folder) { g_gameFolder = folder; }

const std::string& GetSaveFolder() { return g_saveFolder; }
void SetSaveFolder(const std::string& folder) { g_saveFolder = folder; }

bool IsConsoleMode() { return g_consoleMode; }
void SetConsoleMode(bool on) { g_consoleMode = on; }

platform::WindowHandle GetOwnerWindow() { return g_ownerWindow; }
void SetOwnerWindow(platform::WindowHandle window) { g_ownerWindow = window; }

const std::string& GetCaption() { return g_caption; }
void SetCaption(const std::string& caption) { g_caption = caption; }

}  // namespace mainsystem
