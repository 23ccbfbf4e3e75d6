#include "world/sun_flare.h"
#include "render/gl.h"
#include "render/gl_matrix.h"
#include "render/render_state.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace qm {

const FlareElement FLARE_ELEMENTS[FLARE_ELEMENT_COUNT] = {
    {-0.08f, 0.1f, 1},  {0.21f, 0.12f, 1}, {0.32f, 0.15f, 1}, {0.7f, 0.1f, 1},   {0.85f, 0.2f, 1},
    {0.89f, 0.12f, 1},  {1.21f, 0.05f, 1}, {1.39f, 0.2f, 1},  {1.44f, 0.14f, 1}, {1.8f, 0.3f, 1},
    {-0.3f, 0.15f, 1},  {0.6f, 0.2f, 1},   {0.4f, 0.24f, 1},  {0.75f, 0.1f, 1},  {0.8f, 0.2f, 1},
    {0.49f, 0.12f, 1},  {1.11f, 0.05f, 1}, {1.9f, 0.2f, 1},   {0.44f, 0.4f, 1},  {0.83f, 1.3f, 1},
    {-0.13f, 0.5f, 0},  {0.16f, 0.2f, 0},  {0.55f, 0.4f, 0},
};

const FlareHalo FLARE_HALOS[FLARE_HALO_COUNT] = {
    {-0.1f, 1.2f, {1.0f, 0.7f, 0.5f}, 0.2f, false},
    {0.5f, 0.8f, {1.0f, 0.3f, 0.3f}, 0.7f, false},
    {1.7f, 1.8f, {0.4f, 0.3f, 0.9f}, 0.15f, true},
};

namespace {

SunFlare theSun;

const Vec3 SCREEN_CENTRE{OVERLAY_WIDTH / 2, OVERLAY_HEIGHT / 2, 0.0f};
const Vec3 SCREEN_NORMAL{0.0f, 0.0f, 1.0f};
constexpr float HALO_HALF_SIZE = 200.0f;
constexpr float FLARE_FADE_START = 300.0f;   // overlay units from the centre
constexpr float FLARE_FADE_SPAN = 350.0f;
constexpr float ELEMENT_ALPHA = 0.29f;
constexpr float ELEMENT_SCALE = 1.5f;

using Clock = std::chrono::steady_clock;

// The sprites are added to the frame. They switch on what they need themselves instead of
// relying on what the last technique of the scene left: blending, 2D texturing on unit 0 only,
// no alpha test (a faint sprite would be cut off), no culling (the quads wind clockwise), no
// generated texture coordinates, identity texture matrix.
void prepareSpriteState()
{
    beginBlendedQuads();
    setLighting(false);
    setBlend(true);
    blendAdditive();
}

// One quad of half side h about the origin: texture (0, 0) at (-h, -h), (0, 1) at (-h, h),
// (1, 1) at (h, h), (1, 0) at (h, -h).
void spriteQuad(float h)
{
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex2f(-h, -h);
    glTexCoord2f(0, 1); glVertex2f(-h, h);
    glTexCoord2f(1, 1); glVertex2f(h, h);
    glTexCoord2f(1, 0); glVertex2f(h, -h);
    glEnd();
}

// The screen normal rotation of glRotatef by degrees, applied to (x, y).
Vec3 turned(float x, float y, float degrees)
{
    const float r = degrees * 3.14159265358979f / 180.0f;
    const float c = std::cos(r), s = std::sin(r);
    return {x * c - y * s, x * s + y * c, 0.0f};
}

// Limits drawing to the window pixels where a sprite quad can add anything but black. The quad
// maps texture (s, t) to overlay point origin + s * sAxis + t * tAxis. The levels trilinear
// filtering may use are bounded from above by the quad's texels per pixel (with a level to spare).
// False, with no scissor, when the area is unknown or wraps around the texture's border.
bool scissorToLight(const LitArea& lit, Vec3 origin, Vec3 sAxis, Vec3 tAxis)
{
    if (lit.levels.empty()) return false;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const float kx = float(viewport[2]) / OVERLAY_WIDTH, ky = float(viewport[3]) / OVERLAY_HEIGHT;
    const float sPixels = std::hypot(sAxis.x * kx, sAxis.y * ky), tPixels = std::hypot(tAxis.x * kx, tAxis.y * ky);
    if (!(sPixels > 0.0f) || !(tPixels > 0.0f)) return false;
    const float texelsPerPixel = std::max(float(lit.width) / std::min(sPixels, tPixels),
                                          float(lit.height) / std::min(sPixels, tPixels));
    const float lod = std::log2(std::max(texelsPerPixel, 1.0f));
    if (!std::isfinite(lod)) return false;
    const size_t last = std::min(lit.levels.size() - 1, size_t(lod) + 2);
    float s0 = 1, t0 = 1, s1 = 0, t1 = 0;
    for (size_t level = 0; level <= last; ++level) {
        const LitArea::Level& l = lit.levels[level];
        if (l.dark) continue;
        if (l.reachesEdge) return false;
        s0 = std::min(s0, l.s0), t0 = std::min(t0, l.t0), s1 = std::max(s1, l.s1), t1 = std::max(t1, l.t1);
    }
    if (s0 > s1 || t0 > t1) return false;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (float s : {s0, s1})
        for (float t : {t0, t1}) {
            const Vec3 p = origin + s * sAxis + t * tAxis;
            const float x = float(viewport[0]) + p.x * kx, y = float(viewport[1]) + p.y * ky;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    // Whole pixels with two to spare; far outside the window the box is only clamped.
    auto clampToInt = [](float v) { return int(std::clamp(v, -65536.0f, 65536.0f)); };
    const int left = clampToInt(std::floor(x0)) - 2, bottom = clampToInt(std::floor(y0)) - 2;
    const int right = clampToInt(std::ceil(x1)) + 2, top = clampToInt(std::ceil(y1)) + 2;
    glScissor(left, bottom, std::max(0, right - left), std::max(0, top - bottom));
    glEnable(GL_SCISSOR_TEST);
    return true;
}

// A sprite quad of half side h, turned by degrees and scaled by k, at the overlay point centre.
void scissorSprite(const LitArea& lit, Vec3 centre, float h, float degrees, float k)
{
    scissorToLight(lit, centre + k * turned(-h, -h, degrees), k * turned(2 * h, 0, degrees),
                   k * turned(0, 2 * h, degrees));
}

} // namespace

LitArea litAreaOf(GLuint texture)
{
    LitArea lit;
    if (!texture) return lit;
    GLint previous = 0, alignment = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> texels;
    for (GLint level = 0;; ++level) {
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        if (w <= 0 || h <= 0) break;
        if (level == 0) lit.width = w, lit.height = h;
        texels.assign(size_t(w) * size_t(h) * 3, 0);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
        int minX = w, minY = h, maxX = -1, maxY = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &texels[(size_t(y) * size_t(w) + size_t(x)) * 3];
                if (p[0] | p[1] | p[2])
                    minX = std::min(minX, x), minY = std::min(minY, y), maxX = std::max(maxX, x), maxY = std::max(maxY, y);
            }
        LitArea::Level l{};
        l.dark = maxX < 0;
        // A sample at s reads texels floor(s w - 0.5) and the next: texel i only for s within
        // ((i - 0.5) / w, (i + 1.5) / w); a whole texel of margin is kept.
        l.s0 = float(minX - 1) / float(w), l.s1 = float(maxX + 2) / float(w);
        l.t0 = float(minY - 1) / float(h), l.t1 = float(maxY + 2) / float(h);
        l.reachesEdge = !l.dark && (minX < 2 || minY < 2 || maxX > w - 3 || maxY > h - 3);
        lit.levels.push_back(l);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    return lit;
}

float flareStrength(float x, float y, float fade)
{
    if (x >= 0 && x <= OVERLAY_WIDTH && y >= 0 && y <= OVERLAY_HEIGHT) return fade;
    const float distance = length(Vec3(x, y, 0) - SCREEN_CENTRE);
    return std::max(0.0f, 1.0f - (distance - FLARE_FADE_START) / FLARE_FADE_SPAN);
}

float screenDiagonalCosine(float x, float y)
{
    return dot(normalized(Vec3(x, y, 0)), Vec3(0.8f, 0.6f, 0.0f));
}

Vec3 flareElementColour(int i)
{
    auto clamp01 = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return {clamp01(0.3f + float(i) / 30.0f), 0.2f, clamp01(1.0f - float(i) / 10.0f)};
}

SunFlare& sunFlare() { return theSun; }
void resetSunFlare() { theSun = SunFlare(); }

void SunFlare::loadSunTexture(const char* fileName)
{
    sunTexture.load(fileName);
    sunLight = litAreaOf(sunTexture.name());
}

void SunFlare::loadElementTexture(const char* fileName, int slot)
{
    if (slot < 0 || slot >= 3) return;
    elementTextures[slot].load(fileName);
    elementLight[slot] = litAreaOf(elementTextures[slot].name());
}

void SunFlare::update(double dt)
{
    if (sunSeen) {
        if (fade < 1.0f) fade += float(dt * fadeInRate);
        if (fade > 1.0f) fade = 1.0f;
    } else {
        if (fade > 0.0f) fade -= float(dt * fadeOutRate);
        if (fade < 0.0f) fade = 0.0f;
    }
}

void SunFlare::draw(Vec3 eye, Vec3 viewDir)
{
    glMatrixMode(GL_MODELVIEW);
    pushMatrix();
    sunPosition = eye + sunOffset;
    GLdouble modelView[16], projection[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    const GLint overlay[4] = {0, 0, GLint(OVERLAY_WIDTH), GLint(OVERLAY_HEIGHT)};
    GLdouble sx = 0, sy = 0, sz = 0;
    const bool projected = gluProject(sunPosition.x, sunPosition.y, sunPosition.z, modelView, projection,
                                      overlay, &sx, &sy, &sz) == GL_TRUE;
    const float x = float(sx), y = float(sy);
    const float facing = dot(normalized(sunOffset), viewDir);
    readPending_ = projected && placeOcclusionTest(x, y, facing >= 0.0f ? 1.0 : 1000.0);
    if (!readPending_) sunSeen = false;
    // A sun in the eye's own plane has no projection (w = 0): nothing to place there.
    if (projected && fade > 0.0f) drawSprite(x, y);
    if (projected && drawElements && facing > 0.0f) drawFlare(x, y);
    setLighting(true);
    resetTextureMatrix();
    popMatrix();
}

// Seen when the depth at the sun's centre pixel is the far plane. A centre outside the window has
// no pixel to read and counts as covered, as does a sun behind the camera (no read needed: no
// depth reaches the reference of 1000). The pixel is placed in the viewport of this draw.
bool SunFlare::placeOcclusionTest(float x, float y, double referenceDepth)
{
    if (referenceDepth > 1.0) return false;
    if (!(x >= 0 && x < OVERLAY_WIDTH && y >= 0 && y < OVERLAY_HEIGHT)) return false;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int px = viewport[0] + int(x * float(viewport[2]) / OVERLAY_WIDTH);
    const int py = viewport[1] + int(y * float(viewport[3]) / OVERLAY_HEIGHT);
    if (px < 0 || py < 0) return false;
    if ((windowWidth > 0 && px >= windowWidth) || (windowHeight > 0 && py >= windowHeight)) return false;
    readX_ = px;
    readY_ = py;
    return true;
}

// The reference depth is the far plane: the depth buffer holds 1.0 wherever nothing was drawn.
void SunFlare::finishOcclusionTest()
{
    if (!readPending_) return;
    readPending_ = false;
    const Clock::time_point start = Clock::now();
    GLfloat depth = 0.0f;
    glReadPixels(readX_, readY_, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    depthReadSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    ++depthReads;
    sunSeen = double(depth) >= 1.0;
}

void SunFlare::drawSprite(float x, float y) const
{
    begin2D();
    prepareSpriteState();
    setColor(Vec3(1, 1, 1), fade * intensity);
    const float degrees = -90.0f * screenDiagonalCosine(x, y);
    translate(Vec3(x, y, 0));
    rotate(SCREEN_NORMAL, degrees);
    sunTexture.bind();
    // Only the pixels the picture's light can reach are shaded.
    scissorSprite(sunLight, Vec3(x, y, 0), sunHalfSize, degrees, 1.0f);
    spriteQuad(sunHalfSize);
    glDisable(GL_SCISSOR_TEST);
    end2D();
}

void SunFlare::drawFlare(float x, float y) const
{
    const Vec3 s(x, y, 0);
    const float a = flareStrength(x, y, fade);
    // Nothing of the flare would show: save the fill of its large quads.
    if (a <= 0.0f) return;
    const float kappa = screenDiagonalCosine(x, y);
    const Vec3 u = normalized(SCREEN_CENTRE - s);
    Vec3 w = normalized(s - SCREEN_CENTRE);
    begin2D();
    prepareSpriteState();

    const Vec3 e = HALO_HALF_SIZE * u, f = HALO_HALF_SIZE * cross(u, SCREEN_NORMAL);
    const Vec3 corners[4] = {-f - e, f - e, -f + e, f + e};
    const float texCoords[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const FlareHalo& halo : FLARE_HALOS) {
        glLoadIdentity();
        const Vec3 place = s + halo.t * (SCREEN_CENTRE - s);
        translate(place);
        scale(Vec3(halo.scale, halo.scale, 1.0f));
        elementTextures[2].bind();
        setColor(halo.colour, halo.alpha * a);
        const float sign = halo.turned ? -1.0f : 1.0f;
        const float reach = sign * halo.scale;
        scissorToLight(elementLight[2], place + reach * (-f - e), 2.0f * reach * f, 2.0f * reach * e);
        glBegin(GL_TRIANGLE_STRIP);
        for (int k = 0; k < 4; ++k) {
            glTexCoord2f(texCoords[k][0], texCoords[k][1]);
            glVertex2f(sign * corners[k].x, sign * corners[k].y);
        }
        glEnd();
        glDisable(GL_SCISSOR_TEST);
    }

    for (int i = 0; i < FLARE_ELEMENT_COUNT; ++i) {
        const FlareElement& element = FLARE_ELEMENTS[i];
        rotateAboutAxis(w, 90.0f * kappa * element.t, SCREEN_NORMAL);
        const Vec3 p = s + element.t * (SCREEN_CENTRE - s) + 2.0f * (2.0f - element.t) * w;
        glLoadIdentity();
        translate(p);
        scale(Vec3(ELEMENT_SCALE, ELEMENT_SCALE, 1.0f));
        rotate(SCREEN_NORMAL, 90.0f * kappa);
        elementTextures[element.slot].bind();
        setColor(flareElementColour(i), ELEMENT_ALPHA * a);
        scissorSprite(elementLight[element.slot], p, elementHalfSize * element.size, 90.0f * kappa, ELEMENT_SCALE);
        spriteQuad(elementHalfSize * element.size);
        glDisable(GL_SCISSOR_TEST);
    }
    end2D();
}

} // namespace qm
