#pragma once

#include <string>

#include "wizard/PageBase.h"

// The finish page: the archive is extracted. It may offer to open the
// auto-run file or folder of the extracted tree, and it can only be left
// with Finish.
class CPageFin : public CPageBase {
public:
    CPageFin();

    bool OnSetActive() override;
    bool OnWizardFinish() override;
    // Refuses with a beep: the only way out is Finish.
    bool CanClose() override;

    // Opens AutoRunFile under the chosen target directory, or tells the user
    // that it could not (message 208).
    void OpenAutoRun();
    // Unchecks the auto-run offer unless the archive forces it: for a Finish
    // that no user chose.
    void DeclineOptionalAutoRun();

protected:
    bool OnInitDialog() override;
};
