#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "FileSystem.h"

// The real file system with failures on demand: the N-th write of a run
// fails as on a full disk, and chosen paths cannot be removed (as a file
// that another program holds open) for a number of attempts. Installed for
// its own lifetime.
class CFaultyFileSystem : public IFileSystem {
public:
    CFaultyFileSystem() : m_real(GetFileSystem()), m_scope(*this) {}

    // Write number `n` (counted from 1 over all files) and every later one fail.
    void FailWritesFrom(int n) { m_nFailingWrite = n; }
    // The next `attempts` removals of `path` fail and leave it in place.
    void RefuseRemoval(const std::string& path, int attempts) {
        m_strUnremovable = path;
        m_nRefusals = attempts;
    }

    [[nodiscard]] int Writes() const { return m_nWrites; }
    [[nodiscard]] int RemovalAttempts() const { return m_nRemovalAttempts; }

    bool CreateDirectory(const std::string& path) override { return m_real.CreateDirectory(path); }
    bool PathExists(const std::string& path) const override { return m_real.PathExists(path); }
    bool IsDirectory(const std::string& path) const override { return m_real.IsDirectory(path); }
    bool GetFreeDiskSpace(const std::string& path, std::uint64_t& bytesAvailable) const override {
        return m_real.GetFreeDiskSpace(path, bytesAvailable);
    }
    EPathKind GetPathKind(const std::string& path) const override { return m_real.GetPathKind(path); }

    std::unique_ptr<IWritableFile> CreateFileForWriting(const std::string& path) override {
        std::unique_ptr<IWritableFile> file = m_real.CreateFileForWriting(path);
        if (!file) {
            return nullptr;
        }
        return std::make_unique<CFaultyFile>(*this, std::move(file));
    }

    bool RemoveFile(const std::string& path) override {
        if (path == m_strUnremovable) {
            ++m_nRemovalAttempts;
            if (m_nRefusals > 0) {
                --m_nRefusals;
                return false;
            }
        }
        return m_real.RemoveFile(path);
    }

    bool CreateSymbolicLink(const std::string& target, const std::string& path) override {
        return m_real.CreateSymbolicLink(target, path);
    }

private:
    class CFaultyFile : public IWritableFile {
    public:
        CFaultyFile(CFaultyFileSystem& owner, std::unique_ptr<IWritableFile> file)
            : m_owner(owner), m_pFile(std::move(file)) {}

        bool Write(std::span<const std::uint8_t> bytes) override {
            ++m_owner.m_nWrites;
            if (m_owner.m_nFailingWrite != 0 && m_owner.m_nWrites >= m_owner.m_nFailingWrite) {
                // A full disk takes part of the data before it gives up.
                static_cast<void>(m_pFile->Write(bytes.first(bytes.size() / 2)));
                return false;
            }
            return m_pFile->Write(bytes);
        }
        bool SetAttributes(std::uint32_t mode, std::int64_t lastWriteTime) override {
            return m_pFile->SetAttributes(mode, lastWriteTime);
        }
        bool Close() override { return m_pFile->Close(); }

    private:
        CFaultyFileSystem& m_owner;
        std::unique_ptr<IWritableFile> m_pFile;
    };

    IFileSystem& m_real;
    CScopedFileSystem m_scope;
    int m_nFailingWrite = 0;
    int m_nWrites = 0;
    std::string m_strUnremovable;
    int m_nRefusals = 0;
    int m_nRemovalAttempts = 0;
};
