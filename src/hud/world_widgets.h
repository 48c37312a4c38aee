// Buttons that float over peds and vehicles. Filled in with the world widget work.
#pragma once

// Handler of the root container's widgets-update event.
void UpdateWorldWidgets();
