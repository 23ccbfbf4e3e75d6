#include "assets/cube_texture.h"
#include "assets/image_buffer.h"

#include <string>
#include <vector>

namespace qm {
namespace {

// GL_GENERATE_MIPMAP_SGIS: level-0 uploads then build the mipmap chain.
constexpr GLenum GENERATE_MIPMAP = 0x8191;

bool squarePowerOfTwo(int width, int height)
{
    return width > 0 && width == height && (width & (width - 1)) == 0;
}

struct CubeFace {
    GLenum target;
    const char* suffix;
};

constexpr CubeFace CUBE_FACES[6] = {
    {GL_TEXTURE_CUBE_MAP_POSITIVE_X, "_right.jpg"},  {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, "_left.jpg"},
    {GL_TEXTURE_CUBE_MAP_POSITIVE_Y, "_bottom.jpg"}, {GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, "_top.jpg"},
    {GL_TEXTURE_CUBE_MAP_POSITIVE_Z, "_front.jpg"},  {GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, "_back.jpg"},
};

void setCubeParameters()
{
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// Level 0 and its mipmap chain. A square power-of-two face has its levels built here, the same
// bytes the driver's automatic generation gives (which, on Mesa, first compiles a blit shader at
// start-up); any other size is left to the driver.
void uploadFace(const CubeFace& face, const std::string& baseMember)
{
    ImageBuffer image;
    if (!loadJpeg((baseMember + face.suffix).c_str(), image) || !convertToRgb(image)) return;
    const bool own = squarePowerOfTwo(image.width, image.height);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GENERATE_MIPMAP, own ? GL_FALSE : GL_TRUE);
    glTexImage2D(face.target, 0, GL_RGB, image.width, image.height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 image.pixels.data());
    if (!own) return;
    std::vector<uint8_t> level = std::move(image.pixels);
    for (int side = image.width, n = 1; side > 1; side /= 2, ++n) {
        level = halvedRgbLevel(level.data(), side, side);
        glTexImage2D(face.target, n, GL_RGB, side / 2, side / 2, 0, GL_RGB, GL_UNSIGNED_BYTE, level.data());
    }
}

} // namespace

void CubeTexture::load(const char* baseName)
{
    glEnable(GL_TEXTURE_CUBE_MAP);
    glGenTextures(1, &name_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name_);
    setCubeParameters();
    const std::string baseMember = std::string("textures\\") + baseName;
    for (const CubeFace& face : CUBE_FACES) uploadFace(face, baseMember);
    // Automatic generation stays on, as for a chain the driver built; no upload follows.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GENERATE_MIPMAP, GL_TRUE);
    glDisable(GL_TEXTURE_CUBE_MAP);
}

std::vector<uint8_t> halvedRgbLevel(const uint8_t* pixels, int width, int height)
{
    const int w = width / 2, h = height / 2;
    std::vector<uint8_t> half(size_t(w) * size_t(h) * 3);
    const size_t row = size_t(width) * 3;
    uint8_t* out = half.data();
    for (int y = 0; y < h; ++y) {
        const uint8_t* a = pixels + size_t(2 * y) * row;
        const uint8_t* b = a + row;
        for (int x = 0; x < w; ++x, a += 6, b += 6)
            for (int k = 0; k < 3; ++k) {
                const int top = (a[k] + a[k + 3] + 1) >> 1, bottom = (b[k] + b[k + 3] + 1) >> 1;
                *out++ = uint8_t((top + bottom + 1) >> 1);
            }
    }
    return half;
}

void CubeTexture::bind() const { glBindTexture(GL_TEXTURE_CUBE_MAP, name_); }

} // namespace qm
