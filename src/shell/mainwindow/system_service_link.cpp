/*
 * Holds one program-wide link pointer, null until set; setting it neither deletes nor owns
 * anything.
 */
#include "shell/mainwindow/system_service_link.h"

namespace mainwindow {

namespace {
ISystemServiceLink* g_link = nullptr;
}  // namespace

ISystemServiceLink* GetSystemServiceLink() { return g_link; }

void SetSystemServiceLink(ISystemServiceLink* link) { g_link = link; }

}  // namespace mainwindow
