#include "support/chase.h"

void Chase::Update() {}
