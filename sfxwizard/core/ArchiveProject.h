#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "AesCipher.h"
#include "PayloadProtection.h"
#include "PayloadView.h"

// Every setting of the embedded archive project, the licence text and the
// password verification state. One global instance, theProject, is filled once
// by Load at start-up; afterwards only ArchiveKey and Cipher change (each
// password check replaces them).
class CArchiveProject {
public:
    // Reads PROJECT, LICENSE and, when PasswordProtected, either PROTECTION
    // (the authenticated format) or PWDTEST (the legacy one) from the
    // program's embedded resources. False when any required block is missing
    // or empty, or when anything else fails.
    bool Load();

    // True when the password is accepted. The legacy format: ArchiveKey
    // and Cipher afterwards hold this password's key, accepted or not. The
    // authenticated format: the password is accepted when the payload's tag
    // under its key matches (which reads the whole payload, after a key
    // derivation that is slow on purpose); ArchiveKey then holds the
    // payload's AES-256 key, and is empty after a refusal.
    bool VerifyPassword(const char* password);

    // The plain payload over its stored bytes: the bytes themselves, or a
    // view that decrypts them with the accepted password's key.
    [[nodiscard]] CPayloadView PayloadView(std::span<const std::uint8_t> stored) const;

    std::int32_t MRVPackVersion = 0;
    std::string WndTitle;
    std::int64_t RequiredSpace = 0;
    std::int32_t PasswordProtected = 0;
    std::string TargetDir;
    std::int32_t TargetDirForced = 0;
    std::int32_t AutoRun = 0;
    std::string AutoRunFile;
    std::string AutoRunTitle;
    std::int32_t AutoRunForced = 0;
    std::int32_t AutoRunHidden = 0;
    std::int32_t DeployLicenseFile = 0;
    std::string DeployLicensePath;
    std::string LicenseText;
    std::vector<std::uint8_t> ArchiveKey;
    CAesCipher Cipher;
    std::vector<std::uint32_t> PwdTest;
    // The PROTECTION block of an archive in the authenticated format.
    std::optional<CPayloadProtection> Protection;
};

extern CArchiveProject theProject;
