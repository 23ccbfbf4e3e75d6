/*
 * Draws every car in a fixed order of GL passes: shadows, bodies, reflections, tyres, rims and
 * helmets. drawCarPasses prepares each car, then for each pass a begin function sets the shared
 * lighting, blending, depth and texture-unit state once, and forVisibleCars wraps each car's step
 * in its own matrix push, car transform and pop. Each pass builds on the state the previous one
 * left, so reordering passes or their calls changes what later draws see. cleanUpAfterCars then
 * turns lighting and blending off, depth writes on and the colour back to white.
 */
#include "cars/car_passes.h"
#include "render/timing_probe.h"
#include "cars/car.h"
#include "cars/car_resources.h"
#include "render/gl.h"
#include "render/gl_matrix.h"
#include "render/random.h"
#include "render/render_state.h"

#include <cmath>

namespace qm {
namespace {

constexpr float MODEL_SCALE = 0.0011f;
constexpr float SHADOW_SCALE = 0.003f;
const Vec3 ILLUMINATION_SCALE{0.003f, 0.003f, 1.0f};
// A w of 1 makes GL_LIGHT1 a positional light high above the scene; its spot direction points
// straight down the z axis.
constexpr GLfloat LIGHT_POSITION[4] = {6000, 6000, 14000, 1};
constexpr GLfloat LIGHT_DIRECTION[3] = {0, 0, -1};
constexpr float BODY_AMBIENT = 0.2f;
constexpr float REFLECTION_AMBIENT = 0.1f;
constexpr float TYRE_SHININESS = 10.0f;
constexpr float RIM_SHININESS = 6.0f;
constexpr float TYRE_SPECULAR_OFFSET = 0.5f;
constexpr float RIM_SPECULAR_OFFSET = 0.9f;
// Spin is car.fraction times 3600 degrees: a fraction of 0.25 gives 900 degrees, two and a half
// turns.
constexpr float WHEEL_SPIN_DEGREES = 360.0f * 10.0f;   // ten turns per section
constexpr float HELMET_TURN = 0.5f;
constexpr float HELMET_LEAN = -1.5f;
// Lean is -1.5 times steer; past 5 in size (steer beyond about 3.3 either way) a draw times 6
// minus 3 is added, so steer 4 gives -6 shifted by up to 3 either way.
constexpr float HELMET_LEAN_THRESHOLD = 5.0f;
constexpr float HELMET_JITTER_RANGE = 6.0f;
constexpr float HELMET_JITTER_OFFSET = 3.0f;

const Vec3 UP_AXIS{0, 0, 1};
const Vec3 SIDE_AXIS{1, 0, 0};
const Vec3 FORWARD_AXIS{0, 1, 0};

// Artwork that failed to load leaves list 0, which GL refuses with an error: skip it instead.
void callList(GLuint list)
{
    if (list != 0) glCallList(list);
}

void setGlobalAmbient(float grey)
{
    const GLfloat ambient[4] = {grey, grey, grey, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
}

void specularGrey(float g)
{
    setMaterialSpecular(Vec3(g, g, g));
}

// The car's frame onto the current matrix, at the given model scale.
void placeOnFrame(const TrackFrame& frame, float modelScale)
{
    translate(frame.position);
    multMatrixByBasis(frame.right, frame.forward, frame.up);
    scaleUniform(modelScale);
}

// The illumination coordinates follow the car's place on the light map and its heading.
void loadIlluminationMatrix(const Car& car)
{
    // Rebuilt from identity for each car, so no earlier car's illumination transform carries over.
    selectMatrixMode(0);
    glLoadIdentity();
    translate(car.lightMapCoord);
    scale(ILLUMINATION_SCALE);
    multMatrixByBasis(car.frame.right, car.frame.forward, car.frame.up);
    selectMatrixMode(1);
}

// Place, steer, mirror and spin wheel i; right-side wheels are the same mesh turned round.
void placeWheel(const Car& car, int i)
{
    translate(car.wheelPositions[size_t(i)]);
    // Only wheels 0 and 1 take the steering angle.
    if (i < 2) rotate(UP_AXIS, car.frame.steer);
    const float spin = car.fraction * WHEEL_SPIN_DEGREES;
    // Wheels 0 and 2 are turned half round, so their spin is negated to roll the same way as the
    // others.
    if (i == 0 || i == 2) {
        rotate(UP_AXIS, 180.0f);
        rotate(SIDE_AXIS, -spin);
    } else {
        rotate(SIDE_AXIS, spin);
    }
}

// The four wheels with one of the wheel meshes, each lit by its light-map sample: the specular
// grey always, the colour too when tinted.
void drawWheels(const Car& car, GLuint list, float specularOffset, bool tinted)
{
    // Fewer than four wheel positions draws no wheels at all.
    if (!car.visible || car.wheelPositions.size() < 4) return;
    for (int i = 0; i < 4; ++i) {
        const float l = car.wheelLight[i];
        if (tinted) setColor3(l, l, l);
        // A light sample of 0.8 gives a tyre specular grey of 0.3 with the 0.5 offset.
        specularGrey(l - specularOffset);
        pushMatrix();
        placeWheel(car, i);
        callList(list);
        popMatrix();
    }
}

// Each visible car gets its own push and pop, so one car's transform never reaches the next.
template <void (Car::*Step)() const>
void forVisibleCars()
{
    for (const Car& car : cars()) {
        if (!car.visible) continue;
        pushMatrix();
        car.applyTransform();
        (car.*Step)();
        popMatrix();
    }
}

void cleanUpAfterCars()
{
    enableTextureUnit(1);
    setCubeReflectionTexGen(false);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    enableTextureUnit(0);
    setLighting(false);
    setBlend(false);
    setDepthWrite(true);
    colorWhite();
    resetTextureUnits();
}

} // namespace

void Car::applyTransform() const
{
    placeOnFrame(frame, MODEL_SCALE);
}

void Car::drawShadow() const
{
    pushMatrix();
    // The shadow scale is about 2.7 times the model scale; depth testing is off so it draws
    // whatever the depth buffer holds.
    placeOnFrame(frame, SHADOW_SCALE);
    setDepthTest(false);
    setBlend(true);
    blendAlpha();
    callList(shadowList);
    setBlend(false);
    setDepthTest(true);
    popMatrix();
}

void beginBodyPass()
{
    glLightfv(GL_LIGHT1, GL_POSITION, LIGHT_POSITION);
    glLightfv(GL_LIGHT1, GL_SPOT_DIRECTION, LIGHT_DIRECTION);
    setLighting(true);
    glEnable(GL_LIGHT1);
    setGlobalAmbient(BODY_AMBIENT);
    enableTextureUnit(1);
    // Unit 1 holds the illumination texture for every body; drawBody only reloads that unit's
    // matrix per car.
    carResources().illuminationTexture.bind();
    enableTextureUnit(0);
    glDepthFunc(GL_LESS);
}

void Car::drawBody() const
{
    if (!visible) return;
    // Unit 1 is active while its matrix loads, then unit 0 so the body texture binds there.
    enableTextureUnit(1);
    loadIlluminationMatrix(*this);
    enableTextureUnit(0);
    bodyTexture.bind();
    callList(bodyList);
}

void beginReflectionPass()
{
    setGlobalAmbient(REFLECTION_AMBIENT);
    enableTextureUnit(0);
    carResources().skyboxCube.bind();
    setCubeReflectionTexGen(true);
    setReflectionTextureMatrix();
    setBlend(true);
    blendAdditive();
    // LEQUAL with depth writes off lets the additive reflection land on the body's own depths
    // without changing them.
    glDepthFunc(GL_LEQUAL);
    setDepthWrite(false);
    // Unit 1 is left active, which drawReflection relies on when it loads the illumination matrix.
    enableTextureUnit(1);
}

void Car::drawReflection() const
{
    if (!visible) return;
    loadIlluminationMatrix(*this);
    callList(reflectionList);
}

void beginTyrePass()
{
    setGlobalAmbient(BODY_AMBIENT);
    enableTextureUnit(0);
    setCubeReflectionTexGen(false);
    resetTextureUnits();
    resetTextureMatrix();
    setBlend(false);
    setDepthWrite(true);
    glDepthFunc(GL_LESS);
    colorWhite();
    setMaterialShininess(TYRE_SHININESS);
    carResources().tyreTexture.bind();
}

void Car::drawTyres() const
{
    drawWheels(*this, carResources().wheelPass0List, TYRE_SPECULAR_OFFSET, false);
}

void beginRimPass()
{
    // Rims blend over the tyres; lighting is still on from the body pass.
    setBlend(true);
    blendAlpha();
    glDepthFunc(GL_LEQUAL);
    setDepthWrite(false);
    colorWhite();
    setMaterialShininess(RIM_SHININESS);
    carResources().wheelTexture.bind();
}

void Car::drawRims() const
{
    drawWheels(*this, carResources().wheelPass1List, RIM_SPECULAR_OFFSET, true);
}

void beginHelmetPass()
{
    enableTextureUnit(1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    resetTextureMatrix();
    setMaterialShininess(RIM_SHININESS);
    enableTextureUnit(0);
    resetTextureUnits();
    // Blending left on by the rim pass is turned off inside drawHelmet.
    setDepthWrite(true);
}

float helmetLean(float steer)
{
    float lean = HELMET_LEAN * steer;
    if (std::fabs(lean) > HELMET_LEAN_THRESHOLD)
        lean += float(randUnit()) * HELMET_JITTER_RANGE - HELMET_JITTER_OFFSET;
    return lean;
}

// The helmet list is drawn twice: an opaque lit pass, then additive sphere-mapped chrome with
// lighting off, at LEQUAL so it lies on the first.
void Car::drawHelmet() const
{
    const CarResources& r = carResources();
    pushMatrix();
    translate(helmetOffset);
    rotate(UP_AXIS, HELMET_TURN * frame.steer);
    rotate(FORWARD_AXIS, helmetLean(frame.steer));

    setBlend(false);
    helmetTexture.bind();
    const float c = centreLight;
    specularGrey(c - TYRE_SPECULAR_OFFSET);
    setColor3(c, c, c);
    enableTextureUnit(1);
    // With unit 1 texturing off, only the helmet texture shapes the first draw.
    glDisable(GL_TEXTURE_2D);
    enableTextureUnit(0);
    glDepthFunc(GL_LESS);
    callList(r.helmetList);

    specularGrey(0.0f);
    setBlend(true);
    blendAdditive();
    enableTextureUnit(0);
    setSphereMapTexGen(true);
    r.chromeTexture.bind();
    enableTextureUnit(1);
    r.specularLevelTexture.bind();
    glDepthFunc(GL_LEQUAL);
    setLighting(false);
    callList(r.helmetList);
    // Lighting comes back on for the next car's opaque helmet draw.
    setLighting(true);

    popMatrix();
    resetTextureUnits();
    setSphereMapTexGen(false);
    setBlend(false);
}

void drawCarPasses()
{
    for (Car& car : cars()) car.prepareForDrawing();
    carResources().shadowTexture.bind();
    for (const Car& car : cars()) car.drawShadow();
    timingMark("car shadows");
    beginBodyPass();
    forVisibleCars<&Car::drawBody>();
    timingMark("car bodies");
    beginReflectionPass();
    forVisibleCars<&Car::drawReflection>();
    timingMark("car reflections");
    // This acts on unit 1, still active from the reflection pass; beginTyrePass clears unit 0's.
    setCubeReflectionTexGen(false);
    beginTyrePass();
    forVisibleCars<&Car::drawTyres>();
    timingMark("car tyres");
    beginRimPass();
    forVisibleCars<&Car::drawRims>();
    beginHelmetPass();
    forVisibleCars<&Car::drawHelmet>();
    cleanUpAfterCars();
    timingMark("car rims and helmets");
}

} // namespace qm
