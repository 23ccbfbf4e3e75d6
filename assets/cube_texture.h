// A cube-map texture built from six JPEG faces "textures\" + base + "_right.jpg" and so on;
// used for the cars' environment reflection. Not entered in the texture cache, never deleted.
#pragma once
#include "render/gl.h"

#include <cstdint>
#include <vector>

namespace qm {

class CubeTexture {
public:
    virtual ~CubeTexture() = default;

    // Faces in upload order: +X "_right", -X "_left", +Y "_bottom", -Y "_top", +Z "_front",
    // -Z "_back". A face whose JPEG is missing or unreadable gets no image.
    void load(const char* baseName);
    void bind() const;
    GLuint name() const { return name_; }

private:
    GLuint name_ = 0;
};

// The next mipmap level of a tightly packed RGB picture of even width and height: each texel
// averages its 2 x 2 block as a bilinear sample at the block's centre does in 8 bits, each row
// pair rounded, then the two rows rounded (Mesa's automatic generation gives the same bytes).
std::vector<uint8_t> halvedRgbLevel(const uint8_t* pixels, int width, int height);

} // namespace qm
