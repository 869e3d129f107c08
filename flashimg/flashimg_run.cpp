#include "flashimg_run.hpp"

#include "concurrent_image.hpp"
#include "file_access.hpp"
#include "file_list.hpp"
#include "image_writer.hpp"
#include "output_conflicts.hpp"
#include "response_file.hpp"

#include <cerrno>
#include <cstring>

namespace
{
// Static, like every table of a run: nothing is allocated while it runs.
CFileTable g_fileTable;
CListedFiles g_listedFiles;

void print_usage(std::FILE* console)
{
    std::fprintf(console, "\nCorrect format:  <input filename> <output filename>\n");
    std::fprintf(console, "\n");
    std::fprintf(console, "Where input filename = file containing list of filenames\n");
    std::fprintf(console, "\n");
    std::fprintf(console, "Where output filename = generated filename\n");
}

void close_listed_files()
{
    for (CFile& file : g_listedFiles)
        file.close();
}

// Everything that can be checked before a byte is written: the list, the
// listed files, and whether any output would land on an input or on another
// output. Only a Stopped run goes on to empty the image.
EListOutcome check_run(const char* pszListName, const CFileIdentity& image, std::FILE* console)
{
    if (same_file(identify_file(pszListName), image))
    {
        std::fprintf(console, "\nImage file %s is the input file %s; nothing was written\n", image.m_pszPath,
                     pszListName);
        return EListOutcome::Refused;
    }
    std::FILE* list = std::fopen(pszListName, "rb");
    if (list == nullptr)
    {
        std::fprintf(console, "Cannot open input file: %s: %s\n", pszListName, std::strerror(errno));
        return EListOutcome::Refused;
    }
    EListOutcome outcome = read_file_list(list, image, g_fileTable, g_listedFiles, console);
    std::fclose(list);
    if ((outcome == EListOutcome::AllRead || outcome == EListOutcome::SomeUnreadable) &&
        !check_output_conflicts(g_fileTable, image, console))
        outcome = EListOutcome::Refused;
    return outcome;
}

// Writes the response files and the image, both at once where the image
// can be written on a second thread, else one after the other; false when
// the image must not stay as it is.
bool write_outputs(CFile& image, const char* pszImageName, std::FILE* console)
{
    CConcurrentImage concurrentImage;
    if (concurrentImage.start(g_fileTable, g_listedFiles, image))
    {
        if (!write_response_files(g_fileTable, g_listedFiles, console))
        {
            concurrentImage.abandon();
            return false;
        }
        if (!concurrentImage.finish(pszImageName, console))
            return false;
    }
    else
    {
        if (!image.empty())
            return report_image_write_failure(pszImageName, image, console);
        if (!write_response_files(g_fileTable, g_listedFiles, console) ||
            !write_image(g_fileTable, image, pszImageName, console))
            return false;
    }
    if (!image.close())
    {
        std::fprintf(console, "\nCannot write output file: %s: %s\n", pszImageName, file_error_text(image.error()));
        return false;
    }
    return true;
}
} // namespace

int run_flashimg(int argc, const char* const argv[], std::FILE* console)
{
    std::fprintf(console, "\nDynamic Flash File System Generator, Revision %s", "2.0");
    std::fprintf(console, "\n\tWritten by Halvenor\n");
    if (argc != 3)
    {
        print_usage(console);
        return kExitUsage;
    }
    const char* pszListName = argv[1];
    const char* pszImageName = argv[2];

    const CFileIdentity imageIdentity = identify_file(pszImageName);
    const EListOutcome listed = check_run(pszListName, imageIdentity, console);
    if (listed == EListOutcome::Refused)
    {
        close_listed_files();
        return kExitFailure;
    }

    // From here on the image is created, and emptied again whenever the run
    // cannot complete it, so no image that contradicts itself stays behind.
    // Its old content is freed by whoever writes it (see write_outputs), and
    // at the latest when it is emptied.
    CFile image;
    if (!image.open_output(pszImageName, EOutputStart::Kept))
    {
        std::fprintf(console, "Cannot open output file: %s: %s\n", pszImageName, file_error_text(image.error()));
        close_listed_files();
        return kExitFailure;
    }
    if (listed == EListOutcome::Stopped || !write_outputs(image, pszImageName, console))
    {
        close_listed_files();
        image.close();
        CFile emptied;
        emptied.open_output(pszImageName);
        return kExitFailure;
    }
    return listed == EListOutcome::AllRead ? kExitSuccess : kExitFailure;
}
