#include "Packer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <optional>
#include <vector>

#include "ArchiveKey.h"
#include "AtomicOutputFile.h"
#include "BufferedFileSink.h"
#include "CaseTwins.h"
#include "ContainerWriter.h"
#include "FolderScan.h"
#include "FolderZipper.h"
#include "Inflater.h"
#include "InputFile.h"
#include "MappedFile.h"
#include "PackErrors.h"
#include "PackProgress.h"
#include "PasswordInput.h"
#include "PayloadCheck.h"
#include "PayloadDigest.h"
#include "PasswordProtection.h"
#include "ProjectTextWriter.h"
#include "QuotedName.h"
#include "ResourceContainer.h"
#include "SecureZero.h"
#include "WindowsArchiveWriter.h"
#include "ZipReader.h"

namespace {

// The stub shows the licence in a text box and keeps it in memory; a licence
// beyond this is a mistake (a wrong file), not a licence.
constexpr std::size_t kMaxLicenceSize = std::size_t{1} << 20;
// --raw blocks are test fixtures, held in memory while the output is written.
constexpr std::size_t kMaxRawBlockSize = std::size_t{64} << 20;
constexpr std::size_t kCopyChunk = std::size_t{1} << 20;

std::span<const std::uint8_t> AsBytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Wipes key material on every way out of the scope that holds it.
class CWipeOnExit {
public:
    explicit CWipeOnExit(std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}
    CWipeOnExit(const CWipeOnExit&) = delete;
    CWipeOnExit& operator=(const CWipeOnExit&) = delete;
    ~CWipeOnExit() { SecureZero(m_bytes.data(), m_bytes.size()); }

private:
    std::vector<std::uint8_t>& m_bytes;
};

// The keys of the password: the legacy format's archive key into
// `legacyKey`, or the authenticated format's keys and block; false without a
// password. The password is wiped as soon as the keys exist.
bool TakeArchiveKeys(CPackOptions& options, std::vector<std::uint8_t>& legacyKey,
                     std::optional<CAuthenticatedProtection>& protection) {
    if (options.m_strPasswordFile) {
        ReadPasswordFile(*options.m_strPasswordFile, options.m_password);
        options.m_bPassword = true;
    }
    if (!options.m_bPassword) {
        return false;
    }
    try {
        CheckPassword(options.m_password.Get(), options.m_bLegacyProtection);
        if (options.m_bLegacyProtection) {
            DeriveArchiveKey(options.m_password.Get().c_str(), legacyKey);
        } else {
            protection.emplace(options.m_password.Get());
        }
    } catch (...) {
        options.m_password.Wipe();
        throw;
    }
    options.m_password.Wipe();
    return true;
}

// The LICENSE block: the licence text and one NUL, or the NUL alone.
std::string BuildLicenceBlock(const CPackOptions& options) {
    std::string block;
    if (options.m_strLicenceFile) {
        block = ReadSmallFile(*options.m_strLicenceFile, "licence file", kMaxLicenceSize);
        if (block.find('\0') != std::string::npos) {
            throw CPackError("the licence file '" + *options.m_strLicenceFile +
                             "' holds a NUL byte; the stub would show only the text before it");
        }
        if (block.empty()) {
            std::fprintf(stderr, "sfxpack: warning: the licence file is empty; the archive shows no licence\n");
        }
    }
    block += '\0';
    return block;
}

// Names that differ only in case pack and install on Linux as two files,
// but one stops the installation where the target folds case: a warning
// per pair, nothing refused.
void WarnAboutCaseTwins(const std::vector<std::string>& names) {
    for (const CCaseTwin& twin : FindCaseTwins(names)) {
        std::fprintf(stderr,
                     "sfxpack: warning: %s and %s differ only in case; on a file system that ignores case (vfat, "
                     "exFAT, NTFS, ext4 with casefold) they are one, and the installation stops there\n",
                     QuotedName(twin.m_strFirst).c_str(), QuotedName(twin.m_strSecond).c_str());
    }
}

// The names of a ZIP source's entries (checked before), in archive order.
std::vector<std::string> EntryNames(std::span<const std::uint8_t> zip) {
    CZipReader reader;
    reader.Open(zip);
    std::vector<std::string> names;
    CZipEntryInfo info;
    for (std::uint64_t i = 0; i < reader.GetCount() && reader.GetEntryInfo(i, info); ++i) {
        names.push_back(info.m_strName);
    }
    return names;
}

// Copies a ZIP source to the sink through a small buffer, so that memory
// stays flat whatever its size.
void CopyZipSource(const std::string& path, std::uint64_t size, CByteSink& sink, CPackProgress& progress) {
    const CFileDescriptor file(OpenRegularFile(path, "source"));
    std::vector<std::uint8_t> buffer(kCopyChunk);
    std::uint64_t copied = 0;
    for (;;) {
        const ssize_t count = read(file.Get(), buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            throw CPackError(SystemErrorText("cannot read the source '" + path + "'", errno));
        }
        if (count == 0) {
            break;
        }
        sink.Write(std::span(buffer).first(static_cast<std::size_t>(count)));
        copied += static_cast<std::uint64_t>(count);
        progress.AddBytes(static_cast<std::uint64_t>(count));
    }
    if (copied != size) {
        throw CPackError("the source '" + path + "' changed its size while sfxpack was packing it");
    }
}

// What the payload is made from: a scanned folder or a ZIP file.
struct CPayloadSource {
    std::optional<CFolderScan> m_scan;
    std::uint64_t m_nZipSize = 0;
    std::int64_t m_nUncompressedSize = 0;
};

std::string Counted(std::uint64_t count, const char* noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string Summary(const CPackOptions& options, const CPayloadSource& source, std::uint64_t payloadSize,
                    std::uint64_t archiveSize, bool encrypted) {
    const char* const encryption = !encrypted                    ? "not encrypted"
                                   : options.m_bLegacyProtection ? "encrypted (AES-128, legacy format)"
                                                                 : "encrypted (AES-256, authenticated)";
    std::string text = options.m_strOutput + ": ";
    if (source.m_scan) {
        text += Counted(source.m_scan->m_nFiles, "file") + ", " + Counted(source.m_scan->m_nFolders, "folder") + ", " +
                Counted(source.m_scan->m_nLinks, "link") + ", " + FormatByteSize(source.m_scan->m_nTotalBytes) + " in; ";
    } else {
        text += "ZIP file of " + FormatByteSize(static_cast<std::uint64_t>(source.m_nUncompressedSize)) + "; ";
    }
    text += "payload " + FormatByteSize(payloadSize) + ", archive " + FormatByteSize(archiveSize) + ", " +
            encryption;
    return text;
}


// Passes the payload's bytes on as they are stored and computes their
// CRC-32 on the way, for the digest block.
class CDigestingSink : public CByteSink {
public:
    explicit CDigestingSink(CByteSink& output) : m_output(output) {}
    void Write(std::span<const std::uint8_t> bytes) override {
        m_nCrc = Crc32(m_nCrc, bytes);
        m_output.Write(bytes);
    }
    [[nodiscard]] std::array<std::uint8_t, kPayloadDigestSize> Digest() const { return PayloadDigestBytes(m_nCrc); }

private:
    CByteSink& m_output;
    std::uint32_t m_nCrc = 0;
};

// A Windows program starts with the MS-DOS header's "MZ"; whether the rest
// is sound is for the archive writer to judge.
bool IsWindowsProgram(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 2 && bytes[0] == 'M' && bytes[1] == 'Z';
}

// One block of the archive in the order of writing. The payload block has no
// bytes until it is produced.
struct CPlannedBlock {
    std::string m_strName;
    std::span<const std::uint8_t> m_bytes;
    bool m_bPayload = false;
};

// PROJECT, LICENSE, PWDTEST (with a password in the legacy format),
// ARCHIVE, its digest and PROTECTION (with a password in the authenticated
// format), each replaced by a --raw block of its name, then the other --raw
// blocks, then NOCOMMANDLINE when the archive refuses its command line. The
// digest's and the protection's bytes are filled in once the payload is
// written, before they are.
std::vector<CPlannedBlock> PlanBlocks(const CPackOptions& options, const std::vector<std::string>& rawContents,
                                      const std::string& project, const std::string& licence,
                                      const std::vector<std::uint8_t>& passwordTest,
                                      std::span<const std::uint8_t> digest, std::span<const std::uint8_t> protection) {
    std::vector<CPlannedBlock> blocks = {{"PROJECT", AsBytes(project)}, {"LICENSE", AsBytes(licence)}};
    if (!passwordTest.empty()) {
        blocks.push_back({"PWDTEST", passwordTest});
    }
    blocks.push_back({"ARCHIVE", {}, true});
    blocks.push_back({kPayloadDigestBlock, digest});
    if (!protection.empty()) {
        blocks.push_back({kProtectionBlock, protection});
    }
    for (std::size_t i = 0; i < options.m_rawBlocks.size(); ++i) {
        const std::string& name = options.m_rawBlocks[i].first;
        const auto generated = std::find_if(blocks.begin(), blocks.end(),
                                            [&](const CPlannedBlock& block) { return block.m_strName == name; });
        if (generated != blocks.end()) {
            *generated = {name, AsBytes(rawContents[i])};
        } else {
            blocks.push_back({name, AsBytes(rawContents[i])});
        }
    }
    // The stub looks only for the block's presence; an empty block would
    // read as missing.
    if (options.m_bNoCommandLine) {
        static constexpr std::uint8_t kNoCommandLine[] = {'1'};
        blocks.push_back({"NOCOMMANDLINE", kNoCommandLine});
    }
    return blocks;
}

CPackError WindowsStubError(const std::string& stubPath, const CPeFormatError& error) {
    return CPackError("cannot write a Windows archive with the stub '" + stubPath + "': " + error.what());
}

void WriteWindowsArchive(CByteSink& output, std::span<const std::uint8_t> stub,
                         std::span<const CResourceBlock> blocks, const std::string& stubPath, bool elevate) {
    try {
        const CWindowsArchive archive(stub, blocks, {elevate});
        for (const std::span<const std::uint8_t> piece : archive.GetPieces()) {
            output.Write(piece);
        }
    } catch (const CPeFormatError& error) {
        throw WindowsStubError(stubPath, error);
    }
}

}  // namespace

std::string DefaultStubPath(bool windows) {
    std::vector<char> buffer(PATH_MAX);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
        throw CPackError(SystemErrorText("cannot find the sfxpack executable (use --stub)", errno));
    }
    const std::string path(buffer.data(), static_cast<std::size_t>(length));
    const std::string programDir = path.substr(0, path.rfind('/') + 1);
    const char* const stubName = windows ? "sfxwizard.exe" : "sfxwizard";
    // Beside sfxpack in a build folder; where the installation puts the
    // stubs, relative to sfxpack's own folder, once installed.
    const std::string candidates[] = {programDir + stubName,
                                      programDir + SFXPACK_STUB_DIR_FROM_PROGRAM + "/" + stubName};
    for (const std::string& candidate : candidates) {
        struct stat status {};
        if (stat(candidate.c_str(), &status) == 0) {
            return candidate;
        }
    }
    throw CPackError(std::string("found no stub ") + stubName + " beside sfxpack (" + candidates[0] + ") nor in " +
                     candidates[1] + (windows ? "; build the Windows programs (docs/windows.md)" : "") +
                     ", or name one with --stub");
}

void Pack(CPackOptions& options) {
    std::vector<std::uint8_t> key;
    const CWipeOnExit keyWipe(key);
    std::optional<CAuthenticatedProtection> protection;
    const bool passwordProtected = TakeArchiveKeys(options, key, protection);

    const std::string stubPath = options.m_strStub ? *options.m_strStub : DefaultStubPath(options.m_bWindows);
    const CMappedFile stub(stubPath, "stub", CMappedFile::EAccess::ReadOnly);
    const bool windows = IsWindowsProgram(stub.GetBytes());
    if (options.m_bWindows && !windows) {
        throw CPackError("the stub '" + stubPath + "' is not a Windows program");
    }
    if (options.m_bElevate && !windows) {
        throw CPackError("--elevate is for Windows archives; the stub '" + stubPath + "' is not a Windows program");
    }
    if (windows) {
        try {
            CheckWindowsStub(stub.GetBytes(), {options.m_bElevate});
        } catch (const CPeFormatError& error) {
            throw WindowsStubError(stubPath, error);
        }
    }
    // The stub's system decides which names its archive may hold.
    const ETargetNames targetNames = windows ? ETargetNames::Windows : ETargetNames::Posix;
    // A stub that is itself a packed archive gives only its program part.
    const std::span<const std::uint8_t> stubProgram =
        stub.GetBytes().first(CResourceContainer(stub.GetBytes()).GetStubSize());

    const std::string licence = BuildLicenceBlock(options);
    std::vector<std::string> rawContents;
    for (const auto& [name, file] : options.m_rawBlocks) {
        rawContents.push_back(ReadSmallFile(file, "block file", kMaxRawBlockSize));
    }

    struct stat sourceInfo {};
    if (stat(options.m_strSource.c_str(), &sourceInfo) != 0) {
        throw CPackError(SystemErrorText("cannot read the source '" + options.m_strSource + "'", errno));
    }
    if (!S_ISDIR(sourceInfo.st_mode) && !S_ISREG(sourceInfo.st_mode)) {
        throw CPackError("the source '" + options.m_strSource + "' is neither a folder nor a regular file");
    }

    // Created first, so that an unwritable output fails before the scan.
    CAtomicOutputFile output(options.m_strOutput);
    CPayloadSource source;
    std::vector<std::string> names;
    if (S_ISDIR(sourceInfo.st_mode)) {
        source.m_scan = ScanFolder(options.m_strSource, {options.m_strOutput, output.GetTemporaryPath()},
                                   options.m_bDereference, targetNames);
        source.m_nUncompressedSize = static_cast<std::int64_t>(
            std::min<std::uint64_t>(source.m_scan->m_nTotalBytes, static_cast<std::uint64_t>(INT64_MAX)));
        for (const CFolderEntry& entry : source.m_scan->m_entries) {
            names.push_back(entry.m_strName);
        }
    } else {
        const CMappedFile zip(options.m_strSource, "source", CMappedFile::EAccess::ReadOnly);
        source.m_nZipSize = zip.GetBytes().size();
        // A ZIP file from elsewhere is read through entry by entry as the stub will.
        source.m_nUncompressedSize = CheckPayload(zip.GetBytes(), options.m_strSource, true, targetNames);
        names = EntryNames(zip.GetBytes());
    }
    if (!windows) {
        WarnAboutCaseTwins(names);
    }
    if (windows && !source.m_scan && source.m_nZipSize > kMaxWindowsBlockBytes) {
        throw CPackError("the source '" + options.m_strSource + "' is larger than 2 GiB, more than a Windows archive can carry");
    }

    std::vector<std::uint8_t> passwordTest;
    if (passwordProtected && !protection) {
        passwordTest = BuildPasswordTest(key);
    }
    const std::string project =
        BuildProjectText(options, options.m_nRequiredSpace.value_or(source.m_nUncompressedSize), passwordProtected);

    CPackProgress progress(options.m_eVerbosity, isatty(STDERR_FILENO) == 1);
    const auto writePayload = [&](CByteSink& sink) {
        if (source.m_scan) {
            progress.Start(source.m_scan->m_entries.size(), source.m_scan->m_nTotalBytes);
            ZipFolder(*source.m_scan, sink, {options.m_nLevel, 0}, progress);
        } else {
            progress.Start(1, source.m_nZipSize);
            CopyZipSource(options.m_strSource, source.m_nZipSize, sink, progress);
        }
    };

    std::array<std::uint8_t, kPayloadDigestSize> digest{};
    std::vector<std::uint8_t> protectionBlock(protection ? kProtectionBlockSize : 0);
    const auto writeEncryptedPayload = [&](CByteSink& payloadOutput) {
        CDigestingSink sink(payloadOutput);
        if (protection) {
            CAuthenticatedEncryptor encryptor(*protection, sink);
            writePayload(encryptor);
            encryptor.Finish();
            // Into the planned block's own bytes, which the plan points at.
            const std::vector<std::uint8_t> encoded = protection->m_protection.Encode();
            std::copy(encoded.begin(), encoded.end(), protectionBlock.begin());
        } else if (passwordProtected) {
            CPayloadEncryptor encryptor(key, sink);
            writePayload(encryptor);
            encryptor.Finish();
        } else {
            writePayload(sink);
        }
        digest = sink.Digest();
    };

    const std::vector<CPlannedBlock> planned =
        PlanBlocks(options, rawContents, project, licence, passwordTest, digest, protectionBlock);
    // A payload given as a --raw block is digested as it is.
    for (const CPlannedBlock& block : planned) {
        if (block.m_strName == "ARCHIVE" && !block.m_bPayload) {
            digest = PayloadDigestOf(block.m_bytes);
        }
    }
    std::uint64_t payloadSize = 0;
    if (windows) {
        // The resource tree of a Windows program gives every block's size
        // before the blocks' bytes, so the payload is produced into a
        // temporary file beside the output first and mapped from there.
        const CTemporaryFile payloadFile(options.m_strOutput);
        CBufferedFileSink payloadSink(payloadFile.GetDescriptor(), payloadFile.GetPath());
        const bool hasPayload = std::any_of(planned.begin(), planned.end(),
                                            [](const CPlannedBlock& block) { return block.m_bPayload; });
        if (hasPayload) {
            writeEncryptedPayload(payloadSink);
            payloadSink.Flush();
        }
        payloadSize = payloadSink.GetSize();
        std::optional<CMappedFile> payload;
        if (payloadSize > 0) {
            payload.emplace(payloadFile.GetPath(), "payload", CMappedFile::EAccess::ReadOnly);
        }
        std::vector<CResourceBlock> blocks;
        for (const CPlannedBlock& block : planned) {
            blocks.push_back({block.m_strName, block.m_bPayload && payload ? payload->GetBytes() : block.m_bytes});
        }
        WriteWindowsArchive(output, stub.GetBytes(), blocks, stubPath, options.m_bElevate);
    } else {
        output.Write(stubProgram);
        CContainerWriter container(output);
        for (const CPlannedBlock& block : planned) {
            if (!block.m_bPayload) {
                container.WriteBlock(block.m_strName, block.m_bytes);
                continue;
            }
            container.BeginBlock(block.m_strName);
            writeEncryptedPayload(container);
            payloadSize = container.GetCurrentBlockSize();
            container.EndBlock();
        }
        container.Finish();
    }
    progress.Finish();
    output.Commit(0755);
    progress.Summary(Summary(options, source, payloadSize, output.GetSize(), passwordProtected));
}
