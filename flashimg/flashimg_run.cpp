#include "flashimg_run.hpp"

#include "command_line.hpp"
#include "concurrent_image.hpp"
#include "file_access.hpp"
#include "file_list.hpp"
#include "image_writer.hpp"
#include "output_conflicts.hpp"
#include "response_file.hpp"
#include "site_folder.hpp"
#include "types_file.hpp"

#include <cerrno>
#include <cstring>

namespace
{
// Static, like every table of a run: nothing is allocated while it runs.
CFileTable g_fileTable;
CListedFiles g_listedFiles;
CTypesFile g_typesFile;

void print_usage(CConsole& console)
{
    console.print("\nCorrect format:  <input filename> <output filename>\n");
    console.print("\n");
    console.print("Where input filename = file containing list of filenames\n");
    console.print("\n");
    console.print("Where output filename = generated filename\n");
}

void close_listed_files()
{
    for (CFile& file : g_listedFiles)
        file.close();
}

// Everything that can be checked before a byte is written: the types file,
// the list or the site folder, the listed files, and whether any output
// would land on an input or on another output. Only a Stopped run goes on
// to empty the image.
EListOutcome check_run(const CCommandLine& line, const CFileIdentity& image, CConsole& console)
{
    if (line.m_pszTypes != nullptr && !g_typesFile.read(line.m_pszTypes, console))
        return EListOutcome::Refused;
    CListingRun run{image, line.m_pszTypes != nullptr ? &g_typesFile : nullptr, g_fileTable, g_listedFiles, console};
    EListOutcome outcome = EListOutcome::Stopped;
    if (line.m_pszSite != nullptr)
        outcome = read_site_folder(line.m_pszSite, run);
    else
    {
        const char* pszListName = line.m_pszList;
        if (same_file(identify_file(pszListName), image))
        {
            console.report("\nImage file %s is the input file %s; nothing was written\n", image.m_pszPath,
                          pszListName);
            return EListOutcome::Refused;
        }
        std::FILE* list = std::fopen(pszListName, "rb");
        if (list == nullptr)
        {
            console.report("Cannot open input file: %s: %s\n", pszListName, std::strerror(errno));
            return EListOutcome::Refused;
        }
        outcome = read_file_list(list, run);
        std::fclose(list);
    }
    if ((outcome == EListOutcome::AllRead || outcome == EListOutcome::SomeUnreadable) &&
        !check_output_conflicts(g_fileTable, image, console))
        outcome = EListOutcome::Refused;
    return outcome;
}

// Writes the response files and the image, both at once where the image
// can be written on a second thread, else one after the other; false when
// the image must not stay as it is.
bool write_outputs(CFile& image, const char* pszImageName, CConsole& console)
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
        console.report("\nCannot write output file: %s: %s\n", pszImageName, file_error_text(image.error()));
        return false;
    }
    return true;
}
} // namespace

int run_flashimg(int argc, const char* const argv[], CConsole& console)
{
    const CCommandLine line = parse_command_line(argc, argv);
    switch (line.m_action)
    {
    case CCommandLine::EAction::Help:
        console.write(g_pszHelpText);
        return kExitSuccess;
    case CCommandLine::EAction::Version:
        console.print("flashimg %s (Dynamic Flash File System Generator, Revision %s)\n", FLASHIMG_VERSION, "2.0");
        return kExitSuccess;
    case CCommandLine::EAction::Usage:
    case CCommandLine::EAction::Run:
        break;
    }
    console.print("\nDynamic Flash File System Generator, Revision %s", "2.0");
    console.print("\n\tWritten by Halvenor\n");
    if (line.m_action == CCommandLine::EAction::Usage)
    {
        print_usage(console);
        if (line.m_pszError != nullptr)
            console.explain("%s: %s; see flashimg --help", line.m_pszErrorArgument, line.m_pszError);
        else
            console.explain("expected a list file and an image file, or --dir, a folder and an image file; see "
                            "flashimg --help");
        return kExitUsage;
    }
    const char* pszImageName = line.m_pszImage;

    const CFileIdentity imageIdentity = identify_file(pszImageName);
    const EListOutcome listed = check_run(line, imageIdentity, console);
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
        console.report("Cannot open output file: %s: %s\n", pszImageName, file_error_text(image.error()));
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
