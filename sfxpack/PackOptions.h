#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "PackProgress.h"
#include "SecureZero.h"

// Text that must not outlive its use: wiped when it goes out of scope.
class CSecretText {
public:
    CSecretText() = default;
    CSecretText(const CSecretText&) = delete;
    CSecretText& operator=(const CSecretText&) = delete;
    ~CSecretText() { Wipe(); }

    void Assign(const char* text, std::size_t length) {
        Wipe();
        m_strText.reserve(length + 1);  // one allocation, so no stale copy is left behind
        m_strText.assign(text, length);
    }
    void Wipe() {
        SecureZero(m_strText.data(), m_strText.size());
        m_strText.clear();
    }
    [[nodiscard]] const std::string& Get() const { return m_strText; }

private:
    std::string m_strText;
};

// Everything the command line asks for. Optional texts are written into the
// archive project only when given.
struct CPackOptions {
    std::string m_strOutput;
    std::string m_strSource;
    std::optional<std::string> m_strStub;
    bool m_bWindows = false;  // the stub is the Windows one (sfxwizard.exe)
    bool m_bElevate = false;  // a Windows archive that asks to run as an administrator

    std::optional<std::string> m_strTitle;
    std::optional<std::string> m_strTargetDir;
    bool m_bTargetDirForced = false;
    std::optional<std::string> m_strLicenceFile;
    std::optional<std::string> m_strDeployLicencePath;
    std::optional<std::string> m_strAutoRunFile;
    std::optional<std::string> m_strAutoRunTitle;
    bool m_bAutoRunForced = false;
    bool m_bAutoRunHidden = false;
    // The archive's stub ignores its command line: the wizard only.
    bool m_bNoCommandLine = false;
    std::optional<std::int64_t> m_nRequiredSpace;

    // At most one of the two: the password itself (from --password) or the
    // file to read its first line from (--password-file, "-" for stdin).
    CSecretText m_password;
    bool m_bPassword = false;
    std::optional<std::string> m_strPasswordFile;
    // The legacy format (AES-128, the key from the password's first
    // characters) instead of the authenticated one.
    bool m_bLegacyProtection = false;

    // How the payload is made and what the user sees of it.
    int m_nLevel = 6;  // deflate level, 0 (store) to 9
    bool m_bDereference = false;
    EPackVerbosity m_eVerbosity = EPackVerbosity::Normal;

    // --raw NAME=FILE, in command-line order: (block name, file).
    std::vector<std::pair<std::string, std::string>> m_rawBlocks;
};
