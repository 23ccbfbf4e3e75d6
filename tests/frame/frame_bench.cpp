// Frame-time figures of quillmark-render on the default artwork (Mesa's software rasterizer).
// First the frame in units of one full-screen trilinear-textured pass on this GL ("screens"),
// all measured in one run at 1024 x 768 so that the ratios hold on a busy machine: the frame's
// median and 95th percentile, each composition step with the rasteriser finished after it, and
// start-up phase by phase. Then quillmark-render's own figures, median and 95th percentile over
// 600 frames of a fixed seed at 1024 x 768 and 1920 x 1080 (seed 2 films the sun in about 40 %
// of its first 600 frames).
#include "platform/offscreen_context.h"
#include "render/gl.h"
#include "render/timing_probe.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/software_gl.h"
#include "tests/support/test_files.h"
#include "tools/render/headless_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string binary(const char* name)
{
    const char* dir = std::getenv("QM_BINARY_DIR");
    return std::string(dir ? dir : ".") + "/bin/" + name;
}

// Runs the command and returns what it printed on standard output.
std::string output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
        pclose(pipe);
    }
    return text;
}

constexpr int WIDTH = 1024, HEIGHT = 768;
using Clock = std::chrono::steady_clock;

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Processor time of the whole process, the rasteriser's threads included: the work done, which a
// busy machine stretches far less than the wall-clock time.
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Figure {
    std::string name;
    double ms = 0;   // wall clock
    double cpu = 0;  // processor time
};

double mean(const std::vector<double>& v)
{
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0 : sum / double(v.size());
}

// Runs work in a child process (fresh process-wide state, its own GL context) and returns the
// "name<TAB>wall<TAB>processor" lines it wrote to out.txt, in order.
std::vector<Figure> inChild(void (*work)(FILE* out))
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // quillmark-render's own report is not wanted here.
        if (!std::freopen("/dev/null", "w", stdout)) _exit(1);
        FILE* out = std::fopen("out.txt", "w");
        if (out) work(out);
        if (out) std::fclose(out);
        std::fflush(nullptr);
        _exit(out ? 0 : 1);
    }
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    std::vector<Figure> lines;
    std::istringstream text(qm::test::readText("out.txt"));
    std::string line;
    while (std::getline(text, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        Figure f;
        f.name = line.substr(0, tab);
        char* end = nullptr;
        f.ms = std::strtod(line.c_str() + tab + 1, &end);
        f.cpu = std::strtod(end, nullptr);
        lines.push_back(f);
    }
    return lines;
}

// One full-screen quad of a 1024 x 1024 mipmapped RGB texture, minified by 1.6 (trilinear
// between levels 0 and 1), no blending, no depth test: the unit of fill the frame is counted in.
void screenPass(FILE* out)
{
    qm::platform::OffscreenContext context;
    if (!qm::test::createSoftwareContextWithExtensions(context, WIDTH, HEIGHT)) return;
    std::vector<uint8_t> pixels(1024 * 1024 * 3);
    uint32_t state = 1;
    for (uint8_t& p : pixels) p = uint8_t((state = state * 1664525u + 1013904223u) >> 24);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, 1024, 1024, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float repeat = 1.6f * float(WIDTH) / 1024.0f;
    for (int i = 0; i < 45; ++i) {
        const Clock::time_point start = Clock::now();
        const double cpu = processCpuMs();
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0); glVertex2f(0, 0);
        glTexCoord2f(repeat, 0); glVertex2f(1, 0);
        glTexCoord2f(repeat, repeat * HEIGHT / WIDTH); glVertex2f(1, 1);
        glTexCoord2f(0, repeat * HEIGHT / WIDTH); glVertex2f(0, 1);
        glEnd();
        glFinish();
        if (i >= 5)
            std::fprintf(out, "screen\t%.4f\t%.4f\n", std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
                         processCpuMs() - cpu);
    }
    context.destroy();
}

// The probe of the stepped runs: waits for the rasteriser, then notes the time since the last mark.
FILE* probeOut = nullptr;
Clock::time_point lastMark;
double lastCpu = 0;

void finishAndNote(const char* step)
{
    glFinish();
    const Clock::time_point now = Clock::now();
    const double cpu = processCpuMs();
    std::fprintf(probeOut, "%s\t%.4f\t%.4f\n", step, std::chrono::duration<double, std::milli>(now - lastMark).count(),
                 cpu - lastCpu);
    lastMark = Clock::now();
    lastCpu = processCpuMs();
}

qm::RenderOptions benchOptions(int frames)
{
    qm::RenderOptions options;
    options.seed = 2;
    options.dt = 1.0f / 60.0f;
    options.frames = frames;
    options.width = WIDTH;
    options.height = HEIGHT;
    return options;
}

// 600 frames as quillmark-render draws them, each timed to its glFinish, with the processor time
// from the end of one frame's composition to the end of the next (the rasteriser finished there;
// nothing else waits for it).
std::vector<double> frameEndsCpu;

void noteFrameEnd(const char* step)
{
    if (std::string(step) != "sun depth read") return;
    glFinish();
    frameEndsCpu.push_back(processCpuMs());
}

void plainFrames(FILE* out)
{
    qm::setTimingProbe(noteFrameEnd);
    qm::HeadlessRenderer renderer;
    if (renderer.run(benchOptions(600)) != 0) return;
    qm::setTimingProbe(nullptr);
    const auto& ms = renderer.timings().frameMs;
    for (size_t i = 0; i < ms.size(); ++i)
        std::fprintf(out, "frame\t%.4f\t%.4f\n", ms[i], i > 0 && i < frameEndsCpu.size() ? frameEndsCpu[i] - frameEndsCpu[i - 1] : 0.0);
}

// The same seed with the rasteriser finished after every start-up phase and composition step.
void steppedRun(FILE* out, int frames)
{
    probeOut = out;
    lastMark = Clock::now();
    lastCpu = processCpuMs();
    qm::setTimingProbe(finishAndNote);
    qm::HeadlessRenderer renderer;
    renderer.run(benchOptions(frames));
    qm::setTimingProbe(nullptr);
}
void steppedFrames(FILE* out) { steppedRun(out, 300); }
void steppedStartUp(FILE* out) { steppedRun(out, 1); }

TEST(FrameBench, ScreensPerFrameByStep)
{
    qm::test::ScratchFolder folder;
    ASSERT_EQ(std::system((binary("quillmark-mkdata") + " data.rar >/dev/null").c_str()), 0);
    std::vector<double> screens, screensCpu;
    auto addScreens = [&] {
        for (const Figure& f : inChild(screenPass)) screens.push_back(f.ms), screensCpu.push_back(f.cpu);
    };
    addScreens();
    std::vector<double> frames, framesCpu;
    for (const Figure& f : inChild(plainFrames)) {
        frames.push_back(f.ms);
        if (f.cpu > 0) framesCpu.push_back(f.cpu);
    }
    const double frameCpu = median(framesCpu);
    // Per step, frames after the first (whose steps include shader compiles).
    std::map<std::string, std::vector<double>> steps, stepsCpu;
    std::vector<std::string> order;
    const auto stepped = inChild(steppedFrames);
    size_t firstFrameEnd = 0;
    for (size_t i = 0; i < stepped.size(); ++i)
        if (stepped[i].name == "sun depth read") {
            firstFrameEnd = i;
            break;
        }
    for (size_t i = firstFrameEnd + 1; i < stepped.size(); ++i) {
        if (!steps.count(stepped[i].name)) order.push_back(stepped[i].name);
        steps[stepped[i].name].push_back(stepped[i].ms);
        stepsCpu[stepped[i].name].push_back(stepped[i].cpu);
    }
    addScreens();
    ASSERT_FALSE(screens.empty());
    ASSERT_EQ(frames.size(), 600u);
    const double screen = median(screens), screenCpu = median(screensCpu);
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    const double p95 = sorted[size_t(0.95 * double(sorted.size())) - 1];
    std::printf("%d x %d, seed 2, dt 1/60, all in this run (the machine may be busy: compare ratios)\n", WIDTH, HEIGHT);
    std::printf("one full-screen trilinear-textured pass (\"screen\"): %.2f ms, processor %.2f ms (median of %zu, "
                "before and after)\n", screen, screenCpu, screens.size());
    std::printf("frame, 600 frames: median %.2f ms = %.2f screens, p95 %.2f ms = %.2f screens; processor median "
                "%.2f ms = %.2f screens\n", median(frames), median(frames) / screen, p95, p95 / screen, frameCpu,
                frameCpu / screenCpu);
    std::printf("composition steps, rasteriser finished after each, mean of frames 2-300 (wall, processor):\n");
    double total = 0, totalCpu = 0;
    auto row = [](const std::string& name, double ms, double cpu, double unit, double unitCpu) {
        std::printf("  %-42s %7.2f ms %6.2f screens | %7.2f ms %6.2f screens\n", name.c_str(), ms, ms / unit, cpu,
                    cpu / unitCpu);
    };
    for (const std::string& name : order) {
        const double ms = mean(steps[name]), cpu = mean(stepsCpu[name]);
        total += ms;
        totalCpu += cpu;
        row(name, ms, cpu, screen, screenCpu);
    }
    row("all steps", total, totalCpu, screen, screenCpu);

    // Start-up phase by phase: the median of three fresh processes, each to its first frame.
    std::map<std::string, std::vector<double>> phases, phasesCpu;
    std::vector<std::string> phaseOrder;
    std::vector<double> toFirstFrame, toFirstFrameCpu;
    const std::string firstFrame = "first frame (every step)";
    for (int run = 0; run < 3; ++run) {
        double sum = 0, sumCpu = 0, frame = 0, frameCpu = 0;
        bool startUpDone = false;
        for (const Figure& f : inChild(steppedStartUp)) {
            sum += f.ms;
            sumCpu += f.cpu;
            if (startUpDone) {
                frame += f.ms;
                frameCpu += f.cpu;
                continue;
            }
            if (!phases.count(f.name)) phaseOrder.push_back(f.name);
            phases[f.name].push_back(f.ms);
            phasesCpu[f.name].push_back(f.cpu);
            startUpDone = f.name == "first shot and sound";
        }
        phases[firstFrame].push_back(frame);
        phasesCpu[firstFrame].push_back(frameCpu);
        toFirstFrame.push_back(sum);
        toFirstFrameCpu.push_back(sumCpu);
    }
    phaseOrder.push_back(firstFrame);
    std::printf("start-up to the first frame, rasteriser finished after each phase, median of 3: %.1f ms, processor "
                "%.1f ms\n", median(toFirstFrame), median(toFirstFrameCpu));
    for (const std::string& name : phaseOrder)
        std::printf("  %-42s %7.1f ms | processor %7.1f ms\n", name.c_str(), median(phases[name]),
                    median(phasesCpu[name]));
}

TEST(FrameBench, RenderFrameTimes)
{
    qm::test::ScratchFolder folder;
    ASSERT_EQ(std::system((binary("quillmark-mkdata") + " data.rar >/dev/null").c_str()), 0);
    for (const char* size : {"1024x768", "1920x1080"}) {
        const std::string report =
            output(binary("quillmark-render") + " --seed 2 --dt 0.0166667 --frames 600 --size " + size);
        ASSERT_NE(report.find("frame time median"), std::string::npos) << report;
        std::printf("quillmark-render %s, 600 frames, seed 2, dt 1/60:\n%s", size, report.c_str());
    }
}

} // namespace
