#include "Packer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <optional>
#include <vector>

#include "ArchiveKey.h"
#include "AtomicOutputFile.h"
#include "FolderZipper.h"
#include "InputFile.h"
#include "MappedFile.h"
#include "PackErrors.h"
#include "PasswordInput.h"
#include "PayloadCheck.h"
#include "PasswordProtection.h"
#include "ProjectTextWriter.h"
#include "ResourceContainer.h"
#include "SecureZero.h"

namespace {

// The stub shows the licence in a text box and keeps it in memory; a licence
// beyond this is a mistake (a wrong file), not a licence.
constexpr std::size_t kMaxLicenceSize = std::size_t{1} << 20;
// --raw blocks are test fixtures, held in memory while the output is written.
constexpr std::size_t kMaxRawBlockSize = std::size_t{64} << 20;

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

// Derives the archive key of the password into `key`; false without a
// password. The password is wiped as soon as the key exists.
bool TakeArchiveKey(CPackOptions& options, std::vector<std::uint8_t>& key) {
    if (options.m_strPasswordFile) {
        ReadPasswordFile(*options.m_strPasswordFile, options.m_password);
        options.m_bPassword = true;
    }
    if (!options.m_bPassword) {
        return false;
    }
    try {
        CheckPassword(options.m_password.Get());
    } catch (...) {
        options.m_password.Wipe();
        throw;
    }
    DeriveArchiveKey(options.m_password.Get().c_str(), key);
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

}  // namespace

std::string DefaultStubPath() {
    std::vector<char> buffer(PATH_MAX);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
        throw CPackError(SystemErrorText("cannot find the sfxpack executable (use --stub)", errno));
    }
    std::string path(buffer.data(), static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1) + "sfxwizard";
}

void Pack(CPackOptions& options) {
    std::vector<std::uint8_t> key;
    const CWipeOnExit keyWipe(key);
    const bool passwordProtected = TakeArchiveKey(options, key);

    const std::string stubPath = options.m_strStub ? *options.m_strStub : DefaultStubPath();
    const CMappedFile stub(stubPath, "stub", CMappedFile::EAccess::ReadOnly);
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

    // Created first, so that an unwritable output fails before the zipping.
    CAtomicOutputFile output(options.m_strOutput);
    std::optional<CTemporaryFile> zipFile;
    std::string payloadPath = options.m_strSource;
    if (S_ISDIR(sourceInfo.st_mode)) {
        zipFile.emplace(options.m_strOutput);
        ZipFolder(options.m_strSource, zipFile->GetPath(),
                  {options.m_strOutput, output.GetTemporaryPath(), zipFile->GetPath()});
        payloadPath = zipFile->GetPath();
    }
    CMappedFile payloadFile(payloadPath, "source", passwordProtected ? CMappedFile::EAccess::CopyOnWrite : CMappedFile::EAccess::ReadOnly);
    // A ZIP file from elsewhere is read through entry by entry as the stub
    // will; a zipped folder's data is our own, its names and links are not.
    const std::int64_t uncompressedSize =
        CheckPayload(payloadFile.GetBytes(), options.m_strSource, !S_ISDIR(sourceInfo.st_mode));

    std::vector<std::uint8_t> passwordTest;
    if (passwordProtected) {
        passwordTest = BuildPasswordTest(key);
        EncryptPayload(payloadFile.GetWritableBytes(), key);
    }

    const std::string project =
        BuildProjectText(options, options.m_nRequiredSpace.value_or(uncompressedSize), passwordProtected);
    std::vector<CResourceBlock> blocks = {{"PROJECT", AsBytes(project)}, {"LICENSE", AsBytes(licence)}};
    if (passwordProtected) {
        blocks.push_back({"PWDTEST", passwordTest});
    }
    blocks.push_back({"ARCHIVE", payloadFile.GetBytes()});
    for (std::size_t i = 0; i < options.m_rawBlocks.size(); ++i) {
        const std::string& name = options.m_rawBlocks[i].first;
        const auto generated = std::find_if(blocks.begin(), blocks.end(),
                                            [&](const CResourceBlock& block) { return block.m_strName == name; });
        if (generated != blocks.end()) {
            generated->m_bytes = AsBytes(rawContents[i]);
        } else {
            blocks.push_back({name, AsBytes(rawContents[i])});
        }
    }

    const std::vector<std::uint8_t> container = BuildResourceContainer(blocks);
    output.Write(stubProgram);
    output.Write(container);
    output.Commit(0755);
}
