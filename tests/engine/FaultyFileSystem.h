#pragma once

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FileSystem.h"

// The real file system with failures on demand: the N-th write of a run
// fails as on a full disk, and chosen paths cannot be removed (as a file
// that another program holds open) for a number of attempts, and a file can
// appear at a path just before the engine creates it there (as another
// program would put it). It can also fold names as a file system that
// ignores case does: every path of the target directory goes through the
// fold before it reaches the disk, so that two names that fold alike are
// one file, with one identity. Installed for its own lifetime.
class CFaultyFileSystem : public IFileSystem {
public:
    CFaultyFileSystem() : m_real(GetFileSystem()), m_scope(*this) {}

    // Write number `n` (counted from 1 over all files) and every later one fail.
    void FailWritesFrom(int n) { m_nFailingWrite = n; }
    // Every new file, folder, link and replacing copy fails to be made, as
    // on a disk without a free inode or block (ENOSPC).
    void FailCreations() { m_bFailCreations = true; }
    // The next `attempts` removals of `path` fail and leave it in place.
    void RefuseRemoval(const std::string& path, int attempts) {
        m_strUnremovable = path;
        m_nRefusals = attempts;
    }

    // Just before creation number `creation` (counted from 1) of `path`, a
    // file holding `content` is put there.
    void PlantBeforeCreation(const std::string& path, int creation, std::string content) {
        m_strPlanted = path;
        m_nPlantAtCreation = creation;
        m_strPlantedContent = std::move(content);
    }

    // Every relative path of the target directory becomes fold(path) on the
    // disk (ASCII lower case, say, as a file system that ignores case).
    void FoldNames(std::function<std::string(const std::string&)> fold) { m_fold = std::move(fold); }

    // A file filled in place (IWritableFile::FillInPlace) is filled by what
    // `wrap` makes of the engine's filler (it may watch it or hold it back).
    void WrapFills(std::function<IWritableFile::Filler(const IWritableFile::Filler&)> wrap) {
        m_wrapFill = std::move(wrap);
    }

    [[nodiscard]] int Writes() const { return m_nWrites; }
    // Files whose content was given as mapped memory instead of written.
    [[nodiscard]] int Mappings() const { return m_nMappings; }
    [[nodiscard]] int RemovalAttempts() const { return m_nRemovalAttempts; }
    // The folders whose modes were set, in the order of the calls.
    [[nodiscard]] const std::vector<std::string>& ModesSet() const { return m_modesSet; }

    bool CreateDirectory(const std::string& path) override { return m_real.CreateDirectory(path); }
    bool PathExists(const std::string& path) const override { return m_real.PathExists(path); }
    bool IsDirectory(const std::string& path) const override { return m_real.IsDirectory(path); }
    bool GetFreeDiskSpace(const std::string& path, std::uint64_t& bytesAvailable) const override {
        return m_real.GetFreeDiskSpace(path, bytesAvailable);
    }
    std::unique_ptr<ITargetDirectory> OpenTargetDirectory(const std::string& path) override {
        std::unique_ptr<ITargetDirectory> target = m_real.OpenTargetDirectory(path);
        if (!target) {
            return nullptr;
        }
        return std::make_unique<CFaultyTarget>(*this, path, std::move(target));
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
                m_bFailed = true;
                return false;
            }
            return m_pFile->Write(bytes);
        }
        [[nodiscard]] std::string FailureReason() const override {
            return m_bFailed ? std::string(std::strerror(ENOSPC)) : m_pFile->FailureReason();
        }
        [[nodiscard]] std::optional<CFileIdentity> GetIdentity() const override { return m_pFile->GetIdentity(); }
        EFill FillInPlace(std::uint64_t size, const Filler& fill, const std::function<void()>& whileFilling) override {
            const EFill result =
                m_pFile->FillInPlace(size, m_owner.m_wrapFill ? m_owner.m_wrapFill(fill) : fill, whileFilling);
            m_owner.m_nMappings += result == EFill::NotMapped ? 0 : 1;
            return result;
        }
        bool SetAttributes(std::uint32_t mode, std::int64_t lastWriteTime) override {
            return m_pFile->SetAttributes(mode, lastWriteTime);
        }
        bool Close() override { return m_pFile->Close(); }

    private:
        CFaultyFileSystem& m_owner;
        std::unique_ptr<IWritableFile> m_pFile;
        bool m_bFailed = false;
    };

    // Paths of the target directory are relative; the test names them whole.
    class CFaultyTarget : public ITargetDirectory {
    public:
        CFaultyTarget(CFaultyFileSystem& owner, std::string root, std::unique_ptr<ITargetDirectory> target)
            : m_owner(owner), m_strRoot(std::move(root)), m_pTarget(std::move(target)) {}

        bool CreateFolders(const std::string& relative) override {
            m_bFailed = m_owner.m_bFailCreations && m_pTarget->GetPathKind(Fold(relative)) != EPathKind::Directory;
            return !m_bFailed && m_pTarget->CreateFolders(Fold(relative));
        }
        [[nodiscard]] bool WasCreatedHere(const std::string& relative) const override {
            return m_pTarget->WasCreatedHere(Fold(relative));
        }
        EPathKind GetPathKind(const std::string& relative) override { return m_pTarget->GetPathKind(Fold(relative)); }
        std::optional<CFileIdentity> GetIdentity(const std::string& relative) override {
            return m_pTarget->GetIdentity(Fold(relative));
        }
        [[nodiscard]] std::uint32_t CreationMask() const override { return m_pTarget->CreationMask(); }
        std::unique_ptr<IWritableFile> CreateFile(const std::string& relative) override {
            if (m_strRoot + "/" + relative == m_owner.m_strPlanted && ++m_owner.m_nCreations == m_owner.m_nPlantAtCreation) {
                std::ofstream(m_owner.m_strPlanted, std::ios::binary) << m_owner.m_strPlantedContent;
            }
            m_bFailed = m_owner.m_bFailCreations;
            std::unique_ptr<IWritableFile> file = m_bFailed ? nullptr : m_pTarget->CreateFile(Fold(relative));
            if (!file) {
                return nullptr;
            }
            return std::make_unique<CFaultyFile>(m_owner, std::move(file));
        }
        bool ReplaceFile(const std::string& relative, std::span<const std::uint8_t> bytes) override {
            m_bFailed = m_owner.m_bFailCreations;
            return !m_bFailed && m_pTarget->ReplaceFile(Fold(relative), bytes);
        }
        bool RemoveFile(const std::string& relative) override {
            if (m_strRoot + "/" + relative == m_owner.m_strUnremovable) {
                ++m_owner.m_nRemovalAttempts;
                if (m_owner.m_nRefusals > 0) {
                    --m_owner.m_nRefusals;
                    return false;
                }
            }
            return m_pTarget->RemoveFile(Fold(relative));
        }
        bool CreateSymbolicLink(const std::string& target, const std::string& relative) override {
            m_bFailed = m_owner.m_bFailCreations;
            return !m_bFailed && m_pTarget->CreateSymbolicLink(target, Fold(relative));
        }
        bool SetDirectoryMode(const std::string& relative, std::uint32_t mode) override {
            m_owner.m_modesSet.push_back(relative);
            return m_pTarget->SetDirectoryMode(Fold(relative), mode);
        }
        [[nodiscard]] std::string FailureReason() const override {
            return m_bFailed ? std::string(std::strerror(ENOSPC)) : m_pTarget->FailureReason();
        }

    private:
        [[nodiscard]] std::string Fold(const std::string& relative) const {
            return m_owner.m_fold ? m_owner.m_fold(relative) : relative;
        }

        CFaultyFileSystem& m_owner;
        std::string m_strRoot;
        std::unique_ptr<ITargetDirectory> m_pTarget;
        bool m_bFailed = false;  // the last creation failed on purpose
    };

    IFileSystem& m_real;
    CScopedFileSystem m_scope;
    int m_nFailingWrite = 0;
    bool m_bFailCreations = false;
    int m_nWrites = 0;
    int m_nMappings = 0;
    std::function<IWritableFile::Filler(const IWritableFile::Filler&)> m_wrapFill;
    std::string m_strUnremovable;
    int m_nRefusals = 0;
    int m_nRemovalAttempts = 0;
    std::vector<std::string> m_modesSet;
    std::string m_strPlanted;
    int m_nPlantAtCreation = 0;
    int m_nCreations = 0;
    std::string m_strPlantedContent;
    std::function<std::string(const std::string&)> m_fold;
};
