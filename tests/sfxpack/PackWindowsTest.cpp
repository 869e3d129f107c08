// Windows archives written on Linux: the blocks become FILE resources of a
// Windows stub, read back with our own PE and resource-tree readers. (The
// Windows build runs such archives under Wine.)
#include <gtest/gtest.h>

#include <sys/mman.h>

#include "PeImage.h"
#include "PeResourceTree.h"
#include "PayloadProtection.h"
#include "SfxpackTestSupport.h"
#include "WindowsArchiveWriter.h"

namespace {
using namespace sfxpack_test;

// The smallest PE32+ program that the writer accepts: headers and one code
// section of 0x200 bytes, no resources.
Bytes MinimalWindowsProgram() {
    Bytes image(0x400, 0);
    image[0] = 'M';
    image[1] = 'Z';
    WriteLe32(image, 0x3c, 0x80);
    WriteLe32(image, 0x80, 0x00004550);                 // "PE\0\0"
    const std::size_t coff = 0x84;
    WriteLe16(image, coff, 0x8664);                     // x86-64
    WriteLe16(image, coff + 2, 1);                      // one section
    WriteLe16(image, coff + 16, 240);                   // optional header size
    WriteLe16(image, coff + 18, 0x22);                  // executable, large addresses
    const std::size_t optional = coff + 20;
    WriteLe16(image, optional, 0x20b);
    WriteLe32(image, optional + 16, 0x1000);            // entry point
    WriteLe32(image, optional + 32, 0x1000);            // section alignment
    WriteLe32(image, optional + 36, 0x200);             // file alignment
    WriteLe32(image, optional + 56, 0x2000);            // size of image
    WriteLe32(image, optional + 60, 0x200);             // size of headers
    WriteLe16(image, optional + 68, 2);                 // GUI subsystem
    WriteLe32(image, optional + 108, 16);                // data directories
    const std::size_t section = optional + 240;
    const char name[] = ".text";
    std::copy(name, name + 5, image.begin() + static_cast<std::ptrdiff_t>(section));
    WriteLe32(image, section + 8, 0x10);
    WriteLe32(image, section + 12, 0x1000);
    WriteLe32(image, section + 16, 0x200);
    WriteLe32(image, section + 20, 0x200);
    WriteLe32(image, section + 36, 0x60000020);
    image[0x200] = 0xc3;  // ret
    return image;
}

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
    const CRunResult result = RunSfxpack({"--windows", "--stub", folder / "sfxwizard.exe", "--title", "Demo",
                                          "--password", "secret", "-o", folder / "setup.exe", folder / "content"});
    ASSERT_EQ(result.m_nExitStatus, 0) << result.m_strStderr;

    const Bytes file = ReadFile(folder.Path() / "setup.exe");
    const CPeImage image(file);
    ASSERT_EQ(image.GetSections().size(), 2u);
    EXPECT_TRUE(std::equal(stub.begin() + 0x200, stub.end(), file.begin() + 0x200)) << "the code stays as it was";
    const std::vector<CPeResource> resources = ReadPeResources(image);
    ASSERT_EQ(resources.size(), 5u);
    EXPECT_NE(ResourceText(resources, "PROJECT").find("WndTitle = Demo"), std::string::npos);
    EXPECT_EQ(ResourceText(resources, "LICENSE"), std::string(1, '\0'));
    EXPECT_EQ(ResourceText(resources, "PWDTEST"), "<missing>");
    EXPECT_EQ(ResourceText(resources, "PROTECTION").size(), kProtectionBlockSize);
    EXPECT_EQ(ResourceText(resources, "ARCHIVECRC").size(), 4u);
    EXPECT_NE(ResourceText(resources, "ARCHIVE"), "<missing>");
    EXPECT_EQ(CResourceContainer(file).GetBlockCount(), 0u) << "no Linux container is appended";
}

TEST(PackWindows, StubsThatCannotCarryAnArchiveAreRefusedAndNothingIsWritten) {
    CScratchFolder folder;
    fs::create_directory(folder.Path() / "content");
    WriteFile(folder.Path() / "content" / "payload.txt", "data");
    Bytes damaged = MinimalWindowsProgram();
    WriteLe32(damaged, 0x3c, 0x7fffff00);
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--windows", "--stub", SFXPACK_PROGRAM}, "is not a Windows program"},
        {{"--stub", folder / "damaged.exe"}, "cannot write a Windows archive with the stub"},
        {{"--elevate", "--stub", folder / "plain.exe"}, "has no manifest"},
        {{"--elevate", "--stub", SFXPACK_PROGRAM}, "--elevate is for Windows archives"},
    };
    WriteFile(folder.Path() / "plain.exe", AsText(MinimalWindowsProgram()));
    WriteFile(folder.Path() / "damaged.exe", AsText(damaged));
    for (const auto& [options, message] : cases) {
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"-o", folder / "setup.exe", folder / "content"});
        const CRunResult result = RunSfxpack(arguments);
        EXPECT_NE(result.m_nExitStatus, 0);
        EXPECT_NE(result.m_strStderr.find(message), std::string::npos) << result.m_strStderr;
        EXPECT_FALSE(fs::exists(folder.Path() / "setup.exe"));
    }
}

// 2 GiB and one byte of address space that cannot be read: the writer
// must refuse the size before it touches a byte.
TEST(PackWindows, ArchivesLargerThanTwoGibAreRefused) {
    const std::size_t size = (std::size_t{1} << 31) + 1;
    void* reserved = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(reserved, MAP_FAILED);
    const Bytes stub = MinimalWindowsProgram();
    const CResourceBlock blocks[] = {{"ARCHIVE", {static_cast<const std::uint8_t*>(reserved), size}}};
    try {
        const CWindowsArchive archive(stub, blocks);
        ADD_FAILURE() << "accepted";
    } catch (const CPeFormatError& error) {
        EXPECT_NE(std::string(error.what()).find("2 GiB"), std::string::npos) << error.what();
    }
    munmap(reserved, size);
}

TEST(PackWindows, ElevationRewritesOnlyTheExecutionLevel) {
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
}  // namespace
