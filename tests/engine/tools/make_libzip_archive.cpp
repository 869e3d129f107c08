// Zips a folder with libzip: deflate, Unix permissions, times and symbolic
// links kept. Usage: make_libzip_archive SOURCE_DIR OUTPUT_ZIP
#include <sys/stat.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Prints the label with libzip's last error for the archive, or nothing after the colon when there
// is no archive. It always returns false, so callers can return its result directly.
bool Fail(const char* what, zip_t* archive) {
    std::fprintf(stderr, "%s: %s\n", what, archive != nullptr ? zip_strerror(archive) : "");
    return false;
}

// Uses lstat, so a symbolic link is stored as a link holding its target text, not as the file it
// points to. The Unix mode and modification time from that same stat are then set on the new
// entry.
bool AddEntry(zip_t* archive, const fs::path& path, const std::string& name, std::vector<std::string>& targets) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        // A failed lstat returns false without printing anything.
        return false;
    }
    zip_int64_t index = -1;
    if (S_ISDIR(st.st_mode)) {
        index = zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
        zip_source_t* source = nullptr;
        if (S_ISLNK(st.st_mode)) {
            targets.push_back(fs::read_symlink(path).string());
            // The buffer is the target string kept in targets, so it must stay alive and in place
            // until zip_close.
            source = zip_source_buffer(archive, targets.back().data(), targets.back().size(), 0);
        } else {
            source = zip_source_file(archive, path.c_str(), 0, -1);
        }
        if (source == nullptr) {
            return Fail("source", archive);
        }
        index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        // When zip_file_add fails the archive has not taken the source, so it is freed here.
        if (index < 0) {
            zip_source_free(source);
        }
    }
    if (index < 0) {
        return Fail("add", archive);
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    // Unix modes go in the upper 16 bits of the external attributes. For example, a regular file
    // with mode 0100644 (0x81A4) is stored as 0x81A40000.
    if (zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(st.st_mode) << 16) != 0 ||
        zip_file_set_mtime(archive, entry, st.st_mtime, 0) != 0) {
        return Fail("attributes", archive);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_libzip_archive SOURCE_DIR OUTPUT_ZIP\n");
        // Exit status 2 means wrong usage; every other failure returns 1.
        return 2;
    }
    const fs::path source = argv[1];
    int error = 0;
    // ZIP_TRUNCATE replaces an existing archive at that path instead of adding to it.
    zip_t* archive = zip_open(argv[2], ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        std::fprintf(stderr, "cannot create %s\n", argv[2]);
        return 1;
    }
    // libzip reads the link targets only when the archive is closed.
    std::vector<std::string> targets;
    // Reserving room means the first 1024 push_backs do not reallocate, so the buffers already
    // handed to libzip keep their addresses.
    targets.reserve(1024);
    for (const auto& item : fs::recursive_directory_iterator(source)) {
        // Entry names are relative to the source folder and always use '/' as the separator.
        std::string name = item.path().lexically_relative(source).generic_string();
        // is_directory follows links, so a link to a directory is excluded here and kept as a link
        // entry without a trailing slash.
        if (item.is_directory() && !item.is_symlink()) {
            name += '/';
        }
        if (!AddEntry(archive, item.path(), name, targets)) {
            zip_discard(archive);
            return 1;
        }
    }
    // Files and link targets are actually read during zip_close. If it fails, the archive stays
    // open and is discarded, leaving no partial zip behind.
    if (zip_close(archive) != 0) {
        Fail("close", archive);
        zip_discard(archive);
        return 1;
    }
    return 0;
}
