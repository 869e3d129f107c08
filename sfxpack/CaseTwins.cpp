/*
 * Walks every prefix of each canonical path and keys it by its parent, spelled exactly, plus its
 * case-folded last name. When a key is met again, the new prefix is paired with the first one.
 */
#include "CaseTwins.h"

#include <unordered_map>
#include <unordered_set>

#include "ExtractionPaths.h"
#include "NameFolding.h"

std::vector<CCaseTwin> FindCaseTwins(const std::vector<std::string>& names) {
    std::vector<CCaseTwin> twins;
    std::unordered_set<std::string> seen;
    // The folder's own path and the folded last name -> the first path.
    std::unordered_map<std::string, std::string> byFoldedName;
    for (const std::string& name : names) {
        const std::string path = CanonicalRelativePath(name);
        for (std::size_t end = path.find('/');; end = path.find('/', end + 1)) {
            const std::string prefix = path.substr(0, end);
            // Each prefix is keyed once, so folders shared by many files add no pairs. For
            // "Docs/a" and "docs/a", the prefixes "Docs" and "docs" pair, but the files' keys keep
            // the parents "Docs/" and "docs/" and so differ.
            if (!prefix.empty() && seen.insert(prefix).second) {
                const std::size_t slash = prefix.rfind('/');
                const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
                std::string key = prefix.substr(0, start) + FoldCase(std::string_view(prefix).substr(start));
                const auto [first, added] = byFoldedName.try_emplace(std::move(key), prefix);
                if (!added) {
                    twins.push_back({first->second, prefix});
                }
            }
            if (end == std::string::npos) {
                break;
            }
        }
    }
    return twins;
}
