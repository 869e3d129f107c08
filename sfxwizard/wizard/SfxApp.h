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

    [[nodiscard]] const std::string& GetAppName() const { return m_strAppName; }

private:
    std::string m_strAppName;
};
