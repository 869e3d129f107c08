/*
 * Helpers for the tests that run packed archives: WriteFile creates missing parent folders before
 * writing raw bytes, ReadFile returns a file's bytes unchanged, and TreeOf walks a root so two
 * whole trees can be compared with one equality.
 */
#include "InstallTestSupport.h"

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

std::map<std::string, std::string> TreeOf(const fs::path& root) {
    std::map<std::string, std::string> tree;
    if (!fs::exists(root)) {
        return tree;
    }
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string strName = fs::relative(entry.path(), root).generic_string();
        // Folders get a marker instead of content, so an empty folder still shows up and must
        // match in the compared tree.
        tree[strName] = entry.is_directory() ? "<folder>" : ReadFile(entry.path());
    }
    return tree;
}
