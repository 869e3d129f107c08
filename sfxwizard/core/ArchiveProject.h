#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "AesCipher.h"

// Every setting of the embedded archive project, the licence text and the
// password verification state. One global instance, theProject, is filled once
// by Load at start-up; afterwards only ArchiveKey and Cipher change (each
// password check replaces them).
class CArchiveProject {
public:
    // Reads PROJECT, LICENSE and (when PasswordProtected) PWDTEST from the
    // program's embedded resources. False when any required block is missing
    // or empty, or when anything else fails.
    bool Load();

    // True when the password is accepted. When PasswordProtected is set,
    // ArchiveKey and Cipher afterwards hold this password's key, accepted or not.
    bool VerifyPassword(const char* password);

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
};

extern CArchiveProject theProject;
