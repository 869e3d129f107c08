#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TextException.h"
#include "resources/DialogTemplate.h"
#include "ui/Control.h"
#include "ui/DataExchange.h"
#include "ui/HandlerTable.h"
#include "ui/Rect.h"

class CWizardPage;

// A window instantiated from a dialog template: the base of wizard pages and
// modal dialogs. It holds the controls' live state, exchanges data with the
// fields of a derived class, and routes events to handlers by control id.
// Every change of a control reaches the front-end, so pages only say what
// happens; how it looks is the front-end's business.
//
// Operations on a control id that the window does not have (never in the
// template, or destroyed) do nothing and read as empty, unchecked, hidden.
class CDialogWindow {
public:
    // Throws CLogicError when there is no template nTemplateId.
    explicit CDialogWindow(int nTemplateId);
    virtual ~CDialogWindow();
    CDialogWindow(const CDialogWindow&) = delete;
    CDialogWindow& operator=(const CDialogWindow&) = delete;

    [[nodiscard]] const CDialogTemplate& GetTemplate() const { return *m_pTemplate; }
    [[nodiscard]] int GetTemplateId() const { return m_pTemplate->m_nId; }

    // ---- window life ----
    // Builds the controls from the template and runs OnInitDialog. The owner
    // (the sheet, or DoModal) calls it; a created window is not re-created.
    void Create();
    // Runs OnDestroy, drops the controls and any message posted to the window.
    void Destroy();
    [[nodiscard]] bool IsCreated() const { return m_bCreated; }

    // ---- controls ----
    [[nodiscard]] bool HasItem(int nId) const { return GetItem(nId) != nullptr; }
    [[nodiscard]] const CControl* GetItem(int nId) const;
    // Live controls in template (= tab) order.
    [[nodiscard]] std::span<const CControl> GetControls() const { return m_controls; }

    // Setting the text of an edit raises its change event, as typing does.
    void SetItemText(int nId, std::string_view text);
    [[nodiscard]] std::string GetItemText(int nId) const;
    void EnableItem(int nId, bool bEnable);
    void ShowItem(int nId, bool bShow);
    void CheckItem(int nId, bool bCheck);
    [[nodiscard]] bool IsItemChecked(int nId) const;
    void ModifyItemStyle(int nId, std::uint32_t nRemove, std::uint32_t nAdd);
    void SetItemFocus(int nId);
    [[nodiscard]] int GetFocusId() const { return m_nFocusId; } // 0: none
    void DestroyItem(int nId);
    // The radio buttons of the group that holds nId, in template order. A
    // group starts at a control with the Group style and runs up to the next.
    [[nodiscard]] std::vector<int> GetRadioGroup(int nId) const;
    void SetProgressRange(int nId, int nLower, int nUpper);
    void SetProgressPos(int nId, int nPos);
    // Asks the front-end to draw the window's pending changes now, for long
    // work that pumps messages only now and then.
    void UpdateNow();

    // ---- data exchange ----
    // Runs DoDataExchange in one direction. False when the validation failed;
    // the focus is then on the last control exchanged.
    bool UpdateData(bool bSaveAndValidate = true);

    // ---- message table ----
    // A command is a click on a button, check box or radio button (or a
    // command posted or sent by code); a change is an edit's text changing.
    void MapCommand(int nId, std::function<void()> handler);
    void MapChange(int nId, std::function<void()> handler);
    // Runs the command handler now (OnCommand when the id has none).
    void SendCommand(int nId);
    // Queues the command; it runs after the current handler has returned,
    // when the pump or a modal loop reaches it, in posting order.
    void PostCommand(int nId);

    // ---- window rectangle (front-end pixels, screen coordinates) ----
    // Empty until placed: the front-end then places the window itself.
    [[nodiscard]] const CRect& GetWindowRect() const { return m_rcWindow; }
    void MoveWindow(const CRect& rc);

    // ---- user input, delivered by front-ends ----
    // Each returns false and changes nothing when the input is not possible
    // now: the control is missing, hidden, disabled or of the wrong kind, or
    // the window does not take input (another modal window is on top).
    // A click: a check box toggles, a radio button checks itself and unchecks
    // the rest of its group, then the command event runs.
    bool UserClick(int nId);
    // Text typed into an edit (the whole new text); raises its change event.
    bool UserType(int nId, std::string_view text);
    // The close box or Escape on this window. Pages: false (the sheet takes
    // close requests); modal dialogs: Cancel.
    virtual bool UserClose();
    // The front-end reports where the user moved or sized the window, and
    // where the user moved the focus (Tab, a mouse click into an edit).
    // Neither is echoed back to the front-end.
    void UserMoved(const CRect& rc);
    bool UserFocus(int nId);
    [[nodiscard]] virtual bool AcceptsInput() const;
    // The window as a wizard page; nullptr for a dialog of its own.
    [[nodiscard]] virtual const CWizardPage* AsWizardPage() const { return nullptr; }

protected:
    // Loads the controls from the fields (UpdateData(false)); returns true.
    virtual bool OnInitDialog();
    virtual void OnDestroy() {}
    virtual void DoDataExchange(CDataExchange& dx);
    // A command without an entry in the message table.
    virtual void OnCommand(int nId);

    // Tells the front-end that the window itself (caption, rectangle) changed.
    void NotifyWindowChanged();

private:
    CControl* FindItem(int nId);
    void Notify(int nId, EControlChange change);
    void RaiseChange(int nId);
    void CheckRadioInGroup(int nId);
    void SetStyleBits(int nId, std::uint32_t nStyle, bool bSet);

    const CDialogTemplate* m_pTemplate;
    std::vector<CControl> m_controls;
    CHandlerTable m_commandHandlers;
    CHandlerTable m_changeHandlers;
    int m_nFocusId = 0;
    CRect m_rcWindow;
    bool m_bCreated = false;
};
