// Extracts a ZIP file with the extraction engine, as the stub does with its
// payload, for timing against other extractors:
//     extract_zip ARCHIVE TARGET_DIR
// The archive is mapped read-only and handed to the engine as the "ARCHIVE"
// resource; a host without a user interface overwrites nothing it is not
// told to and reports a failure on standard error (exit status 1).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "ExtractionEngine.h"
#include "ExtractionHost.h"
#include "ResourceSource.h"

namespace {

class CMappedArchiveSource : public IResourceSource {
public:
    explicit CMappedArchiveSource(const char* path) {
        const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
        struct stat status {};
        if (descriptor < 0 || ::fstat(descriptor, &status) != 0 || status.st_size == 0) {
            if (descriptor >= 0) {
                ::close(descriptor);
            }
            return;
        }
        const auto size = static_cast<std::size_t>(status.st_size);
        void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
        ::close(descriptor);
        if (address != MAP_FAILED) {
            m_bytes = std::span(static_cast<const std::uint8_t*>(address), size);
        }
    }
    ~CMappedArchiveSource() override {
        if (!m_bytes.empty()) {
            ::munmap(const_cast<std::uint8_t*>(m_bytes.data()), m_bytes.size());
        }
    }
    CMappedArchiveSource(const CMappedArchiveSource&) = delete;
    CMappedArchiveSource& operator=(const CMappedArchiveSource&) = delete;

    [[nodiscard]] std::span<const std::uint8_t> Find(std::string_view name) const override {
        return name == "ARCHIVE" ? m_bytes : std::span<const std::uint8_t>{};
    }

private:
    std::span<const std::uint8_t> m_bytes;
};

class CHeadlessHost : public CExtractionHost {
public:
    void BeginRun() override {}
    void PumpMessages() override {}
    void ShowStatus(const std::string&, std::uint32_t, std::uint32_t) override {}
    int AskOverwrite(const std::string&) override { return AnswerSkip; }
    int AskRetry(const std::string&) override { return AnswerAbort; }
    void ShowError(const std::string& text) override { std::fprintf(stderr, "extract_zip: %s\n", text.c_str()); }
    void EndRun(bool succeeded) override { m_bSucceeded = succeeded; }

    bool m_bSucceeded = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: extract_zip ARCHIVE TARGET_DIR\n");
        return 2;
    }
    CMappedArchiveSource source(argv[1]);
    CScopedResourceSource scoped(source);
    CHeadlessHost host;
    CExtractionEngine engine(host);
    std::string target = argv[2];
    while (target.size() > 1 && target.back() == '/') {
        target.pop_back();
    }
    engine.Run(target, false);
    return host.m_bSucceeded ? 0 : 1;
}
