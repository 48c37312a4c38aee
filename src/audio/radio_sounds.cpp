#include "audio/radio_sounds.h"

void RadioSounds::Initialize() {}

void RadioSounds::Update() {}
