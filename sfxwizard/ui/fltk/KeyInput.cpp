/*
 * Reads the key and modifier state of the FLTK event in hand, for mnemonics, Enter and Escape.
 */
#include "ui/fltk/KeyInput.h"

#include <FL/Fl.H>

char AltLetter() {
    if ((Fl::event_state() & FL_ALT) == 0) {
        return 0;
    }
    const int nKey = Fl::event_key();
    return nKey >= 'a' && nKey <= 'z' ? static_cast<char>(nKey) : 0;
}

bool IsEnterKey() {
    return (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter) &&
           (Fl::event_state() & (FL_ALT | FL_CTRL | FL_META)) == 0;
}

bool IsEscapeKey() {
    return Fl::event_key() == FL_Escape;
}
