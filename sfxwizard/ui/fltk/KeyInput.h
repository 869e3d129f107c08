#pragma once

// Keys that the wizard's windows handle themselves, read from the event in
// hand.

// The letter of Alt+letter (a mnemonic), lower case; 0 for any other key.
[[nodiscard]] char AltLetter();
// Enter or the keypad's Enter, without Alt, Ctrl or Meta.
[[nodiscard]] bool IsEnterKey();
[[nodiscard]] bool IsEscapeKey();
