#pragma once

#include "ui/Control.h"
#include "ui/win32/Win32Ui.h"

class CDialogWindow;
class CNativeTemplate;

// What every native window of the front-end shares.
struct CNativeShared {
    HINSTANCE m_hInstance = nullptr;
    bool m_bWaitCursor = false;
    // The banner's title font: the pages' dialog font in bold, made by the
    // first page that paints and kept until the front-end goes.
    HFONT m_hTitleFont = nullptr;
};

// A dialog window of the system, made from an in-memory template and
// driven through one dialog procedure that hands its messages to the
// object. Destroying the object destroys the window.
class CNativeDialogBase {
public:
    explicit CNativeDialogBase(CNativeShared& shared) : m_shared(shared) {}
    virtual ~CNativeDialogBase();
    CNativeDialogBase(const CNativeDialogBase&) = delete;
    CNativeDialogBase& operator=(const CNativeDialogBase&) = delete;

    [[nodiscard]] HWND GetHwnd() const { return m_hwnd; }

protected:
    // False when the system could not make the window.
    bool CreateFrom(const CNativeTemplate& source, HWND hParent);
    // A message of the window; true when handled (the result, if the message
    // has one, set with SetResult).
    virtual bool OnMessage(UINT nMessage, WPARAM wParam, LPARAM lParam) = 0;
    void SetResult(LRESULT nResult) const;
    // The wait cursor over every window of ours while long work runs.
    bool ApplyWaitCursor() const;
    [[nodiscard]] CNativeShared& Shared() const { return m_shared; }

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT nMessage, WPARAM wParam, LPARAM lParam);

    CNativeShared& m_shared;
    HWND m_hwnd = nullptr;
};

// One of our windows (a wizard page or a modal dialog) shown with the
// system's controls. The layer's window holds the truth: changes from the
// layer are applied to the controls, and the user's clicks and typing go
// back to the layer as User* calls, which then report the new state.
class CNativeDialog : public CNativeDialogBase {
public:
    enum class EKind { Page, Dialog };

    CNativeDialog(CDialogWindow& window, CNativeShared& shared, EKind kind, HWND hParent);

    [[nodiscard]] CDialogWindow& GetWindow() const { return m_window; }
    void OnControlChanged(int nId, EControlChange change);
    // The focus to the layer's focused control, else the first control that
    // takes it; false when there is none.
    bool ApplyFocus();
    // The bottom of the white banner in the window's pixels (0: no banner).
    [[nodiscard]] int GetBannerBottom() const;

protected:
    bool OnMessage(UINT nMessage, WPARAM wParam, LPARAM lParam) override;

private:
    void ApplyAll();
    void ApplyText(HWND hControl, int nId);
    void ApplyState(HWND hControl, int nId);
    void ApplyProgress(HWND hControl, int nId);
    void FitToText(HWND hControl, EControlKind kind) const;
    void OnCommand(int nId, int nCode, HWND hControl);
    void EraseBanner(HDC hdc) const;
    void PaintBanner();
    [[nodiscard]] RECT BannerRect() const;

    CDialogWindow& m_window;
    EKind m_eKind;
    // The edit whose typing is being handed to the layer (0: none).
    int m_nInputId = 0;
};
