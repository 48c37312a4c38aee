#include "audio/radio_window.h"

void RadioWindow::Initialize() {}

void RadioWindow::Toggle() {}
