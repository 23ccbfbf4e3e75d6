/*
 * Turns a Picture's tightly packed RGB bytes into GDI forms: a 24-bit DIB section, an opaque
 * 32-bit icon, or pixels painted straight onto a device context. bitmapOf and paintPicture share
 * bgrRows, which reorders the channels and pads each row. iconOf writes 32-bit pixels itself. All
 * three return nothing when the picture is empty.
 */
#include "platform/windows/picture_bitmap.h"
#include <cstring>
#include <vector>

namespace qm::platform::win {
namespace {

// Top-down BGR rows padded to 4 bytes, as a DIB wants them.
std::vector<uint8_t> bgrRows(const Picture& p, BITMAPINFO& info)
{
    // Rows round up to a multiple of 4 bytes, e.g. width 5 needs 15 bytes and gets 16.
    const int stride = (p.width * 3 + 3) & ~3;
    std::vector<uint8_t> rows(size_t(stride) * size_t(p.height));
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* s = p.rgb + (size_t(y) * size_t(p.width) + size_t(x)) * 3;
            uint8_t* d = rows.data() + size_t(y) * size_t(stride) + size_t(x) * 3;
            // Each pixel goes from R,G,B to B,G,R.
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    info = BITMAPINFO{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = p.width;
    // A negative height marks the rows as top-down, so row 0 is the picture's first row.
    info.bmiHeader.biHeight = -p.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    return rows;
}

bool empty(const Picture& p)
{
    return p.width <= 0 || p.height <= 0 || !p.rgb;
}

} // namespace

HBITMAP bitmapOf(const Picture& picture)
{
    if (empty(picture)) return nullptr;
    BITMAPINFO info;
    std::vector<uint8_t> rows = bgrRows(picture, info);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The whole padded buffer is copied, since the section has the same stride and height.
    if (bitmap && bits) std::memcpy(bits, rows.data(), rows.size());
    return bitmap;
}

HICON iconOf(const Picture& picture)
{
    if (empty(picture)) return nullptr;
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = picture.width;
    header.bV5Height = -picture.height;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    // With these masks each 32-bit pixel reads as 0xAARRGGBB.
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!colour || !bits) return nullptr;
    auto* out = static_cast<uint32_t*>(bits);
    for (int i = 0; i < picture.width * picture.height; ++i) {
        const uint8_t* s = picture.rgb + size_t(i) * 3;
        // Alpha is always 255; the bytes are packed as red, green, blue.
        out[i] = 0xFF000000u | uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2];
    }
    HBITMAP mask = CreateBitmap(picture.width, picture.height, 1, 1, nullptr);
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour;
    info.hbmMask = mask;
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so they are deleted whether or not the icon was
    // made.
    DeleteObject(colour);
    DeleteObject(mask);
    return icon;
}

void paintPicture(HDC dc, const Picture& picture)
{
    if (empty(picture)) return;
    BITMAPINFO info;
    std::vector<uint8_t> rows = bgrRows(picture, info);
    // Source origin and first scan line are 0, and all picture rows are passed.
    SetDIBitsToDevice(dc, 0, 0, DWORD(picture.width), DWORD(picture.height), 0, 0, 0, UINT(picture.height),
                      rows.data(), &info, DIB_RGB_COLORS);
}

} // namespace qm::platform::win
