#pragma once
// The operating system's files, as flashimg needs them. This is the one place
// that knows the system: file_access_posix.cpp implements it with POSIX calls
// (and lets the kernel copy between files), file_access_stdio.cpp with the
// C++ standard library alone, for systems without POSIX. CMake picks one.

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Set as the error of a file that exists but is no regular file (a FIFO, a
// device, a socket); the system has no errno of its own for that.
inline constexpr int kErrorNotRegular = -1;

// As an offset: read at the file's position, which then moves on.
inline constexpr std::uint64_t kAtPosition = UINT64_MAX;

// The reason for an error of this layer, as a short text.
const char* file_error_text(int nError);

enum class EOutputStart
{
    Emptied,
    Kept,
};

class CFile
{
public:
    CFile() = default;
    ~CFile(); // closes without reporting; call close() to learn of a failure
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    CFile(CFile&& other) noexcept;
    CFile& operator=(CFile&& other) noexcept;

    // Opens an existing file for reading, but only a regular file: a
    // directory, FIFO or device is refused (error EISDIR or kErrorNotRegular)
    // without waiting for a FIFO's writer and without reading from it.
    bool open_regular(const char* pszPath);
    // Opens a file for writing, created or emptied; it may be a device or a
    // pipe (the image may go to any file the user names). With
    // EOutputStart::Kept an existing file keeps its content until empty() is
    // called (where the system cannot open it so, it is emptied at once).
    bool open_output(const char* pszPath, EOutputStart start = EOutputStart::Emptied);
    // Empties a regular file open for writing; freeing a large file's blocks
    // costs about as much as writing them, so whichever thread writes the
    // file does it. Anything else (a device, a pipe) is left as it is.
    bool empty();
    // Creates a file that does not exist yet, never through a link, for
    // writing (error EEXIST when the name is taken).
    bool create_new(const char* pszPath);
    // Opens other's file once more, for reading at offsets (read() and
    // system_copy_from() with an offset) on another thread while other is
    // read at its position: both share the file, neither moves the other's
    // reads. False where the system cannot read at offsets.
    bool open_duplicate(const CFile& other);
    // False, with error() set, when written data may not have reached the file.
    bool close();

    bool is_open() const;
    int error() const { return m_nError; }
    // The size of a regular file when open_regular() opened it.
    std::uint64_t size() const { return m_nSize; }

    // Reads up to nSize bytes at the file position (or at nOffset, leaving
    // the position alone): the count, 0 at the end of the file, -1 on failure.
    std::ptrdiff_t read(void* pBuffer, std::size_t nSize, std::uint64_t nOffset = kAtPosition);
    bool write_all(const void* pData, std::size_t nSize);
    bool seek(std::uint64_t nOffset);

    // Lets the system copy up to nMax bytes from source's position (or from
    // nSourceOffset, leaving source's position alone) to this file's position
    // without passing them through the program: the count, 0 at source's
    // end, or -1 when it cannot (then nothing was copied, and the caller
    // copies through a buffer; errors are not recorded).
    std::int64_t system_copy_from(CFile& source, std::uint64_t nMax, std::uint64_t nSourceOffset = kAtPosition);

private:
    bool fail(int nError);
    void discard(); // closes without reporting

    // A file descriptor, or a std::FILE* in the standard library
    // implementation; kNoHandle when no file is open.
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t m_nHandle = kNoHandle;
    std::uint64_t m_nSize = 0;
    int m_nError = 0;
};

// Which file a path names, to tell whether two spellings name the same file.
// For an existing file that is the file itself (device and inode); for a
// name not yet taken it is its directory together with its final component.
struct CFileIdentity
{
    bool m_bKnown = false;  // false when neither the file nor its directory exists
    bool m_bExists = false;
    std::uint64_t m_nDevice = 0;
    std::uint64_t m_nInode = 0;
    const char* m_pszPath = nullptr; // the path as given; must outlive the identity
    const char* m_pszLeaf = nullptr; // its final component
};

CFileIdentity identify_file(const char* pszPath);
bool same_file(const CFileIdentity& first, const CFileIdentity& second);

// Puts pszFrom in the place of pszTo in one step (whatever was there is
// replaced, a link itself rather than what it points to); false with the
// system's error in nError.
bool replace_file(const char* pszFrom, const char* pszTo, int& nError);
void remove_file(const char* pszPath);

// What an entry of a directory is, as read_directory() reports it.
enum class EEntryKind
{
    File,      // a regular file, or a link to one
    Directory, // a directory itself, never a link to one
    Other,     // anything else: a link to a directory, a dangling link, a FIFO, a device, a socket
};

// Called for each entry of a directory with its name (no "." or ".."); false
// stops the reading.
using DirectoryVisitor = bool (*)(void* pContext, const char* pszName, EEntryKind kind);

// Reads the directory pszPath, calling visit for every entry. With
// bFollowLink false a link in place of the directory is refused (error
// ELOOP or ENOTDIR), so that a walk stays below where it started. False with
// the system's error in nError when the directory cannot be read, or when
// visit stopped it (nError 0).
bool read_directory(const char* pszPath, bool bFollowLink, DirectoryVisitor visit, void* pContext, int& nError);

// Whether two streams write to one and the same file (standard error sent
// where standard output goes, or both on one terminal).
bool same_stream(std::FILE* first, std::FILE* second);
