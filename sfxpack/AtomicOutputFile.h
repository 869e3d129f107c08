#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "BufferedFileSink.h"
#include "ByteSink.h"

// A file created under a unique temporary name beside a final path and
// removed again when this object goes away, unless it was committed (renamed
// to the final path) before. Throws CPackError when the file cannot be created.
class CTemporaryFile {
public:
    explicit CTemporaryFile(const std::string& finalPath);
    CTemporaryFile(const CTemporaryFile&) = delete;
    CTemporaryFile& operator=(const CTemporaryFile&) = delete;
    ~CTemporaryFile();

    [[nodiscard]] const std::string& GetPath() const { return m_strPath; }
    [[nodiscard]] int GetDescriptor() const { return m_nFd; }
    // The file now lives on under another name: neither close nor remove it here.
    void Release();

private:
    std::string m_strPath;
    int m_nFd = -1;
};

// The output file, written so that a reader sees either the old file or the
// complete new one, never a part: the bytes go to a temporary file in the
// same directory, which Commit flushes to disk, gives its mode and renames
// over the final path. Without Commit nothing is left behind. Small writes
// are gathered into large ones.
class CAtomicOutputFile : public CByteSink {
public:
    explicit CAtomicOutputFile(std::string path);

    // The temporary file that becomes the output.
    [[nodiscard]] const std::string& GetTemporaryPath() const { return m_temporary.GetPath(); }
    [[nodiscard]] std::uint64_t GetSize() const { return m_writer.GetSize(); }

    void Write(std::span<const std::uint8_t> bytes) override { m_writer.Write(bytes); }
    void Commit(mode_t mode);

private:
    std::string m_strPath;
    CTemporaryFile m_temporary;
    CBufferedFileSink m_writer;
};
