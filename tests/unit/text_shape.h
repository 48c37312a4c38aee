// Checks a generated text against a shape such as "99-999-999-9" or "AAA 9999": '9' stands for
// one digit, 'A' for one capital letter, anything else for itself. (Written out instead of using
// <regex>, whose compiled automaton GCC warns about when it is inlined.)
#pragma once

#include <string>

inline bool HasShape(const std::string& text, const std::string& shape) {
    if (text.size() != shape.size()) return false;
    for (size_t i = 0; i < shape.size(); ++i) {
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
