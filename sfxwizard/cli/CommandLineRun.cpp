/*
 * Carries out a parsed command line. RunCommandLine builds a CCommandLineRun, which loads the
 * project, checks the payload against its digest (except for --show-licence) and dispatches to
 * List, Check, ShowLicence or Install. List and Check open the payload through OpenPayload, which
 * reads and verifies the password first. Install checks the licence, the password and the target
 * directory in that order, then drives CExtractionEngine through CCommandLineHost. That host
 * answers the engine's questions from the options, or asks on a terminal when it can. Messages go
 * to standard error through Say and results to standard output, and each path returns an
 * ECommandLineExit value.
 */
#include "cli/CommandLineRun.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <span>
#include <string_view>
#include <vector>

#include "ArchiveProject.h"
#include "Console.h"
#include "ExtractionEngine.h"
#include "ExtractionHost.h"
#include "FileResource.h"
#include "FileSystem.h"
#include "MemoryFile.h"
#include "MonotonicClock.h"
#include "Paths.h"
#include "PayloadDigest.h"
#include "PayloadView.h"
#include "SecureZero.h"
#include "StringHelpers.h"
#include "TargetPaths.h"
#include "ZipReader.h"
#include "install/AutoRunFile.h"
#include "install/TargetDirRules.h"
#include "resources/ResourceIds.h"
#include "ui/console/ConsoleText.h"
#include "resources/StringTable.h"
#include "ui/UiContext.h"

namespace {

using EOverwrite = CCommandLineOptions::EOverwrite;

// Message texts with blank lines between their parts, on one line.
std::string OneLine(std::string_view text) {
    // Each newline becomes one space, unless the text so far is empty or already ends in a space:
    // "A\n\nB" gives "A B", and a leading newline adds nothing.
    std::string strLine;
    for (const char c : text) {
        if (c == '\n') {
            if (!strLine.empty() && strLine.back() != ' ') {
                strLine += ' ';
            }
        } else {
            strLine += c;
        }
    }
    return strLine;
}

// One message on standard error, after the program's name. Messages carry
// entry names and texts from the archive, whose control characters must not
// reach the terminal: they are shown escaped.
void Say(const CCommandLineContext& context, std::string_view text) {
    // The line reads "<program>: <text>", with the text flattened by OneLine before it is escaped.
    std::fputs(context.m_strProgram.c_str(), context.m_pErr);
    std::fputs(": ", context.m_pErr);
    std::fputs(EscapeForTerminal(OneLine(text)).c_str(), context.m_pErr);
    std::fputc('\n', context.m_pErr);
}

// Options and context are held by reference and must outlive the run. m_payloadFile keeps the
// payload loaded for as long as a reader opened by OpenPayload reads through it.
class CCommandLineRun {
public:
    CCommandLineRun(const CCommandLineOptions& options, const CCommandLineContext& context)
        : m_options(options), m_context(context) {}

    int Run();

private:
    void Message(const std::string& strText) const { Say(m_context, strText); }
    // A message of the string table, and the directory it is about.
    void MessageAbout(int nMessage, const std::string& strTarget) const {
        // For example, message text followed by " (/opt/demo)"; an empty target adds nothing.
        std::string strText(GetResourceString(nMessage));
        if (!strTarget.empty()) {
            strText += " (";
            strText += strTarget;
            strText += ')';
        }
        Message(strText);
    }
    // Asking needs both a context that can ask and the absence of --unattended.
    [[nodiscard]] bool CanAsk() const { return m_context.m_bCanAsk && !m_options.m_bUnattended; }

    int EnterPassword();
    int OpenPayload(CZipReader& reader);
    int List();
    int Check();
    int ShowLicence();
    int Install();
    int ChooseTarget(std::string& strTarget);

    const CCommandLineOptions& m_options;
    const CCommandLineContext& m_context;
    CMemoryFile m_payloadFile;
};

// The engine's user interface for a run without the wizard: progress on a
// terminal, the overwrite choice from the command line, messages on
// standard error.
class CCommandLineHost : public CExtractionHost {
public:
    // bCanAsk receives CCommandLineRun::CanAsk(), so --unattended already rules out every question
    // here.
    CCommandLineHost(const CCommandLineContext& context, EOverwrite overwrite, bool bCanAsk, bool bShowProgress)
        : m_context(context), m_overwrite(overwrite), m_bCanAsk(bCanAsk), m_bShowProgress(bShowProgress) {}

    void SetEngine(CExtractionEngine& engine) { m_pEngine = &engine; }

    void BeginRun() override {}
    void PumpMessages() override {
        // Polled by the engine. An interrupt marks the run as cancelled and asks the engine to
        // abort, so m_pEngine must be set through SetEngine before the engine runs.
        if (m_context.m_interrupted && m_context.m_interrupted()) {
            m_bCancelled = true;
            m_pEngine->RequestAbort();
        }
    }
    void ShowStatus(const std::string& text, std::uint32_t index, std::uint32_t count) override {
        if (!m_bShowProgress) {
            return;
        }
        // The product is taken in 64 bits so that 100 * index cannot overflow: index 3 of 8 gives
        // 300 / 8 = 37.
        const unsigned nPercent = count == 0 ? 0U : static_cast<unsigned>(100ULL * index / count);
        // One line, redrawn in place and cut to a common terminal width.
        std::string strLine = ShortenInMiddle(text, 70);
        // The percentage right-aligned in three columns; it is at most 100.
        char szPercent[] = "\r\033[K  0% ";
        // Digits are written right to left, starting at index 6 of "\r\033[K  0% ". 37 writes '7'
        // at 6 and '3' at 5, giving " 37%"; 100 fills indices 4 to 6; 0 leaves "  0%".
        for (unsigned n = std::min(nPercent, 100U), i = 6; n != 0; n /= 10, --i) {
            szPercent[i] = static_cast<char>('0' + n % 10);
        }
        // "\r" returns to the start of the line and "\033[K" clears the rest, so a shorter name
        // leaves no remnants of the longer one before it.
        std::fputs(strLine.insert(0, szPercent).c_str(), m_context.m_pErr);
        std::fflush(m_context.m_pErr);
        m_bProgressShown = true;
    }
    int AskOverwrite(const std::string& text) override {
        // The progress line is cleared before any answer, so a prompt or message starts on a clean
        // line.
        EndProgressLine();
        // All and Skip answer once for every remaining file. Ask asks only when someone can
        // answer. Never, and Ask with nobody to ask, fall through to Stop and cancel the run.
        switch (m_overwrite) {
        case EOverwrite::All:
            return AnswerYesToAll;
        case EOverwrite::Skip:
            return AnswerSkipAll;
        case EOverwrite::Ask:
            if (m_bCanAsk && m_context.m_askOverwrite) {
                const int nAnswer = m_context.m_askOverwrite(text);
                // A cancel given at the prompt counts as the user's, so Install returns
                // ExitCancelled instead of ExitFailed.
                m_bCancelled = m_bCancelled || nAnswer == AnswerCancel;
                return nAnswer;
            }
            break;
        case EOverwrite::Never:
            break;
        }
        Stop(text, "stopped: existing files are not replaced (see --overwrite)");
        return AnswerCancel;
    }
    int AskRetry(const std::string& text) override {
        EndProgressLine();
        // Only with someone to ask does the retry question reach the UI's message box; otherwise
        // the run stops with an abort.
        if (m_bCanAsk) {
            return GetUi().ShowMessageBox(text, EMessageBoxButtons::AbortRetryIgnore, EMessageBoxIcon::Exclamation);
        }
        Stop(text, "stopped: the existing file could not be removed, and there is nobody to ask whether to retry");
        return AnswerAbort;
    }
    void ShowError(const std::string& text) override {
        EndProgressLine();
        // A question that nobody could answer stopped the run: the engine
        // ends it as if the user had aborted, but nobody did. Say which file
        // and why instead. The question's first paragraph names the file.
        if (!m_strStoppedAt.empty()) {
            // Without a blank line in the question, find yields npos and the whole question is
            // printed.
            Say(m_context, m_strStoppedAt.substr(0, m_strStoppedAt.find("\n\n")));
            Say(m_context, m_strStopReason);
            return;
        }
        Say(m_context, text);
    }
    void EndRun(bool succeeded) override {
        EndProgressLine();
        // Succeeded stays false unless the engine reports success here.
        m_bSucceeded = succeeded;
    }

    [[nodiscard]] bool Succeeded() const { return m_bSucceeded; }
    [[nodiscard]] bool Cancelled() const { return m_bCancelled; }

private:
    // The run stops at the question `question` (its answer ends the run)
    // for `reason`, which ShowError gives in place of message 207.
    void Stop(const std::string& question, const char* reason) {
        // Only the most recent stop is kept; ShowError reports that one.
        m_strStoppedAt = question;
        m_strStopReason = reason;
    }
    void EndProgressLine() {
        if (m_bProgressShown) {
            // The flag makes this run at most once per drawn line, so output without progress
            // never receives the escape sequence.
            std::fputs("\r\033[K", m_context.m_pErr);
            m_bProgressShown = false;
        }
    }

    const CCommandLineContext& m_context;
    EOverwrite m_overwrite;
    bool m_bCanAsk;
    bool m_bShowProgress;
    CExtractionEngine* m_pEngine = nullptr;
    std::string m_strStoppedAt;
    std::string m_strStopReason;
    bool m_bProgressShown = false;
    bool m_bSucceeded = false;
    bool m_bCancelled = false;
};

int CCommandLineRun::Run() {
    // Every action needs the project, including --show-licence, which reads its licence text.
    if (!theProject.Load()) {
        Message(std::string(GetResourceString(IDS_ERR_LOAD_PROJECT)));
        return ExitDamaged;
    }
    // Whatever reads the payload first compares it with its digest, so that
    // a damaged one is refused before anything is written or listed.
    if (m_options.m_action != CCommandLineOptions::EAction::ShowLicence &&
        CheckPayloadDigest() == EPayloadDigest::Mismatch) {
        Message("the archive is damaged: its payload does not match the CRC-32 it was packed with");
        return ExitDamaged;
    }
    switch (m_options.m_action) {
    case CCommandLineOptions::EAction::List:
        return List();
    case CCommandLineOptions::EAction::Check:
        return Check();
    case CCommandLineOptions::EAction::ShowLicence:
        return ShowLicence();
    case CCommandLineOptions::EAction::Install:
        return Install();
    default:
        break;
    }
    // Actions not handled here (the wizards, --help and --version) end with ExitUsage.
    return ExitUsage;
}

int CCommandLineRun::EnterPassword() {
    // An unprotected archive needs no password. Otherwise the password comes from --password-file,
    // from standard input with a prompt when someone can ask, or the run stops with a usage error.
    if (theProject.PasswordProtected == 0) {
        return ExitDone;
    }
    std::string strSource;
    if (m_options.m_passwordFile) {
        strSource = *m_options.m_passwordFile;
    } else if (CanAsk()) {
        strSource = "-";
    } else {
        Message("this archive is protected by a password: give it with --password-file FILE (- for standard input)");
        return ExitUsage;
    }
    std::string strPassword;
    std::string strError;
    switch (ReadSecretLine(strSource, "Password: ", m_context.m_interrupted, strPassword, strError)) {
    case ESecretLine::Read:
        break;
    case ESecretLine::Interrupted:
        return ExitCancelled;
    case ESecretLine::Failed:
        Message(Concat({"cannot read the password: ", strError}));
        return ExitUsage;
    }
    // An empty line is refused without calling VerifyPassword. The secret is zeroed right after
    // the check, whether it was accepted or not.
    const bool bAccepted = !strPassword.empty() && theProject.VerifyPassword(strPassword.c_str());
    SecureZero(strPassword.data(), strPassword.size());
    if (!bAccepted) {
        Message(std::string(GetResourceString(IDS_ERR_WRONG_PASSWORD)));
        return ExitUsage;
    }
    return ExitDone;
}

// The payload as the engine reads it: mapped in place, decrypted on the way
// for a protected archive.
int CCommandLineRun::OpenPayload(CZipReader& reader) {
    // The password comes first, because a protected payload can only be viewed once the project
    // has verified it.
    if (const int nStatus = EnterPassword(); nStatus != ExitDone) {
        return nStatus;
    }
    if (!LoadFileResource(m_payloadFile, "ARCHIVE")) {
        Message("the archive is damaged: it carries no payload");
        return ExitDamaged;
    }
    // A malformed payload throws from Open; it is reported with the exception's text and
    // ExitDamaged.
    try {
        // A protected payload is read through a view that decrypts each
        // piece as it is read, as the extraction engine does: no copy.
        reader.Open(theProject.PayloadView(m_payloadFile.GetBytes()));
    } catch (const std::exception& e) {
        Message(Concat({"the archive is damaged: ", e.what()}));
        return ExitDamaged;
    }
    return ExitDone;
}

// The singular only for exactly one: 1 gives "1 entry", and 0 gives "0 entries".
std::string Counted(std::uint64_t nCount, const char* pszOne, const char* pszMany) {
    return Concat({std::to_string(nCount), " ", nCount == 1 ? pszOne : pszMany});
}

// "Installed 1690 entries (52345678 bytes) into /opt/demo in 1.25 s.", and
// the existing files that were kept.
std::string InstallSummary(const CExtractionEngine::CRunTotals& totals, const std::string& strTarget,
                           CMonotonicClock::duration elapsed) {
    // Truncated to hundredths: 1253 ms gives 125, printed as "1" and ".25"; 1050 ms gives "1.05".
    const auto nHundredths = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 10;
    // ".05": the hundredths of a second, two digits.
    const char szHundredths[] = {'.', static_cast<char>('0' + nHundredths % 100 / 10),
                                 static_cast<char>('0' + nHundredths % 10), '\0'};
    std::string strLine = Concat({"Installed ", Counted(totals.m_nEntries, "entry", "entries"), " (",
                                  Counted(totals.m_nBytes, "byte", "bytes"), ") into ", EscapeForTerminal(strTarget),
                                  " in ", std::to_string(nHundredths / 100), szHundredths, " s"});
    if (totals.m_nKept != 0) {
        strLine.append("; ").append(Counted(totals.m_nKept, "existing file", "existing files")).append(" kept");
    }
    return strLine.append(".\n");
}

// Bits 8 down to 0 map to the letters "rwxrwxrwx", so mode 0755 gives "-rwxr-xr-x". Any bits above
// the lowest nine are not shown.
std::string ModeText(const CZipEntryInfo& info) {
    std::string strMode = info.m_bDirectory ? "d" : info.m_bSymlink ? "l" : "-";
    const char* const kLetters = "rwxrwxrwx";
    for (int nBit = 8; nBit >= 0; --nBit) {
        strMode += (info.m_nMode & (1U << static_cast<unsigned>(nBit))) != 0 ? kLetters[8 - nBit] : '-';
    }
    return strMode;
}

// When localtime cannot convert the time, the placeholder is used instead. It is 16 characters
// wide, the width of "YYYY-MM-DD HH:MM", so the columns stay aligned.
std::string DateText(std::int64_t nTime) {
    const std::time_t time = static_cast<std::time_t>(nTime);
    const std::tm* pLocal = std::localtime(&time);
    char buffer[32] = "unknown date    ";
    if (pLocal != nullptr) {
        std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", pLocal);
    }
    return buffer;
}

// Entries whose information cannot be read are skipped, and they count neither in the total bytes
// nor in the number of entries.
int CCommandLineRun::List() {
    CZipReader reader;
    if (const int nStatus = OpenPayload(reader); nStatus != ExitDone) {
        return nStatus;
    }
    std::FILE* pOut = m_context.m_pOut;
    std::fputs("      Length  Date       Time   Mode        Name\n", pOut);
    std::fputs("------------  ---------- -----  ----------  ----\n", pOut);
    std::uint64_t nTotal = 0;
    std::uint64_t nCount = 0;
    for (std::uint64_t i = 0; i < reader.GetCount(); ++i) {
        CZipEntryInfo info;
        if (!reader.GetEntryInfo(i, info)) {
            continue;
        }
        // Column by column, straight into the stream's buffer.
        for (const std::string& column : {PadLeft(std::to_string(info.m_nUncompressedSize), 12),
                                          DateText(info.m_nLastWriteTime), ModeText(info)}) {
            std::fputs(column.c_str(), pOut);
            std::fputs("  ", pOut);
        }
        std::fputs(EscapeForTerminal(info.m_strName).c_str(), pOut);
        std::fputc('\n', pOut);
        nTotal += info.m_nUncompressedSize;
        ++nCount;
    }
    std::fputs("------------                                ----\n", pOut);
    // The footer puts the total bytes under Length and the entry count under Name.
    std::fputs(Concat({PadLeft(std::to_string(nTotal), 12), "                                ", std::to_string(nCount),
                       nCount == 1 ? " entry\n" : " entries\n"})
                   .c_str(),
               pOut);
    return ExitDone;
}

// Each entry is decompressed into a sink that discards the bytes. A damaged entry throws and ends
// the check with ExitDamaged. Ctrl+C is noticed between entries, not within one.
int CCommandLineRun::Check() {
    CZipReader reader;
    if (const int nStatus = OpenPayload(reader); nStatus != ExitDone) {
        return nStatus;
    }
    for (std::uint64_t i = 0; i < reader.GetCount(); ++i) {
        CZipEntryInfo info;
        if (!reader.GetEntryInfo(i, info)) {
            continue;
        }
        try {
            reader.Extract(i, [](std::span<const std::uint8_t>) {});
        } catch (const std::exception& e) {
            Message(Concat({"damaged entry '", info.m_strName, "': ", e.what()}));
            return ExitDamaged;
        }
        if (m_context.m_interrupted && m_context.m_interrupted()) {
            return ExitCancelled;
        }
    }
    if (!m_options.m_bQuiet) {
        std::fputs(Concat({Counted(reader.GetCount(), "entry", "entries"), " checked: all sound.\n"}).c_str(),
                   m_context.m_pOut);
    }
    return ExitDone;
}

int CCommandLineRun::ShowLicence() {
    // An archive without a licence is not an error: the message is given and the status is
    // ExitDone.
    if (theProject.LicenseText.empty()) {
        Message("this archive has no licence");
        return ExitDone;
    }
    std::fputs(EscapeForTerminal(theProject.LicenseText, true).c_str(), m_context.m_pOut);
    // A final newline is added when the text lacks one, so the shell prompt starts on its own
    // line.
    if (theProject.LicenseText.back() != '\n') {
        std::fputc('\n', m_context.m_pOut);
    }
    return ExitDone;
}

// The directory to install into, checked by the rules of the wizard's
// directory page; an archive that fixes it takes only its own.
int CCommandLineRun::ChooseTarget(std::string& strTarget) {
    // The archive's own target is trimmed so that a forced target is compared in the same form as
    // the user's.
    std::string strArchiveTarget = theProject.TargetDir;
    TrimTargetDir(strArchiveTarget);
    if (m_options.m_target) {
        strTarget = *m_options.m_target;
        // "--target=~/x" reaches the program with its "~" unexpanded.
        TrimTargetDir(strTarget);
        ExpandHomeDirectory(strTarget);
        ExpandTargetDir(strTarget);
        // Trimmed again after expansion, so that the comparison and the checks below see the
        // expanded path in its trimmed form.
        TrimTargetDir(strTarget);
        if (theProject.TargetDirForced != 0 && strTarget != strArchiveTarget) {
            Message(Concat({"this archive installs into ", strArchiveTarget, " only; --target cannot change it"}));
            return ExitUsage;
        }
    } else if (strArchiveTarget.empty()) {
        Message("this archive names no target directory: give one with --target DIR");
        return ExitUsage;
    } else {
        strTarget = strArchiveTarget;
    }
    if (const int nError = TargetDirTextError(strTarget); nError != 0) {
        MessageAbout(nError, strTarget);
        return ExitUsage;
    }
    // Low space is asked about with No as the default. With nobody to ask, the run fails with
    // ExitFailed instead of going on.
    if (!HasEnoughSpace(theProject.RequiredSpace, FreeSpaceFor(strTarget))) {
        const std::string strQuestion(GetResourceString(IDS_ASK_LOW_SPACE));
        if (!CanAsk() ||
            GetUi().ShowMessageBox(strQuestion, EMessageBoxButtons::YesNo, EMessageBoxIcon::None, ButtonId::No) !=
                ButtonId::Yes) {
            Message(Concat({strQuestion, CanAsk() ? " No." : " Not without a terminal to ask on."}));
            return ExitFailed;
        }
    }
    const IFileSystem& fileSystem = GetFileSystem();
    // An existing directory is used as it is, while an existing file of that name fails the run.
    if (fileSystem.PathExists(strTarget)) {
        if (!fileSystem.IsDirectory(strTarget)) {
            MessageAbout(IDS_ERR_DIR_IS_FILE, strTarget);
            return ExitFailed;
        }
        return ExitDone;
    }
    // Naming the directory on the command line is the answer to the
    // wizard's question whether to create it.
    if (!CreateDirectoryPath(strTarget + kPathSeparator)) {
        MessageAbout(IDS_ERR_DIR_CREATE, strTarget);
        return ExitFailed;
    }
    return ExitDone;
}

int CCommandLineRun::Install() {
    // The licence is checked before the password is read, and the target is chosen (and possibly
    // created) only after the password is accepted.
    if (!theProject.LicenseText.empty() && !m_options.m_bAcceptLicence) {
        Message(Concat({"this archive has a licence: read it with '", m_context.m_strProgram,
                        " --show-licence' and accept it with --accept-licence"}));
        return ExitUsage;
    }
    if (const int nStatus = EnterPassword(); nStatus != ExitDone) {
        return nStatus;
    }
    std::string strTarget;
    if (const int nStatus = ChooseTarget(strTarget); nStatus != ExitDone) {
        return nStatus;
    }
    // Without --overwrite, the default is Ask when someone can answer and Never otherwise. Only
    // All tells the engine up front to replace files.
    const EOverwrite overwrite = m_options.m_overwrite.value_or(CanAsk() ? EOverwrite::Ask : EOverwrite::Never);
    // Progress needs a context that shows it and neither --quiet nor --no-progress.
    const bool bShowProgress = m_context.m_bShowProgress && !m_options.m_bQuiet && !m_options.m_bNoProgress;
    CCommandLineHost host(m_context, overwrite, CanAsk(), bShowProgress);
    CExtractionEngine engine(host);
    // The engine must be known to the host before Run, since PumpMessages aborts through it.
    host.SetEngine(engine);
    const CMonotonicClock::time_point start = CMonotonicClock::now();
    engine.Run(strTarget, overwrite == EOverwrite::All);
    // A failed run maps to ExitCancelled when the user cancelled, ExitDamaged when the engine
    // found damage, and ExitFailed otherwise.
    if (!host.Succeeded()) {
        if (host.Cancelled()) {
            return ExitCancelled;
        }
        return engine.DidLastRunFindDamage() ? ExitDamaged : ExitFailed;
    }
    // The time covers the whole engine run. The line is flushed before any auto-run file is
    // opened.
    if (!m_options.m_bQuiet) {
        const std::string strSummary =
            InstallSummary(engine.GetLastRunTotals(), strTarget, CMonotonicClock::now() - start);
        std::fputs(strSummary.c_str(), m_context.m_pOut);
        std::fflush(m_context.m_pOut);
    }
    // Auto-run needs --autorun, the archive's AutoRun flag and a file name. A failure to open it
    // is only reported, and the status stays ExitDone.
    if (m_options.m_bAutoRun && theProject.AutoRun != 0 && !theProject.AutoRunFile.empty()) {
        if (!OpenAutoRunFile(strTarget, theProject.AutoRunFile)) {
            Message(FormatResourceString(IDS_ERR_AUTORUN, theProject.AutoRunFile));
        }
    }
    return ExitDone;
}

} // namespace

int RunCommandLine(const CCommandLineOptions& options, const CCommandLineContext& context) {
    CCommandLineRun run(options, context);
    return run.Run();
}
