#pragma once

#include <cstdint>
#include <string>

#include "ExtractionEngine.h"
#include "ExtractionHost.h"
#include "ui/DataExchange.h"
#include "wizard/PageBase.h"

// The run page: every activation starts an extraction run; a failed run
// offers Restart. It owns the engine and is the engine's user interface.
// While a run is under way a request to close the wizard only asks the run
// to stop.
class CPageRun : public CPageBase, public CExtractionHost {
public:
    CPageRun();

    bool OnSetActive() override;
    bool CanClose() override;

    // Starts a run with the target directory page's choices.
    void OnRestart();
    // From BeginRun to EndRun.
    [[nodiscard]] bool IsRunInProgress() const { return m_bInRun; }
    void OnAbort();

    // ---- CExtractionHost ----
    void BeginRun() override;
    void PumpMessages() override;
    void ShowStatus(const std::string& text, std::uint32_t index, std::uint32_t count) override;
    int AskOverwrite(const std::string& text) override;
    int AskRetry(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void EndRun(bool succeeded) override;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;

private:
    CExtractionEngine m_engine{*this};
    CProgressCtrl m_progress;
    // From BeginRun to EndRun: the buttons are disabled and a close request
    // only stops the run.
    bool m_bInRun = false;
};
