/*
 * Splits the path at each "/", strips trailing dots and spaces from every part, and case-folds it,
 * keeping the separators. For example, "Doc. /x" gives FoldCase("Doc") + "/" + FoldCase("x"). A
 * part made only of dots becomes empty.
 */
#include "WindowsNameFolding.h"

#include "NameFolding.h"

std::string FoldForWindows(std::string_view path) {
    std::string folded;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find('/', start);
        std::string_view part = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        while (!part.empty() && (part.back() == '.' || part.back() == ' ')) {
            part.remove_suffix(1);
        }
        folded += FoldCase(part);
        if (end == std::string_view::npos) {
            return folded;
        }
        folded += '/';
        start = end + 1;
    }
}
