// The Windows icons against the drawings they are made from: icons 128 and
// 136, loaded from the program's resources as the wizard loads them and
// drawn by the system, show every pixel of the XPM drawing in its colour,
// and the background where the drawing is transparent.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "resources/ResourceIds.h"

namespace {

#include "resources/icons/AppIcon.xpm"
#include "resources/icons/OverwriteIcon.xpm"

constexpr std::uint32_t kBackground = 0xFF00FF;  // a colour neither drawing uses

struct SDrawing {
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::map<char, std::uint32_t> m_colours;  // 0xRRGGBB, or kBackground for None
    const char* const* m_rows = nullptr;
};

SDrawing ReadXpm(const char* const* xpm) {
    SDrawing drawing;
    int colours = 0;
    int chars = 0;
    EXPECT_EQ(std::sscanf(xpm[0], "%d %d %d %d", &drawing.m_nWidth, &drawing.m_nHeight, &colours, &chars), 4);
    for (int i = 1; i <= colours; ++i) {
        const std::string line = xpm[i];
        const std::string value = line.substr(line.rfind(' ') + 1);
        drawing.m_colours[line[0]] = value == "None" ? kBackground : std::stoul(value.substr(1), nullptr, 16);
    }
    drawing.m_rows = xpm + 1 + colours;
    return drawing;
}

// The icon drawn by the system onto the background, as 0xRRGGBB pixels,
// row by row from the top.
std::vector<std::uint32_t> DrawIcon(int nId, int nWidth, int nHeight) {
    const auto hIcon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(nId), IMAGE_ICON, nWidth, nHeight, 0));
    EXPECT_NE(hIcon, nullptr) << nId;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = nWidth;
    info.bmiHeader.biHeight = -nHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pBits = nullptr;
    HDC hdc = CreateCompatibleDC(nullptr);
    HBITMAP hBitmap = CreateDIBSection(hdc, &info, DIB_RGB_COLORS, &pBits, nullptr, 0);
    HGDIOBJ hOld = SelectObject(hdc, hBitmap);
    auto* pPixels = static_cast<std::uint32_t*>(pBits);
    std::fill(pPixels, pPixels + nWidth * nHeight, kBackground);
    if (hIcon != nullptr) {
        EXPECT_TRUE(DrawIconEx(hdc, 0, 0, hIcon, nWidth, nHeight, 0, nullptr, DI_NORMAL)) << nId;
    }
    GdiFlush();
    std::vector<std::uint32_t> pixels(pPixels, pPixels + nWidth * nHeight);
    for (std::uint32_t& pixel : pixels) {
        pixel &= 0xFFFFFF;
    }
    SelectObject(hdc, hOld);
    DeleteObject(hBitmap);
    DeleteDC(hdc);
    if (hIcon != nullptr) {
        DestroyIcon(hIcon);
    }
    return pixels;
}

TEST(IconResources, ShowTheirDrawingsPixelForPixel) {
    const struct {
        int m_nId;
        const char* const* m_xpm;
    } icons[] = {{IDI_APP, kAppIconXpm}, {IDI_OVERWRITE, kOverwriteIconXpm}};
    for (const auto& icon : icons) {
        const SDrawing drawing = ReadXpm(icon.m_xpm);
        const std::vector<std::uint32_t> pixels = DrawIcon(icon.m_nId, drawing.m_nWidth, drawing.m_nHeight);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(drawing.m_nWidth * drawing.m_nHeight));
        int wrong = 0;
        for (int y = 0; y < drawing.m_nHeight; ++y) {
            for (int x = 0; x < drawing.m_nWidth; ++x) {
                const std::uint32_t expected = drawing.m_colours.at(drawing.m_rows[y][x]);
                const std::uint32_t shown = pixels[static_cast<std::size_t>(y * drawing.m_nWidth + x)];
                if (shown != expected && ++wrong <= 5) {
                    ADD_FAILURE() << "icon " << icon.m_nId << " at " << x << "," << y << ": " << std::hex << shown
                                  << " instead of " << expected;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "icon " << icon.m_nId;
    }
}

}  // namespace
