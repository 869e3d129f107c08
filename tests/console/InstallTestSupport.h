#pragma once

#include <filesystem>
#include <map>
#include <string>

// Files and trees for the tests that run packed archives as programs.

void WriteFile(const std::filesystem::path& path, const std::string& content);
[[nodiscard]] std::string ReadFile(const std::filesystem::path& path);

// Every file and folder under root by its relative path; files with their
// content. Empty when root does not exist.
[[nodiscard]] std::map<std::string, std::string> TreeOf(const std::filesystem::path& root);
