/*
 * Creates the main window through a replaceable function pointer and falls back to the built-in
 * window class whenever that pointer is null.
 */
#include "shell/main_window_factory.h"

#include "shell/mainwindow/main_window.h"

namespace mainsystem {

namespace {

IMainWindow* CreateMainWindowObject(void* instance) { return new mainwindow::CMainWindow(instance); }

MainWindowFactory g_factory = nullptr;

}  // namespace

IMainWindow* CreateMainWindow(void* instance) {
    return g_factory ? g_factory(instance) : CreateMainWindowObject(instance);
}

void SetMainWindowFactory(MainWindowFactory factory) { g_factory = factory; }

}  // namespace mainsystem
