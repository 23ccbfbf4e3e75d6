// Textures, the texture cache and the cube map on a real Mesa context, read back with glGet and
// glGetTexImage.
#include "assets/cube_texture.h"
#include "assets/texture.h"
#include "tests/support/data_rar.h"
#include "tests/support/image_magick.h"
#include "tests/support/message_recorder.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/software_gl.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <tuple>
#include <filesystem>

namespace {
using namespace qm;
using namespace qm::test;

// Each test runs on a 64x64 software GL context with an emptied texture cache and its own
// ScratchFolder, so cache entries never carry over between tests.
class TextureTest : public SoftwareGLTest<64, 64> {
protected:
    void SetUp() override { resetTextureCache(); }

    ScratchFolder folder;
};

// Queries level 0 of the target. value starts at 0, so a query GL refuses reads as 0.
GLint levelParameter(GLenum target, GLenum which)
{
    GLint value = 0;
    glGetTexLevelParameteriv(target, 0, which, &value);
    return value;
}

// Level 0 of the bound 2D texture as RGBA bytes.
std::vector<uint8_t> readTexture(GLenum target = GL_TEXTURE_2D)
{
    // The size comes from GL, so the buffer fits whatever was uploaded. A texture with no image
    // gives an empty vector, and glGetTexImage is skipped.
    const GLint w = levelParameter(target, GL_TEXTURE_WIDTH);
    const GLint h = levelParameter(target, GL_TEXTURE_HEIGHT);
    std::vector<uint8_t> texels(size_t(w) * size_t(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!texels.empty()) glGetTexImage(target, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

// Builds an 8x8 single-colour JPEG at quality 100 through ImageMagick. extra inserts options such
// as a colour space before encoding.
std::vector<uint8_t> solidJpeg(const std::string& colour, const std::string& file, const std::string& extra = "")
{
    return convertImage("-size 8x8 'xc:" + colour + "' " + extra + " -quality 100", file);
}

// Checks every channel of every texel within the tolerance. The first mismatch stops the test and
// reports that texel's index.
void expectAllTexels(const std::vector<uint8_t>& texels, std::array<int, 4> rgba, int tolerance)
{
    ASSERT_FALSE(texels.empty());
    for (size_t i = 0; i < texels.size(); i += 4)
        for (int c = 0; c < 4; ++c) ASSERT_NEAR(texels[i + size_t(c)], rgba[size_t(c)], tolerance) << "texel " << i / 4;
}

TEST_F(TextureTest, CacheLoadsEachFileNameOnce)
{
    packDataRar({{"textures\\sun.jpg", solidJpeg("red", "sun.jpg")}});
    MessageRecorder messages;
    Texture first, second, upper;
    first.load("sun.jpg");
    ASSERT_NE(first.name(), 0u);
    // The member is gone: a second load that fetched would show the missing-JPEG message.
    std::filesystem::remove("data.rar");
    second.load("sun.jpg");
    EXPECT_EQ(second.name(), first.name());
    EXPECT_TRUE(messages.shown().empty());

    // The archive is packed again because the upper-case name misses the cache and really reads
    // the member.
    packDataRar({{"textures\\sun.jpg", solidJpeg("red", "sun.jpg")}});
    // SUN.JPG still finds textures\sun.jpg, since the texels come out red, yet it gets a cache
    // entry of its own.
    upper.load("SUN.JPG");
    EXPECT_NE(upper.name(), 0u);
    EXPECT_NE(upper.name(), first.name()) << "the cache compares names exactly";
    EXPECT_EQ(textureCache().size(), 2u);
    upper.bind();
    expectAllTexels(readTexture(), {255, 0, 0, 255}, 3);
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(TextureTest, OtherEndingsCreateNothing)
{
    packDataRar({{"textures\\sun.Jpg", solidJpeg("red", "sun.jpg")}, {"textures\\sun.png", {1}}});
    // Names ending in .Jpg or .png, a name too short for an ending, and the empty name all give
    // texture name 0, even where a member by that name exists.
    for (const char* name : {"sun.Jpg", "sun.png", "pg", ""}) {
        SCOPED_TRACE(name);
        Texture texture;
        texture.load(name);
        EXPECT_EQ(texture.name(), 0u);
    }
    // A handle that already refers to a texture keeps it.
    packDataRar({{"textures\\sun.jpg", solidJpeg("red", "sun.jpg")}});
    Texture texture;
    texture.load("sun.jpg");
    const GLuint name = texture.name();
    // A refused name leaves the texture the handle already had.
    texture.load("sun.Jpg");
    EXPECT_EQ(texture.name(), name);
}

TEST_F(TextureTest, FailedTgaIsTriedAgain)
{
    packDataRar({{"textures\\other.tga", {1}}});
    MessageRecorder messages;
    Texture texture;
    // There is no sh.tga member, so the cache records the name with 0. No message is shown; the
    // check at the end covers both loads.
    texture.load("sh.tga");
    EXPECT_EQ(texture.name(), 0u);
    ASSERT_TRUE(textureCache().contains("sh.tga"));
    EXPECT_EQ(textureCache().entry("sh.tga"), 0u);

    packDataRar({{"textures\\sh.tga", convertImage("-size 4x4 xc:lime -type TrueColor", "sh.tga")}});
    // A cached 0 is not final for a TGA. The next load reads the archive again and stores the new
    // name.
    texture.load("sh.tga");
    EXPECT_NE(texture.name(), 0u);
    EXPECT_EQ(textureCache().entry("sh.tga"), texture.name());
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(TextureTest, UploadsKeepAlphaOnlyWhereTheImageHasIt)
{
    packDataRar({
        {"textures\\a32.tga", convertImage("-size 4x4 'xc:rgba(30,20,10,0.156862745)'", "a32.tga")},
        {"textures\\a24.tga", convertImage("-size 4x4 'xc:rgb(30,20,10)' -type TrueColor", "a24.tga")},
        {"textures\\grey.tga", convertImage("-size 4x4 'xc:rgb(90,90,90)' -type Grayscale", "grey.tga")},
        {"textures\\rgb.jpg", solidJpeg("rgb(0,0,255)", "rgb.jpg")},
        {"textures\\grey.jpg", solidJpeg("rgb(100,100,100)", "grey.jpg", "-colorspace Gray")},
        {"textures\\cmyk.jpg", solidJpeg("rgb(255,0,0)", "cmyk.jpg", "-colorspace CMYK")},
    });
    struct Case {
        const char* file;
        GLint components;
        std::array<int, 4> rgba;
        int tolerance;
    };
    // Every TGA uploads with 4 components, the 24-bit and greyscale ones included. Every JPEG
    // uploads with 3, greyscale and CMYK included. a32's alpha of 0.156862745 times 255 gives 40.
    // JPEG is lossy, and CMYK goes through a conversion, hence the tolerances.
    const Case cases[] = {
        {"a32.tga", 4, {30, 20, 10, 40}, 0},
        {"a24.tga", 4, {30, 20, 10, 255}, 0},
        {"grey.tga", 4, {90, 90, 90, 255}, 0},
        {"rgb.jpg", 3, {0, 0, 255, 255}, 4},
        {"grey.jpg", 3, {100, 100, 100, 255}, 4},
        {"cmyk.jpg", 3, {255, 0, 0, 255}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Texture texture;
        texture.load(c.file);
        ASSERT_NE(texture.name(), 0u);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(GLuint(bound), texture.name()) << "a new texture is left bound";
        EXPECT_EQ(levelParameter(GL_TEXTURE_2D, GL_TEXTURE_INTERNAL_FORMAT), c.components);
        EXPECT_EQ(levelParameter(GL_TEXTURE_2D, GL_TEXTURE_ALPHA_SIZE) > 0, c.components == 4);
        GLint minFilter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        // Each texture is set for mipmapped linear minification.
        EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
        expectAllTexels(readTexture(), c.rgba, c.tolerance);
    }
}

// Unlike a missing TGA, a missing JPEG still gets a GL name, with width 0 and no image. It is
// cached, so the second load returns the same name and the message appears once.
TEST_F(TextureTest, MissingJpegIsCachedWithoutImageAndShownOnce)
{
    packDataRar({{"textures\\other.jpg", {1}}});
    MessageRecorder messages;
    Texture a, b;
    a.load("gone.jpg");
    EXPECT_NE(a.name(), 0u);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, GL_TEXTURE_WIDTH), 0);
    b.load("gone.jpg");
    EXPECT_EQ(b.name(), a.name());
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, "ARCH:Can't load JPG file: textures\\gone.jpg");
}

TEST_F(TextureTest, CubeMapFacesTakeTheirPictures)
{
    struct Face {
        GLenum target;
        const char* suffix;
        std::array<int, 4> rgba;
    };
    // Each suffix has its own face. _bottom goes to +Y and _top to -Y.
    const Face faces[] = {
        {GL_TEXTURE_CUBE_MAP_POSITIVE_X, "_right.jpg", {255, 0, 0, 255}},
        {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, "_left.jpg", {0, 255, 0, 255}},
        {GL_TEXTURE_CUBE_MAP_POSITIVE_Y, "_bottom.jpg", {0, 0, 255, 255}},
        {GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, "_top.jpg", {255, 255, 0, 255}},
        {GL_TEXTURE_CUBE_MAP_POSITIVE_Z, "_front.jpg", {255, 0, 255, 255}},
        {GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, "_back.jpg", {0, 255, 255, 255}},
    };
    std::vector<RarEntry> entries;
    for (const Face& f : faces) {
        const std::string colour = "rgb(" + std::to_string(f.rgba[0]) + "," + std::to_string(f.rgba[1]) +
                                   "," + std::to_string(f.rgba[2]) + ")";
        // Every face is encoded through the same file name. solidJpeg returns the bytes, so each
        // entry keeps its own picture.
        entries.push_back({std::string("textures\\skybox") + f.suffix, solidJpeg(colour, "face.jpg")});
    }
    packDataRar(entries);
    CubeTexture cube;
    cube.load("skybox");
    ASSERT_NE(cube.name(), 0u);
    // Loading the cube map leaves GL_TEXTURE_CUBE_MAP disabled.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP));
    cube.bind();
    GLint generate = 0;
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, 0x8191, &generate);
    EXPECT_EQ(generate, GL_TRUE);
    for (const Face& f : faces) {
        SCOPED_TRACE(f.suffix);
        expectAllTexels(readTexture(f.target), f.rgba, 4);
    }
}

TEST_F(TextureTest, CubeFaceWithoutPictureStaysEmpty)
{
    // Only the right face has a picture. +X gets the 8x8 image, the others keep width 0, and each
    // of the five missing faces shows one message.
    packDataRar({{"textures\\sky_right.jpg", solidJpeg("red", "r.jpg")}});
    MessageRecorder messages;
    CubeTexture cube;
    cube.load("sky");
    cube.bind();
    EXPECT_EQ(levelParameter(GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_WIDTH), 8);
    EXPECT_EQ(levelParameter(GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_WIDTH), 0);
    EXPECT_EQ(messages.shown().size(), 5u);
}

// Every level of every face of the bound cube map, as RGB bytes, level sizes as GL reports them.
std::vector<std::vector<uint8_t>> cubeLevels(GLenum face)
{
    std::vector<std::vector<uint8_t>> levels;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (GLint level = 0;; ++level) {
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(face, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(face, level, GL_TEXTURE_HEIGHT, &h);
        if (w <= 0 || h <= 0) break;
        levels.emplace_back(size_t(w) * size_t(h) * 3);
        glGetTexImage(face, level, GL_RGB, GL_UNSIGNED_BYTE, levels.back().data());
    }
    return levels;
}

// The cube map's levels are built on the processor for square power-of-two faces and by the
// driver otherwise: every level of every face equals the chain the driver's automatic generation
// makes from the same level 0 (a texture built with generation on, as reference).
TEST_F(TextureTest, CubeMapLevelsEqualTheDriversGeneratedChain)
{
    const char* suffixes[6] = {"_right.jpg", "_left.jpg", "_bottom.jpg", "_top.jpg", "_front.jpg", "_back.jpg"};
    // 96 is not a power of two: that chain stays the driver's.
    for (const auto& [base, size, count] : {std::tuple{"noisy", "128x128", 8}, {"odd", "96x96", 7}, {"dot", "1x1", 1}}) {
        SCOPED_TRACE(size);
        std::vector<RarEntry> entries;
        for (int f = 0; f < 6; ++f)
            entries.push_back({std::string("textures\\") + base + suffixes[f],
                               convertImage(std::string("-size ") + size + " -seed " + std::to_string(f + 1) +
                                                " plasma:fractal -quality 92", "face.jpg")});
        packDataRar(entries);
        CubeTexture cube;
        cube.load(base);
        cube.bind();
        std::vector<std::vector<std::vector<uint8_t>>> ours;
        for (int f = 0; f < 6; ++f) ours.push_back(cubeLevels(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f)));
        // The reference: the same level-0 pictures uploaded in the same order, generation on.
        GLuint reference = 0;
        glGenTextures(1, &reference);
        glBindTexture(GL_TEXTURE_CUBE_MAP, reference);
        // Parameter 0x8191 is set on the reference before any upload, so its chain is made from
        // each level 0 as that level arrives.
        glTexParameteri(GL_TEXTURE_CUBE_MAP, 0x8191, GL_TRUE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (int f = 0; f < 6; ++f) {
            ASSERT_FALSE(ours[size_t(f)].empty());
            // Level 0 was read as RGB, so its side is sqrt(size / 3). For 128x128, 49152 / 3 =
            // 16384, giving 128.
            const GLsizei side = GLsizei(std::lround(std::sqrt(double(ours[size_t(f)][0].size() / 3))));
            glTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f), 0, GL_RGB, side, side, 0, GL_RGB,
                         GL_UNSIGNED_BYTE, ours[size_t(f)][0].data());
        }
        for (int f = 0; f < 6; ++f) {
            SCOPED_TRACE(suffixes[f]);
            const auto drivers = cubeLevels(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f));
            ASSERT_EQ(ours[size_t(f)].size(), size_t(count));
            ASSERT_EQ(drivers.size(), size_t(count));
            // Level 0 is skipped because the reference was uploaded from ours and matches by
            // construction.
            for (size_t level = 1; level < drivers.size(); ++level)
                EXPECT_EQ(ours[size_t(f)][level], drivers[level]) << "level " << level;
        }
        glDeleteTextures(1, &reference);
        // Deleting the reference unbinds it, so the cube map is bound again before its parameter
        // is read.
        cube.bind();
        GLint generate = 0;
        glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, 0x8191, &generate);
        EXPECT_EQ(generate, GL_TRUE) << "automatic generation stays on, as for a driver-built chain";
    }
}

} // namespace
