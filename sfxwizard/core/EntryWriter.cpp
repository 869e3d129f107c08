#include "EntryWriter.h"

#include <span>
#include <utility>

#include "ExtractionError.h"

namespace {

// Out of line, so that each check costs a call rather than building the
// text and the exception where it fails.
[[noreturn]] void ThrowFileError(const char* pszWhat, const std::string& relative, std::string reason = {}) {
    throw CExtractionError(pszWhat + relative, std::move(reason));
}

// The entry's data into the file: piece by piece through Write, or, for a
// large entry that the reader decodes whole, straight into the file's own
// memory when the file can be mapped.
class CFileSink : public IEntrySink {
public:
    CFileSink(IWritableFile& file, const std::string& relative, const WriteProgress& progress)
        : m_file(file), m_relative(relative), m_progress(progress) {}

    void Write(std::span<const std::uint8_t> chunk) override {
        if (!m_file.Write(chunk)) {
            ThrowFileError("cannot write the file ", m_relative, m_file.FailureReason());
        }
        m_progress(chunk.size());
    }

    // The decoder fills the file's memory on a thread of its own; this one
    // keeps the interface alive meanwhile (progress with 0 bytes).
    bool FillWhole(std::uint64_t size, const Filler& fill) override {
        switch (m_file.FillInPlace(size, fill, [this] { m_progress(0); })) {
        case IWritableFile::EFill::NotMapped:
            return false;
        case IWritableFile::EFill::Lost:
            // No system call failed: the reason is what the file's size says.
            ThrowFileError("cannot write the file ", m_relative,
                           "the file was cut short by another program while it was written");
        case IWritableFile::EFill::Filled:
            break;
        }
        m_nMapped = static_cast<std::size_t>(size);
        return true;
    }

    // The mapped data counts as written once the reader has checked it.
    void Finish() const {
        if (m_nMapped != 0) {
            m_progress(m_nMapped);
        }
    }

private:
    IWritableFile& m_file;
    const std::string& m_relative;
    const WriteProgress& m_progress;
    std::size_t m_nMapped = 0;
};

}  // namespace

void WriteFileEntry(CDecodeAhead& decoder, std::uint64_t index, const CZipEntryInfo& info,
                    ITargetDirectory& target, const std::string& relative, std::unique_ptr<IWritableFile> file,
                    const WriteProgress& progress) {
    if (!file) {
        ThrowFileError("cannot create the file ", relative, target.FailureReason());
    }
    try {
        CFileSink sink(*file, relative, progress);
        if (!decoder.Extract(index, sink)) {
            throw CExtractionError("no entry " + std::to_string(index));
        }
        sink.Finish();
        static_cast<void>(file->SetAttributes(info.m_nMode, info.m_nLastWriteTime));
        if (!file->Close()) {
            ThrowFileError("cannot finish writing the file ", relative, file->FailureReason());
        }
    } catch (...) {
        file.reset();
        static_cast<void>(target.RemoveFile(relative));
        throw;
    }
}

void ReplaceTextFile(ITargetDirectory& target, const std::string& relative, const std::string& text) {
    if (!target.ReplaceFile(relative, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))) {
        ThrowFileError("cannot write the file ", relative, target.FailureReason());
    }
}

void CreateLinkEntry(ITargetDirectory& target, const std::string& linkTarget, const std::string& relative) {
    if (!target.CreateSymbolicLink(linkTarget, relative)) {
        ThrowFileError("cannot create the symbolic link ", relative, target.FailureReason());
    }
}
