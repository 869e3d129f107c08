// The Windows archive writer: stubs with and without resources and with
// other alignments, blocks of several sizes; what it writes is read back
// with our own tree reader and run under Wine, where the stub's
// LoadFileResource must find the blocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "PayloadDigest.h"
#include "ZipBuilder.h"
#include "PeImage.h"
#include "PeResourceTree.h"
#include "SystemLibrary.h"
#include "Win32TestSupport.h"
#include "WindowsArchiveWriter.h"

#ifndef SFX_STUB_DIRECTORY
#error "SFX_STUB_DIRECTORY must name the folder of the stub probes"
#endif

namespace {
namespace fs = std::filesystem;
using namespace Win32Test;
using Bytes = std::vector<std::uint8_t>;

// Reads the whole file in binary mode. A missing file gives an empty vector, which callers check.
Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// SFX_STUB_DIRECTORY comes from the build; the #error above stops the build when it is not
// defined.
fs::path Stub(const char* name) { return fs::path(SFX_STUB_DIRECTORY) / name; }

// The archive is handed out as a sequence of pieces. Joining them must give exactly GetSize bytes,
// so the pieces and the stated size agree.
Bytes Write(const CWindowsArchive& archive) {
    Bytes file;
    for (const auto piece : archive.GetPieces()) {
        file.insert(file.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(file.size(), archive.GetSize());
    return file;
}

// Runs a program with arguments; its exit status, and what it printed.
struct CRunOutcome {
    // The status starts at 1, so a run that never reports an exit code counts as a failure.
    DWORD m_nStatus = 1;
    std::string m_strOutput;
};

CRunOutcome RunProgram(const fs::path& program, const std::wstring& arguments) {
    // A file of its own for every run: Wine may still hold the last one's
    // handle for a moment after its process ended.
    static int s_nRun = 0;
    // The counter gives output-1.txt, output-2.txt and so on, in the program's folder.
    const fs::path output = program.parent_path() / ("output-" + std::to_string(++s_nRun) + ".txt");
    // The handle must be inheritable so the child can write its standard output and standard error
    // into the file.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE file = CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {1, "cannot create the output file"};
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // STARTF_USESTDHANDLES makes the child use hStdOutput and hStdError. Both point at one file,
    // so the two streams interleave as they are printed.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = file;
    startup.hStdError = file;
    PROCESS_INFORMATION process{};
    // The program path is quoted in case it holds spaces, and each arguments string brings its own
    // leading space. CreateProcessW may write into the command line, hence the non-const buffer.
    std::wstring commandLine = L"\"" + program.wstring() + L"\"" + arguments;
    const bool started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process) != 0;
    // The parent's copy of the handle is closed right away, leaving only the child's inherited one
    // open.
    CloseHandle(file);
    if (!started) {
        return {1, "cannot start the program"};
    }
    // The wait lasts up to 60 seconds; the output file is read only after it ends.
    WaitForSingleObject(process.hProcess, 60000);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    const Bytes bytes = ReadAll(output);
    std::string text(bytes.begin(), bytes.end());
    // Each "\r\n" loses its '\r', and the next search starts at pos, which now holds the '\n'. For
    // example, "a\r\nb\r\n" becomes "a\nb\n".
    for (std::size_t pos = text.find("\r\n"); pos != std::string::npos; pos = text.find("\r\n", pos)) {
        text.erase(pos, 1);
    }
    return {status, text};
}

// Runs a program and returns what it printed.
std::string RunAndCapture(const fs::path& program) {
    const CRunOutcome outcome = RunProgram(program, L"");
    // On a non-zero status the status is appended to the output, so a failed comparison shows it.
    return outcome.m_nStatus == 0 ? outcome.m_strOutput
                                  : outcome.m_strOutput + "exit status " + std::to_string(outcome.m_nStatus);
}

// Computes a 32-bit FNV-1a hash: start from the offset basis, XOR in each byte, then multiply by
// the FNV prime, wrapping in uint32_t. The result is printed as eight lowercase hex digits, the
// form the expected probe lines use.
std::string Fnv(const Bytes& bytes) {
    std::uint32_t hash = 2166136261u;
    for (const std::uint8_t byte : bytes) {
        hash = (hash ^ byte) * 16777619u;
    }
    // The buffer has room for eight digits and the terminating zero.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(hash));
    return text;
}

// Deterministic filler that depends on both index and seed, so blocks of equal size differ and a
// shifted or cut block changes its hash.
Bytes Pattern(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        // Since 131 × 256 is a multiple of 256, (i * 131 + seed) alone would repeat every 256
        // bytes; XOR with i >> 8 breaks that period.
        bytes[i] = static_cast<std::uint8_t>((i * 131 + seed) ^ (i >> 8));
    }
    return bytes;
}

struct CStubCase {
    const char* m_pszName;
    const char* m_pszFile;
    // Tells whether the stub already has its own resources; this decides the expected resource
    // count and the manifest lines.
    bool m_bHasResources;
};

struct CSizeCase {
    std::size_t m_nArchive;
    // A size of 0 leaves PWDTEST empty, which the probe reports as missing.
    std::size_t m_nPasswordTest;
};

const CStubCase kStubs[] = {
    {"WithResources", "stub_probe.exe", true},
    {"WithoutResources", "stub_probe_plain.exe", false},
    {"LargeAlignments", "stub_probe_aligned.exe", true},
};
// The sizes run from one byte to just over 1 MiB, with the password test block from empty to 32
// bytes.
const CSizeCase kSizes[] = {{1, 0}, {7, 4}, {4099, 10}, {(1u << 20) + 1, 32}};

// Combine crosses every stub with every size, giving 3 × 4 = 12 cases.
class WindowsArchiveCases : public testing::TestWithParam<std::tuple<CStubCase, CSizeCase>> {};

TEST_P(WindowsArchiveCases, BlocksAreFoundByTheStubAndTheRestOfTheStubStays) {
    const auto& [stubCase, sizes] = GetParam();
    const Bytes stub = ReadAll(Stub(stubCase.m_pszFile));
    ASSERT_FALSE(stub.empty());
    const std::string projectText = "WndTitle=Demo\nTargetDir=[ProgFiles]\\Demo\n";
    const Bytes project(projectText.begin(), projectText.end());
    const Bytes licence = {'L', 0};
    const Bytes passwordTest = Pattern(sizes.m_nPasswordTest, 7);
    const Bytes payload = Pattern(sizes.m_nArchive, 3);
    const CResourceBlock blocks[] = {
        {"PROJECT", project}, {"LICENSE", licence}, {"PWDTEST", passwordTest}, {"ARCHIVE", payload}};
    // Building a CWindowsArchive produces the packed image. For stubs it cannot extend it throws
    // CPeFormatError, as the tests further down check.
    const CWindowsArchive archive(stub, blocks);
    const Bytes file = Write(archive);

    // Read back with our own reader: the blocks by name, the old resources,
    // the checksum, and the stub's sections byte for byte.
    const CPeImage image(file);
    const CPeImage original(stub);
    // Exactly one section is appended, named kArchiveSectionName, and it starts on both the file
    // and the section alignment.
    ASSERT_EQ(image.GetSections().size(), original.GetSections().size() + 1);
    EXPECT_EQ(image.GetSections().back().m_strName, kArchiveSectionName);
    EXPECT_EQ(image.GetSections().back().m_nRawOffset % image.GetFileAlignment(), 0u);
    EXPECT_EQ(image.GetSections().back().m_nVirtualAddress % image.GetSectionAlignment(), 0u);
    // SizeOfImage must also stay a multiple of the section alignment, as the PE format requires.
    EXPECT_EQ(image.GetSizeOfImage() % image.GetSectionAlignment(), 0u);
    // The checksum computed over the written file must equal the value stored in its header.
    CPeChecksum checksum(image.GetChecksumOffset());
    checksum.Add(file);
    EXPECT_EQ(checksum.Finish(), ReadLe32(file, image.GetChecksumOffset()));
    // Every stub byte after the headers reappears at the same offset, so the stub's own sections
    // are neither moved nor changed.
    EXPECT_TRUE(std::equal(stub.begin() + original.GetSizeOfHeaders(), stub.end(),
                           file.begin() + original.GetSizeOfHeaders()));

    const std::vector<CPeResource> resources = ReadPeResources(image);
    // Returns the bytes of the FILE resource with the given name, or {'?'}, which matches no
    // expected block, not even an empty PWDTEST.
    const auto find = [&](const char* name) -> Bytes {
        for (const CPeResource& resource : resources) {
            if (resource.m_type == CResourceId::Name(u"FILE") &&
                resource.m_name == CResourceId::Name(AsciiToUtf16(name))) {
                return {resource.m_bytes.begin(), resource.m_bytes.end()};
            }
        }
        return {'?'};
    };
    EXPECT_EQ(find("PROJECT"), project);
    EXPECT_EQ(find("ARCHIVE"), payload);
    EXPECT_EQ(find("PWDTEST"), passwordTest);
    // A stub without a resource directory has no resources to read.
    const std::size_t oldCount = original.GetDataDirectory(PeFormat::kResourceDirectory).m_nSize != 0
                                     ? ReadPeResources(original).size()
                                     : 0;
    // The stub's own PROJECT is replaced, the other three are added.
    EXPECT_EQ(resources.size(), oldCount + (stubCase.m_bHasResources ? 3 : 4));

    CTempDirectory directory;
    const fs::path setup = directory.Path() / "setup.exe";
    std::ofstream(setup, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                 static_cast<std::streamsize>(file.size()));
    const std::string present = stubCase.m_bHasResources ? "present" : "missing";
    // The probe prints one line per block, giving its name, size and FNV hash; the LICENSE block
    // is 2 bytes.
    std::string expected = "PROJECT " + std::to_string(project.size()) + " " + Fnv(project) + "\nLICENSE 2 " +
                           Fnv(licence) + "\n";
    // An empty password test block reads as missing in the stub, the same rule LoadFileResource
    // applies.
    expected += passwordTest.empty() ? "PWDTEST missing\n"
                                     : "PWDTEST " + std::to_string(passwordTest.size()) + " " + Fnv(passwordTest) + "\n";
    expected += "ARCHIVE " + std::to_string(payload.size()) + " " + Fnv(payload) + "\n";
    // The manifest and its asInvoker level appear only for stubs that carried resources, whose
    // resources are kept.
    expected += "manifest " + present + "\n" + (stubCase.m_bHasResources ? "level \"asInvoker\"\n" : "") + "OTHER " +
                present + "\n";
    EXPECT_EQ(RunAndCapture(setup), expected);

    // The system's own checksum of the file agrees with the one written.
    using MapFileAndCheckSumFunction = DWORD WINAPI(PCWSTR, PDWORD, PDWORD);
    // MapFileAndCheckSumW in imagehlp computes the checksum independently of CPeChecksum.
    HMODULE imagehlp = LoadSystemLibrary(L"imagehlp.dll");
    ASSERT_NE(imagehlp, nullptr);
    auto* mapAndCheck = GetLibraryFunction<MapFileAndCheckSumFunction>(imagehlp, "MapFileAndCheckSumW");
    ASSERT_NE(mapAndCheck, nullptr);
    DWORD stored = 0;
    DWORD computed = 1;
    // MapFileAndCheckSumW returns 0 on success. stored and computed start with different values,
    // so their agreement cannot come from values left untouched.
    ASSERT_EQ(mapAndCheck(setup.c_str(), &stored, &computed), 0u);
    EXPECT_EQ(stored, computed);
    EXPECT_EQ(stored, ReadLe32(file, image.GetChecksumOffset()));
}

// Each test name joins the stub name and the archive size, for example "WithResources_4099".
INSTANTIATE_TEST_SUITE_P(StubsAndSizes, WindowsArchiveCases,
                         testing::Combine(testing::ValuesIn(kStubs), testing::ValuesIn(kSizes)),
                         [](const testing::TestParamInfo<std::tuple<CStubCase, CSizeCase>>& row) {
                             return std::string(std::get<0>(row.param).m_pszName) + "_" +
                                    std::to_string(std::get<1>(row.param).m_nArchive);
                         });

// The probe stub has no blocks of its own, so every name reads as missing.
TEST(WindowsArchive, TheUnpackedStubFindsNoBlocks) {
    EXPECT_EQ(RunAndCapture(Stub("stub_probe_plain.exe")),
              "PROJECT missing\nLICENSE missing\nPWDTEST missing\nARCHIVE missing\nmanifest missing\nOTHER missing\n");
}

TEST(WindowsArchive, DamagedOrForeignStubsAreRefused) {
    const Bytes stub = ReadAll(Stub("stub_probe.exe"));
    const Bytes block = {'x'};
    const CResourceBlock blocks[] = {{"ARCHIVE", block}};
    const CPeImage image(stub);

    std::vector<std::pair<const char*, Bytes>> cases;
    const std::string elfStart = "\x7f" "ELF\x02\x01\x01";
    cases.emplace_back("NotAProgram", Bytes(elfStart.begin(), elfStart.end()));
    cases.emplace_back("Empty", Bytes());
    // "Truncated" keeps only the first 0x100 bytes of the stub.
    cases.emplace_back("Truncated", Bytes(stub.begin(), stub.begin() + 0x100));
    Bytes badOffset = stub;
    // Offset 0x3c of the DOS header holds the file offset of the PE header; here it points far
    // past the end of the file.
    WriteLe32(badOffset, 0x3c, 0x7ffffff0);
    cases.emplace_back("PeHeaderBeyondTheEnd", badOffset);
    Bytes badSection = stub;
    WriteLe32(badSection, image.GetSectionTableOffset() + 16, 0x7ffffff0);  // raw size of the first section
    cases.emplace_back("SectionBeyondTheEnd", badSection);
    Bytes noRoom = stub;
    // The section count sits 2 bytes into the COFF header.
    const std::uint16_t count = ReadLe16(stub, image.GetCoffHeaderOffset() + 2);
    // Moving the first section's data to right after the section table leaves no gap for one more
    // section header.
    WriteLe32(noRoom, image.GetSectionTableOffset() + 20,  // the first section's data right after the table
              static_cast<std::uint32_t>(image.GetSectionTableOffset() + count * PeFormat::kSectionHeaderSize));
    cases.emplace_back("NoRoomForAnotherSection", noRoom);
    Bytes signedStub = stub;
    // A non-zero size in the security directory marks a signed image, which must be refused.
    WriteLe32(signedStub, image.GetDataDirectoryOffset(PeFormat::kSecurityDirectory) + 4, 0x100);
    cases.emplace_back("Signed", signedStub);
    // A stub that was already packed once, with its archive section in place, must not be packed
    // again.
    cases.emplace_back("AlreadyPacked", Write(CWindowsArchive(stub, blocks)));

    for (const auto& [name, bytes] : cases) {
        // Every case must throw CPeFormatError and not some other exception.
        EXPECT_THROW(CWindowsArchive(bytes, blocks), CPeFormatError) << name;
    }
}

TEST(WindowsArchive, NamesTheLoaderCannotFindAreRefused) {
    const Bytes stub = ReadAll(Stub("stub_probe_plain.exe"));
    const Bytes block = {'x'};
    // A lowercase name, a "#" form that resource lookup reads as a numeric ID, and a name with a
    // space are all refused.
    for (const char* name : {"archive", "#12", "A B"}) {
        const CResourceBlock blocks[] = {{name, block}};
        EXPECT_THROW(CWindowsArchive(stub, blocks), CPeFormatError) << name;
    }
}

// The names of the libraries that a program imports.
std::set<std::string> ImportedLibraries(const CPeImage& image) {
    std::set<std::string> names;
    const CPeDataDirectory imports = image.GetDataDirectory(PeFormat::kImportDirectory);
    // Import descriptors are 20 bytes each; the table ends at one whose name RVA, at offset 12, is
    // zero.
    for (std::uint32_t at = imports.m_nAddress;; at += 20) {
        const auto descriptor = image.BytesAt(at, 20);
        const std::uint32_t nameRva = ReadLe32(descriptor, 12);
        if (nameRva == 0) {
            break;
        }
        std::string name;
        // Reads the name byte by byte up to its zero terminator, lowering ASCII capitals so that
        // names differing only in case compare equal.
        for (std::uint32_t c = nameRva; image.BytesAt(c, 1)[0] != 0; ++c) {
            const char letter = static_cast<char>(image.BytesAt(c, 1)[0]);
            name += (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter - 'A' + 'a') : letter;
        }
        names.insert(name);
    }
    return names;
}

TEST(WindowsArchive, TheStubImportsOnlyKnownSystemLibraries) {
    // Libraries that Windows always loads from System32 (its KnownDLLs), and
    // ntdll.dll, which is in every process before the program.
    const std::set<std::string> system = {"kernel32.dll", "msvcrt.dll", "user32.dll",  "gdi32.dll", "advapi32.dll",
                                          "shell32.dll",  "ole32.dll",  "shlwapi.dll", "ntdll.dll"};
    const Bytes stub = ReadAll(Stub("stub_probe.exe"));
    const std::set<std::string> imported = ImportedLibraries(CPeImage(stub));
    // kernel32.dll must be among the imports, so an empty or misread import table cannot pass.
    EXPECT_TRUE(imported.count("kernel32.dll") != 0);
    for (const std::string& name : imported) {
        EXPECT_TRUE(system.count(name) != 0) << name;
    }
}

// One byte flipped in the stored payload of a plain and of a protected
// archive made with the real stub: the command line refuses it before it
// reads anything out of the payload, with exit status 1, and writes
// nothing. (A protected payload is checked before its password is asked
// for, so its stored bytes stand here for any ciphertext.)
TEST(WindowsArchive, PayloadWithOneFlippedByteIsRefusedByTheCommandLine) {
    const fs::path stub = Stub("sfxwizard.exe");
    const Bytes stubBytes = ReadAll(stub);
    ASSERT_FALSE(stubBytes.empty());
    CZipBuilder zip;
    // The payload mixes deflated entries with a stored one.
    zip.DeflatedFile("readme.txt", "Read me first.\n").File("data/pattern.bin", std::string(3000, 'p'));
    zip.DeflatedFile("last.txt", std::string(500, 'z'));
    const Bytes payload = zip.Build();
    // The ZIP end-of-central-directory record is 22 bytes when the archive has no comment; its
    // field at offset 16 holds the offset of the central directory.
    const std::size_t nEnd = payload.size() - 22;
    const std::size_t nDirectory = ReadLe32(payload, nEnd + 16);
    // The first place lies past the first entry's 30-byte local header and its name (whose length
    // sits at offset 26); the central directory place is 20 bytes into its first header.
    const struct {
        const char* m_pszWhere;
        std::size_t m_nOffset;
    } places[] = {{"first entry", std::size_t{30} + ReadLe16(payload, 26) + 2},
                  {"middle", payload.size() / 2},
                  {"central directory", nDirectory + 20},
                  {"last byte", payload.size() - 1}};
    const fs::path folder = stub.parent_path() / "damaged-payload";
    fs::create_directories(folder);
    const fs::path target = folder / "target";
    const std::string licence(1, '\0');
    const Bytes passwordTest(16, 0x5A);
    for (const bool bProtected : {false, true}) {
        const std::string project = "WndTitle=Damaged\n" + std::string(bProtected ? "PasswordProtected=1\n" : "");
        // The digest is taken of the intact payload, so every damaged copy disagrees with it.
        const auto digest = PayloadDigestOf(payload);
        for (const auto& place : places) {
            SCOPED_TRACE(std::string(bProtected ? "protected, " : "plain, ") + place.m_pszWhere);
            Bytes damaged = payload;
            // XOR with 0x20 flips a single bit.
            damaged.at(place.m_nOffset) ^= 0x20;
            std::vector<CResourceBlock> blocks = {
                {"PROJECT", {reinterpret_cast<const std::uint8_t*>(project.data()), project.size()}},
                {"LICENSE", {reinterpret_cast<const std::uint8_t*>(licence.data()), licence.size()}},
                {"ARCHIVE", damaged},
                {kPayloadDigestBlock, digest}};
            // PWDTEST is added only for the protected variant.
            if (bProtected) {
                blocks.push_back({"PWDTEST", passwordTest});
            }
            const fs::path archive = folder / "setup.exe";
            {
                // trunc replaces the archive from the previous round, and the inner scope closes
                // the file before it is run.
                std::ofstream out(archive, std::ios::binary | std::ios::trunc);
                const Bytes bytes = Write(CWindowsArchive(stubBytes, blocks));
                out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            }
            // Unattended extraction, --check and --list must each fail with the damage message.
            for (const std::wstring& arguments :
                 {L" --unattended --password-file NUL --target \"" + target.wstring() + L"\"", std::wstring(L" --check"),
                  std::wstring(L" --list")}) {
                const CRunOutcome outcome = RunProgram(archive, arguments);
                EXPECT_EQ(outcome.m_nStatus, 1u) << outcome.m_strOutput;
                EXPECT_NE(outcome.m_strOutput.find("the archive is damaged: its payload does not match"),
                          std::string::npos)
                    << outcome.m_strOutput;
                // The extraction target must never appear, so nothing was written before the
                // check.
                EXPECT_FALSE(fs::exists(target));
            }
        }
    }
    // Errors during cleanup are ignored instead of thrown.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
}  // namespace
