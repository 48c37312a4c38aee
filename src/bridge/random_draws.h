// Draws from the platform's rand(), which the mod never seeds. Both redraw the values at the top
// of rand()'s range that would otherwise make the low results more likely.
#pragma once

// 0..99, for a roll against a chance in whole per cent.
int RandomPercent();

// 0..n-1; 0, without drawing, when n is below 1.
int RandomBelow(int n);
