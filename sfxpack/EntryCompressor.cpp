#include "EntryCompressor.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <memory>

#include "InputFile.h"
#include "PackErrors.h"

namespace {

constexpr std::size_t kStreamChunk = std::size_t{1} << 20;

// Opens a file of the scan and makes sure that it is still the file that was
// listed: a file swapped for a FIFO, a device or a link since then is refused
// instead of read. A link stored as what it points to is followed, no other.
int OpenListedFile(const CFolderEntry& entry) {
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (entry.m_bFollowed ? 0 : O_NOFOLLOW);
    CFileDescriptor file(open(entry.m_strPath.c_str(), flags));
    if (file.Get() < 0) {
        throw CPackError(SystemErrorText("cannot read '" + entry.m_strPath + "'", errno));
    }
    struct stat info {};
    if (fstat(file.Get(), &info) != 0) {
        throw CPackError(SystemErrorText("cannot read '" + entry.m_strPath + "'", errno));
    }
    if (!S_ISREG(info.st_mode) || info.st_dev != entry.m_stat.st_dev || info.st_ino != entry.m_stat.st_ino) {
        throw CPackError("'" + entry.m_strPath + "' was replaced by something else while sfxpack was packing it");
    }
    const int status = fcntl(file.Get(), F_GETFL);
    if (status < 0 || fcntl(file.Get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
        throw CPackError(SystemErrorText("cannot read '" + entry.m_strPath + "'", errno));
    }
    return file.Release();
}

// Reads up to `size` bytes; fewer only at the end of the file.
std::size_t ReadUpTo(int fd, std::uint8_t* buffer, std::size_t size, const CFolderEntry& entry) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count = read(fd, buffer + done, size - done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            throw CPackError(SystemErrorText("cannot read '" + entry.m_strPath + "'", errno));
        }
        if (count == 0) {
            break;
        }
        done += static_cast<std::size_t>(count);
    }
    return done;
}

[[noreturn]] void ThrowChanged(const CFolderEntry& entry) {
    throw CPackError("'" + entry.m_strPath + "' changed its size while sfxpack was packing it");
}

// The file must end exactly at the size that was listed (and counted into
// the space the archive asks for): one more byte means it grew.
void ExpectEnd(int fd, const CFolderEntry& entry) {
    std::uint8_t extra = 0;
    if (ReadUpTo(fd, &extra, 1, entry) != 0) {
        ThrowChanged(entry);
    }
}

struct CFreeCompressor {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// One compressor per thread and level, kept for the thread's life: setting
// one up costs far more than compressing a small file.
libdeflate_compressor* CompressorFor(int level) {
    thread_local std::unique_ptr<libdeflate_compressor, CFreeCompressor> compressors[10];
    auto& compressor = compressors[level];
    if (!compressor) {
        compressor.reset(libdeflate_alloc_compressor(level));
        if (!compressor) {
            throw std::bad_alloc();
        }
    }
    return compressor.get();
}

}  // namespace

CCompressedData CompressWholeFile(const CFolderEntry& entry, int level) {
    const CFileDescriptor file(OpenListedFile(entry));
    const auto size = static_cast<std::size_t>(entry.m_stat.st_size);
    std::vector<std::uint8_t> input(size);
    if (ReadUpTo(file.Get(), input.data(), size, entry) != size) {
        ThrowChanged(entry);
    }
    ExpectEnd(file.Get(), entry);

    CCompressedData result;
    result.m_nUncompressedSize = size;
    result.m_nCrc = libdeflate_crc32(0, input.data(), size);
    if (level > 0 && size > 0) {
        libdeflate_compressor* compressor = CompressorFor(level);
        result.m_data.resize(size);  // deflate must beat storing, or the data is stored
        const std::size_t compressed = libdeflate_deflate_compress(compressor, input.data(), size, result.m_data.data(), size);
        if (compressed != 0 && compressed < size) {
            result.m_data.resize(compressed);
            result.m_data.shrink_to_fit();
            result.m_nMethod = kZipDeflated;
            return result;
        }
    }
    result.m_data = std::move(input);
    result.m_nMethod = kZipStored;
    return result;
}

void StreamLargeFile(const CFolderEntry& entry, const CZipEntryHeader& header, int level, CZipWriter& writer,
                     const std::function<void(std::uint64_t)>& progress) {
    const CFileDescriptor file(OpenListedFile(entry));
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::bad_alloc();
    }
    const std::unique_ptr<z_stream, int (*)(z_stream*)> cleanup(&stream, deflateEnd);
    CZipEntryHeader deflated = header;
    deflated.m_nMethod = kZipDeflated;
    // The compressed size may exceed the file's by a little for data that
    // does not compress; leave room for that below the 4 GiB limit.
    const auto size = static_cast<std::uint64_t>(entry.m_stat.st_size);
    writer.BeginStreamedEntry(deflated, size >= 0xFFFFFFFFu - (size >> 10) - 65536);

    std::vector<std::uint8_t> input(kStreamChunk);
    std::vector<std::uint8_t> output(kStreamChunk);
    std::uint64_t remaining = size;
    uLong crc = crc32_z(0, nullptr, 0);
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, input.size()));
        const std::size_t got = ReadUpTo(file.Get(), input.data(), wanted, entry);
        if (got != wanted) {
            ThrowChanged(entry);
        }
        remaining -= got;
        crc = crc32_z(crc, input.data(), got);
        flush = remaining == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = input.data();
        stream.avail_in = static_cast<uInt>(got);
        do {
            stream.next_out = output.data();
            stream.avail_out = static_cast<uInt>(output.size());
            if (deflate(&stream, flush) == Z_STREAM_ERROR) {
                throw CPackError("cannot compress '" + entry.m_strPath + "'");
            }
            writer.WriteStreamedData(std::span(output).first(output.size() - stream.avail_out));
        } while (stream.avail_out == 0);
        progress(got);
    }
    ExpectEnd(file.Get(), entry);
    writer.EndStreamedEntry(static_cast<std::uint32_t>(crc), size);
}
