#include "flashimg_run.hpp"

#include "file_list.hpp"
#include "image_writer.hpp"

namespace
{
// Static, like every table of a run: nothing is allocated while it runs.
CFileTable g_fileTable;

void print_usage(std::FILE* console)
{
    std::fprintf(console, "\nCorrect format:  <input filename> <output filename>\n");
    std::fprintf(console, "\n");
    std::fprintf(console, "Where input filename = file containing list of filenames\n");
    std::fprintf(console, "\n");
    std::fprintf(console, "Where output filename = generated filename\n");
}

// Re-creates the image file empty (after its stream was closed).
void empty_image(const char* pszImageName)
{
    if (std::FILE* image = std::fopen(pszImageName, "wb"))
        std::fclose(image);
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

    std::FILE* list = std::fopen(pszListName, "rb");
    if (list == nullptr)
    {
        std::fprintf(console, "Cannot open input file: %s\n", pszListName);
        return kExitFailure;
    }
    std::FILE* image = std::fopen(pszImageName, "wb");
    if (image == nullptr)
    {
        std::fprintf(console, "Cannot open output file: %s\n", pszImageName);
        std::fclose(list);
        return kExitFailure;
    }

    const EListOutcome listed = read_file_list(list, g_fileTable, console);
    bool bImageWritten = false;
    bool bImageBroken = false;
    if (listed != EListOutcome::Stopped)
    {
        bImageWritten = write_image(g_fileTable, image, pszImageName, console);
        bImageBroken = !bImageWritten;
    }
    std::fclose(list);
    if (std::fclose(image) != 0 && bImageWritten)
    {
        std::fprintf(console, "\nCannot write output file: %s\n", pszImageName);
        bImageWritten = false;
        bImageBroken = true;
    }
    if (bImageBroken)
        empty_image(pszImageName);

    return bImageWritten && listed == EListOutcome::AllRead ? kExitSuccess : kExitFailure;
}
