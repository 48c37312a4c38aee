#include "audio/radio_window.h"

bool g_canShowCarWidgetAnyTime = false;

bool RadioWindow::m_cancelServices = false;

void RadioWindow::Initialize() {}

void RadioWindow::Toggle() {}
