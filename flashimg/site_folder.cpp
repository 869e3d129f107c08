/*
 * Builds the file list from a site folder. A recursive walk over one shared path buffer collects
 * every regular file's path, relative to the folder, into a static array; the paths are then
 * sorted by byte order. Each path that is neither an earlier run's response file nor the image
 * goes to add_listed_file, its sorted position among the files taken standing for its line.
 * visit_entry appends one name to the path, recurses into folders and cuts the name off again, so
 * the buffer holds the folder being read. Any failure sets m_bFailed, and read_site_folder then
 * returns Stopped.
 */
#include "site_folder.hpp"

#include "content_type.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
using CName = std::array<char, kMaxNameLength + 1>;

// Room for every file of a full image and for an earlier run's response
// files beside them, and the image.
constexpr std::size_t kMaxFound = 2 * kMaxFiles + 1;

struct CFolderWalk
{
    CListingRun* m_pRun = nullptr;
    const char* m_pszSite = nullptr;
    std::array<char, kMaxPathLength + 1> m_szPath{}; // the site folder, '/', the relative path
    std::size_t m_nSiteLength = 0;
    std::size_t m_nPathLength = 0;
    // Relative paths, in the order read_directory delivers them.
    std::array<CName, kMaxFound> m_found{};
    std::size_t m_nFound = 0;
    // Set once a reason has been printed, so walk_folder does not add a "Cannot read folder"
    // message on top of it.
    bool m_bFailed = false;
};

// Static, like every table of a run: nothing is allocated while it runs.
CFolderWalk g_walk;
std::array<CName, kMaxFound> g_sorted;

const char* relative_path(const CFolderWalk& walk)
{
    // The relative path starts after the site folder and its '/': with site "www" it starts at
    // index 4.
    return walk.m_szPath.data() + walk.m_nSiteLength + 1;
}

bool walk_folder(CFolderWalk& walk, bool bTop);

bool visit_entry(void* pContext, const char* pszName, EEntryKind kind)
{
    CFolderWalk& walk = *static_cast<CFolderWalk*>(pContext);
    CConsole& console = walk.m_pRun->m_console;
    // This also skips "." and "..", so the walk never climbs out of the folder or loops on itself.
    if (pszName[0] == '.')
        return true;
    const std::size_t nStart = walk.m_nPathLength;
    const std::size_t nName = std::strlen(pszName);
    // The path below the site folder so far, then a '/' and this name.
    const bool bBelowTop = nStart > walk.m_nSiteLength + 1;
    // With site "www" (length 3), the path so far "www/img" (nStart 7) and the name "a.png": 7 - 4
    // + 1 + 5 = 9, the length of "img/a.png". At the top, nStart is 4 and "a.png" gives 5.
    const std::size_t nRelative = nStart - (walk.m_nSiteLength + 1) + (bBelowTop ? 1 : 0) + nName;
    if (nRelative > kMaxNameLength)
    {
        console.report("\nFilename too long: %s%s%s: more than %zu characters below the folder\n", walk.m_szPath.data(),
                      bBelowTop ? "/" : "", pszName, kMaxNameLength);
        walk.m_bFailed = true;
        return false;
    }
    std::size_t nEnd = nStart;
    if (bBelowTop)
        walk.m_szPath[nEnd++] = '/';
    std::memcpy(walk.m_szPath.data() + nEnd, pszName, nName + 1);
    nEnd += nName;

    bool bGoOn = true;
    switch (kind)
    {
    case EEntryKind::File:
        // There is room for kMaxFound paths, since old response files and the image are found too;
        // the message names kMaxFiles, the limit of the image.
        if (walk.m_nFound == walk.m_found.size())
        {
            console.report("\nToo many files in folder %s: at most %zu fit the image\n", walk.m_pszSite, kMaxFiles);
            walk.m_bFailed = true;
            bGoOn = false;
            break;
        }
        std::memcpy(walk.m_found[walk.m_nFound++].data(), relative_path(walk), nRelative + 1);
        break;
    case EEntryKind::Directory:
        // The path length now ends after this folder's name, so its entries are appended after it.
        walk.m_nPathLength = nEnd;
        bGoOn = walk_folder(walk, false);
        break;
    case EEntryKind::Other:
        console.report("\nwarning: %s skipped: neither a file nor a folder (a link to a folder is not followed)\n",
                        walk.m_szPath.data());
        break;
    }
    // Restored on every path, failure included, so the next sibling is appended to the parent
    // folder's path.
    walk.m_nPathLength = nStart;
    walk.m_szPath[nStart] = '\0';
    return bGoOn;
}

// Reads the folder at the walk's path; below the top a link in its place
// is not followed.
bool walk_folder(CFolderWalk& walk, bool bTop)
{
    int nError = 0;
    if (read_directory(walk.m_szPath.data(), bTop, visit_entry, &walk, nError))
        return true;
    // When visit_entry has already printed why it stopped, no second message is added; otherwise
    // the error belongs to reading this folder.
    if (!walk.m_bFailed)
    {
        walk.m_pRun->m_console.report("\nCannot read folder: %s: %s\n", walk.m_szPath.data(), file_error_text(nError));
        walk.m_bFailed = true;
    }
    return false;
}

// An earlier run's response file is found beside the file it was made of.
bool is_response_file_of_another(const char* pszName, const std::array<CName, kMaxFound>& found, std::size_t nFound)
{
    std::array<char, kMaxNameLength + 6> szResponse{};
    for (std::size_t i = 0; i < nFound; ++i)
    {
        if (make_response_file_name(found[i].data(), szResponse.data(), szResponse.size()) &&
            std::strcmp(szResponse.data(), pszName) == 0)
            return true;
    }
    return false;
}
} // namespace

EListOutcome read_site_folder(const char* pszSite, CListingRun& run)
{
    run.m_table.clear();
    run.m_outcome = EListOutcome::AllRead;
    CFolderWalk& walk = g_walk;
    walk = CFolderWalk{};
    walk.m_pRun = &run;
    walk.m_pszSite = pszSite;
    std::size_t nSite = std::strlen(pszSite);
    while (nSite > 1 && pszSite[nSite - 1] == '/')
        --nSite;
    if (nSite > kMaxSiteLength)
    {
        run.m_console.report("\nFolder name too long: %s: more than %zu characters\n", pszSite, kMaxSiteLength);
        return EListOutcome::Stopped;
    }
    std::memcpy(walk.m_szPath.data(), pszSite, nSite);
    walk.m_nSiteLength = nSite;
    walk.m_szPath[nSite] = '/';
    walk.m_nPathLength = nSite + 1;
    if (!walk_folder(walk, true))
        return EListOutcome::Stopped;

    // Sorting with strcmp gives byte order, so the line numbers do not depend on the order in
    // which read_directory returns entries.
    std::copy_n(walk.m_found.begin(), walk.m_nFound, g_sorted.begin());
    std::sort(g_sorted.begin(), g_sorted.begin() + static_cast<std::ptrdiff_t>(walk.m_nFound),
              [](const CName& first, const CName& second) { return std::strcmp(first.data(), second.data()) < 0; });

    // Counts only the files taken, so skipped files leave no gaps in the line numbers.
    unsigned long nLine = 0;
    for (std::size_t i = 0; i < walk.m_nFound && run.m_outcome != EListOutcome::Stopped; ++i)
    {
        const char* pszName = g_sorted[i].data();
        if (is_response_file_of_another(pszName, g_sorted, walk.m_nFound))
            continue;
        // The site folder and its '/' are still in place from the walk, so writing the name after
        // them gives the full path for the image check and for add_listed_file.
        std::memcpy(walk.m_szPath.data() + nSite + 1, pszName, std::strlen(pszName) + 1);
        if (same_file(identify_file(walk.m_szPath.data()), run.m_image))
            continue;
        add_listed_file(pszName, walk.m_szPath.data(), ++nLine, run);
    }
    return run.m_outcome;
}
