/*
 * Checks LoadFileResource, which attaches a CMemoryFile to a named block of the installed resource
 * source, starting at position 0. A missing or empty block leaves the file detached with length 0.
 */
#include <gtest/gtest.h>

#include "FileResource.h"
#include "ResourceSource.h"

namespace {
TEST(LoadFileResource, AttachesTheBlockInPlaceAtPositionZero) {
    CMemoryResourceSource resources;
    resources.Set("ARCHIVE", "PK-bytes");
    CScopedResourceSource scoped(resources);

    CMemoryFile file;
    ASSERT_TRUE(LoadFileResource(file, "ARCHIVE"));
    // The equal data pointers show that the file uses the block's bytes in place, without copying
    // them.
    EXPECT_EQ(file.GetBytes().data(), resources.Find("ARCHIVE").data());
    EXPECT_EQ(file.GetLength(), 8U);
    char head[2] = {};
    EXPECT_EQ(file.Read(head, 2), 2U);

    // The earlier read moved the position, so loading again has to reset it to 0.
    ASSERT_TRUE(LoadFileResource(file, "ARCHIVE"));
    EXPECT_EQ(file.GetPosition(), 0U);
}

TEST(LoadFileResource, MissingOrEmptyBlockLeavesTheFileDetached) {
    CMemoryResourceSource resources;
    resources.Set("ARCHIVE", "PK-bytes");
    resources.Set("LICENSE", "");
    CScopedResourceSource scoped(resources);
    // The lower-case "archive" fails, so a name must match the block's case.
    for (const char* name : {"LICENSE", "PWDTEST", "archive"}) {
        CMemoryFile file;
        // The file is attached first, so the failing load is seen to leave it detached afterwards.
        ASSERT_TRUE(LoadFileResource(file, "ARCHIVE"));
        EXPECT_FALSE(LoadFileResource(file, name)) << name;
        EXPECT_FALSE(file.IsAttached()) << name;
        EXPECT_EQ(file.GetLength(), 0U) << name;
    }
}
}  // namespace
