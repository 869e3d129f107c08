/*
 * Works out whether a control accepts user input from its style bits and the kind in its template.
 */
#include "ui/Control.h"

CControl::CControl(const CControlTemplate& source)
    : m_pTemplate(&source), m_strText(source.m_strText), m_nStyle(source.m_nStyle) {}

bool CControl::TakesInput() const {
    if (!IsVisible() || !IsEnabled()) {
        return false;
    }
    switch (GetKind()) {
    case EControlKind::PushButton:
    case EControlKind::CheckBox:
    case EControlKind::RadioButton:
        return true;
    case EControlKind::Edit:
        // An edit takes input unless it carries the ReadOnly style.
        return !HasStyle(ControlStyle::ReadOnly);
    default:
        return false;
    }
}
