#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/CommandLineOptions.h"
#include "ui/FrontEnd.h"

// What the stub does with its arguments, the same on every system: no
// arguments (or an archive that refuses the command line) runs the wizard;
// otherwise the command line is parsed and carried out. The parts that
// differ by system come in as the runners and the help.
struct CStubRunners {
    // The front-end of the wizard; bConsoleOnly for --console. nullptr when
    // there is none of that kind here (it has said why on standard error).
    std::function<std::unique_ptr<CFrontEnd>(bool bConsoleOnly)> m_createFrontEnd;
    // --list, --check, --show-licence or an installation.
    std::function<int(const CCommandLineOptions& options, const std::string& strProgram)> m_runCommandLine;
    // The --help text of this system, for the program's name.
    std::string (*m_help)(const std::string& strProgram) = nullptr;
};

[[nodiscard]] int RunStub(const std::vector<std::string>& args, const CStubRunners& runners);
