#pragma once

#include "wizard/PageBase.h"

// The licence page: shows the licence text and opens the way forward only
// while "I accept" is chosen. The choice lives in the radio buttons alone.
class CPageLic : public CPageBase {
public:
    CPageLic();

    bool OnSetActive() override;

    void OnAccept();
    void OnDecline();
    // Back by position, Next only while the licence is accepted.
    void UpdateWizardButtons();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;
};
