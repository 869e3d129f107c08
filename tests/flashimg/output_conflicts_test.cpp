// Runs whose outputs would land on their inputs or on each other are refused
// before anything is written: the directory is left exactly as it was.

#include "flashimg_test_support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace
{
namespace fs = std::filesystem;

// One refused run: a label for failure output, a setup that fills the scratch directory, the
// program's arguments, and text the console must contain.
struct CConflictCase
{
    const char* m_pszLabel;
    // Runs after out.img is written and before the snapshot, so whatever it creates belongs to the
    // state the refused run must leave unchanged.
    std::function<void(const CScratchDir&)> m_setUp;
    std::string m_strArguments;
    // Looked for as a substring, so a case may give a whole line from its leading newline through
    // "nothing was written", or only its start.
    std::string m_strMessage;
};

// Googletest finds this overload by argument lookup; only the label is printed, since the
// std::function member has nothing printable.
void PrintTo(const CConflictCase& conflictCase, std::ostream* out)
{
    *out << conflictCase.m_pszLabel;
}

// The list text is written as given, apart from the names, so a case can list a name it leaves
// unwritten or makes otherwise; each written file holds its own name, so one overwritten by
// another would show in the snapshot.
void write_files(const CScratchDir& dir, const std::string& strList, std::initializer_list<const char*> names)
{
    dir.write("files.lst", strList);
    for (const char* pszName : names)
        dir.write(pszName, std::string("content of ") + pszName);
}

class OutputConflict : public testing::TestWithParam<CConflictCase>
{
};

// out.img already holds an earlier image, so a run that emptied or rewrote the image before
// refusing would change the snapshot and fail the last check.
TEST_P(OutputConflict, IsRefusedBeforeAnythingIsWritten)
{
    const CConflictCase& conflict = GetParam();
    CScratchDir dir;
    dir.write("out.img", "image of an earlier run");
    conflict.m_setUp(dir);
    // Taken after the setup, so it holds the list, the listed files, any response file already
    // there and the earlier image.
    const auto before = dir.snapshot();

    // A FIFO among the files must not make the run wait.
    const CProgramResult result = run_program(dir, conflict.m_strArguments, "timeout 20");
    EXPECT_EQ(result.m_nExitStatus, 1) << result.m_strConsole;
    EXPECT_NE(result.m_strConsole.find(conflict.m_strMessage), std::string::npos) << result.m_strConsole;
    // An equal snapshot shows that no file was created, changed or removed, response files
    // included.
    EXPECT_EQ(dir.snapshot(), before);
}

// A response file's name here is the listed name with its dot made an underscore and ".htp" added:
// a.htm gives a_htm.htp, and a_htm, which has no dot, gives a_htm.htp too.
INSTANTIATE_TEST_SUITE_P(
    ResponseFiles, OutputConflict,
    testing::Values(
        CConflictCase{"TwoNamesOneResponseFile",
                      [](const CScratchDir& dir) { write_files(dir, "a.htm\nb.txt\na_htm\n", {"a.htm", "a_htm", "b.txt"}); },
                      "files.lst out.img",
                      "\nListed files a.htm (line 1) and a_htm (line 3) have the same response file a_htm.htp; "
                      "nothing was written\n"},
        CConflictCase{"TwoNamesOneResponseFileSpelledOtherwise",
                      [](const CScratchDir& dir) {
                          // Two different files, but ./d/../d/a_htm.htp is the same file as
                          // d/a_htm.htp, so files are compared rather than spellings, and the
                          // later line's spelling is reported.
                          write_files(dir, "d/a.htm\n./d/../d/a_htm\n", {"d/a.htm", "d/a_htm"});
                      },
                      "files.lst out.img",
                      "\nListed files d/a.htm (line 1) and ./d/../d/a_htm (line 2) have the same response file "
                      "./d/../d/a_htm.htp;"},
        CConflictCase{"ListedFileIsALaterNamesResponseFile",
                      [](const CScratchDir& dir) { write_files(dir, "page.htp\npage\n", {"page.htp", "page"}); },
                      "files.lst out.img",
                      "\nListed file page.htp (line 1) is the response file of page (line 2); nothing was written\n"},
        CConflictCase{"ListedFileIsAnEarlierNamesResponseFile",
                      [](const CScratchDir& dir) { write_files(dir, "page\n./page.htp\n", {"page.htp", "page"}); },
                      "files.lst out.img",
                      "\nListed file ./page.htp (line 2) is the response file of page (line 1);"},
        CConflictCase{"ResponseFileIsAFifo",
                      [](const CScratchDir& dir) {
                          write_files(dir, "page.htp\npage\n", {"page"});
                          ASSERT_EQ(mkfifo((dir.path() / "page.htp").c_str(), 0644), 0);
                      },
                      "files.lst out.img",
                      "\nCannot replace response file page.htp of page (line 2): not a regular file; "
                      "nothing was written\n"},
        CConflictCase{"ResponseFileIsADirectory",
                      [](const CScratchDir& dir) {
                          // The folder x_txt.htp stands where x.txt's response file would go; the
                          // message ends with the system's error text.
                          write_files(dir, "x.txt\n", {"x.txt"});
                          fs::create_directory(dir.path() / "x_txt.htp");
                      },
                      "files.lst out.img",
                      "\nCannot replace response file x_txt.htp of x.txt (line 1): Is a directory;"}));

// The image path, the second argument, may be neither the list, a listed file nor a response file,
// however it is spelled or reached.
INSTANTIATE_TEST_SUITE_P(
    ImageFile, OutputConflict,
    testing::Values(
        CConflictCase{"ImageIsTheList",
                      [](const CScratchDir& dir) { write_files(dir, "a.txt\n", {"a.txt"}); }, "files.lst files.lst",
                      "\nImage file files.lst is the input file files.lst; nothing was written\n"},
        CConflictCase{"ImageIsTheListSpelledOtherwise",
                      [](const CScratchDir& dir) { write_files(dir, "a.txt\n", {"a.txt"}); },
                      "files.lst ../$(basename \"$PWD\")/files.lst", "is the input file files.lst;"},
        CConflictCase{"ImageIsAListedFile",
                      [](const CScratchDir& dir) { write_files(dir, "a.txt\nindex.html\n", {"a.txt", "index.html"}); },
                      "files.lst ./index.html",
                      "\nImage file ./index.html is the listed file index.html (line 2); nothing was written\n"},
        CConflictCase{"ImageIsAListedFileThroughALink",
                      [](const CScratchDir& dir) {
                          // The image is named through a symbolic link, and the message names the
                          // listed file index.html it points to.
                          write_files(dir, "index.html\n", {"index.html"});
                          fs::create_symlink("index.html", dir.path() / "link.img");
                      },
                      "files.lst link.img", "\nImage file link.img is the listed file index.html (line 1);"},
        // The run would stop at the long name and empty its image.
        CConflictCase{"ImageIsAListedFileBehindALineThatStopsTheRun",
                      [](const CScratchDir& dir) {
                          write_files(dir, std::string(300, 'n') + "\nindex.html\n", {"index.html"});
                      },
                      "files.lst index.html", "\nImage file index.html is the listed file index.html (line 2);"},
        CConflictCase{"ImageIsAnUnreadableListedFile",
                      [](const CScratchDir& dir) {
                          // index.html exists only as a FIFO, and the expected message is the
                          // conflict rather than any failure to read it.
                          write_files(dir, "index.html\n", {});
                          ASSERT_EQ(mkfifo((dir.path() / "index.html").c_str(), 0644), 0);
                      },
                      "files.lst index.html", "\nImage file index.html is the listed file index.html (line 1);"},
        CConflictCase{"ImageIsAResponseFileNotYetWritten",
                      [](const CScratchDir& dir) { write_files(dir, "index.html\n", {"index.html"}); },
                      "files.lst ./index_html.htp",
                      "\nImage file ./index_html.htp is the response file of index.html (line 1); nothing was written\n"},
        CConflictCase{"ImageIsAResponseFileOfAnEarlierRun",
                      [](const CScratchDir& dir) {
                          // Unlike the previous case, this response file already exists; naming it
                          // as the image is refused all the same.
                          write_files(dir, "a.txt\nindex.html\n", {"a.txt", "index.html"});
                          dir.write("index_html.htp", "response of an earlier run");
                      },
                      "files.lst index_html.htp", "\nImage file index_html.htp is the response file of index.html (line 2);"}));

// Only different files may not share a response file: a file listed twice,
// however spelled, is the same file twice and enters the image twice.
TEST(OutputConflict, SameFileListedTwiceIsNoConflict)
{
    CScratchDir dir;
    // a.txt and ./a.txt reach one file, so they share its one response file without conflict.
    dir.write("files.lst", "a.txt\n./a.txt\n");
    dir.write("a.txt", "twice");
    const CProgramResult result = run_program(dir, "files.lst out.img");
    EXPECT_EQ(result.m_nExitStatus, 0) << result.m_strConsole;
    EXPECT_EQ(image_names(dir.read("out.img")), (std::vector<std::string>{"a.txt", "./a.txt"}));
    // 5 is the length of "twice", the body after the header.
    EXPECT_EQ(dir.read("a_txt.htp"), expected_header("text/plain", 5) + "twice");
}
} // namespace
