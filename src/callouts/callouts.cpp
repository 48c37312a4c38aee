#include "callouts/callouts.h"

#include "host/logger.h"

void Callouts::Initialize() {}

void Callouts::Update() {}

bool Callouts::HasCalloutToAccept() { return false; }

void Callouts::AcceptCallout() { logger->Error("Callouts: accepting a callout is not available yet"); }

void Callouts::OpenAcceptMenu(std::function<void(bool)>) {}

bool Callouts::IsInCallout() { return false; }
