#pragma once

#include <span>
#include <string>
#include <string_view>

// Answer numbers of message boxes and dialog buttons. They are the standard
// desktop numbers, which the overwrite prompt's template also uses.
namespace ButtonId {
inline constexpr int Ok = 1;
inline constexpr int Cancel = 2;
inline constexpr int Abort = 3;
inline constexpr int Retry = 4;
inline constexpr int Ignore = 5;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
} // namespace ButtonId

enum class EMessageBoxButtons { Ok, YesNo, AbortRetryIgnore };
enum class EMessageBoxIcon { None, Stop, Exclamation, Question, Information };

// One message box as a page asks for it and as a front-end shows it.
struct CMessageBox {
    std::string m_strText; // may hold line breaks ("\n")
    std::string m_strCaption;
    EMessageBoxButtons m_eButtons = EMessageBoxButtons::Ok;
    EMessageBoxIcon m_eIcon = EMessageBoxIcon::None;
    int m_nDefaultButton = 0; // a ButtonId of m_eButtons; 0 = the first button

    // The buttons' answer numbers in display order (left to right).
    [[nodiscard]] std::span<const int> GetButtons() const;
    // m_nDefaultButton when it is one of the buttons, else the first button.
    [[nodiscard]] int GetDefaultButton() const;
    // What Escape or the close box answers: Ok for a box with only OK,
    // otherwise 0 (they do nothing; Yes/No and Abort/Retry/Ignore need a button).
    [[nodiscard]] int GetEscapeResult() const;
    // What the box answers when no answer can come (input ended, a script
    // ran out, Ctrl+C): its Escape answer, else the button that does not go
    // on (No, Abort or Cancel), else the default button.
    [[nodiscard]] int GetUnansweredResult() const;
};

// The label of a message box button ("OK", "&Yes", "&Abort", ...), with '&'
// before its mnemonic letter. Empty for an unknown number.
[[nodiscard]] std::string_view GetButtonText(int nButtonId);
