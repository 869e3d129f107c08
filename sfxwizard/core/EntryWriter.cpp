#include "EntryWriter.h"

#include <span>

#include "ExtractionError.h"
#include "ExtractionPaths.h"
#include "FileSystem.h"
#include "Paths.h"

namespace {

std::unique_ptr<IWritableFile> CreateFile(const std::string& path) {
    std::unique_ptr<IWritableFile> file = GetFileSystem().CreateFileForWriting(path);
    if (!file) {
        throw CExtractionError("cannot create the file " + path);
    }
    return file;
}

void Write(IWritableFile& file, std::span<const std::uint8_t> bytes, const std::string& path) {
    if (!file.Write(bytes)) {
        throw CExtractionError("cannot write the file " + path);
    }
}

void Close(IWritableFile& file, const std::string& path) {
    if (!file.Close()) {
        throw CExtractionError("cannot finish writing the file " + path);
    }
}

}  // namespace

bool HasLinkedParent(const std::string& targetDir, const std::string& relative) {
    const IFileSystem& fileSystem = GetFileSystem();
    for (std::size_t pos = relative.find(kPathSeparator); pos != std::string::npos;
         pos = relative.find(kPathSeparator, pos + 1)) {
        // A prefix that ends in a separator would make lstat follow the link.
        if (pos != 0 && !IsPathSeparator(relative[pos - 1]) &&
            fileSystem.GetPathKind(JoinTargetPath(targetDir, std::string_view(relative).substr(0, pos))) ==
                EPathKind::SymbolicLink) {
            return true;
        }
    }
    return false;
}

void WriteFileEntry(const CZipReader& reader, std::uint64_t index, const CZipEntryInfo& info,
                    const std::string& path) {
    const std::unique_ptr<IWritableFile> file = CreateFile(path);
    if (!reader.Extract(index, [&](std::span<const std::uint8_t> chunk) { Write(*file, chunk, path); })) {
        throw CExtractionError("no entry " + std::to_string(index));
    }
    static_cast<void>(file->SetAttributes(info.m_nMode, info.m_nLastWriteTime));
    Close(*file, path);
}

void WriteTextFile(const std::string& path, const std::string& text) {
    const std::unique_ptr<IWritableFile> file = CreateFile(path);
    Write(*file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), path);
    Close(*file, path);
}

void CreateLinkEntry(const std::string& target, const std::string& path) {
    if (!GetFileSystem().CreateSymbolicLink(target, path)) {
        throw CExtractionError("cannot create the symbolic link " + path);
    }
}
