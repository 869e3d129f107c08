#include <fcntl.h>
#include <unistd.h>

#include <array>

#include "Environment.h"
#include "FileSystem.h"
#include "FolderSource.h"
#include "SystemServices.h"

// The special folders on Linux: the user's folders from the XDG user
// directories (the defaults of xdg-user-dirs when not configured), the
// application menus from the XDG data directories, program files in /opt.
// The folders that only Windows has always fail.
namespace {
bool GetNonEmptyVariable(const char* name, std::string& value) {
    return GetEnvironment().GetVariable(name, value) && !value.empty();
}

// An XDG base directory: the variable when it holds an absolute path, else
// the default below $HOME.
bool GetBaseDirectory(const char* variable, const char* homeDefault, std::string& directory) {
    if (GetNonEmptyVariable(variable, directory) && directory.front() == '/') {
        return true;
    }
    std::string home;
    if (!GetNonEmptyVariable("HOME", home)) {
        return false;
    }
    directory = home + "/" + homeDefault;
    return true;
}

// The whole of a small configuration file; what lies beyond 1 MiB is not
// read. Plain system calls rather than file streams: the streams would
// bring the C++ library's locale machinery into every archive's stub.
std::string ReadSmallFile(const std::string& file) {
    std::string text;
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return text;
    }
    std::array<char, 4096> buffer{};
    while (text.size() < (1U << 20U)) {
        const ssize_t length = read(fd, buffer.data(), buffer.size());
        if (length <= 0) {
            break;
        }
        text.append(buffer.data(), static_cast<std::size_t>(length));
    }
    close(fd);
    return text;
}

// The value of `key` in user-dirs.dirs: a double-quoted text that starts with
// "$HOME" or "/", with backslash escapes. The file is read by a shell, so the
// last assignment counts.
bool ReadUserDirsEntry(const std::string& file, const std::string& key, const std::string& home,
                       std::string& directory) {
    const std::string text = ReadSmallFile(file);
    bool found = false;
    for (std::size_t lineBegin = 0; lineBegin < text.size();) {
        std::size_t lineEnd = text.find('\n', lineBegin);
        if (lineEnd == std::string::npos) {
            lineEnd = text.size();
        }
        const std::string line = text.substr(lineBegin, lineEnd - lineBegin);
        lineBegin = lineEnd + 1;
        const std::size_t begin = line.find_first_not_of(" \t");
        if (begin == std::string::npos || line.compare(begin, key.size() + 2, key + "=\"") != 0) {
            continue;
        }
        std::string value;
        bool closed = false;
        for (std::size_t i = begin + key.size() + 2; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                value += line[++i];
            } else if (line[i] == '"') {
                closed = true;
                break;
            } else {
                value += line[i];
            }
        }
        if (!closed) {
            continue;
        }
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
            directory = home + value.substr(5);
            found = true;
        } else if (!value.empty() && value.front() == '/') {
            directory = value;
            found = true;
        }
    }
    return found;
}

bool GetUserDirectory(const char* key, const char* defaultName, std::string& directory) {
    std::string home;
    if (!GetNonEmptyVariable("HOME", home)) {
        return false;
    }
    std::string config;
    if (GetBaseDirectory("XDG_CONFIG_HOME", ".config", config) &&
        ReadUserDirsEntry(config + "/user-dirs.dirs", key, home, directory)) {
        return true;
    }
    directory = home + "/" + defaultName;
    return true;
}

// The user's folders: their key in user-dirs.dirs and the default name below
// $HOME that xdg-user-dirs gives them.
struct CUserFolder {
    int m_nFolder;
    const char* m_pszKey;
    const char* m_pszDefault;
};

constexpr CUserFolder kUserFolders[] = {
    {FolderPersonal, "XDG_DOCUMENTS_DIR", "Documents"}, {FolderDesktopDirectory, "XDG_DESKTOP_DIR", "Desktop"},
    {FolderMyMusic, "XDG_MUSIC_DIR", "Music"},          {FolderMyVideo, "XDG_VIDEOS_DIR", "Videos"},
    {FolderMyPictures, "XDG_PICTURES_DIR", "Pictures"},
};

// Where the folder would be; false when the platform has no such folder.
bool LocateFolder(int folder, std::string& candidate) {
    for (const CUserFolder& user : kUserFolders) {
        if (user.m_nFolder == folder) {
            return GetUserDirectory(user.m_pszKey, user.m_pszDefault, candidate);
        }
    }
    switch (folder) {
        case FolderProgramFiles:
            candidate = "/opt";
            return true;
        case FolderPrograms:
            if (!GetBaseDirectory("XDG_DATA_HOME", ".local/share", candidate)) {
                return false;
            }
            candidate += "/applications";
            return true;
        case FolderCommonPrograms:
            candidate = "/usr/local/share/applications";
            return true;
        default:
            return false;
    }
}

class CXdgFolderSource : public IFolderSource {
public:
    bool IsAvailable() const override { return true; }

    bool GetFolder(int folder, std::string& path) const override {
        std::string candidate;
        if (!LocateFolder(folder, candidate) || !GetFileSystem().IsDirectory(candidate)) {
            return false;
        }
        path = candidate;
        return true;
    }
};
}  // namespace

IFolderSource& SystemFolderSource() {
    static CXdgFolderSource source;
    return source;
}
