#include "stops/escort.h"

void Escort::Update() {}
