/*
 * Loads the scene's resources step by step and then starts it: the loading screen is shown first,
 * the quit check runs between load steps, and sound and the first shot start only after everything
 * is loaded. resetSceneAssets clears the same resources again.
 */
#include "host/scene_loading.h"
#include "assets/texture.h"
#include "camera/camera_director.h"
#include "camera/keyframe_track.h"
#include "cars/car.h"
#include "cars/car_resources.h"
#include "host/audio_startup.h"
#include "host/fixed_view.h"
#include "host/frame_rate_counter.h"
#include "host/quit_during_loading.h"
#include "host/shot_counter.h"
#include "host/transition_effects.h"
#include "overlay/digit_text.h"
#include "overlay/loading_screen.h"
#include "render/extensions.h"
#include "render/render_script.h"
#include "render/timing_probe.h"
#include "world/sky_dome.h"
#include "world/sun_flare.h"
#include "world/track.h"

namespace qm {

void loadAndStartScene()
{
    endRunIfQuitPending();
    loadSceneAssets();
    endRunIfQuitPending();
    // Loading is over, so the handler that runHack or runSaver installed for quits during loading
    // is cleared before sound and the first shot start.
    setQuitDuringLoading(nullptr);
    startShotCounting();
    startAudio();
    startFirstShot();
    applyAudioVolume();
    timingMark("first shot and sound");
}

void presentLoadingScreen()
{
    captureInitialView();
    loadingScreen().build();
    loadingScreen().present();
}

// Flare elements 0 and 1 share the same texture file; element 2 has its own.
void loadSunAndFlare()
{
    SunFlare& sun = sunFlare();
    sun.loadSunTexture("sun.jpg");
    sun.loadElementTexture("tlens.jpg", 0);
    sun.loadElementTexture("tlens.jpg", 1);
    sun.loadElementTexture("rlens.jpg", 2);
    sun.drawElements = true;
}

// Each endRunIfQuitPending sits between two steps, so a quit signal ends the run at the next step
// boundary. Each timingMark labels the step that has just finished.
void loadSceneAssets()
{
    loadExtensions();
    digitText().build();
    timingMark("extensions and digits");
    testScript().load("test.txt");
    endRunIfQuitPending();
    landScript().load("land.txt");
    timingMark("render scripts (textures, meshes, lists)");
    endRunIfQuitPending();
    loadTracks();
    timingMark("corridors");
    endRunIfQuitPending();
    loadCarResources();
    timingMark("car resources and cube map");
    endRunIfQuitPending();
    loadSky();
    loadSunAndFlare();
    timingMark("sky, sun and flare");
    endRunIfQuitPending();
    loadLiveries();
    timingMark("liveries");
    endRunIfQuitPending();
    formGrid();
    loadSceneTracks();
    // The scene-change counters are set by startShotCounting; neither needs the other first.
    createTransitionTexture();
    timingMark("grid, camera scenes, transition texture");
}

// Clears the resources loadSceneAssets and presentLoadingScreen set up, along with the car, camera
// and frame-rate state.
void resetSceneAssets()
{
    resetLoadingScreen();
    resetDigitText();
    resetRenderScripts();
    resetTracks();
    resetCarResources();
    resetCars();
    resetSceneTracks();
    resetCameraDirector();
    resetSky();
    resetSunFlare();
    resetTransitionTexture();
    resetTextureCache();
    resetFixedView();
    resetFrameRateCounter();
}

} // namespace qm
