#pragma once

#include <cstdint>
#include <string>

#include <FL/Fl_Widget.H>

// A static text control: word-wrapped, aligned left, right or centred, at
// the top or centred vertically, with its '&' mnemonic underlined when it
// is a label, or on one line shortened in the middle of its path
// (ControlStyle::PathEllipsis). It paints its own background, so a change
// redraws just the control.
class CStaticText : public Fl_Widget {
public:
    CStaticText(int nX, int nY, int nWidth, int nHeight);

    void SetText(std::string strText);
    [[nodiscard]] const std::string& GetText() const { return m_strText; }
    // ControlStyle bits: AlignRight, AlignCentre, VCentre, PathEllipsis.
    void SetStyle(std::uint32_t nStyle);
    // Whether '&' marks a mnemonic (labels) or stands for itself (texts
    // that the program puts there at run time).
    void SetMnemonics(bool bMnemonics);
    // The width that the text needs when its box holds one line; -1 for a
    // box of several lines, whose text wraps, and for a path, which is
    // shortened to fit.
    [[nodiscard]] int OneLineWidth() const;

protected:
    void draw() override;

private:
    std::string m_strText;
    std::uint32_t m_nStyle = 0;
    bool m_bMnemonics = false;
};
