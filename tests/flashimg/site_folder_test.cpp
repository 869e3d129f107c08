// flashimg --dir: the list made from a site folder, in a stable order,
// leaving out what is no file of the site.

#include "flashimg_test_support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace
{
// Five site files, plus a hidden file and a hidden folder that the first test expects to be left
// out; Z.txt and A.gif carry upper-case letters for the sort.
void write_site(const CScratchDir& dir)
{
    dir.write("www/index.html", "<html></html>");
    dir.write("www/css/style.css", "body{}");
    dir.write("www/img/b.png", "png");
    dir.write("www/img/A.gif", "gif");
    dir.write("www/Z.txt", "upper case sorts first");
    dir.write("www/.hidden", "not served");
    dir.write("www/.git/config", "not served");
}

// Byte order: "Z.txt" first since 'Z' is 0x5A and 'c' 0x63, "img/A.gif" before "img/b.png" since
// 'A' is 0x41 and 'b' 0x62, and "img/" before "index.html" since 'm' comes before 'n'.
TEST(SiteFolder, TakesEveryFileInByteOrderOfItsRelativePath)
{
    CScratchDir dir;
    write_site(dir);
    // Apart keeps the error stream in m_strErrors, so the empty check below shows the hidden
    // entries are skipped without a warning.
    const CProgramResult result = run_program(dir, "--dir www out.img", "", EErrorStream::Apart);
    ASSERT_EQ(result.m_nExitStatus, 0) << result.m_strConsole;
    EXPECT_EQ(result.m_strErrors, "");
    const std::vector<std::string> expected = {"Z.txt", "css/style.css", "img/A.gif", "img/b.png", "index.html"};
    const std::string strImage = dir.read("out.img");
    EXPECT_EQ(image_names(strImage), expected);
    // The response files lie beside the files, and the image holds them.
    EXPECT_EQ(dir.read("www/css/style_css.htp"), expected_header("text/css", 6) + "body{}");
    EXPECT_NE(strImage.find(dir.read("www/css/style_css.htp")), std::string::npos);
    // The console names the response file by its path from the working directory, folder included.
    EXPECT_NE(result.m_strConsole.find("\ncopying file: www/css/style_css.htp to output"), std::string::npos);

    // Again, over the response files of the first run and with the image
    // inside the folder: the same names, the same image.
    fs::rename(dir.path() / "out.img", dir.path() / "www" / "site.img");
    const CProgramResult again = run_program(dir, "--dir www/ www/site.img", "", EErrorStream::Apart);
    ASSERT_EQ(again.m_nExitStatus, 0) << again.m_strConsole;
    EXPECT_EQ(again.m_strErrors, "");
    EXPECT_EQ(dir.read("www/site.img"), strImage);
}

// A file named like a response file but without its file is the site's own.
TEST(SiteFolder, KeepsAnHtpFileThatIsNoOtherFilesResponse)
{
    CScratchDir dir;
    dir.write("www/index.html", "<html></html>");
    dir.write("www/index_html.htp", "an earlier response");
    // index_html.htp is left out as the response file of index.html, while legacy.htp would belong
    // to a file named legacy, which does not exist, so it is kept.
    dir.write("www/legacy.htp", "a file of the site");
    const CProgramResult result = run_program(dir, "--dir www out.img");
    ASSERT_EQ(result.m_nExitStatus, 0) << result.m_strConsole;
    EXPECT_EQ(image_names(dir.read("out.img")), (std::vector<std::string>{"index.html", "legacy.htp"}));
}

#ifndef _WIN32
// A link to a file enters under the link's own name, as home.html does beside index.html.
TEST(SiteFolder, FollowsLinksToFilesButNeitherToFoldersNorIntoDevices)
{
    CScratchDir dir;
    dir.write("www/index.html", "<html></html>");
    dir.write("outside/secret.txt", "not part of the site");
    fs::create_directory_symlink("../outside", dir.path() / "www" / "linked");
    fs::create_symlink("index.html", dir.path() / "www" / "home.html");
    fs::create_symlink("/dev/zero", dir.path() / "www" / "zero.bin");
    ASSERT_EQ(::mkfifo((dir.path() / "www" / "pipe").c_str(), 0600), 0);
    const CProgramResult result = run_program(dir, "--dir www out.img", "", EErrorStream::Apart);
    ASSERT_EQ(result.m_nExitStatus, 0) << result.m_strConsole << result.m_strErrors;
    EXPECT_EQ(image_names(dir.read("out.img")), (std::vector<std::string>{"home.html", "index.html"}));
    // The folder link, the FIFO and the link to /dev/zero each get this one warning.
    const std::string strWarning = ": neither a file nor a folder (a link to a folder is not followed)\n";
    for (const char* pszName : {"www/linked", "www/pipe", "www/zero.bin"})
        EXPECT_NE(result.m_strErrors.find(std::string("flashimg: warning: ") + pszName + " skipped" + strWarning),
                  std::string::npos)
            << result.m_strErrors;
    // No response file appeared inside the linked folder, so it was not entered.
    EXPECT_FALSE(dir.exists("outside/secret_txt.htp"));
}
#endif

struct CStopCase
{
    const char* m_pszLabel;
    // A plain function pointer is enough, as no setup captures anything.
    void (*m_setUp)(const CScratchDir&);
    std::string m_strArguments;
    std::string m_strError;
};

void PrintTo(const CStopCase& stop, std::ostream* out)
{
    *out << stop.m_pszLabel;
}

class SiteFolderStops : public testing::TestWithParam<CStopCase>
{
};

// Whatever stops the run: exit status 1, the message on the error stream, no name containing
// ".htp" anywhere, and out.img missing or empty.
TEST_P(SiteFolderStops, WithoutAResponseFileOrAnImage)
{
    CScratchDir dir;
    GetParam().m_setUp(dir);
    const CProgramResult result = run_program(dir, GetParam().m_strArguments, "", EErrorStream::Apart);
    EXPECT_EQ(result.m_nExitStatus, 1);
    EXPECT_NE(result.m_strErrors.find(GetParam().m_strError), std::string::npos) << result.m_strErrors;
    for (const auto& [strName, strContent] : dir.snapshot())
        EXPECT_EQ(strName.find(".htp"), std::string::npos) << strName;
    EXPECT_TRUE(!dir.exists("out.img") || dir.read("out.img").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SiteFolderStops,
    testing::Values(
        CStopCase{"Missing", [](const CScratchDir&) {}, "--dir www out.img",
                  "flashimg: Cannot read folder: www/: No such file or directory\n"},
        CStopCase{"AFileInsteadOfAFolder", [](const CScratchDir& dir) { dir.write("www", "a file"); },
                  "--dir www out.img", "flashimg: Cannot read folder: www/: Not a directory\n"},
        CStopCase{"PathLongerThanAName",
                  [](const CScratchDir& dir) {
                      // 120 + 1 + 126 + 4 = 251 characters below www/, one over the 250 the
                      // message names.
                      dir.write("www/" + std::string(120, 'd') + "/" + std::string(126, 'f') + ".txt", "x");
                  },
                  "--dir www out.img",
                  "flashimg: Filename too long: www/" + std::string(120, 'd') + "/" + std::string(126, 'f') +
                      ".txt: more than 250 characters below the folder\n"},
        CStopCase{"MoreFilesThanFitAnImage",
                  [](const CScratchDir& dir) {
                      for (int i = 0; i < 65; ++i)
                          dir.write("www/f" + std::to_string(100 + i) + ".txt", "x");
                  },
                  "--dir www out.img", "flashimg: Too many files in input file: line 65"},
        CStopCase{"NoFile", [](const CScratchDir& dir) { fs::create_directories(dir.path() / "www" / "empty"); },
                  "--dir www out.img", "flashimg: No filenames found in input file\n"}));
} // namespace
