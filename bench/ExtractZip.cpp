// Extracts a ZIP file with the extraction engine, as the stub does with its
// payload, for timing against other extractors:
//     extract_zip [--password TEXT] [--memory] ARCHIVE TARGET_DIR
//     extract_zip --key-of TEXT
// The archive is mapped read-only and handed to the engine as the "ARCHIVE"
// resource; a host without a user interface overwrites nothing it is not
// told to and reports a failure on standard error (exit status 1).
// --password: the archive is a protected payload (encrypted as the packer
// does it), and TEXT the password that the wizard would have accepted.
// --memory: prints the process's peak of its own (anonymous) memory, apart
// from the mapped archive and the page cache, sampled after every entry.
// --key-of: prints the archive key of a password in hexadecimal, for
// encrypting a benchmark payload with `openssl enc`.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ArchiveKey.h"
#include "ArchiveProject.h"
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

// The resident anonymous memory of this process in KiB (heap, stacks,
// private copies), as the kernel counts it.
long AnonymousKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("RssAnon:", 0) == 0) {
            return std::strtol(line.c_str() + 8, nullptr, 10);
        }
    }
    return 0;
}

class CHeadlessHost : public CExtractionHost {
public:
    explicit CHeadlessHost(bool sampleMemory) : m_bSampleMemory(sampleMemory) {}
    void BeginRun() override {}
    void PumpMessages() override {
        if (m_bSampleMemory) {
            m_nPeakAnonymousKiB = std::max(m_nPeakAnonymousKiB, AnonymousKiB());
        }
    }
    void ShowStatus(const std::string&, std::uint32_t, std::uint32_t) override {}
    int AskOverwrite(const std::string&) override { return AnswerSkip; }
    int AskRetry(const std::string&) override { return AnswerAbort; }
    void ShowError(const std::string& text) override { std::fprintf(stderr, "extract_zip: %s\n", text.c_str()); }
    void EndRun(bool succeeded) override { m_bSucceeded = succeeded; }

    bool m_bSucceeded = false;
    bool m_bSampleMemory;
    long m_nPeakAnonymousKiB = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--key-of") == 0) {
        std::vector<std::uint8_t> key;
        DeriveArchiveKey(argv[2], key);
        for (const std::uint8_t byte : key) {
            std::printf("%02x", byte);
        }
        std::printf("\n");
        return 0;
    }
    const char* password = nullptr;
    bool sampleMemory = false;
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-'; ++arg) {
        if (std::strcmp(argv[arg], "--password") == 0 && arg + 1 < argc) {
            password = argv[++arg];
        } else if (std::strcmp(argv[arg], "--memory") == 0) {
            sampleMemory = true;
        } else {
            break;
        }
    }
    if (argc - arg != 2) {
        std::fprintf(stderr, "usage: extract_zip [--password TEXT] [--memory] ARCHIVE TARGET_DIR\n");
        return 2;
    }
    if (password != nullptr) {
        theProject.PasswordProtected = 1;
        DeriveArchiveKey(password, theProject.ArchiveKey);
    }
    CMappedArchiveSource source(argv[arg]);
    CScopedResourceSource scoped(source);
    CHeadlessHost host(sampleMemory);
    CExtractionEngine engine(host);
    std::string target = argv[arg + 1];
    while (target.size() > 1 && target.back() == '/') {
        target.pop_back();
    }
    engine.Run(target, false);
    if (sampleMemory) {
        std::printf("peak anonymous memory: %.1f MiB\n", static_cast<double>(host.m_nPeakAnonymousKiB) / 1024.0);
    }
    return host.m_bSucceeded ? 0 : 1;
}
