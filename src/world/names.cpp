#include "world/names.h"

void Names::Initialize() {}
