// Windows archives written on Linux: the blocks become FILE resources of a
// Windows stub, read back with our own PE and resource-tree readers. (The
// Windows build runs such archives under Wine.)
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "PeImage.h"
#include "PeResourceTree.h"
#include "PayloadProtection.h"
#include "SfxpackTestSupport.h"
#include "WindowsTestProgram.h"
#include "WindowsArchiveWriter.h"

namespace {
using namespace sfxpack_test;

// The smallest PE32+ program that the writer accepts: headers and one code
// section of 0x200 bytes, no resources.
Bytes MinimalWindowsProgram() { return CTestProgram{}.Build(); }

// Scans the resources for the first one whose type equals the name FILE and whose name equals
// `name` widened to UTF-16, and returns its bytes as text. The sentinel "<missing>" marks that no
// resource matched, so an empty resource, which gives "", can still be told apart from a block
// that was never written.
std::string ResourceText(const std::vector<CPeResource>& resources, const char* name) {
    for (const CPeResource& resource : resources) {
        if (resource.m_type == CResourceId::Name(u"FILE") && resource.m_name == CResourceId::Name(AsciiToUtf16(name))) {
            return AsText(resource.m_bytes);
        }
    }
    return "<missing>";
}

TEST(PackWindows, BlocksBecomeFileResourcesOfTheStub) {
    CScratchFolder folder;
    const Bytes stub = MinimalWindowsProgram();
    WriteFile(folder.Path() / "sfxwizard.exe", AsText(stub));
    fs::create_directory(folder.Path() / "content");
    WriteFile(folder.Path() / "content" / "readme.txt", "hello");
    // The blocks checked below follow from these options: the title lands in PROJECT, and the
    // password, although given, yields no PWDTEST resource.
    const CRunResult result = RunSfxpack({"--windows", "--stub", folder / "sfxwizard.exe", "--title", "Demo",
                                          "--password", "secret", "-o", folder / "setup.exe", folder / "content"});
    ASSERT_EQ(result.m_nExitStatus, 0) << result.m_strStderr;

    const Bytes file = ReadFile(folder.Path() / "setup.exe");
    const CPeImage image(file);
    // The stub had one section; the writer adds one more, and the resources are read back from the
    // result.
    ASSERT_EQ(image.GetSections().size(), 2u);
    // Everything from offset 0x200 on, the stub's single code section, must come through byte for
    // byte; the headers before it may change and the added section follows after it.
    EXPECT_TRUE(std::equal(stub.begin() + 0x200, stub.end(), file.begin() + 0x200)) << "the code stays as it was";
    const std::vector<CPeResource> resources = ReadPeResources(image);
    // Exactly five blocks: PROJECT, LICENSE, PROTECTION, ARCHIVECRC and ARCHIVE; a PWDTEST
    // resource would break this count.
    ASSERT_EQ(resources.size(), 5u);
    EXPECT_NE(ResourceText(resources, "PROJECT").find("WndTitle = Demo"), std::string::npos);
    // No license is given, yet LICENSE still exists and holds one NUL byte rather than nothing.
    EXPECT_EQ(ResourceText(resources, "LICENSE"), std::string(1, '\0'));
    EXPECT_EQ(ResourceText(resources, "PWDTEST"), "<missing>");
    EXPECT_EQ(ResourceText(resources, "PROTECTION").size(), kProtectionBlockSize);
    EXPECT_EQ(ResourceText(resources, "ARCHIVECRC").size(), 4u);
    EXPECT_NE(ResourceText(resources, "ARCHIVE"), "<missing>");
    // The appended-container reader finds zero blocks in the same bytes, so the Windows output
    // carries its blocks only as resources.
    EXPECT_EQ(CResourceContainer(file).GetBlockCount(), 0u) << "no Linux container is appended";
}

TEST(PackWindows, StubsThatCannotCarryAnArchiveAreRefusedAndNothingIsWritten) {
    CScratchFolder folder;
    fs::create_directory(folder.Path() / "content");
    WriteFile(folder.Path() / "content" / "payload.txt", "data");
    Bytes damaged = MinimalWindowsProgram();
    // Overwrites the little-endian 32-bit field at 0x3c, which in a PE file holds the offset of
    // the PE header, with a value far past the end of this small file, so the stub no longer
    // parses.
    WriteLe32(damaged, 0x3c, 0x7fffff00);
    // Each row pairs options with a part of the expected error text; the loop appends the output
    // and the content folder. The first row hands the Linux sfxpack program itself in as a Windows
    // stub. The second omits --windows and still gets the Windows-stub message for the damaged
    // stub. The last two use --elevate, once with a stub that has no manifest and once with a
    // non-Windows stub.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--windows", "--stub", SFXPACK_PROGRAM}, "is not a Windows program"},
        {{"--stub", folder / "damaged.exe"}, "cannot write a Windows archive with the stub"},
        {{"--elevate", "--stub", folder / "plain.exe"}, "has no manifest"},
        {{"--elevate", "--stub", SFXPACK_PROGRAM}, "--elevate is for Windows archives"},
    };
    // The table only holds paths, so the stubs can be written after it is built, as long as they
    // exist before the first run.
    WriteFile(folder.Path() / "plain.exe", AsText(MinimalWindowsProgram()));
    WriteFile(folder.Path() / "damaged.exe", AsText(damaged));
    // Every case must fail, name its reason on stderr and leave setup.exe absent, so a refusal
    // never leaves an output behind.
    for (const auto& [options, message] : cases) {
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"-o", folder / "setup.exe", folder / "content"});
        const CRunResult result = RunSfxpack(arguments);
        EXPECT_NE(result.m_nExitStatus, 0);
        EXPECT_NE(result.m_strStderr.find(message), std::string::npos) << result.m_strStderr;
        EXPECT_FALSE(fs::exists(folder.Path() / "setup.exe"));
    }
    // The stub is judged before the source is read, let alone packed.
    const CRunResult early = RunSfxpack({"--stub", folder / "damaged.exe", "-o", folder / "setup.exe", folder / "missing"});
    EXPECT_NE(early.m_strStderr.find("cannot write a Windows archive with the stub"), std::string::npos)
        << early.m_strStderr;
}

// 2 GiB and one byte of address space that cannot be read: the writer
// must refuse the size before it touches a byte.
TEST(PackWindows, ArchivesLargerThanTwoGibAreRefused) {
    // 2^31 + 1 = 2,147,483,649 bytes, one byte more than 2 GiB.
    const std::size_t size = (std::size_t{1} << 31) + 1;
    // PROT_NONE makes any access fault, and MAP_NORESERVE on an anonymous private mapping reserves
    // address space without committing memory. The test therefore needs no 2 GiB of RAM, and it
    // crashes if the writer reads even one byte.
    void* reserved = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(reserved, MAP_FAILED);
    const Bytes stub = MinimalWindowsProgram();
    // The block's span covers the unreadable region, so only its size can be examined without a
    // fault.
    const CResourceBlock blocks[] = {{"ARCHIVE", {static_cast<const std::uint8_t*>(reserved), size}}};
    try {
        // Construction must throw CPeFormatError; reaching ADD_FAILURE means the size was let
        // through.
        const CWindowsArchive archive(stub, blocks);
        ADD_FAILURE() << "accepted";
    } catch (const CPeFormatError& error) {
        EXPECT_NE(std::string(error.what()).find("2 GiB"), std::string::npos) << error.what();
    }
    munmap(reserved, size);
}

TEST(PackWindows, ElevationRewritesOnlyTheExecutionLevel) {
    // Only the value of the level attribute of requestedExecutionLevel changes. The quote style,
    // the spacing around =, the attribute order, line breaks and a look-alike level="keep" outside
    // that element are all kept.
    const std::pair<std::string, std::string> rewritten[] = {
        {R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)",
         R"(<requestedExecutionLevel level="requireAdministrator" uiAccess="false"/>)"},
        {"<requestedExecutionLevel uiAccess='false' level = 'highestAvailable'/>",
         "<requestedExecutionLevel uiAccess='false' level = 'requireAdministrator'/>"},
        {"<x><requestedExecutionLevel\n  level=\"asInvoker\"></requestedExecutionLevel></x><level=\"keep\"/>",
         "<x><requestedExecutionLevel\n  level=\"requireAdministrator\"></requestedExecutionLevel></x><level=\"keep\"/>"},
    };
    for (const auto& [manifest, expected] : rewritten) {
        EXPECT_EQ(RequireAdministrator(manifest), expected);
    }
    // The refused inputs, in order: no requestedExecutionLevel element, the element without a
    // level attribute, an attribute that merely ends in level, an unquoted value, and two such
    // elements instead of exactly one.
    const char* const refused[] = {
        "<assembly/>",
        R"(<requestedExecutionLevel uiAccess="false"/>)",
        R"(<requestedExecutionLevel mylevel="asInvoker"/>)",
        R"(<requestedExecutionLevel level=asInvoker/>)",
        R"(<requestedExecutionLevel level="asInvoker"/><requestedExecutionLevel level="asInvoker"/>)",
    };
    for (const char* manifest : refused) {
        EXPECT_THROW(static_cast<void>(RequireAdministrator(manifest)), CPeFormatError) << manifest;
    }
}
// Stubs whose layout no linker writes, which the writer would extend into
// a program that Windows does not load, or into an output or a run out of
// proportion to the stub; each is refused. The accepted rows mark the
// limits from the other side.
struct CStubLayoutCase {
    // Label that SCOPED_TRACE shows for the row.
    const char* m_pszName;
    // Edits a default CTestProgram into the layout under test before it is built.
    void (*m_change)(CTestProgram&);
    // Otherwise it is a substring that the CPeFormatError message must contain.
    const char* m_pszRefusal;  // nullptr: accepted
};

// A tree of `count` resources under `types` types: types + 2 * count entries.
std::vector<CPeResource> NumberedResources(std::uint16_t count, std::uint16_t types) {
    // Resource i gets type number 10 + i % types and name number i + 1, so names are distinct and
    // spread evenly over the types. Example: count 8189 and types 2 give types 10 and 11 and names
    // 1 to 8189, a tree of 2 + 2 * 8189 = 16,380 entries.
    std::vector<CPeResource> resources(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        resources[i].m_type = CResourceId::Number(static_cast<std::uint16_t>(10 + i % types));
        resources[i].m_name = CResourceId::Number(static_cast<std::uint16_t>(i + 1));
    }
    return resources;
}

std::vector<CPeResource> OneNamedResource(std::size_t length) {
    // One resource of type DATA named by `length` copies of N; the table accepts 256 and refuses
    // 257.
    std::vector<CPeResource> resources(1);
    resources[0].m_type = CResourceId::Name(u"DATA");
    resources[0].m_name = CResourceId::Name(std::u16string(length, u'N'));
    return resources;
}

// `count` sections of one page each, with headers made large enough for
// them and one more.
void ManySections(CTestProgram& program, std::size_t count) {
    // Headers of 0x1200 bytes reach into the page from 0x1000 to 0x1FFF, so the sections start at
    // 0x2000, the next page.
    program.m_nSizeOfHeaders = 0x1200;
    program.m_sections.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        // Section i takes one page at 0x2000 + 0x1000 * i in memory and 0x200 bytes at 0x1200 +
        // 0x200 * i in the file, with no gaps and no overlaps; for 95 sections the last lies at
        // 0x60000 in memory and at 0xCE00 in the file.
        program.m_sections.push_back({0x1000, 0x2000 + 0x1000 * i, 0x200, 0x1200 + 0x200 * i});
    }
    // The image ends where the last section ends: 0x2000 + 0x1000 * 95 = 0x61000 for 95 sections.
    program.m_nSizeOfImage = static_cast<std::uint32_t>(0x2000 + 0x1000 * count);
}

// Where possible the rows come in pairs at each limit: 64 KiB alignments accepted against 128 KiB
// refused, 95 sections against 96, names of 256 characters against 257, and 16,384 entries against
// 16,385.
const CStubLayoutCase kStubLayouts[] = {
    {"the usual layout", [](CTestProgram&) {}, nullptr},
    {"both alignments 64 KiB",
     [](CTestProgram& p) {
         // Headers, file alignment and section alignment all at 64 KiB. The single section lies at
         // 0x10000 both in memory and in the file, and its raw data fills a whole 64 KiB for 0x10
         // bytes in memory.
         p.m_nFileAlignment = p.m_nSectionAlignment = p.m_nSizeOfHeaders = 0x10000;
         p.m_sections = {{0x10, 0x10000, 0x10000, 0x10000}};
         p.m_nSizeOfImage = 0x20000;
     },
     nullptr},
    {"file alignment 256", [](CTestProgram& p) { p.m_nFileAlignment = 0x100; }, "file alignment"},
    {"file alignment 128 KiB",
     [](CTestProgram& p) { p.m_nFileAlignment = p.m_nSectionAlignment = 0x20000; },
     "file alignment"},
    {"file alignment 1 GiB",
     [](CTestProgram& p) { p.m_nFileAlignment = p.m_nSectionAlignment = 0x40000000; },
     "file alignment"},
    {"section alignment 128 KiB",
     [](CTestProgram& p) {
         p.m_nSectionAlignment = 0x20000;
         // The section moves to 0x20000 and the image grows with it, so the refusal can come only
         // from the alignment itself and not from a misplaced section.
         p.m_sections[0].m_nVirtualAddress = 0x20000;
         p.m_nSizeOfImage = 0x40000;
     },
     "section alignment"},
    {"section alignment below a page",
     [](CTestProgram& p) {
         p.m_nSectionAlignment = 0x200;
         // The address and the image size shrink along with the alignment, so the alignment below
         // a page is the only rule broken.
         p.m_sections[0].m_nVirtualAddress = 0x200;
         p.m_nSizeOfImage = 0x400;
     },
     "section alignment"},
    {"headers not a multiple of the file alignment", [](CTestProgram& p) { p.m_nSizeOfHeaders = 0x300; },
     "size of the headers"},
    {"no section", [](CTestProgram& p) { p.m_sections.clear(); }, "no sections"},
    {"95 sections", [](CTestProgram& p) { ManySections(p, 95); }, nullptr},
    {"96 sections", [](CTestProgram& p) { ManySections(p, 96); }, "96 sections"},
    {"an empty section",
     [](CTestProgram& p) {
         // A second section with nothing in memory and nothing in the file, placed at 0x2000 right
         // after the first; the image size stays consistent, so only its emptiness is refused.
         p.m_sections.push_back({0, 0x2000, 0, 0});
         p.m_nSizeOfImage = 0x2000;
     },
     "empty"},
    {"sections that overlap in memory",
     [](CTestProgram& p) {
         // The first section spans 0x1000 to 0x3000 in memory, so the second, at 0x2000, lies
         // inside it.
         p.m_sections = {{0x2000, 0x1000, 0x200, 0x200}, {0x10, 0x2000, 0x200, 0x400}};
         p.m_nSizeOfImage = 0x3000;
     },
     "overlap"},
    {"a gap between sections",
     [](CTestProgram& p) {
         // The default section ends at 0x2000 in memory, so a section at 0x3000 leaves one page
         // with no section between them.
         p.m_sections.push_back({0x10, 0x3000, 0x200, 0x400});
         p.m_nSizeOfImage = 0x4000;
     },
     "gap"},
    {"sections out of order in memory",
     [](CTestProgram& p) {
         // The raw data keeps file order while the memory addresses descend: the first section
         // sits at 0x2000, the second at 0x1000.
         p.m_sections = {{0x10, 0x2000, 0x200, 0x200}, {0x10, 0x1000, 0x200, 0x400}};
         p.m_nSizeOfImage = 0x3000;
     },
     "out of order"},
    {"two sections with the same raw data",
     [](CTestProgram& p) {
         // The new section has its own page at 0x2000 but reuses raw offset 0x200, where the
         // default section's data already lies.
         p.m_sections.push_back({0x10, 0x2000, 0x200, 0x200});
         p.m_nSizeOfImage = 0x3000;
     },
     "overlaps"},
    {"raw data inside the headers",
     [](CTestProgram& p) {
         // The headers grow to 0x400 while the section's data stays at 0x200, inside them.
         p.m_nSizeOfHeaders = 0x400;
         p.m_sections[0].m_nRawOffset = 0x200;
     },
     "overlaps the headers"},
    {"raw data off the file alignment", [](CTestProgram& p) { p.m_sections[0].m_nRawOffset = 0x300; },
     "multiple of the file alignment"},
    {"an image larger than its sections", [](CTestProgram& p) { p.m_nSizeOfImage = 0x10000; }, "size of the image"},
    {"a resource name of 256 characters", [](CTestProgram& p) { p.AddResources(OneNamedResource(256)); }, nullptr},
    {"a resource name of 257 characters", [](CTestProgram& p) { p.AddResources(OneNamedResource(257)); },
     "longer than 256"},
    // The archive's two blocks add five entries: their type, two names and
    // two languages.
    {"16,379 resource entries, 16,384 with the blocks'",
     [](CTestProgram& p) { p.AddResources(NumberedResources(8189, 1)); }, nullptr},
    {"16,380 resource entries, no room for the blocks'",
     [](CTestProgram& p) { p.AddResources(NumberedResources(8189, 2)); }, "more than 16,384"},
    {"16,385 resource entries", [](CTestProgram& p) { p.AddNumberedResources(8192); }, "more than 16,384"},
};

TEST(PackWindows, StubLayoutsOutsideWhatLinkersWriteAreRefused) {
    static constexpr std::uint8_t kPayload[] = {'P', 'K', 5, 6};
    // The empty block comes last in the section, its data at the very end.
    const CResourceBlock blocks[] = {{"ARCHIVE", kPayload}, {"PWDTEST", {}}};
    for (const CStubLayoutCase& layout : kStubLayouts) {
        SCOPED_TRACE(layout.m_pszName);
        // Each row starts from a fresh default program, so edits do not carry over from one row to
        // the next.
        CTestProgram program;
        layout.m_change(program);
        const Bytes stub = program.Build();
        try {
            const CWindowsArchive archive(stub, blocks);
            EXPECT_EQ(layout.m_pszRefusal, nullptr) << "accepted";
            Bytes file;
            // Joining the pieces in order gives the file as it would be written.
            for (const auto piece : archive.GetPieces()) {
                file.insert(file.end(), piece.begin(), piece.end());
            }
            // The output is capped at twice the stub plus two file-alignment units. Example: a
            // 0x400-byte stub with 0x200 alignment may grow to at most 0xC00 bytes.
            EXPECT_LE(file.size(), 2 * stub.size() + 2 * program.m_nFileAlignment) << "out of proportion";
            const CPeImage image(file);  // the output keeps the rules it was held to
            const std::vector<CPeResource> resources = ReadPeResources(image);
            EXPECT_EQ(ResourceText(resources, "ARCHIVE"), AsText(kPayload));
            EXPECT_EQ(ResourceText(resources, "PWDTEST"), "");
        } catch (const CPeFormatError& error) {
            // ASSERT_NE ends the row before the substring search, so find is never given a null
            // pointer.
            ASSERT_NE(layout.m_pszRefusal, nullptr) << error.what();
            EXPECT_NE(std::string(error.what()).find(layout.m_pszRefusal), std::string::npos) << error.what();
        }
    }
}
// Builds a resource with a string type, a string name and the given language; its bytes stay at
// their default.
CPeResource NamedResource(std::u16string type, std::u16string name, std::uint16_t language = 0) {
    CPeResource made;
    made.m_type = CResourceId::Name(std::move(type));
    made.m_name = CResourceId::Name(std::move(name));
    made.m_nLanguage = language;
    return made;
}

// The loader's search takes names without case and FindResource looks for
// them in upper case: a stub whose FILE resources are spelled otherwise is
// refused before packing, whatever the blocks.
TEST(PackWindows, StubFileResourcesInOtherLettersAreRefused) {
    struct CCase {
        const char* m_pszName;
        CPeResource m_stubResource;
        bool m_bRefused;
    };
    // A FILE resource spelled exactly in upper case, or a lower-case type other than FILE, is
    // accepted. Any other spelling of FILE as a type, or a FILE resource whose name is not all in
    // upper case, is refused, including one that matches a block's name.
    const CCase cases[] = {
        {"a FILE resource of the stub's own", NamedResource(u"FILE", u"SETUP_DATA"), false},
        {"another type in lower case", NamedResource(u"data", u"icon"), false},
        {"the type FILE spelled fILE", NamedResource(u"fILE", u"SETUP_DATA"), true},
        {"the type FILE spelled file, a block's name", NamedResource(u"file", u"PROJECT", 0x409), true},
        {"a FILE resource named project", NamedResource(u"FILE", u"project", 0x409), true},
        {"a FILE resource named Setup_Data", NamedResource(u"FILE", u"Setup_Data"), true},
    };
    static constexpr std::uint8_t kPayload[] = {'P', 'K', 5, 6};
    const CResourceBlock blocks[] = {{"PROJECT", kPayload}, {"ARCHIVE", kPayload}};
    for (const CCase& row : cases) {
        SCOPED_TRACE(row.m_pszName);
        // The stub carries exactly this one resource before the archive's blocks are added.
        const Bytes stub = CTestProgram{}.AddResources({row.m_stubResource}).Build();
        if (row.m_bRefused) {
            // The refusal must come both from the separate stub check, given an empty second
            // argument, and from building the archive.
            EXPECT_THROW(CheckWindowsStub(stub, {}), CPeFormatError);
            EXPECT_THROW(CWindowsArchive(stub, blocks), CPeFormatError);
            continue;
        }
        CheckWindowsStub(stub, {});
        const CWindowsArchive archive(stub, blocks);
        Bytes file;
        for (const auto piece : archive.GetPieces()) {
            file.insert(file.end(), piece.begin(), piece.end());
        }
        const std::vector<CPeResource> resources = ReadPeResources(CPeImage(file));
        EXPECT_EQ(ResourceText(resources, "PROJECT"), AsText(kPayload));
        EXPECT_EQ(ResourceText(resources, "ARCHIVE"), AsText(kPayload));
        // The stub's own resource plus PROJECT and ARCHIVE: nothing of the stub is dropped or
        // duplicated.
        ASSERT_EQ(resources.size(), 3u);
        EXPECT_TRUE(std::any_of(resources.begin(), resources.end(), [&](const CPeResource& r) {
            return r.m_type == row.m_stubResource.m_type && r.m_name == row.m_stubResource.m_name;
        })) << "the stub's resource keeps its spelling";
    }
}

// One name spelled two ways at one level would be written as one of them.
TEST(PackWindows, TreesWithTwoSpellingsOfOneNameAreNotWritten) {
    struct CCase {
        const char* m_pszName;
        CPeResource m_first;
        CPeResource m_second;
        bool m_bRefused;
    };
    // Only names that differ in case alone at one level are refused: abc and ABC as types, and one
    // and One as names even under different languages. One name in two languages is a single name
    // with two languages, and ONE and ONF differ in a letter, so both of these build.
    const CCase cases[] = {
        {"types abc and ABC", NamedResource(u"abc", u"ONE"), NamedResource(u"ABC", u"TWO"), true},
        {"names one and One", NamedResource(u"DATA", u"one"), NamedResource(u"DATA", u"One", 1), true},
        {"one name in two languages", NamedResource(u"DATA", u"One"), NamedResource(u"DATA", u"One", 1), false},
        {"names ONE and ONF", NamedResource(u"DATA", u"ONE"), NamedResource(u"DATA", u"ONF"), false},
    };
    for (const CCase& row : cases) {
        SCOPED_TRACE(row.m_pszName);
        if (row.m_bRefused) {
            EXPECT_THROW(BuildResourceSection({row.m_first, row.m_second}, 0x2000), CPeFormatError);
        } else {
            EXPECT_NO_THROW(static_cast<void>(BuildResourceSection({row.m_first, row.m_second}, 0x2000)));
        }
    }
}

// Names that Windows cannot hold as written, and names that are one name
// to Windows: refused by name and reason for a Windows archive, packed for
// Linux, where they are all distinct files.
struct CWindowsNameSource {
    // Row label; it is also the test's name suffix and the stem of the ZIP that the script writes.
    const char* m_pszName;
    std::vector<std::string> m_files;  // of the folder source
    // Substring expected on stderr when the folder is packed for Windows.
    const char* m_pszFolderMessage;
    const char* m_pszZipMessage;  // for the ZIP source of make_python_archives.py "windows" of that name
};

// Makes GoogleTest print a row by its label instead of its raw bytes.
void PrintTo(const CWindowsNameSource& source, std::ostream* stream) { *stream << source.m_pszName; }

class PackWindowsNames : public testing::TestWithParam<CWindowsNameSource> {
protected:
    // Packs `source` around the Windows stub or the Linux one.
    CRunResult Pack(const std::string& source, bool windows) {
        // The stub is written on each call, so Pack needs no earlier setup.
        WriteFile(m_folder.Path() / "sfxwizard.exe", AsText(MinimalWindowsProgram()));
        std::vector<std::string> arguments = {"--quiet", "-o", m_folder / "setup", source};
        if (windows) {
            // Inserting at the front gives --windows --stub <stub> --quiet -o <out> <source>.
            arguments.insert(arguments.begin(), {"--windows", "--stub", m_folder / "sfxwizard.exe"});
        }
        return RunSfxpack(arguments);
    }

    CScratchFolder m_folder;
};

TEST_P(PackWindowsNames, AreRefusedForWindowsAndPackedForLinux) {
    const CWindowsNameSource& c = GetParam();
    const fs::path content = m_folder.Path() / "content";
    fs::create_directory(content);
    for (const std::string& file : c.m_files) {
        // Each file is created with its folders and holds its own relative name as content; names
        // such as fine.txt:ads or trail. are ordinary file names on Linux.
        fs::create_directories((content / file).parent_path());
        WriteFile(content / file, file);
    }
    // The script's windows mode writes into the scratch folder a ZIP for each row, named after
    // that row.
    const std::string command = std::string("'") + SFX_PYTHON + "' '" + SFX_ZIP_TEST_TOOLS +
                                "/make_python_archives.py' windows '" + m_folder.Path().string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string zip = m_folder / (std::string(c.m_pszName) + ".zip");
    // Folder first, then ZIP: each source must be refused for Windows with status 1 and no output,
    // then packed for Linux with status 0. The Linux output is removed so that the next Windows
    // run can again check that nothing was written.
    for (const auto& [source, message] : {std::pair<std::string, const char*>{content.string(), c.m_pszFolderMessage},
                                          std::pair<std::string, const char*>{zip, c.m_pszZipMessage}}) {
        const CRunResult windows = Pack(source, true);
        EXPECT_EQ(windows.m_nExitStatus, 1) << source;
        EXPECT_NE(windows.m_strStderr.find(message), std::string::npos) << windows.m_strStderr;
        EXPECT_FALSE(fs::exists(m_folder.Path() / "setup"));

        const CRunResult linux = Pack(source, false);
        EXPECT_EQ(linux.m_nExitStatus, 0) << source << ": " << linux.m_strStderr;
        fs::remove(m_folder.Path() / "setup");
    }
}

// Folder messages are matched by their tail only, while ZIP messages quote the full entry names;
// the tab appears there as the four characters \x09.
INSTANTIATE_TEST_SUITE_P(
    Names, PackWindowsNames,
    testing::Values(
        CWindowsNameSource{"DeviceName", {"fine.txt", "sub/Aux.txt"},
                           "sub/Aux.txt' has a part that Windows reads as a device",
                           "the entry 'sub/Aux.txt' has a part that Windows reads as a device"},
        CWindowsNameSource{"TrailingDot", {"fine.txt", "trail."}, "trail.' has a part that ends in a dot or a space",
                           "the entry 'trail.' has a part that ends in a dot or a space, which Windows drops"},
        CWindowsNameSource{"Stream", {"fine.txt", "fine.txt:ads"}, "fine.txt:ads' holds a \":\"",
                           "the entry 'fine.txt:ads' holds a \":\", which Windows reads as a drive or a file stream"},
        CWindowsNameSource{"Wildcard", {"fine.txt", "what?.txt"}, "what?.txt' holds one of < > \" | ? *",
                           "the entry 'what?.txt' holds one of < > \" | ? *"},
        CWindowsNameSource{"ControlCharacter", {"fine.txt", "tab\there"}, "holds a control character",
                           "the entry 'tab\\x09here' holds a control character"},
        CWindowsNameSource{"CasePair", {"FINE.TXT", "fine.txt"}, "fine.txt' are one name on Windows, which ignores case",
                           "the entries 'fine.txt' and 'FINE.TXT' extract to 'fine.txt' and 'FINE.TXT', one path "
                           "on Windows"},
        CWindowsNameSource{"FolderCasePair", {"Docs/a.txt", "docs/b.txt"}, "docs' are one name on Windows",
                           "the entries 'Docs/a.txt' and 'docs/b.txt' extract to 'Docs' and 'docs', one path on "
                           "Windows"},
        CWindowsNameSource{"NonAsciiCasePair", {"\xc3\x89T\xc3\x89.txt", "\xc3\xa9t\xc3\xa9.txt"},
                           "are one name on Windows",
                           "extract to '\xc3\xa9t\xc3\xa9.txt' and '\xc3\x89T\xc3\x89.txt', one path on Windows"}),
    [](const testing::TestParamInfo<CWindowsNameSource>& row) { return std::string(row.param.m_pszName); });

}  // namespace
