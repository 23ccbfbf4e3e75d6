// Liveries and the car passes on a real Mesa context: what loads into each car, and the state
// and pixels the passes leave.
#include "cars/car.h"
#include "cars/car_passes.h"
#include "cars/car_resources.h"
#include "assets/texture.h"
#include "render/frustum.h"
#include "render/random.h"
#include "render/render_state.h"
#include "tests/support/data_rar.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/software_gl.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>
#include <cmath>
#include <set>

namespace qm {
namespace {

// A 2 x 2 uncompressed 32-bit TGA of one colour.
std::vector<uint8_t> tga(uint8_t r, uint8_t g, uint8_t b)
{
    // Header of 18 bytes, taken as given; the pixels follow it in the loop below.
    std::vector<uint8_t> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 8};
    // Adds four pixels for the 2 x 2 image, each stored blue, green, red, then an opaque alpha of
    // 255, so tga(255, 0, 0) appends {0, 0, 255, 255} four times.
    for (int i = 0; i < 4; ++i) bytes.insert(bytes.end(), {b, g, r, 255});
    return bytes;
}

// The pixel reads below treat (32, 32) as the centre, which fits the 64 x 64 given here.
class CarDrawing : public test::SoftwareGLTest<64, 64> {
protected:
    // Cars, car resources and the texture cache are shared state reached through free functions,
    // so each is reset before a test and again after it; without that, GL names and liveries from
    // one test would show up in the next.
    void SetUp() override
    {
        resetCars();
        resetCarResources();
        resetTextureCache();
    }
    void TearDown() override
    {
        resetCars();
        resetCarResources();
        resetTextureCache();
    }
};

// Each car's livery member follows its index modulo six, in the order f, b, green, blue, orange,
// yellow; bad members must leave cars with body 0 and no texture, not a failed load.
TEST_F(CarDrawing, LiveriesGoByCarIndexAndBadFilesLeaveDrawableCars)
{
    test::ScratchFolder scratch;
    // b.txt uses CRLF line ends and must parse like f.txt; blue.txt names body 7, beyond the three
    // meshes; orange.txt uses keywords the loader does not match; yellow.txt is named by cars 5,
    // 11 and 17 but never packed.
    test::packDataRar({
        {"vcl\\f.txt", test::bytesOf("bodymesh 0\ntexture   red.tga\nhelmet white.tga\nshadow sh0.ase\n")},
        {"vcl\\b.txt", test::bytesOf("bodymesh 1\r\ntexture red.tga\r\nhelmet white.tga\r\nshadow sh1.ase\r\n")},
        {"vcl\\green.txt", test::bytesOf("bodymesh 2\ntexture green.tga\nhelmet white.tga\nshadow sh2.ase\n")},
        {"vcl\\blue.txt", test::bytesOf("bodymesh 7\ntexture green.tga\nhelmet white.tga\nshadow sh3.ase\n")},
        {"vcl\\orange.txt", test::bytesOf("body 1\ncolour red.tga\n")},
        // "vcl\\yellow.txt" is missing
        {"textures\\red.tga", tga(255, 0, 0)},
        {"textures\\green.tga", tga(0, 255, 0)},
        {"textures\\white.tga", tga(255, 255, 255)},
    });
    // Body number n picks entry n of these lists, so body 1 gives body list 102 and reflection
    // list 202.
    bodyMeshes() = {101, 102, 103};
    reflectionMeshes() = {201, 202, 203};
    // Reads each livery member from the archive packed in the scratch folder and fills cars() in
    // place.
    loadLiveries();

    const auto& c = cars();
    for (int i : {0, 6, 12}) EXPECT_STREQ(liveryMemberFor(i), "vcl\\f.txt");
    for (int i : {5, 11, 17}) EXPECT_STREQ(liveryMemberFor(i), "vcl\\yellow.txt");
    for (int base : {0, 6, 12}) {
        EXPECT_EQ(c[base].bodyList, 101u);
        EXPECT_EQ(c[base + 1].bodyList, 102u);
        EXPECT_EQ(c[base + 1].reflectionList, 202u);
        EXPECT_EQ(c[base + 2].bodyList, 103u);
        EXPECT_EQ(c[base + 3].bodyList, 101u);   // body 7 falls back to body 0
        // Orange's lines match no keyword, so its body number keeps the default 0.
        EXPECT_EQ(c[base + 4].bodyNumber, 0);
        EXPECT_EQ(c[base + 5].bodyNumber, 0);
    }
    // Body 1: layout B and the higher helmet; body 2 shares layout A with body 0.
    EXPECT_FLOAT_EQ(c[1].wheelPositions[0].x, 158.922f);
    // Car 1 reads b.txt with CRLF line ends, so these values also show that the carriage return
    // did not spoil its bodymesh line.
    EXPECT_FLOAT_EQ(c[1].helmetOffset.z, 133.1917f);
    EXPECT_FLOAT_EQ(c[2].wheelPositions[1].x, -168.752f);
    EXPECT_FLOAT_EQ(c[2].helmetOffset.y, 21.9106f);
    // Even car 5, whose livery is missing, has four wheel positions.
    for (const Car& car : c) EXPECT_EQ(car.wheelPositions.size(), 4u);
    // One paint texture named by two liveries is one GL texture; the cache knows three names.
    EXPECT_NE(c[0].bodyTexture.name(), 0u);
    // f.txt and b.txt both name red.tga, so the cache hands both cars the same GL name.
    EXPECT_EQ(c[0].bodyTexture.name(), c[1].bodyTexture.name());
    EXPECT_NE(c[0].bodyTexture.name(), c[2].bodyTexture.name());
    // 17 - 15 is car 2; every packed livery names white.tga for the helmet, so the name is shared.
    EXPECT_EQ(c[0].helmetTexture.name(), c[17 - 15].helmetTexture.name());
    // Unmatched lines and a missing file load nothing: untextured paint, no stale names.
    EXPECT_EQ(c[4].bodyTexture.name(), 0u);
    EXPECT_EQ(c[5].bodyTexture.name(), 0u);
    // Car 5 has no livery at all, so no shadow list was built for it.
    EXPECT_EQ(c[5].shadowList, 0u);
}

// A livery's last line counts without a line feed: the shadow line, often the last, is not lost.
TEST_F(CarDrawing, ALastLineWithoutALineFeedStillCounts)
{
    test::ScratchFolder scratch;
    // Each member ends in a different way: f.txt without a line feed, b.txt with a lone carriage
    // return, green.txt as a single unterminated line and blue.txt on its helmet line.
    test::packDataRar({
        {"vcl\\f.txt", test::bytesOf("bodymesh 0\ntexture red.tga\nhelmet white.tga\nshadow sh0.ase")},
        {"vcl\\b.txt", test::bytesOf("bodymesh 0\r\ntexture red.tga\r\nhelmet white.tga\r\nshadow sh1.ase\r")},
        {"vcl\\green.txt", test::bytesOf("bodymesh 2")},
        {"vcl\\blue.txt", test::bytesOf("bodymesh 0\ntexture red.tga\nhelmet white.tga")},
        {"textures\\red.tga", tga(255, 0, 0)},
        {"textures\\white.tga", tga(255, 255, 255)},
    });
    bodyMeshes() = {101, 102, 103};
    reflectionMeshes() = {201, 202, 203};
    loadLiveries();
    const auto& c = cars();
    EXPECT_NE(c[0].shadowList, 0u) << "shadow line at the end of the data";
    EXPECT_NE(c[1].shadowList, 0u) << "shadow line ended by a carriage return alone";
    // green.txt holds only the line bodymesh 2.
    EXPECT_EQ(c[2].bodyNumber, 2) << "a livery of one line without a line feed";
    EXPECT_NE(c[3].helmetTexture.name(), 0u) << "helmet line at the end of the data";
}

// Compiles a display list that draws a flat quad of side 2 * half at z = 0 in one colour; the
// caller owns the returned list name.
GLuint squareList(float half, Vec3 colour)
{
    GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glColor3f(colour.x, colour.y, colour.z);
    glBegin(GL_QUADS);
    glVertex3f(-half, -half, 0);
    glVertex3f(half, -half, 0);
    glVertex3f(half, half, 0);
    glVertex3f(-half, half, 0);
    glEnd();
    glEndList();
    return list;
}

// Camera straight above the origin looking down, the car's frame level at the origin.
void lookDownAtOrigin()
{
    // An orthographic box 4 units wide with an identity modelview: the camera looks down -z, each
    // of the 64 pixels covers 1/16 unit, and pixel (2, 2) sits near (-1.84, -1.84).
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -2, 2, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Puts the car at the origin with right along x, forward along y and up along z, facing the camera
// of lookDownAtOrigin, on layout A wheels.
void placeCarAtOrigin(Car& car)
{
    car.frame.position = Vec3(0, 0, 0);
    car.frame.right = Vec3(1, 0, 0);
    car.frame.forward = Vec3(0, 1, 0);
    car.frame.up = Vec3(0, 0, 1);
    car.frame.steer = 0;
    car.wheelPositions.assign(WHEEL_LAYOUT_A.begin(), WHEEL_LAYOUT_A.end());
}

TEST_F(CarDrawing, InvisibleCarStillCastsItsShadowButDrawsNoBody)
{
    // initGLState sets the pass defaults first; texturing and culling are then turned off so the
    // untextured quads show whichever way they wind.
    initGLState();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    lookDownAtOrigin();
    // A frustum that faces away from the car: every car is invisible to it.
    const float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -1, 0, 0, -2, 0};
    // In column-major order this view moves the origin to eye z = 50; the projection sets w = -z,
    // so the origin lies behind the eye and the frustum test rejects the cars.
    const float awayView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 50, 1};
    // drawCarPasses culls against this shared frustum.
    viewFrustum.extractFrom(projection, awayView);

    for (Car& car : cars()) {
        placeCarAtOrigin(car);
        car.shadowList = squareList(100.0f, Vec3(0.2f, 0.9f, 0.3f));   // 0.3 world units
        // A body of half size 500 is about 1.5 world units across its half, so a drawn body would
        // cover the centre in red yet still miss the corner pixel at 1.84.
        car.bodyList = squareList(500.0f, Vec3(1, 0, 0));
    }
    drawCarPasses();
    // drawCarPasses stores the frustum result in each car's visible flag.
    for (const Car& car : cars()) EXPECT_FALSE(car.visible);
    uint8_t centre[4], corner[4];
    glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
    glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
    // A green of 0.9 reads as about 230, well above 100.
    EXPECT_GT(centre[1], 100) << "shadow drawn";
    EXPECT_LT(centre[0], 100) << "no body over it";
    // A black corner shows the shadow stays within its square.
    EXPECT_EQ(corner[1], 0);
}

TEST_F(CarDrawing, WheelSpecularFollowsTheLightMapSamples)
{
    initGLState();
    lookDownAtOrigin();
    Car& car = cars()[0];
    placeCarAtOrigin(car);
    car.visible = true;
    struct Case {
        float light, tyre, rim;
    } cases[] = {{0.0f, -0.5f, -0.9f}, {1.0f, 0.5f, 0.1f}};
    for (const Case& c : cases) {
        // Every wheel gets the same light sample, so whichever wheel is drawn last leaves the
        // expected material.
        for (float& l : car.wheelLight) l = c.light;
        // Each begin call sets up its pass's state before the draw; the checks below read the
        // material that the draw left behind.
        beginTyrePass();
        car.drawTyres();
        GLfloat specular[4], colour[4];
        glGetMaterialfv(GL_FRONT, GL_SPECULAR, specular);
        EXPECT_NEAR(specular[0], c.tyre, 1e-6f);
        GLfloat shininess;
        glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
        EXPECT_EQ(shininess, 10.0f);
        beginRimPass();
        car.drawRims();
        glGetMaterialfv(GL_FRONT, GL_SPECULAR, specular);
        EXPECT_NEAR(specular[1], c.rim, 1e-6f);
        // The blue channel of the rim colour carries the light sample itself.
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_NEAR(colour[2], c.light, 1e-6f);
        // After the rim pass, fragments at an already written depth pass the test but leave the
        // depth buffer unchanged.
        EXPECT_EQ(test::glInteger(GL_DEPTH_FUNC), GL_LEQUAL);
        EXPECT_EQ(test::glInteger(GL_DEPTH_WRITEMASK), GL_FALSE);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(CarDrawing, HelmetShakesOnlyInHardBends)
{
    // A fixed seed makes the shake values repeat from run to run.
    srand(5);
    std::set<float> hard, soft;
    for (int i = 0; i < 50; ++i) {
        const float lean = helmetLean(-4.0f);   // 6 before the shake, above the threshold of 5
        // The shake stays within 3 of the unshaken lean of 6.
        EXPECT_GE(lean, 3.0f);
        EXPECT_LE(lean, 9.0f);
        hard.insert(lean);
        // An input of 3 leans to 4.5 in magnitude before any shake, below the threshold, so every
        // call returns the same value.
        soft.insert(helmetLean(3.0f));
    }
    // More than ten distinct values in fifty calls shows the hard lean really varies.
    EXPECT_GT(hard.size(), 10u);
    ASSERT_EQ(soft.size(), 1u);
    // -4.5 is 3 times -1.5, the same factor that turns -4 into 6.
    EXPECT_FLOAT_EQ(*soft.begin(), -4.5f);
    EXPECT_EQ(helmetLean(0.0f), 0.0f);
}

} // namespace
} // namespace qm
