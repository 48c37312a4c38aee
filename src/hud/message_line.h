// The shape the top and bottom message lines share: a line of text centred across the screen,
// at a distance from one of its edges.
#pragma once

class IContainer;

enum class ScreenEdge { Top, Bottom };

// Adds the line under the root container; null without the menu library.
IContainer* AddMessageLine(const char* name, ScreenEdge edge, const char* distanceFromEdge, float textScale);
