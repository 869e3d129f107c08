/*
 * Works on path text only, never on the disk. ForEachSegment splits on both "/" and "\\", and the
 * dot-dot test, the segment count, the canonical form and the link check all walk segments through
 * it, so mixed separators are judged alike. Entry and licence paths are finished by
 * NormalizeProjectPath, while joins and parent lookups look only for kPathSeparator.
 */
#include "ExtractionPaths.h"

#include <cstddef>

#include "Paths.h"

namespace {

bool IsAnySeparator(char c) { return c == '/' || c == '\\'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Any byte before the colon counts here, so a name such as "1:x" is also taken as carrying a
// drive.
bool HasDrivePrefix(std::string_view path) { return path.size() >= 2 && path[1] == ':'; }

// Calls visit(segment) for every segment between separators, empty ones
// included; stops early when visit returns false.
template <class TVisit>
bool ForEachSegment(std::string_view path, TVisit visit) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find_first_of("/\\", start);
        // With npos the substring runs to the end; "a//b/" visits "a", "", "b" and a final "".
        if (!visit(path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start))) {
            return false;
        }
        if (end == std::string_view::npos) {
            return true;
        }
        start = end + 1;
    }
}

}  // namespace

std::string RelativeEntryPath(std::string_view name) {
    // The drive goes first so that the separator loops then strip what followed it: "C:\\a\\" ends
    // as "a".
    if (name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':') {
        name.remove_prefix(2);
    }
    while (!name.empty() && IsAnySeparator(name.front())) {
        name.remove_prefix(1);
    }
    while (!name.empty() && IsAnySeparator(name.back())) {
        name.remove_suffix(1);
    }
    std::string relative(name);
    NormalizeProjectPath(relative);
    return relative;
}

bool HasDotDotSegment(std::string_view path) {
    // ForEachSegment returns false only when the visitor stops, which happens at the first ".."
    // segment.
    return !ForEachSegment(path, [](std::string_view segment) { return segment != ".."; });
}

std::string ParentPath(std::string_view relative) {
    // Only kPathSeparator is looked for, so the path is expected to use the platform's separator
    // already, as RelativeEntryPath returns it.
    const std::size_t last = relative.rfind(kPathSeparator);
    return last == std::string_view::npos ? std::string() : std::string(relative.substr(0, last));
}

std::size_t CountNamedSegments(std::string_view path) {
    std::size_t segments = 0;
    ForEachSegment(path, [&](std::string_view segment) {
        if (!segment.empty() && segment != ".") {
            ++segments;
        }
        return true;
    });
    return segments;
}

std::string CanonicalRelativePath(std::string_view path) {
    std::string canonical;
    canonical.reserve(path.size());
    ForEachSegment(path, [&](std::string_view segment) {
        // "a//./b/" visits "a", "", ".", "b" and "", and only "a" and "b" are kept.
        if (!segment.empty() && segment != ".") {
            if (!canonical.empty()) {
                canonical += kPathSeparator;
            }
            canonical += segment;
        }
        return true;
    });
    return canonical;
}

std::string JoinTargetPath(const std::string& targetDir, std::string_view relative) {
    std::string path = targetDir;
    if (!relative.empty()) {
        // The root "/" is the one target that already ends in a separator.
        if (path.empty() || path.back() != kPathSeparator) {
            path += kPathSeparator;
        }
        path += relative;
    }
    return path;
}

std::string LicenseRelativePath(std::string deployPath) {
    const bool absolute = (!deployPath.empty() && IsAnySeparator(deployPath.front())) || HasDrivePrefix(deployPath);
    // A leading separator of either kind, any drive prefix or a ".." segment gives "license.txt",
    // so the copy stays below the target directory.
    if (absolute || HasDotDotSegment(deployPath)) {
        return "license.txt";
    }
    NormalizeProjectPath(deployPath);
    return deployPath;
}

bool IsContainedLinkTarget(std::string_view linkPath, std::string_view target) {
    if (target.empty() || IsAnySeparator(target.front()) || HasDrivePrefix(target)) {
        return false;
    }
    const std::size_t segments = CountNamedSegments(linkPath);
    if (segments == 0) {
        return false;  // the target directory itself cannot become a link
    }
    // Depth of the link's folder below the target directory.
    std::size_t depth = segments - 1;

    // Each ".." before the first named segment uses up one level of depth, and any ".." after one
    // fails. For the link "x/y/l" (depth 2), "../../z" passes, while "../../../z" and "z/../w"
    // fail.
    bool named = false;
    return ForEachSegment(target, [&](std::string_view segment) {
        if (segment.empty() || segment == ".") {
            return true;
        }
        if (segment != "..") {
            named = true;
            return true;
        }
        if (named || depth == 0) {
            return false;
        }
        --depth;
        return true;
    });
}

std::string LowerCaseAscii(std::string text) {
    for (char& c : text) {
        // Only the bytes 'A' to 'Z' change, with no locale, so the bytes of UTF-8 sequences stay
        // as they are.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}
