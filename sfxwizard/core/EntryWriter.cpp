#include "EntryWriter.h"

#include <span>

#include "ExtractionError.h"

void WriteFileEntry(const CZipReader& reader, std::uint64_t index, const CZipEntryInfo& info,
                    ITargetDirectory& target, const std::string& relative, const WriteProgress& progress) {
    std::unique_ptr<IWritableFile> file = target.CreateFile(relative);
    if (!file) {
        throw CExtractionError("cannot create the file " + relative);
    }
    try {
        const bool found = reader.Extract(index, [&](std::span<const std::uint8_t> chunk) {
            if (!file->Write(chunk)) {
                throw CExtractionError("cannot write the file " + relative);
            }
            progress(chunk.size());
        });
        if (!found) {
            throw CExtractionError("no entry " + std::to_string(index));
        }
        static_cast<void>(file->SetAttributes(info.m_nMode, info.m_nLastWriteTime));
        if (!file->Close()) {
            throw CExtractionError("cannot finish writing the file " + relative);
        }
    } catch (...) {
        file.reset();
        static_cast<void>(target.RemoveFile(relative));
        throw;
    }
}

void ReplaceTextFile(ITargetDirectory& target, const std::string& relative, const std::string& text) {
    if (!target.ReplaceFile(relative, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))) {
        throw CExtractionError("cannot write the file " + relative);
    }
}

void CreateLinkEntry(ITargetDirectory& target, const std::string& linkTarget, const std::string& relative) {
    if (!target.CreateSymbolicLink(linkTarget, relative)) {
        throw CExtractionError("cannot create the symbolic link " + relative);
    }
}
