#include "audio/radio_window.h"

bool g_canShowCarWidgetAnyTime = false;

void RadioWindow::Initialize() {}

void RadioWindow::Toggle() {}
