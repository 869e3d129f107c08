#include "ExtractionEngine.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "ArchiveProject.h"
#include "DecodeAhead.h"
#include "EntryRules.h"
#include "EntryWriter.h"
#include "ExtractionError.h"
#include "ExtractionPaths.h"
#include "FileResource.h"
#include "FileSystem.h"
#include "Paths.h"
#include "RunCreations.h"
#include "StringHashSet.h"
#include "StringHelpers.h"
#include "ZipReader.h"
#include "resources/ResourceIds.h"
#include "resources/StringTable.h"

namespace {

// Inside a long entry the user interface is kept alive after every this
// many bytes written; the decryption pumps after each of its slices.
constexpr std::uint64_t kPumpInterval = std::uint64_t{4} << 20;

// The mode of a folder whose mode the archive does not store, before the
// process's file creation mask takes its bits away.
constexpr std::uint32_t kDefaultFolderMode = 0777;

// Why an entry cannot be extracted: the earlier thing of this run that its
// name reaches on this target, under another name.
std::string DescribeCollision(const CRunCreation& earlier, const std::string& name) {
    return Concat({"'", earlier.m_strName, "' and '", name, "' are the same ", earlier.m_bFolder ? "folder" : "file",
                   " on this target"});
}

// The names that the target system holds as written.
constexpr ETargetNames kTargetNames = kWindowsFileNames ? ETargetNames::Windows : ETargetNames::Posix;

// Raised when an abort request is seen inside an entry or the decryption;
// the run then ends with message 207. Not a std::exception, so that no
// handler of failures takes it for one.
struct CRunAborted {};

}  // namespace

// The state of one run, discarded when the run ends. Execute performs the
// run's steps from loading the payload to the end of the entry loop; any
// failure or abort in them is raised and caught once, in Execute.
class CExtractionEngine::CRun {
public:
    CRun(CExtractionEngine& engine, const std::string& targetDir, bool overwriteExisting)
        : m_engine(engine),
          m_status(engine.m_host, engine.m_clock),
          m_strTargetDir(targetDir),
          m_bOverwriteAll(overwriteExisting) {}

    // False when the run stopped early (an abort, a refused entry, a
    // failure). Directory modes are set at the end in every case.
    bool Execute();

    // The status that is still waiting, drawn before the run's outcome.
    void DrawLastStatus() { m_status.Draw(true); }

    // Message 207 after an abort; else message 206 with the last status,
    // lower-cased, and the reason when one is known, as it is.
    [[nodiscard]] std::string FinalMessage() const {
        if (!m_strErrorText.empty()) {
            return m_strErrorText;
        }
        std::string insert = LowerCaseAscii(m_strStatusText);
        if (!m_strReason.empty()) {
            insert.append(": ").append(m_strReason);
        }
        return FormatResourceString(IDS_ERR_EXTRACT, insert);
    }

private:
    // A folder that this run created, and the mode that it gets at the end.
    struct CFolderMode {
        std::string m_strRelative;
        std::uint32_t m_nMode;
    };

    void ExecuteSteps();
    void LoadPayload();
    void DecryptPayloadOnce();
    void DeployLicense();
    void ExtractEntry(const CZipReader& reader, CDecodeAhead& decoder, std::uint64_t index, std::uint64_t count);
    void CreateDirectoryEntry(const CZipReader& reader, const std::string& relative, const CZipEntryInfo& info);
    void ExtractFile(CDecodeAhead& decoder, std::uint64_t index, const CZipEntryInfo& info,
                     const std::string& linkTarget, const std::string& relative, std::unique_ptr<IWritableFile> file);
    // Creates the folders of `folder` and notes those that this run made.
    // False, the run failed, when one cannot be made, with the reason when
    // it is something that this run made under another name.
    bool CreateFolders(const CZipReader& reader, const std::string& folder);
    // Notes the folders of `folder` (a canonical path) that this run made,
    // each once, to receive the mode `mode` at the end.
    void NoteFolders(const std::string& folder, std::uint32_t mode);
    // Whether `identity`, found at `relative` in the way of the entry
    // `name`, is something that this run made under another name: the run
    // then fails, with both names as its reason.
    bool IsCollision(const CZipReader& reader, const CFileIdentity& identity, const std::string& relative,
                     const std::string& name);
    // Removes what is at the destination, asking whether to retry when it
    // cannot be removed. True when the entry is to be extracted.
    bool RemoveExisting(const std::string& relative, const std::string& name);
    void ApplyDirectoryModes();
    void PumpMessages() {
        m_nBytesSincePump = 0;
        m_status.Draw(false);
        Host().PumpMessages();
    }
    // Pumps within a long entry; an abort request stops the entry there.
    void PumpAndCheckAbort() {
        PumpMessages();
        if (m_engine.m_bAbortRequested) {
            throw CRunAborted();
        }
    }
    // 0 bytes: a large entry is being decoded straight into its file, whose
    // writer says so every few milliseconds.
    void CountWritten(std::size_t bytes) {
        m_nBytesSincePump += bytes;
        if (bytes == 0 || m_nBytesSincePump >= kPumpInterval) {
            PumpAndCheckAbort();
        }
    }
    void ShowStatus(std::string text, std::uint64_t index, std::uint64_t count);
    void Abort() {
        m_strErrorText = GetResourceString(IDS_ERR_ABORTED);
        m_bOk = false;
    }
    void Fail(std::string reason) {
        m_strReason = std::move(reason);
        m_bOk = false;
    }
    // Ends the run on the entry announced last, which it refuses because
    // of `fault` before anything is created for it.
    void Refuse(EEntryFault fault) { Fail(std::string("it ") + DescribeEntryFault(fault)); }

    CExtractionEngine& m_engine;
    CExtractionHost& Host() { return m_engine.m_host; }
    CStatusThrottle m_status;

    std::string m_strTargetDir;
    bool m_bOverwriteAll;
    bool m_bSkipAll = false;
    bool m_bOk = true;
    std::string m_strStatusText;
    std::string m_strErrorText;
    // Why the run failed, in words that follow the status, when known.
    std::string m_strReason;
    std::unique_ptr<ITargetDirectory> m_pTarget;
    CRunCreations m_creations;
    std::vector<CFolderMode> m_folderModes;
    // The folders whose creation by this run was looked at, by canonical
    // path, and the last one: the entries of one folder look once.
    CStringHashSet m_noted;
    std::string m_strLastFolder;
    bool m_bLastFolderNoted = false;
    std::uint64_t m_nBytesSincePump = 0;
};

bool CExtractionEngine::CRun::Execute() {
    try {
        ExecuteSteps();
    } catch (const CRunAborted&) {
        Abort();
    } catch (const CExtractionError& error) {
        // A file that cannot be written, with the system's reason.
        Fail(error.Reason());
    } catch (const CZipException&) {
        // The archive itself is faulty (its structure, an entry's data).
        m_engine.m_bDamageFound = true;
        m_bOk = false;
    } catch (const std::exception&) {
        // A missing payload, a malformed archive or entry, a file error, no
        // memory: the run ends here, and message 206 names the last status.
        m_bOk = false;
    }
    try {
        ApplyDirectoryModes();
    } catch (const std::exception&) {
        // Out of memory while setting modes, which never fail the run.
    }
    return m_bOk;
}

void CExtractionEngine::CRun::ExecuteSteps() {
    // A close request in the run's first pump stops it before anything is
    // read, also a run that would fail early.
    if (m_engine.m_bAbortRequested) {
        throw CRunAborted();
    }
    if (!m_engine.m_payloadFile.IsAttached()) {
        LoadPayload();
    }
    if (theProject.PasswordProtected != 0 && !m_engine.m_bDecrypted) {
        DecryptPayloadOnce();
    }

    CZipReader reader;
    reader.Open(m_engine.Payload());
    m_pTarget = GetFileSystem().OpenTargetDirectory(m_strTargetDir);
    if (!m_pTarget) {
        throw CExtractionError("cannot open the target directory");
    }
    DeployLicense();

    const std::uint64_t count = reader.GetCount();
    {
        // Inflates the next small entries on the other processor while
        // this thread writes, asks and pumps; stopped before the reader
        // closes, also when the loop ends early or throws.
        CDecodeAhead decoder(reader);
        for (std::uint64_t i = 0; m_bOk && i < count; ++i) {
            if (m_engine.m_bAbortRequested) {
                Abort();
                continue;
            }
            ExtractEntry(reader, decoder, i, count);
        }
    }
    reader.Close();
}

void CExtractionEngine::CRun::LoadPayload() {
    ShowStatus(std::string(GetResourceString(IDS_STATUS_READING)), 0, 1);
    if (!LoadFileResource(m_engine.m_payloadFile, "ARCHIVE")) {
        throw CExtractionError("the program carries no archive");
    }
}

void CExtractionEngine::CRun::DecryptPayloadOnce() {
    ShowStatus(std::string(GetResourceString(IDS_STATUS_DECRYPTING)), 0, 1);
    if (theProject.ArchiveKey.empty()) {
        throw CExtractionError("no archive key: the password was never checked");
    }
    // The mapped resource is read-only and is never copied: the ZIP reader
    // reads through a view that decrypts each piece as it is read.
    m_engine.m_decryptingView = theProject.PayloadView(m_engine.m_payloadFile.GetBytes());
    m_engine.m_bDecrypted = true;
}

void CExtractionEngine::CRun::DeployLicense() {
    if (theProject.DeployLicenseFile == 0) {
        return;
    }
    const std::string relative = LicenseRelativePath(theProject.DeployLicensePath);
    // No status is shown for the copy, but message 206 names it should it
    // fail, rather than the step before it.
    m_strStatusText = FormatResourceString(IDS_STATUS_EXTRACTING, relative);
    const std::string folder = ParentPath(relative);
    if (!m_pTarget->CreateFolders(folder)) {
        throw CExtractionError("the licence's folder cannot be created or is a symbolic link",
                               m_pTarget->FailureReason());
    }
    NoteFolders(CanonicalRelativePath(folder), kDefaultFolderMode & ~m_pTarget->CreationMask());
    ReplaceTextFile(*m_pTarget, relative, theProject.LicenseText);
}

void CExtractionEngine::CRun::ExtractEntry(const CZipReader& reader, CDecodeAhead& decoder, std::uint64_t index,
                                           std::uint64_t count) {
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
    // the entry rules refuse (a name that the system would cut short, read
    // otherwise or that climbs out, among others), a path the system cannot
    // take.
    if (const EEntryFault fault = CheckEntry(info, kTargetNames); IsRefusedByExtraction(fault)) {
        Refuse(fault);
        return;
    }
    if (SystemPathLength(destination) >= kMaxTargetPath) {
        Fail(Concat({"its path is longer than the ", std::to_string(kMaxTargetPath - 1),
                     " characters that the system takes"}));
        return;
    }
    std::string linkTarget;
    if (info.m_bSymlink) {
        linkTarget = reader.ReadSymlinkTarget(index);
        if (const EEntryFault fault = CheckLinkTarget(relative, linkTarget); fault != EEntryFault::None) {
            Refuse(fault);
            return;
        }
    }

    if (info.m_bDirectory) {
        CreateDirectoryEntry(reader, relative, info);
        PumpMessages();
        return;
    }
    CRunTotals& totals = m_engine.m_totals;
    // A folder on the way that is a file or a symbolic link (whatever it
    // points to) fails the entry: nothing is written through a link.
    if (!CreateFolders(reader, ParentPath(relative))) {
        return;
    }
    // Most files are new: creating the file exclusively is the existence
    // check, and only when that fails is the name looked at (whatever the
    // platform reports, something there means the overwrite policy, as
    // before; nothing there means the creation itself failed). What this
    // run made under another name is never replaced: the run fails.
    std::unique_ptr<IWritableFile> file;
    if (!info.m_bSymlink) {
        file = m_pTarget->CreateFile(relative);
    }
    std::optional<CFileIdentity> existing;
    bool occupied = false;
    if (!file) {
        existing = m_pTarget->GetIdentity(relative);
        // What has no identity to give (a device on Windows) is there all the same.
        occupied = existing.has_value() || m_pTarget->GetPathKind(relative) != EPathKind::None;
    }
    if (occupied) {
        if (existing && IsCollision(reader, *existing, relative, info.m_strName)) {
            return;
        }
        if (m_bSkipAll) {
            ++totals.m_nKept;
            return;
        }
        if (!m_bOverwriteAll) {
            m_status.Draw(true);
            switch (Host().AskOverwrite(FormatResourceString(IDS_ASK_OVERWRITE, info.m_strName))) {
            case CExtractionHost::AnswerYes:
                break;
            case CExtractionHost::AnswerYesToAll:
                m_bOverwriteAll = true;
                break;
            case CExtractionHost::AnswerSkipAll:
                m_bSkipAll = true;
                ++totals.m_nKept;
                return;
            case CExtractionHost::AnswerCancel:
                Abort();
                return;
            default:  // Skip, or the question could not be shown
                ++totals.m_nKept;
                return;
            }
        }
        if (!RemoveExisting(relative, info.m_strName)) {
            // Ignore keeps what could not be removed; Abort ends the run.
            totals.m_nKept += m_bOk ? 1 : 0;
            return;
        }
        if (existing) {
            m_creations.Forget(*existing);
        }
        if (!info.m_bSymlink) {
            file = m_pTarget->CreateFile(relative);
        }
    }
    if (file) {
        m_creations.AddEntry(index, file.get());
    }
    ExtractFile(decoder, index, info, linkTarget, relative, std::move(file));
    if (info.m_bSymlink) {
        m_creations.AddEntry(index, nullptr);
    }
    ++totals.m_nEntries;
    if (!info.m_bSymlink) {
        totals.m_nBytes += info.m_nUncompressedSize;
    }
    PumpMessages();
}

void CExtractionEngine::CRun::CreateDirectoryEntry(const CZipReader& reader, const std::string& relative,
                                                   const CZipEntryInfo& info) {
    // An existing directory is fine, also one that this run made under
    // another name (nothing in it is replaced); anything else there fails
    // the entry.
    if (!CreateFolders(reader, relative)) {
        return;
    }
    ++m_engine.m_totals.m_nEntries;
    // Only a mode that the archive stores, and only on a folder of this run:
    // a folder that was there before keeps its own. The folders of a run
    // are open to their owner alone until the end.
    if (!info.m_bUnixMode || !m_pTarget->WasCreatedHere(relative)) {
        return;
    }
    const std::string canonical = CanonicalRelativePath(relative);
    if (!m_folderModes.empty() && m_folderModes.back().m_strRelative == canonical) {
        m_folderModes.back().m_nMode = info.m_nMode;  // made just now
    } else {
        m_folderModes.push_back({canonical, info.m_nMode});  // made earlier, for a file in it
    }
}

bool CExtractionEngine::CRun::CreateFolders(const CZipReader& reader, const std::string& folder) {
    if (m_bLastFolderNoted && folder == m_strLastFolder) {
        return true;
    }
    if (!m_pTarget->CreateFolders(folder)) {
        // The first folder on the way that this run made under another name
        // (a file "x" where the entry wants a folder "X") is the reason;
        // else what the system said, if anything.
        const std::string reason = m_pTarget->FailureReason();
        const std::string canonical = CanonicalRelativePath(folder);
        for (std::size_t end = canonical.find(kPathSeparator);; end = canonical.find(kPathSeparator, end + 1)) {
            const std::string prefix = canonical.substr(0, end);
            const std::optional<CFileIdentity> identity = m_pTarget->GetIdentity(prefix);
            if (!identity) {
                break;
            }
            if (IsCollision(reader, *identity, prefix, prefix)) {
                return false;
            }
            if (end == std::string::npos) {
                break;
            }
        }
        Fail(reason);
        return false;
    }
    NoteFolders(CanonicalRelativePath(folder), kDefaultFolderMode & ~m_pTarget->CreationMask());
    m_strLastFolder = folder;
    m_bLastFolderNoted = true;
    return true;
}

void CExtractionEngine::CRun::NoteFolders(const std::string& folder, std::uint32_t mode) {
    // Up to the first folder noted before (its own folders were noted with
    // it), then noted from the top down: `folder` itself, when the run made
    // it, is the last of m_folderModes.
    std::vector<std::string> unnoted;
    for (std::string path = folder; !path.empty() && m_noted.Insert(path); path = ParentPath(path)) {
        unnoted.push_back(path);
    }
    for (auto path = unnoted.rbegin(); path != unnoted.rend(); ++path) {
        if (m_pTarget->WasCreatedHere(*path)) {
            m_folderModes.push_back({*path, mode});
            m_creations.AddFolder(*path);
        }
    }
}

bool CExtractionEngine::CRun::IsCollision(const CZipReader& reader, const CFileIdentity& identity,
                                          const std::string& relative, const std::string& name) {
    const std::optional<CRunCreation> earlier = m_creations.Find(identity, *m_pTarget, reader);
    // The same path again is a duplicate in the archive, not a collision.
    if (!earlier || earlier->m_strPath == CanonicalRelativePath(relative)) {
        return false;
    }
    Fail(DescribeCollision(*earlier, name));
    return true;
}

void CExtractionEngine::CRun::ExtractFile(CDecodeAhead& decoder, std::uint64_t index, const CZipEntryInfo& info,
                                          const std::string& linkTarget, const std::string& relative,
                                          std::unique_ptr<IWritableFile> file) {
    if (info.m_bSymlink) {
        CreateLinkEntry(*m_pTarget, linkTarget, relative);
    } else {
        WriteFileEntry(decoder, index, info, *m_pTarget, relative, std::move(file),
                       [this](std::size_t bytes) { CountWritten(bytes); });
    }
}

bool CExtractionEngine::CRun::RemoveExisting(const std::string& relative, const std::string& name) {
    for (;;) {
        // Deleting needs no write permission on the file itself, and a link
        // is deleted, not what it points to. A directory stays.
        m_pTarget->RemoveFile(relative);
        if (m_pTarget->GetPathKind(relative) == EPathKind::None) {
            return true;
        }
        m_status.Draw(true);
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

void CExtractionEngine::CRun::ApplyDirectoryModes() {
    if (!m_pTarget) {
        return;
    }
    // Deepest first: a folder whose mode takes away the owner's rights must
    // not stand in the way of setting the modes of the folders below it.
    // Folders of one depth keep the archive's order. A counting sort on the
    // depth: each path is measured once, and the time stays linear however
    // deep an archive's folders go (a depth is below a path's length).
    std::vector<std::size_t> depths;
    depths.reserve(m_folderModes.size());
    std::size_t nDeepest = 0;
    for (const CFolderMode& folder : m_folderModes) {
        depths.push_back(CountNamedSegments(folder.m_strRelative));
        nDeepest = std::max(nDeepest, depths.back());
    }
    // next[k]: where the next folder k levels above the deepest goes.
    std::vector<std::size_t> next(nDeepest + 2, 0);
    for (const std::size_t nDepth : depths) {
        ++next[nDeepest - nDepth + 1];
    }
    for (std::size_t k = 1; k < next.size(); ++k) {
        next[k] += next[k - 1];
    }
    std::vector<const CFolderMode*> order(m_folderModes.size());
    for (std::size_t i = 0; i < m_folderModes.size(); ++i) {
        order[next[nDeepest - depths[i]]++] = &m_folderModes[i];
    }
    for (const CFolderMode* pFolder : order) {
        static_cast<void>(m_pTarget->SetDirectoryMode(pFolder->m_strRelative, pFolder->m_nMode));
    }
}

void CExtractionEngine::CRun::ShowStatus(std::string text, std::uint64_t index, std::uint64_t count) {
    // A progress bar of 16 bits: larger archives move it in steps of
    // several entries.
    const std::uint64_t step = count <= CExtractionHost::MaxStatusCount
                                   ? 1
                                   : (count + CExtractionHost::MaxStatusCount - 1) / CExtractionHost::MaxStatusCount;
    m_strStatusText = std::move(text);
    m_status.Show(m_strStatusText, static_cast<std::uint32_t>(index / step),
                  static_cast<std::uint32_t>((count + step - 1) / step));
}

CExtractionEngine::CExtractionEngine(CExtractionHost& host) : m_host(host) {}

CExtractionEngine::~CExtractionEngine() = default;

CPayloadView CExtractionEngine::Payload() const {
    return m_bDecrypted ? m_decryptingView : CPayloadView(m_payloadFile.GetBytes());
}

void CExtractionEngine::Run(const std::string& targetDir, bool overwriteExisting) {
    // A request left from an earlier run is dropped before this run pumps
    // messages for the first time: a close request in that first pump
    // belongs to this run and must stop it.
    m_bAbortRequested = false;
    m_bRunning = true;
    m_host.BeginRun();
    m_host.PumpMessages();

    CRun run(*this, targetDir, overwriteExisting);
    m_bDamageFound = false;
    m_totals = CRunTotals{};
    const bool succeeded = run.Execute();
    run.DrawLastStatus();
    if (succeeded) {
        m_host.EndRun(true);
        return;
    }
    m_host.ShowError(run.FinalMessage());
    m_bRunning = false;
    m_host.EndRun(false);
}
