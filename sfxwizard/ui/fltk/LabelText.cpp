/*
 * Converts control texts with '&' mnemonic marks into FLTK labels and finds their mnemonic letter.
 */
#include "ui/fltk/LabelText.h"

#include <cctype>

char MnemonicOf(std::string_view text) {
    // A '&' that ends the text marks nothing, and "Save &&As" gives 0 because the doubled '&' is
    // skipped whole.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') {
            continue;
        }
        if (text[i + 1] == '&') {
            ++i; // "&&" is a plain '&'
            continue;
        }
        return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

std::string ToFltkLabel(std::string_view text, bool bMnemonic) {
    std::string label;
    label.reserve(text.size() + 4);
    for (const char c : text) {
        label += c;
        if (c == '@' || (c == '&' && !bMnemonic)) {
            label += c;
        }
    }
    return label;
}
