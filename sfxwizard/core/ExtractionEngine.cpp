#include "ExtractionEngine.h"

#include <algorithm>
#include <exception>

#include "ArchiveKey.h"
#include "ArchiveProject.h"
#include "EntryRules.h"
#include "EntryWriter.h"
#include "ExtractionError.h"
#include "ExtractionPaths.h"
#include "FileResource.h"
#include "FileSystem.h"
#include "Paths.h"
#include "TargetPaths.h"
#include "ZipReader.h"
#include "resources/ResourceIds.h"
#include "resources/StringTable.h"

namespace {

constexpr std::size_t kArchiveKeyLength = 16;

// Decrypts the private copy of a protected payload in place.
void DecryptPrivateCopy(std::vector<std::uint8_t>& payload) {
    if (theProject.ArchiveKey.size() != kArchiveKeyLength) {
        throw CExtractionError("no archive key: the password was never checked");
    }
    DecryptPayload(payload.data(), payload.size());
}

}  // namespace

// The state of one run, discarded when the run ends. Execute performs the
// run's steps from loading the payload to the end of the entry loop; any
// failure in them is raised and caught once, in CExtractionEngine::Run.
class CExtractionEngine::CRun {
public:
    CRun(CExtractionEngine& engine, const std::string& targetDir, bool overwriteExisting)
        : m_engine(engine), m_strTargetDir(targetDir), m_bOverwriteAll(overwriteExisting) {}

    // False when the run stopped early (an abort, a refused entry).
    bool Execute();

    [[nodiscard]] std::string FinalMessage() const {
        return !m_strErrorText.empty() ? m_strErrorText
                                       : FormatResourceString(IDS_ERR_EXTRACT, LowerCaseAscii(m_strStatusText));
    }

private:
    void LoadPayload();
    void DecryptPayloadOnce();
    void DeployLicense();
    void ExtractEntry(const CZipReader& reader, std::uint64_t index, std::uint64_t count);
    void ExtractFile(const CZipReader& reader, std::uint64_t index, const CZipEntryInfo& info,
                     const std::string& linkTarget, const std::string& destination);
    // Removes what is at the destination, asking whether to retry when it
    // cannot be removed. True when the entry is to be extracted.
    bool RemoveExisting(const std::string& destination, const std::string& name);
    void ShowStatus(std::string text, std::uint64_t index, std::uint64_t count);
    void Abort() {
        m_strErrorText = GetResourceString(IDS_ERR_ABORTED);
        m_bOk = false;
    }

    CExtractionEngine& m_engine;
    CExtractionHost& Host() { return m_engine.m_host; }

    std::string m_strTargetDir;
    bool m_bOverwriteAll;
    bool m_bSkipAll = false;
    bool m_bOk = true;
    std::string m_strStatusText;
    std::string m_strErrorText;
};

bool CExtractionEngine::CRun::Execute() {
    if (!m_engine.m_payloadFile.IsAttached()) {
        LoadPayload();
    }
    if (theProject.PasswordProtected != 0 && !m_engine.m_bDecrypted) {
        DecryptPayloadOnce();
    }

    CZipReader reader;
    reader.Open(m_engine.Payload());
    DeployLicense();

    const std::uint64_t count = reader.GetCount();
    for (std::uint64_t i = 0; m_bOk && i < count; ++i) {
        if (m_engine.m_bAbortRequested) {
            Abort();
            continue;
        }
        ExtractEntry(reader, i, count);
    }
    reader.Close();
    return m_bOk;
}

void CExtractionEngine::CRun::LoadPayload() {
    ShowStatus(std::string(GetResourceString(IDS_STATUS_READING)), 0, 1);
    if (!LoadFileResource(m_engine.m_payloadFile, "ARCHIVE")) {
        throw CExtractionError("the program carries no archive");
    }
}

void CExtractionEngine::CRun::DecryptPayloadOnce() {
    ShowStatus(std::string(GetResourceString(IDS_STATUS_DECRYPTING)), 0, 1);
    // The mapped resource is read-only: decrypt a copy that the engine keeps.
    const std::span<const std::uint8_t> stored = m_engine.m_payloadFile.GetBytes();
    m_engine.m_decryptedPayload.assign(stored.begin(), stored.end());
    DecryptPrivateCopy(m_engine.m_decryptedPayload);
    m_engine.m_bDecrypted = true;
}

void CExtractionEngine::CRun::DeployLicense() {
    if (theProject.DeployLicenseFile == 0) {
        return;
    }
    const std::string relative = LicenseRelativePath(theProject.DeployLicensePath);
    if (HasLinkedParent(m_strTargetDir, relative)) {
        throw CExtractionError("the licence's folder is a symbolic link");
    }
    const std::string path = JoinTargetPath(m_strTargetDir, relative);
    CreateDirectoryPath(path);
    WriteTextFile(path, theProject.LicenseText);
}

void CExtractionEngine::CRun::ExtractEntry(const CZipReader& reader, std::uint64_t index, std::uint64_t count) {
    CZipEntryInfo info;
    if (!reader.GetEntryInfo(index, info)) {
        return;
    }
    const std::string relative = RelativeEntryPath(info.m_strName);
    const std::string destination = JoinTargetPath(m_strTargetDir, relative);
    if (info.m_bDirectory) {
        ShowStatus(FormatResourceString(IDS_STATUS_CREATE_DIR, destination), index, count);
    } else {
        ShowStatus(FormatResourceString(IDS_STATUS_EXTRACTING, info.m_strName), index, count);
    }

    // Refused before anything is created or removed for the entry: what
    // the entry rules refuse, a path the system cannot take, a way through
    // a link.
    if (IsRefusedByExtraction(CheckEntry(info)) || destination.size() >= kMaxPath ||
        HasLinkedParent(m_strTargetDir, relative)) {
        m_bOk = false;
        return;
    }
    std::string linkTarget;
    if (info.m_bSymlink) {
        linkTarget = reader.ReadSymlinkTarget(index);
        if (CheckLinkTarget(relative, linkTarget) != EEntryFault::None) {
            m_bOk = false;
            return;
        }
    }

    CreateDirectoryPath(destination);
    IFileSystem& fileSystem = GetFileSystem();
    if (info.m_bDirectory) {
        fileSystem.CreateDirectory(destination);
        if (fileSystem.GetPathKind(destination) != EPathKind::Directory) {
            m_bOk = false;
        }
        Host().PumpMessages();
        return;
    }

    if (fileSystem.GetPathKind(destination) != EPathKind::None) {
        if (m_bSkipAll) {
            return;
        }
        if (!m_bOverwriteAll) {
            switch (Host().AskOverwrite(FormatResourceString(IDS_ASK_OVERWRITE, info.m_strName))) {
            case CExtractionHost::AnswerYes:
                break;
            case CExtractionHost::AnswerYesToAll:
                m_bOverwriteAll = true;
                break;
            case CExtractionHost::AnswerSkipAll:
                m_bSkipAll = true;
                return;
            case CExtractionHost::AnswerCancel:
                Abort();
                return;
            default:  // Skip, or the question could not be shown
                return;
            }
        }
        if (!RemoveExisting(destination, info.m_strName)) {
            return;
        }
    }
    ExtractFile(reader, index, info, linkTarget, destination);
    Host().PumpMessages();
}

void CExtractionEngine::CRun::ExtractFile(const CZipReader& reader, std::uint64_t index, const CZipEntryInfo& info,
                                          const std::string& linkTarget, const std::string& destination) {
    if (info.m_bSymlink) {
        CreateLinkEntry(linkTarget, destination);
    } else {
        WriteFileEntry(reader, index, info, destination);
    }
}

bool CExtractionEngine::CRun::RemoveExisting(const std::string& destination, const std::string& name) {
    IFileSystem& fileSystem = GetFileSystem();
    for (;;) {
        // Deleting needs no write permission on the file itself, and a link
        // is deleted, not what it points to. A directory stays.
        fileSystem.RemoveFile(destination);
        if (fileSystem.GetPathKind(destination) == EPathKind::None) {
            return true;
        }
        const int answer = Host().AskRetry(FormatResourceString(IDS_ASK_CONTINUE, name));
        if (answer == CExtractionHost::AnswerRetry) {
            continue;
        }
        if (answer == CExtractionHost::AnswerAbort) {
            Abort();
        }
        return false;
    }
}

void CExtractionEngine::CRun::ShowStatus(std::string text, std::uint64_t index, std::uint64_t count) {
    // A progress bar of 16 bits: larger archives move it in steps of
    // several entries.
    const std::uint64_t step = count <= CExtractionHost::MaxStatusCount
                                   ? 1
                                   : (count + CExtractionHost::MaxStatusCount - 1) / CExtractionHost::MaxStatusCount;
    m_strStatusText = std::move(text);
    Host().ShowStatus(m_strStatusText, static_cast<std::uint32_t>(index / step),
                      static_cast<std::uint32_t>((count + step - 1) / step));
}

CExtractionEngine::CExtractionEngine(CExtractionHost& host) : m_host(host) {}

CExtractionEngine::~CExtractionEngine() = default;

std::span<const std::uint8_t> CExtractionEngine::Payload() const {
    return m_bDecrypted ? std::span<const std::uint8_t>(m_decryptedPayload) : m_payloadFile.GetBytes();
}

void CExtractionEngine::Run(const std::string& targetDir, bool overwriteExisting) {
    m_host.BeginRun();
    m_host.PumpMessages();
    m_bAbortRequested = false;
    m_bRunning = true;

    CRun run(*this, targetDir, overwriteExisting);
    bool ok = false;
    try {
        ok = run.Execute();
    } catch (const std::exception&) {
        // A missing payload, a malformed archive or entry, a file error, no
        // memory: the run ends here, and message 206 names the last status.
        ok = false;
    }

    if (ok) {
        m_host.EndRun(true);
        return;
    }
    m_host.ShowError(run.FinalMessage());
    m_bRunning = false;
    m_host.EndRun(false);
}
