#pragma once

#include "ui/UiContext.h"

// Keeps pOwner on the context's modal stack for the scope's lifetime, so the
// stack is right again even when a handler throws through a modal run.
class CModalScope {
public:
    CModalScope(CUiContext& ui, const void* pOwner) : m_ui(ui), m_pOwner(pOwner) { m_ui.PushModal(m_pOwner); }
    ~CModalScope() { m_ui.PopModal(m_pOwner); }
    CModalScope(const CModalScope&) = delete;
    CModalScope& operator=(const CModalScope&) = delete;

private:
    CUiContext& m_ui;
    const void* m_pOwner;
};
