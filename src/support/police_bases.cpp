#include "support/police_bases.h"

void PoliceBases::Initialize() {}

void PoliceBases::Update() {}

void PoliceBases::OnDraw() {}

void PoliceBases::OnPostDrawRadar() {}
