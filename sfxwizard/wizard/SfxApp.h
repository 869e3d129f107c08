#pragma once

#include <string>

// The application: loads the archive project, runs the wizard modally and
// lets the program end. It has no window of its own.
class CSfxApp {
public:
    // The name that captions message boxes until the project has been loaded:
    // the program file's name.
    CSfxApp();

    // The whole run of the program under the installed user-interface
    // context. Returns false, like an application that has nothing left to do
    // once it returns.
    bool InitInstance();

    // Start-up's load: the archive project (theProject), and the payload
    // compared with its digest, so that a damaged payload is refused before
    // any page and nothing of it is ever written. False on either failure,
    // which start-up reports with message 200.
    [[nodiscard]] static bool LoadArchive();

    [[nodiscard]] const std::string& GetAppName() const { return m_strAppName; }

    // The process exit status that tells a calling script how the run ended:
    // the wizard finished (0), the archive project could not be loaded (1),
    // or the wizard was cancelled (2).
    enum EExitCode : int { ExitFinished = 0, ExitProjectNotLoaded = 1, ExitCancelled = 2 };
    [[nodiscard]] int GetExitCode() const { return m_nExitCode; }

private:
    std::string m_strAppName;
    int m_nExitCode = ExitCancelled;
};
