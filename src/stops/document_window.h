// A suspect's card (RG or CNH) drawn as a picture with the holder's data printed over it. The
// object lives as long as its window: it deletes itself when the window closes, for any reason.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "host/menu_trell.h"

class Ped;

// Where one of the holder's details is printed on the card: a position from the card's left or
// right edge (a label placed from the right is aligned to its end) and from its top or bottom.
// Positions left null are not set.
struct CardLabel {
    std::string (*text)(const Ped& holder);
    const char* left;
    const char* right;
    const char* top;
    const char* bottom;
    CRGBA color;
    float scale;
};

class DocumentWindow {
public:
    IWindow* window = nullptr;
    // Runs after the object has deleted itself; empty unless a caller sets it.
    std::function<void()> onClose;
    Ped* ped;

    DocumentWindow(std::string title, Ped* ped);
    DocumentWindow(const DocumentWindow&) = delete;
    DocumentWindow& operator=(const DocumentWindow&) = delete;
    virtual void MakeWindow();
    // Virtual because the closed window deletes the card through this base.
    virtual ~DocumentWindow();

    // The menu library's text for the key.
    static std::string Translated(const char* key);

protected:
    // The card picture filling the window's item; the labels go inside it.
    IContainer* AddCard(const char* containerName, const char* imageFile);
    // A left-aligned card label; the caller places it.
    static IContainer* AddLabel(IContainer* card, const std::string& text, CRGBA color, float scale);
    // Every label of the table, in order, with the holder's details.
    template <size_t N>
    void AddLabels(IContainer* card, const CardLabel (&labels)[N]) const {
        for (const CardLabel& label : labels) AddPlacedLabel(card, label);
    }

private:
    void AddPlacedLabel(IContainer* card, const CardLabel& label) const;
};
