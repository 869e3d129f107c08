// Writes the data that the extraction benchmark packs: COUNT files holding
// TOTAL_MIB MiB together, of text-like bytes from a seeded generator (words
// of a small vocabulary with random numbers between them), so that deflate
// has work to do but the data does not collapse to nothing:
//     make_bench_data DIR COUNT TOTAL_MIB
// (TOTAL_MIB with a "k" after it counts KiB instead: 20000k.)
// Files go into 100 subfolders when there are more than 100 of them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class CGenerator {
public:
    explicit CGenerator(std::uint64_t seed) : m_nState(seed) {}
    std::uint64_t Next() {
        m_nState ^= m_nState << 13;
        m_nState ^= m_nState >> 7;
        m_nState ^= m_nState << 17;
        return m_nState;
    }

private:
    std::uint64_t m_nState;
};

const char* const kWords[] = {"archive", "extract", "wizard", "payload", "entry",  "deflate", "target",
                              "licence", "folder",  "status", "cipher",  "block",  "stream",  "header",
                              "central", "record",  "local",  "method",  "stored", "window",  "buffer"};

void Fill(std::string& text, std::size_t size, CGenerator& generator) {
    text.clear();
    while (text.size() < size) {
        const std::uint64_t r = generator.Next();
        text += kWords[r % std::size(kWords)];
        text += (r >> 8) % 5 == 0 ? '\n' : ' ';
        if ((r >> 16) % 3 == 0) {
            text += std::to_string((r >> 24) % 100000);
            text += ' ';
        }
    }
    text.resize(size);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_bench_data DIR COUNT TOTAL_MIB\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const std::uint64_t count = std::strtoull(argv[2], nullptr, 10);
    char* unit = nullptr;
    const std::uint64_t total = std::strtoull(argv[3], &unit, 10) << (*unit == 'k' ? 10 : 20);
    if (count == 0) {
        return 2;
    }
    CGenerator generator(0x5eed5eed12345678ULL);
    std::string text;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t size = total / count + (i < total % count ? 1 : 0);
        std::filesystem::path path = dir;
        if (count > 100) {
            path /= "part" + std::to_string(i % 100);
        }
        std::filesystem::create_directories(path);
        path /= "file" + std::to_string(i) + ".txt";
        std::ofstream out(path, std::ios::binary);
        // Large files are written in slices to keep the generator's memory small.
        for (std::uint64_t written = 0; written < size;) {
            const std::uint64_t slice = std::min<std::uint64_t>(size - written, std::uint64_t{1} << 24);
            Fill(text, static_cast<std::size_t>(slice), generator);
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            written += slice;
        }
        if (!out) {
            std::fprintf(stderr, "make_bench_data: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
