#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>

#include "Environment.h"
#include "FileSystem.h"
#include "FolderSource.h"
#include "SystemServices.h"

// An environment with the variables and current directory that a test sets.
class CFakeEnvironment : public IEnvironment {
public:
    bool GetVariable(const char* name, std::string& value) const override {
        const auto it = m_variables.find(name);
        if (it == m_variables.end()) {
            return false;
        }
        value = it->second;
        return true;
    }

    bool GetCurrentDirectory(std::string& directory) const override {
        if (!m_currentDirectory) {
            return false;
        }
        directory = *m_currentDirectory;
        return true;
    }

    bool GetUserHome(const std::string& user, std::string& home) const override {
        const auto it = m_userHomes.find(user);
        if (it == m_userHomes.end()) {
            return false;
        }
        home = it->second;
        return true;
    }

    std::map<std::string, std::string> m_variables;
    std::optional<std::string> m_currentDirectory = "/work";
    // Home directories by user name; "" is the user running the program.
    std::map<std::string, std::string> m_userHomes;
};

// Special folders that a test chooses; a folder not in the map fails, and the
// whole service can be made unavailable.
class CFakeFolderSource : public IFolderSource {
public:
    bool IsAvailable() const override { return m_bAvailable; }

    bool GetFolder(int folder, std::string& path) const override {
        const auto it = m_folders.find(folder);
        if (it == m_folders.end()) {
            return false;
        }
        path = it->second;
        return true;
    }

    bool m_bAvailable = true;
    std::map<int, std::string> m_folders;
};

// The system's file system, except that the folders a test names exist
// (with or without a trailing '/'). Installed for its lifetime.
class CFakeDirectories : public IFileSystem {
public:
    explicit CFakeDirectories(std::set<std::string> directories)
        : m_directories(std::move(directories)), m_scope(*this) {}

    bool CreateDirectory(const std::string& path) override { return m_real.CreateDirectory(path); }
    bool PathExists(const std::string& path) const override { return IsFake(path) || m_real.PathExists(path); }
    bool IsDirectory(const std::string& path) const override { return IsFake(path) || m_real.IsDirectory(path); }
    bool GetFreeDiskSpace(const std::string& path, std::uint64_t& bytesAvailable) const override {
        return m_real.GetFreeDiskSpace(path, bytesAvailable);
    }
    std::unique_ptr<ITargetDirectory> OpenTargetDirectory(const std::string& path) override {
        return m_real.OpenTargetDirectory(path);
    }

private:
    bool IsFake(std::string path) const {
        while (path.size() > 1 && path.back() == '/') {
            path.pop_back();
        }
        return m_directories.count(path) != 0;
    }

    IFileSystem& m_real = SystemFileSystem();
    std::set<std::string> m_directories;
    CScopedFileSystem m_scope;
};

// A fresh directory below the system's temporary folder, removed with its
// content when the object goes.
class CTempDirectory {
public:
    CTempDirectory() {
        std::random_device random;
        const auto base = std::filesystem::temp_directory_path();
        do {
            m_path = base / ("sfx-test-" + std::to_string(random()));
        } while (!std::filesystem::create_directory(m_path));
    }
    ~CTempDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    CTempDirectory(const CTempDirectory&) = delete;
    CTempDirectory& operator=(const CTempDirectory&) = delete;

    [[nodiscard]] const std::filesystem::path& Path() const { return m_path; }
    [[nodiscard]] std::string operator/(const std::string& relative) const { return (m_path / relative).string(); }

private:
    std::filesystem::path m_path;
};
