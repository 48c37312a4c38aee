// The identity card (RG), with the warrant check offered below it.
#pragma once

#include "stops/document_window.h"

class RGWindow : public DocumentWindow {
public:
    explicit RGWindow(Ped* ped);
    void MakeWindow() override;
};
