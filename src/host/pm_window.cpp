/*
 * Wraps the menu library's window creation with the shared look, and returns null when that
 * library is absent or makes no window.
 */
#include "host/pm_window.h"

#include "host/corvane_globals.h"

IWindow* CreatePM_Window(std::string title, std::string name, float width) {
    if (menuTrell == nullptr) return nullptr;
    IWindow* window =
        menuTrell->CreateWindow(title.c_str(), name.c_str(), g_defaultMenuPosition.x, g_defaultMenuPosition.y, width);
    if (window != nullptr) window->SetHeaderColor(CRGBA(0, 150, 255, 255));
    return window;
}
