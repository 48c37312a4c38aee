#include "callouts/callouts.h"

void Callouts::Initialize() {}

void Callouts::Update() {}

bool Callouts::HasCalloutToAccept() { return false; }

void Callouts::OpenAcceptMenu(std::function<void(bool)>) {}

bool Callouts::IsInCallout() { return false; }
