// sfxpack: writes self-extracting archives for the sfxwizard stub. See
// docs/sfxpack.md or `sfxpack --help`.
#include <cstdio>
#include <exception>
#include <new>

#include "CommandLine.h"
#include "PackErrors.h"
#include "Packer.h"

int main(int argc, char** argv) {
    try {
        CPackOptions options;
        // ParseCommandLine fills `options`; help and version exit with 0 and pack nothing.
        switch (ParseCommandLine(argc, argv, options)) {
        case ECommand::ShowHelp:
            std::fputs(HelpText, stdout);
            return 0;
        case ECommand::ShowVersion:
            std::puts("sfxpack " SFXPACK_VERSION);
            return 0;
        case ECommand::Pack:
            break;
        }
        // Only a warning; packing still proceeds.
        if (options.m_bPassword) {
            std::fprintf(stderr,
                         "sfxpack: warning: --password is visible to other users in the process list; "
                         "prefer --password-file\n");
        }
        Pack(options);
        return 0;
    } catch (const CUsageError& error) {
        std::fprintf(stderr, "sfxpack: %s\nTry 'sfxpack --help' for more information.\n", error.what());
        return 2;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "sfxpack: out of memory\n");
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sfxpack: %s\n", error.what());
        return 1;
    }
}
