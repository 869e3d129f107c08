/*
 * Writes output through a uniquely named temporary file beside the final path. Commit then flushes
 * it, sets its mode, syncs it and renames it over that path. Until Release runs, the
 * CTemporaryFile destructor closes and deletes the temporary file, so a throw before the rename
 * leaves nothing behind.
 */
#include "AtomicOutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "PackErrors.h"

namespace {
// Gives the parent used for both the temporary file and the directory sync: "out" gives ".",
// "/out" gives "/", and "a/b/out" gives "a/b".
std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}
}  // namespace

CTemporaryFile::CTemporaryFile(const std::string& finalPath) {
    const std::string directory = DirectoryOf(finalPath);
    std::string pattern = directory + "/.sfxpack-XXXXXX";
    // mkostemp overwrites the X's in place, so it needs a writable, NUL-terminated copy of the
    // pattern.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    m_nFd = mkostemp(name.data(), O_CLOEXEC);
    if (m_nFd < 0) {
        throw CPackError(SystemErrorText("cannot create a file in '" + directory + "'", errno));
    }
    m_strPath = name.data();
}

CTemporaryFile::~CTemporaryFile() {
    if (m_nFd >= 0) {
        close(m_nFd);
    }
    if (!m_strPath.empty()) {
        unlink(m_strPath.c_str());
    }
}

void CTemporaryFile::Release() {
    close(m_nFd);
    m_nFd = -1;
    m_strPath.clear();
}

CAtomicOutputFile::CAtomicOutputFile(std::string path)
    : m_strPath(std::move(path)), m_temporary(m_strPath), m_writer(m_temporary.GetDescriptor(), m_strPath) {}

void CAtomicOutputFile::Commit(mode_t mode) {
    m_writer.Flush();
    const int fd = m_temporary.GetDescriptor();
    if (fchmod(fd, mode) != 0 || fsync(fd) != 0) {
        throw CPackError(SystemErrorText("cannot write '" + m_strPath + "'", errno));
    }
    if (rename(m_temporary.GetPath().c_str(), m_strPath.c_str()) != 0) {
        throw CPackError(SystemErrorText("cannot create '" + m_strPath + "'", errno));
    }
    // Comes only after the rename has succeeded. A failed Commit keeps the temporary file, and the
    // destructor deletes it.
    m_temporary.Release();
    // Make the rename itself durable; the file is complete either way.
    const int directory = open(DirectoryOf(m_strPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        fsync(directory);
        close(directory);
    }
}
