/*
 * Keeps the wizard's message texts as a fixed array of number and text pairs, found by linear
 * search, and fills the "%1" markers those texts carry. FormatResourceString chains the two, so an
 * unknown number yields an empty string whatever the insert is.
 */
#include <array>
#include <utility>

#include "resources/ResourceIds.h"
#include "resources/StringTable.h"

namespace {

// The count 21 must equal the number of entries; any extra slots would default to the pair {0,
// ""}.
constexpr std::array<std::pair<int, std::string_view>, 21> kStrings{{
    {IDS_ERR_LOAD_PROJECT, "Could not load an archive project (file corrupted?)"},
    {IDS_ERR_WRONG_PASSWORD, "Wrong password."},
    {IDS_ERR_DIR_INVALID, "The target directory path is invalid."},
    {IDS_ERR_DIR_RELATIVE, "The target directory path must not be relative."},
    {IDS_ERR_DIR_IS_FILE, "The target directory must not be an existing file path."},
    {IDS_ERR_DIR_CREATE, "Could not create the target directory."},
    {IDS_ERR_EXTRACT, "Error extracting the archive. Error occurred when %1."},
    {IDS_ERR_ABORTED, "You have aborted the decompression process. The archive is not completely extracted."},
    {IDS_ERR_AUTORUN, "Could not open the \"Auto Run\" file (%1)."},
    {IDS_STATUS_READING, "Reading the archive"},
    {IDS_STATUS_CREATE_DIR, "Creating directory %1"},
    {IDS_STATUS_EXTRACTING, "Extracting %1"},
    {IDS_STATUS_DECRYPTING, "Decrypting... (this may take a while)"},
    {IDS_ASK_LOW_SPACE, "There is not enough free space left on the target drive. Continue anyway?"},
    {IDS_ASK_OVERWRITE, "The destination file '%1' already exists.\n\nOverwrite this file?"},
    {IDS_ASK_CONTINUE, "Could not overwrite existing file '%1'.\n\nContinue?"},
    {IDS_ASK_CREATE_DIR, "The target directory does not exist. Do you want to create it?"},
    {IDS_SPACE_OK, "OK"},
    {IDS_SPACE_LOW, "not enough space"},
    {IDS_SHEET_CAPTION, "Corvadex"},
    {IDS_BROWSE_TITLE, "Select Target Directory"},
}};

} // namespace

// The view points into a static literal and never dangles; an unknown number returns an empty
// view, which callers cannot tell apart from an empty text.
std::string_view GetResourceString(int nId) {
    for (const auto& [nStringId, text] : kStrings) {
        if (nStringId == nId) {
            return text;
        }
    }
    return {};
}

// Every occurrence of "%1" is replaced, not just the first, and the search resumes in the pattern
// after each marker, so an insert that itself contains "%1" is copied as-is. Example: "Extracting
// %1" with "a.txt" gives "Extracting a.txt".
std::string FormatWithInsert(std::string_view pattern, std::string_view insert) {
    constexpr std::string_view kMarker = "%1";
    std::string result;
    // The reservation covers a single marker; patterns with more markers simply let the string
    // grow.
    result.reserve(pattern.size() + insert.size());
    std::size_t nFrom = 0;
    for (std::size_t nAt = pattern.find(kMarker); nAt != std::string_view::npos;
         nAt = pattern.find(kMarker, nFrom)) {
        result.append(pattern.substr(nFrom, nAt - nFrom));
        result.append(insert);
        nFrom = nAt + kMarker.size();
    }
    // Appends the text after the last marker, or the whole pattern when no marker was found.
    result.append(pattern.substr(nFrom));
    return result;
}

std::string FormatResourceString(int nId, std::string_view insert) {
    return FormatWithInsert(GetResourceString(nId), insert);
}
