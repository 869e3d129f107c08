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

    // The auto-run file (as written in the project, '\' separators allowed)
    // joined to the target directory; empty when the result would not fit a
    // path.
    [[nodiscard]] static std::string CombineAutoRunPath(const std::string& strTargetDir,
                                                        std::string strAutoRunFile);

protected:
    bool OnInitDialog() override;
};
