#pragma once

#include <cstdint>
#include <string>

#include "wizard/PageBase.h"

// The target directory page: where the archive goes and whether existing
// files are overwritten. Next leaves it only with the absolute path of an
// existing directory (created after a question), which the run and finish
// pages then read from m_strTargetDir.
class CPageDir : public CPageBase {
public:
    CPageDir();

    // "976.000 kB  (1 000 000  bytes)": whole kB, then MB or GB, with three
    // decimals and the exact count in groups of three digits; "Unknown" for
    // 0. A size under 1 kB shows its fraction: "0.797 kB  (816  bytes)".
    [[nodiscard]] static std::string FormatSize(std::int64_t nBytes);

    // Shows the free space of the typed directory's volume and the verdict
    // against RequiredSpace. False only when both are known and the free
    // space is not larger than the required space.
    bool CheckSpace();

    bool OnSetActive() override;

    // Brings the space display and the wizard buttons up to date.
    void OnChangeTargetDir();
    void OnBrowse();

    std::string m_strTargetDir;
    std::int32_t m_bOverwrite = 0;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;

private:
    // The checks of Next, in order; each failure has told the user why.
    [[nodiscard]] bool ValidateTargetDir();
};
