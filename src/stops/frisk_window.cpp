#include "stops/frisk_window.h"

void FriskWindow::OpenForPed(Ped*) {}
