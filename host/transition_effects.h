// The picture captured at a scene change and the four ways it leaves the screen over two seconds:
// cross-fade, slide to the right, tip away about the diagonal, spin-and-recede.
#pragma once
#include "host/scene_transition.h"
#include "render/gl.h"

namespace qm {

constexpr float TRANSITION_SECONDS = 2.0f;
constexpr int TRANSITION_TEXTURE_SIZE = 512;
// Where the picture is drawn in the back buffer before it is copied.
constexpr int CAPTURE_X = 20;
constexpr int CAPTURE_Y = 20;

// The 512 x 512 RGB texture the picture is copied into (0 until created).
GLuint& transitionTexture();
// Start-up: one mipmapped 512 x 512 RGB texture, linear filters.
void createTransitionTexture();
void resetTransitionTexture();

// Where the scene is drawn for the capture, in back-buffer pixels. A window of at least 532 x 532
// holds the whole 512 x 512 square at (20, 20). A smaller one gets, along each short side, as
// much of the square as it holds (its full size up to 512, moved towards 0 as far as needed), so
// the capture never reaches outside the window; the texture then holds the picture in its lower
// left width x height texels, and the effects stretch that part over the whole screen. Width or
// height 0 for a window of no size.
struct CaptureArea {
    int x, y, width, height;
};
CaptureArea captureArea(int windowWidth, int windowHeight);

// Advances a running transition by dt. True when it is to be drawn this frame, with its progress
// in [0, 1); at 2 seconds or more it ends (inactive, elapsed 0) and is not drawn.
bool advanceTransition(SceneTransition& transition, float dt, float& progress);

// Draws the captured picture with the transition's current effect at progress p, over the live
// scene.
void drawTransition(float p);
// The part of the texture the last capture filled, as fractions of its width and height ((1, 1)
// for a window that holds the whole square); the effects draw only that part.
void setCapturedPart(float width, float height);

} // namespace qm
