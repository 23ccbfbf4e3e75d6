// GDI bitmaps and icons made from the program's RGB pictures (never included outside platform/windows/).
#pragma once
#include "platform/dialog.h"
#include "platform/windows/win32.h"

namespace qm::platform::win {

// A device-independent bitmap section of the picture (24 bits); null for an empty picture.
HBITMAP bitmapOf(const Picture& picture);
// An icon of the picture, fully opaque; null for an empty picture.
HICON iconOf(const Picture& picture);
// Paints the picture at its own size with its top-left corner at (0, 0) of the device context.
void paintPicture(HDC dc, const Picture& picture);

}
