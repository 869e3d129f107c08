#pragma once
// The image written on a thread of its own while the response files are
// written. Once the listed files are open, everything in the image is known
// (every body size, so every header, response length and offset), so the
// thread writes the image's header, names and table from the file table and
// each response as its header followed by the listed file's bytes, read at
// offsets through a duplicate of the listed file: neither thread moves the
// other's reads. Each byte is then read twice from the listed file but written
// once by each thread, on two cores at the same time.
//
// The thread prints nothing. finish() prints afterwards what write_image()
// prints, in the same words and order, so a run looks the same either way.

#include "file_access.hpp"
#include "file_copy.hpp"
#include "file_list.hpp"
#include "console.hpp"
#include "file_table.hpp"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <thread>

class CConcurrentImage
{
public:
    CConcurrentImage() = default;
    ~CConcurrentImage(); // abandons a thread that was neither finished nor abandoned
    CConcurrentImage(const CConcurrentImage&) = delete;
    CConcurrentImage& operator=(const CConcurrentImage&) = delete;

    // Starts writing the image of table, whose listed files are files, to
    // image. table, files and image must stay as they are until finish() or
    // abandon(); files may be read at their positions meanwhile. False, with
    // nothing started, when table holds no file, the files cannot be read at
    // offsets here, or no thread can be started: then the caller writes the
    // image itself.
    bool start(const CFileTable& table, const CListedFiles& files, CFile& image);

    // Waits for the thread, then prints what write_image() prints. False,
    // after printing the reason in write_image()'s words, when the image does
    // not hold every response whole: a write to it failed, or a listed file
    // did not have its recorded size (in the listed file's own words).
    bool finish(const char* pszImageName, CConsole& console);

    // Makes the thread stop after the copy under way and waits for it, for a
    // run that failed elsewhere and discards the image; prints nothing.
    void abandon();

private:
    void write_image_responses();
    void join();

    const CFileTable* m_pTable = nullptr;
    CFile* m_pImage = nullptr;
    std::array<CFile, kMaxFiles> m_sources;
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};

    // What the thread did; read only once it has been joined.
    bool m_bHeadWritten = false;
    std::size_t m_nResponsesWritten = 0;
    CCopyResult m_failedCopy; // of the response after the ones written whole
};
