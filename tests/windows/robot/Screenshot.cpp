/*
 * Copies rectangles of the screen into a flat buffer and writes such buffers out as PNG files.
 * TakeScreenPicture copies the screen into a top-down 32-bit DIB and puts the width and height in
 * front. PixelAt, IsBlankPicture and SaveWindowPicture all rely on that 8-byte header followed by
 * 4 bytes per pixel. SaveWindowPicture turns the buffer into filtered RGB rows, and EncodePng
 * wraps them in the signature, IHDR, one zlib-compressed IDAT and IEND.
 */
#include "Screenshot.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

// PNG stores lengths, sizes and CRCs most significant byte first: 300 becomes 00 00 01 2C.
void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    // The CRC covers the type and data but not the length, so it starts at the type's offset.
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
    PutBigEndian(out, static_cast<std::uint32_t>(crc));
}

// Rows of RGB pixels, top down, each led by filter type 0.
std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint8_t>& rows) {
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    PutBigEndian(header, static_cast<std::uint32_t>(width));
    PutBigEndian(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, no filter set, no interlace
    PutChunk(png, "IHDR", header);
    // compressBound gives the worst-case output size; compress2 writes the real size back, and the
    // buffer is cut to it.
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 6) != Z_OK) {
        throw std::runtime_error("cannot compress the picture");
    }
    packed.resize(packedSize);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    return png;
}

} // namespace

std::vector<std::uint8_t> TakeWindowPicture(HWND hwnd) {
    RECT rc{};
    if (GetWindowRect(hwnd, &rc) == FALSE) {
        return {};
    }
    return TakeScreenPicture(rc);
}

std::uint32_t PixelAt(const std::vector<std::uint8_t>& picture, int x, int y) {
    std::uint32_t width = 0;
    // Pixel (x, y) sits after the 8-byte header at 4 bytes a pixel: in a picture 10 wide, (3, 2)
    // is at 8 + (2*10+3)*4 = 100. The caller keeps x and y inside the picture.
    std::memcpy(&width, picture.data(), 4);
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, picture.data() + 8 + (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4,
                4);
    // The DIB's bytes are blue, green, red and unused; read as a little-endian word they give
    // 0xXXRRGGBB, and the mask drops the top byte.
    return pixel & 0xFFFFFFu;
}

bool IsBlankPicture(const std::vector<std::uint8_t>& picture) {
    if (picture.size() < 8) {
        return true;
    }
    std::set<std::uint32_t> colours;
    // Reading stops once a third colour turns up, so a busy picture is judged after a few pixels.
    for (std::size_t at = 8; at + 4 <= picture.size() && colours.size() < 3; at += 4) {
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, picture.data() + at, 4);
        colours.insert(pixel & 0xFFFFFFu);
    }
    return colours.size() < 3;
}

std::vector<std::uint8_t> TakeScreenPicture(const RECT& rc) {
    if (rc.right <= rc.left || rc.bottom <= rc.top) {
        return {};
    }
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top down, so the buffer's first row is the rectangle's top
    // row, as PixelAt assumes.
    info.bmiHeader.biHeight = -height; // top down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const BOOL copied = BitBlt(memory, 0, 0, width, height, screen, rc.left, rc.top, SRCCOPY);
    // GDI may batch drawing; flushing makes sure the copied pixels are in bits before they are
    // read.
    GdiFlush();
    std::vector<std::uint8_t> picture;
    if (copied != FALSE && bits != nullptr) {
        const std::size_t cbPixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
        picture.resize(8 + cbPixels);
        const auto w = static_cast<std::uint32_t>(width);
        const auto h = static_cast<std::uint32_t>(height);
        std::memcpy(picture.data(), &w, 4);
        std::memcpy(picture.data() + 4, &h, 4);
        std::memcpy(picture.data() + 8, bits, cbPixels);
    }
    // The old object goes back into the memory DC before the bitmap is deleted, since a bitmap
    // should not be deleted while it is selected into a DC.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return picture;
}

void SaveWindowPicture(const std::vector<std::uint8_t>& picture, const std::wstring& path) {
    if (picture.size() < 8) {
        throw std::runtime_error("no picture of the window");
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::memcpy(&width, picture.data(), 4);
    std::memcpy(&height, picture.data() + 4, 4);
    std::vector<std::uint8_t> rows;
    // Each row is one filter byte plus 3 bytes a pixel: a picture 2 wide and 1 high gives 1 + 6 =
    // 7 bytes.
    rows.reserve(static_cast<std::size_t>(height) * (static_cast<std::size_t>(width) * 3 + 1));
    std::set<std::uint32_t> colours;
    for (std::size_t y = 0; y < height; ++y) {
        rows.push_back(0);
        for (std::size_t x = 0; x < width; ++x) {
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, picture.data() + 8 + (y * width + x) * 4, 4);
            pixel &= 0xFFFFFFu;
            colours.insert(pixel);
            rows.push_back(static_cast<std::uint8_t>(pixel >> 16));
            rows.push_back(static_cast<std::uint8_t>(pixel >> 8));
            rows.push_back(static_cast<std::uint8_t>(pixel));
        }
    }
    if (colours.size() < 3) {
        throw std::runtime_error("the picture of the window is blank");
    }
    const std::vector<std::uint8_t> png = EncodePng(static_cast<int>(width), static_cast<int>(height), rows);
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (file == nullptr) {
        throw std::runtime_error("cannot write the picture");
    }
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // The file is closed even when the write fell short, and a failing close is reported too,
    // since buffered data may only reach the disk then.
    if (std::fclose(file) != 0 || !written) {
        throw std::runtime_error("cannot write the picture");
    }
}
