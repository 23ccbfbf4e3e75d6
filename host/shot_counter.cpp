/*
 * Counts camera shots and starts a scene transition after a random number of them. When a shot
 * ends, onShotEnded checks the count against the limit in runState. The transition is begun before
 * the next shot starts. Shot ends and new shots come from a replaceable ShotSource, which is the
 * camera director by default.
 */
#include "host/shot_counter.h"
#include "render/checked_trunc.h"
#include "camera/camera_director.h"
#include "cars/car.h"
#include "host/compose_frame.h"
#include "host/run_state.h"
#include "host/scene_transition.h"
#include "render/random.h"
#include <cmath>

namespace qm {
namespace {

bool directorShotEnded()
{
    return cameraDirector().shotEnded;
}

void directorStartsNextShot()
{
    cameraDirector().chooseFollowedCar();
    cameraDirector().pickShot();
}

constexpr ShotSource CAMERA_SHOTS = {directorShotEnded, directorStartsNextShot};
ShotSource shotSource = CAMERA_SHOTS;

// trunc(r * scale) for one draw r in [0, 1].
int32_t drawUpTo(double scale)
{
    return truncToInt32(randUnit() * scale);
}

void startNextShot()
{
    if (shotSource.startNextShot) shotSource.startNextShot();
}

void beginSceneTransition()
{
    RunState& run = runState();
    captureTransitionFrame();
    run.shotCount = 0;
    // drawUpTo(3.9) yields 0 to 3, since 3.9 truncates to 3 at r = 1. The limit is therefore 7 to
    // 10, and the effect is one of four.
    run.shotLimit = 7 + drawUpTo(3.9);
    sceneTransition().effect = drawUpTo(3.9);
    sceneTransition().active = true;
    formGrid();
}

} // namespace

ShotSource cameraShotSource()
{
    return CAMERA_SHOTS;
}

void setShotSource(const ShotSource& source)
{
    shotSource = source;
}

void startShotCounting()
{
    runState().shotCount = 0;
    // 5 plus 0 to 5, so the first scene lasts 5 to 10 shots.
    runState().shotLimit = 5 + drawUpTo(5.9);
    sceneTransition().effect = drawUpTo(3.9);
}

void startFirstShot()
{
    startNextShot();
}

bool shotHasEnded()
{
    return shotSource.shotEnded && shotSource.shotEnded();
}

void onShotEnded()
{
    // beginSceneTransition sets the count to 0, and the increment below makes it 1.
    if (runState().shotCount == runState().shotLimit) beginSceneTransition();
    startNextShot();
    ++runState().shotCount;
}

} // namespace qm
