// The driving licence (CNH). A person without a licence shows the card with no category.
#pragma once

#include "stops/document_window.h"

class CNHWindow : public DocumentWindow {
public:
    explicit CNHWindow(Ped* ped);
    void MakeWindow() override;
};
