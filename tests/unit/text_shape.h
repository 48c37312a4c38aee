// The shape of generated text, checked character by character (GCC's <regex> warns falsely about
// uninitialised members under the sanitizers, so the tests do without it).
#pragma once

#include <string>

// In a shape, '9' stands for one digit and 'A' for one upper-case letter; any other character
// stands for itself.
inline bool HasShape(const std::string& text, const std::string& shape) {
    if (text.size() != shape.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (shape[i]) {
            case '9':
                if (c < '0' || c > '9') return false;
                break;
            case 'A':
                if (c < 'A' || c > 'Z') return false;
                break;
            default:
                if (c != shape[i]) return false;
        }
    }
    return true;
}
