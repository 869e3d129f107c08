/*
 * Defines the global project and its Load. Load reads the PROJECT resource field by field, then
 * adjusts the target directory, the licence path and the title. It loads the licence text and
 * normalises its line endings. Only for protected archives does it then load either the PROTECTION
 * block or the legacy PWDTEST words. A missing resource or any exception makes Load return false,
 * leaving the fields read so far set.
 */
#include "ArchiveProject.h"

#include <algorithm>

#include "FileResource.h"
#include "Paths.h"
#include "ProjectReader.h"
#include "StringHelpers.h"
#include "TargetPaths.h"

CArchiveProject theProject;

namespace {
// The title when the project names none (string 502 of the string table).
constexpr const char* kDefaultWindowTitle = "Corvadex";
}  // namespace

bool CArchiveProject::Load() {
    try {
        CMemoryFile file;
        if (!LoadFileResource(file, "PROJECT")) {
            return false;
        }
        {
            CProjectReader reader(file);
            reader.GetInt("MRVPackVersion", MRVPackVersion);
            reader.GetString("WndTitle", WndTitle);
            reader.GetInt64("RequiredSpace", RequiredSpace);
            reader.GetInt("PasswordProtected", PasswordProtected);
            reader.GetString("TargetDir", TargetDir);
            reader.GetInt("TargetDirForced", TargetDirForced);
            reader.GetInt("AutoRun", AutoRun);
            reader.GetString("AutoRunFile", AutoRunFile);
            reader.GetString("AutoRunTitle", AutoRunTitle);
            reader.GetInt("AutoRunForced", AutoRunForced);
            reader.GetInt("AutoRunHidden", AutoRunHidden);
            reader.GetInt("DeployLicenseFile", DeployLicenseFile);
            reader.GetString("DeployLicensePath", DeployLicensePath);
        }
        file.Detach();

        // A target directory that ExpandTargetDir refuses is no longer treated as forced.
        if (!ExpandTargetDir(TargetDir)) {
            TargetDirForced = 0;
        }
        // Projects written on Windows separate path levels with '\'.
        // AutoRunFile stays as written: the finish page shows it that way and
        // converts it only to open it.
        NormalizeProjectPath(DeployLicensePath);
        if (WndTitle.empty()) {
            WndTitle = kDefaultWindowTitle;
        }

        CMemoryFile license;
        if (!LoadFileResource(license, "LICENSE")) {
            return false;
        }
        const auto licenseBytes = license.GetBytes();
        // The licence text ends at the first zero byte, or at the end of the resource if it has
        // none.
        const auto textEnd = std::find(licenseBytes.begin(), licenseBytes.end(), std::uint8_t{0});
        LicenseText.assign(licenseBytes.begin(), textEnd);
        // Converting to LF first and then to CRLF turns any mix into CRLF without doubling:
        // "a\r\nb\n" becomes "a\nb\n", then "a\r\nb\r\n".
        ReplaceAll(LicenseText, "\r\n", "\n");
        ReplaceAll(LicenseText, "\n", "\r\n");

        if (PasswordProtected != 0) {
            CMemoryFile block;
            // With a PROTECTION block present, the result depends only on whether it decodes, and
            // PWDTEST is never read.
            if (LoadFileResource(block, kProtectionBlock)) {
                Protection = CPayloadProtection::Decode(block.GetBytes());
                return Protection.has_value();
            }
            if (!LoadFileResource(block, "PWDTEST")) {
                return false;
            }
            const auto bytes = block.GetBytes();
            // Each little-endian word takes four bytes, and bytes past the last multiple of four
            // are ignored: 10 bytes give 2 words.
            PwdTest.assign(bytes.size() / 4, 0);
            for (std::size_t i = 0; i < PwdTest.size(); ++i) {
                const std::uint8_t* word = bytes.data() + 4 * i;
                PwdTest[i] = static_cast<std::uint32_t>(word[0]) | static_cast<std::uint32_t>(word[1]) << 8 |
                             static_cast<std::uint32_t>(word[2]) << 16 | static_cast<std::uint32_t>(word[3]) << 24;
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}
