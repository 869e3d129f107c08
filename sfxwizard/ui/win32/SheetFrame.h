#pragma once

#include "ui/win32/NativeDialog.h"

class CWizardSheet;

// The wizard's own window: the active page at the top, an etched line, and
// Back, Next (or Finish) and Cancel along the bottom, as a wizard of the
// system looks. The white banner band runs across the whole width, behind
// the page and beside it.
class CSheetFrame : public CNativeDialogBase {
public:
    // Button numbers of the sheet, those of the system's wizards.
    static constexpr int kBackId = 0x3023;
    static constexpr int kNextId = 0x3024;
    static constexpr int kFinishId = 0x3025;

    // Sized for the largest page of the sheet.
    CSheetFrame(CWizardSheet& sheet, CNativeShared& shared);

    void ShowPage(CNativeDialog& page);
    void SyncButtons();
    void SyncTitle();
    // The focus on Next, Finish or Cancel, the first that takes it.
    void FocusDefaultButton();

protected:
    bool OnMessage(UINT nMessage, WPARAM wParam, LPARAM lParam) override;

private:
    void OnCommand(int nId, HWND hControl);
    void EraseBackground(HDC hdc) const;

    CWizardSheet& m_sheet;
    // The area of every page, in dialog units: the largest page's size.
    SIZE m_pageSize;
    CNativeDialog* m_pPage = nullptr;
    HICON m_hIcon = nullptr;
    HICON m_hSmallIcon = nullptr;
};
