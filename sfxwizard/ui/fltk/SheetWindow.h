#pragma once

#include <optional>
#include <string>

#include <FL/Fl_Double_Window.H>

#include "ui/fltk/DialogUnits.h"

class CWizardSheet;
class CWindowView;
class Fl_Box;
class Fl_Button;

// The wizard's window: the white banner across the full width behind the
// active page's title and description, the page's widgets below it on the
// button face, an etched line, and Back, Next or Finish, and Cancel at the
// bottom right. The window stays open across pages; each activation puts
// the new page's widgets in place of the old ones.
class CSheetWindow : public Fl_Double_Window {
public:
    // nPageWidth and nPageHeight: the largest page template, in pixels.
    CSheetWindow(CWizardSheet& sheet, const CDialogUnits& units, int nPageWidth, int nPageHeight);

    // Lays out the active page's view (its widgets are built here).
    void ShowPage(CWindowView& view);
    void SyncButtons();
    void SyncTitle();
    // For a page without a control to focus: Next or Finish, else Cancel.
    bool FocusDefaultButton();
    // Where things are drawn, in window coordinates, one line each: "page
    // <x> <y> <w> <h>" (the page's area), "banner ..." (the banner's text),
    // "button <name> ..." for Back, Next, Finish and Cancel, and the page's
    // controls (CWindowView::DescribeLayout).
    [[nodiscard]] std::string DescribeLayout() const;

    int handle(int nEvent) override;

protected:
    void draw() override;

private:
    void PaintBanner();
    struct CBannerRect {
        int m_nLeft;
        int m_nTop;
        int m_nWidth;
        int m_nBottom;
    };
    // Where the active page's banner text goes; nothing without a banner.
    [[nodiscard]] std::optional<CBannerRect> BannerRect() const;
    void PressDefault();
    [[nodiscard]] Fl_Button* MakeButton(const char* pszLabel, int nX, int nY, int nWidth, int nHeight);
    static void OnButton(Fl_Widget* pButton, void* pWindow);
    static void OnClose(Fl_Widget* pWindow, void* pData);

    CWizardSheet& m_sheet;
    CDialogUnits m_units;
    CWindowView* m_pPageView = nullptr;
    int m_nPageX;
    int m_nPageY;
    int m_nPageWidth;
    int m_nPageHeight;
    Fl_Box* m_pLine = nullptr;
    Fl_Button* m_pBack = nullptr;
    Fl_Button* m_pNext = nullptr;
    Fl_Button* m_pFinish = nullptr;
    Fl_Button* m_pCancel = nullptr;
};
