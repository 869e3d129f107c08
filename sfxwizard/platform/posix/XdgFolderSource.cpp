#include <fstream>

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

// The value of `key` in user-dirs.dirs: a double-quoted text that starts with
// "$HOME" or "/", with backslash escapes. The file is read by a shell, so the
// last assignment counts.
bool ReadUserDirsEntry(const std::string& file, const std::string& key, const std::string& home,
                       std::string& directory) {
    std::ifstream stream(file);
    std::string line;
    bool found = false;
    while (std::getline(stream, line)) {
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

class CXdgFolderSource : public IFolderSource {
public:
    bool IsAvailable() const override { return true; }

    bool GetFolder(int folder, std::string& path) const override {
        std::string candidate;
        bool named = false;
        switch (folder) {
            case FolderProgramFiles:
                candidate = "/opt";
                named = true;
                break;
            case FolderPersonal:
                named = GetUserDirectory("XDG_DOCUMENTS_DIR", "Documents", candidate);
                break;
            case FolderDesktopDirectory:
                named = GetUserDirectory("XDG_DESKTOP_DIR", "Desktop", candidate);
                break;
            case FolderMyMusic:
                named = GetUserDirectory("XDG_MUSIC_DIR", "Music", candidate);
                break;
            case FolderMyVideo:
                named = GetUserDirectory("XDG_VIDEOS_DIR", "Videos", candidate);
                break;
            case FolderMyPictures:
                named = GetUserDirectory("XDG_PICTURES_DIR", "Pictures", candidate);
                break;
            case FolderPrograms:
                named = GetBaseDirectory("XDG_DATA_HOME", ".local/share", candidate);
                candidate += "/applications";
                break;
            case FolderCommonPrograms:
                candidate = "/usr/local/share/applications";
                named = true;
                break;
            default:
                return false;
        }
        if (!named || !GetFileSystem().IsDirectory(candidate)) {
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
