// Engine benchmark: the reference scene (1280x720 canvas, four 1280x720 I420 items with rotation,
// crop and non-neutral adjustments, one active transition, overlay frames) drawn into a 1280x720
// view with read-back, then through the raw NV12 output at 1920x1080, and the same composition
// done by the `ffmpeg` program with its CPU filters (overlay, rotate, eq, xfade) on the same
// input frames. The engine's preview and ffmpeg run in turn three times; prints each run and the
// medians (frames per second and processor time per frame), the load and the processor count,
// one figure per line, and never fails.
//
// Usage: bench_engine [preview frames] [export frames]
#include "quelm_engine/quelm_engine.h"
#include "quelm_plugin/quelm_texture_frame.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kW = 1280, kH = 720;
constexpr size_t kFrameBytes = kW * kH * 3 / 2;
constexpr int kInputFrames = 24;
constexpr int kItems = 4;

using Clock = std::chrono::steady_clock;

// Processor time of the whole process (all engine threads), in seconds.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Processor time of the calling thread alone: the part of a frame that does not run in parallel.
double threadCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Figure {
    double fps;
    double cpuMsPerFrame;
    double callerMsPerFrame = 0;
};

fs::path exeDir() { return fs::canonical("/proc/self/exe").parent_path(); }

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

double loadAverage() {
    double l[1] = {0};
    return getloadavg(l, 1) == 1 ? l[0] : 0;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

bool haveFfmpeg() { return std::system("ffmpeg -hide_banner -version >/dev/null 2>&1") == 0; }

// Four inputs of kInputFrames I420 frames each: ffmpeg's test sources when ffmpeg is there,
// otherwise moving gradients of our own.
std::vector<fs::path> makeInputs(const fs::path& dir, bool ffmpeg) {
    const char* sources[kItems] = {"testsrc2", "testsrc", "smptehdbars", "rgbtestsrc"};
    std::vector<fs::path> paths;
    for (int i = 0; i < kItems; ++i) {
        fs::path p = dir / ("input" + std::to_string(i) + ".yuv");
        bool ok = false;
        if (ffmpeg) {
            const std::string cmd = std::string("ffmpeg -hide_banner -loglevel error -y -f lavfi -i ") + sources[i] +
                                    "=s=1280x720:r=30 -frames:v " + std::to_string(kInputFrames) +
                                    " -pix_fmt yuv420p -f rawvideo '" + p.string() + "'";
            ok = std::system(cmd.c_str()) == 0 && fs::file_size(p) == kFrameBytes * kInputFrames;
        }
        if (!ok) {
            std::vector<uint8_t> frames(kFrameBytes * kInputFrames);
            for (int f = 0; f < kInputFrames; ++f) {
                uint8_t* y = &frames[kFrameBytes * static_cast<size_t>(f)];
                for (uint32_t r = 0; r < kH; ++r)
                    for (uint32_t c = 0; c < kW; ++c) y[r * kW + c] = static_cast<uint8_t>(16 + (c + r + f * 8 + i * 50) % 219);
                std::memset(y + kW * kH, 90 + 30 * i, kW * kH / 2);
            }
            std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(frames.data()),
                                                     static_cast<std::streamsize>(frames.size()));
        }
        paths.push_back(p);
    }
    return paths;
}

struct Scene {
    void* scene = nullptr;
    std::array<void*, kItems> items{};
    std::array<void*, kItems> constants{};
    void* leftFilter = nullptr;
    void* rightFilter = nullptr;
    void* transition = nullptr;
    void* transitionConstants = nullptr;
    void* frameTexture = nullptr;
};

// Item k: rotation, crop and adjustments as the ffmpeg graph below mirrors them.
constexpr float kRotation[kItems] = {0.10f, -0.05f, 0.0f, 0.0f};
constexpr float kContrast = 0.2f, kBrightness = 0.05f, kSaturation = 0.3f;

Scene buildScene() {
    Scene s;
    s.scene = createGsScene(kW, kH);
    for (int k = 0; k < kItems; ++k) {
        void* item = createGsItem(kW, kH);
        gsItemSetRotation(item, kRotation[k]);
        gsItemSetShader(item, "i420_bt709");
        gsItemSetZValue(item, k);
        gsItemSetCropSize(item, 1120, 630);
        const float block[14] = {kW,   kH,    80, 45, 1120, 630, k == 1 ? 0.3f : 0.0f, kContrast,
                                 kBrightness, 0.1f, 0.05f, 0.1f, kSaturation, 0};
        s.constants[k] = createGsConstantBuffer(64);
        gsConstantBufferUpdate(s.constants[k], block, sizeof block);
        gsItemSetConstantBuffer(item, s.constants[k]);
        gsSceneAddItem(s.scene, item);
        s.items[static_cast<size_t>(k)] = item;
    }
    // Items 2 and 3 are the two sides of an active transition: drawn only through their filters.
    s.leftFilter = createGsFilter(kW, kH);
    s.rightFilter = createGsFilter(kW, kH);
    gsFilterSetGsItem(s.leftFilter, s.items[2]);
    gsFilterSetGsItem(s.rightFilter, s.items[3]);
    gsItemDisableDraw(s.items[2]);
    gsItemDisableDraw(s.items[3]);
    s.transition = createGsItem(kW, kH);
    void* lo = gsFilterGetOutputTexture(s.leftFilter);
    void* ro = gsFilterGetOutputTexture(s.rightFilter);
    void* slots[4] = {lo, ro, nullptr, nullptr};
    gsItemSetTexture(s.transition, slots);
    destroyGsTexture(lo);
    destroyGsTexture(ro);
    gsItemSetShader(s.transition, "over_cross");
    gsItemSetZValue(s.transition, 2);
    s.transitionConstants = createGsConstantBuffer(64);
    gsItemSetConstantBuffer(s.transition, s.transitionConstants);
    gsSceneAddItem(s.scene, s.transition);
    gsSceneSortItem(s.scene);
    gsFilterAttach(s.leftFilter);
    gsFilterAttach(s.rightFilter);
    const uint8_t red[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    s.frameTexture = createGsTexture(red, 8, 0, 2, 2);
    return s;
}

void releaseScene(Scene& s) {
    destroyGsFilter(s.leftFilter);
    destroyGsFilter(s.rightFilter);
    for (void* i : s.items) destroyGsItem(i);
    for (void* c : s.constants) destroyGsConstantBuffer(c);
    destroyGsItem(s.transition);
    destroyGsConstantBuffer(s.transitionConstants);
    destroyGsTexture(s.frameTexture);
    destroyGsScene(s.scene);
}

// New decoded frames for every item, as playback hands them over: three plane textures each.
void setFrames(Scene& s, const std::vector<std::vector<uint8_t>>& inputs, int frame, int total) {
    for (int k = 0; k < kItems; ++k) {
        const uint8_t* f = &inputs[static_cast<size_t>(k)][kFrameBytes * static_cast<size_t>(frame % kInputFrames)];
        void* y = createGsTexture(f, kW, QUELM_FORMAT_R8, kW, kH);
        void* u = createGsTexture(f + kW * kH, kW / 2, QUELM_FORMAT_R8, kW / 2, kH / 2);
        void* v = createGsTexture(f + kW * kH * 5 / 4, kW / 2, QUELM_FORMAT_R8, kW / 2, kH / 2);
        void* slots[4] = {y, u, v, nullptr};
        gsItemSetTexture(s.items[static_cast<size_t>(k)], slots);
        destroyGsTexture(y);
        destroyGsTexture(u);
        destroyGsTexture(v);
    }
    const float block[2] = {static_cast<float>(frame) / static_cast<float>(total), 16.0f / 9.0f};
    gsConstantBufferUpdate(s.transitionConstants, block, sizeof block);
}

Scene* gScene = nullptr;
std::vector<uint8_t> gViewCopy;
uint64_t gChecksum = 0;

// Selection frames of every item and two guide lines, as the preview draws them.
void drawWithOverlays(void* view) {
    void* scene = gsViewGetScene(view);
    uint32_t sw = 0, sh = 0, vw = 0, vh = 0;
    gsSceneGetSize(scene, &sw, &sh);
    const float scale = gsViewGetPreviewScale(view);
    gsViewDrawScene(view, static_cast<uint32_t>(sw * scale), static_cast<uint32_t>(sh * scale));
    gsViewGetSize(view, &vw, &vh);
    gsContextSetViewport(vw, vh);
    if (gsContextBindShader("rgba")) {
        gsTextureBindShaderResource(gScene->frameTexture, 0);
        for (int k = 0; k < kItems; ++k) {
            const float w = kW * scale, h = kH * scale, r = kRotation[k];
            const float c = std::cos(r), s = std::sin(r);
            const float edges[4][4] = {{0, -h / 2, w, 2}, {0, h / 2, w, 2}, {-w / 2, 0, 2, h}, {w / 2, 0, 2, h}};
            for (const auto& e : edges) {
                gsContextDrawRect(e[0] * c - e[1] * s, e[0] * s + e[1] * c, e[2], e[3], r, static_cast<float>(vw),
                                  static_cast<float>(vh));
            }
        }
        gsContextDrawRect(0, 0, 1, static_cast<float>(vh), 0, static_cast<float>(vw), static_cast<float>(vh));
        gsContextDrawRect(0, 0, static_cast<float>(vw), 1, 0, static_cast<float>(vw), static_cast<float>(vh));
        gsTextureUnbindShaderResource(gScene->frameTexture);
        gsContextUnbindShader();
    }
    destroyGsScene(scene);
    destroyGsView(view);
}

// The plugin's work per frame: one copy of the picture.
void copyFrame(void*, void* frame) {
    const auto* f = static_cast<const QuelmTextureFrame*>(frame);
    gViewCopy.resize(static_cast<size_t>(f->stride) * f->height);
    std::memcpy(gViewCopy.data(), f->pixels, gViewCopy.size());
    gChecksum += gViewCopy[gViewCopy.size() / 2];
}

void onNv12(const uint8_t* y, int32_t, const uint8_t* uv, int32_t, uint32_t w, uint32_t h, int64_t) {
    gChecksum += y[static_cast<size_t>(w) * h / 2] + uv[0];
}

Figure previewFps(Scene& s, const std::vector<std::vector<uint8_t>>& inputs, int frames) {
    void* view = createGsView(kW, kH, reinterpret_cast<void*>(&copyFrame), nullptr);
    gsViewSetPreviewPadding(view, 0);
    gsViewSetBackground(view, 0.196f, 0.196f, 0.196f, 1);
    gsViewPresent(view);
    gsViewAttach(view);
    gsViewSetScene(view, s.scene);
    gsViewSetDrawFunction(reinterpret_cast<void*>(&drawWithOverlays));
    auto pass = [&](int f) {
        setFrames(s, inputs, f, frames);
        gsDeviceEnter();
        gsDeviceHandleFilter();
        gsDeviceOutputFrame(0, 1);
        gsDeviceDrawDisplay();
        gsDeviceLeave();
    };
    for (int f = 0; f < 5; ++f) pass(f);
    const auto t0 = Clock::now();
    const double c0 = cpuSeconds(), m0 = threadCpuSeconds();
    for (int f = 0; f < frames; ++f) pass(f);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = cpuSeconds() - c0, caller = threadCpuSeconds() - m0;
    gsViewSetDrawFunction(nullptr);
    gsViewDetach(view);
    destroyGsView(view);
    return {frames / seconds, cpu * 1000 / frames, caller * 1000 / frames};
}

Figure exportFps(Scene& s, const std::vector<std::vector<uint8_t>>& inputs, int frames) {
    void* raw = createGsOutputRaw(s.scene, 1920, 1080);
    gsOutputRawStart(raw, reinterpret_cast<void*>(&onNv12));
    auto pass = [&](int f) {
        setFrames(s, inputs, f, frames);
        gsDeviceHandleFilter();
        gsDeviceOutputFrame(static_cast<uint64_t>(f) * 33333, 1);
    };
    for (int f = 0; f < 3; ++f) pass(f);
    const auto t0 = Clock::now();
    const double c0 = cpuSeconds(), m0 = threadCpuSeconds();
    for (int f = 0; f < frames; ++f) pass(f);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = cpuSeconds() - c0, caller = threadCpuSeconds() - m0;
    gsOutputRawStop(raw);
    destroyGsOutputRaw(raw);
    return {frames / seconds, cpu * 1000 / frames, caller * 1000 / frames};
}

// The same composition with ffmpeg's CPU filters: each input cropped, scaled back, adjusted
// (eq), turned (rotate) and laid over a black canvas (overlay); inputs 2 and 3 cross-fade
// (xfade) for the whole run. Output is discarded.
Figure ffmpegFps(const std::vector<fs::path>& inputs, int loops) {
    const int frames = kInputFrames * loops;
    const double seconds = frames / 30.0;
    std::ostringstream cmd;
    cmd << "ffmpeg -hide_banner -loglevel error -nostats -y";
    for (const auto& p : inputs) {
        cmd << " -f rawvideo -pix_fmt yuv420p -s 1280x720 -r 30 -stream_loop " << loops - 1 << " -i '" << p.string()
            << "'";
    }
    std::ostringstream g;
    g << "color=black:s=1280x720:r=30:d=" << seconds << "[bg];";
    for (int k = 0; k < kItems; ++k) {
        g << "[" << k << ":v]crop=1120:630:80:45,scale=1280:720,eq=contrast=" << 1 + kContrast
          << ":brightness=" << kBrightness << ":saturation=" << 1 + kSaturation;
        if (kRotation[k] != 0) g << ",format=yuva420p,rotate=" << kRotation[k] << ":c=none";
        g << "[v" << k << "];";
    }
    g << "[v2][v3]xfade=transition=fade:duration=" << seconds - 0.1 << ":offset=0.05[t];";
    g << "[bg][v0]overlay=shortest=1[o0];[o0][v1]overlay=shortest=1[o1];[o1][t]overlay=shortest=1,format=yuv420p";
    cmd << " -filter_complex \"" << g.str() << "\" -frames:v " << frames << " -f null - 2>&1";
    auto childCpu = [] {
        rusage u{};
        getrusage(RUSAGE_CHILDREN, &u);
        return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    const double c0 = childCpu();
    const auto t0 = Clock::now();
    FILE* pipe = popen(cmd.str().c_str(), "r");
    if (!pipe) return {0, 0};
    char line[512];
    std::string output;
    while (fgets(line, sizeof line, pipe)) output += line;
    const int rc = pclose(pipe);
    const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    if (rc != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", output.c_str());
        return {0, 0};
    }
    return {frames / elapsed, (childCpu() - c0) * 1000 / frames};
}

} // namespace

int main(int argc, char** argv) {
    const int previewFrames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 240;
    const int exportFrames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 120;
    const bool ffmpeg = haveFfmpeg();

    char tmpl[] = "/tmp/bench_engine_XXXXXX";
    if (!mkdtemp(tmpl)) return 0;
    const fs::path dir = tmpl;
    const std::vector<fs::path> paths = makeInputs(dir, ffmpeg);
    std::vector<std::vector<uint8_t>> inputs;
    for (const auto& p : paths) {
        const std::string bytes = readFile(p);
        inputs.emplace_back(bytes.begin(), bytes.end());
        inputs.back().resize(kFrameBytes * kInputFrames);
    }

    if (!createGsDevice()) {
        std::printf("engine: no GL device\n");
        fs::remove_all(dir);
        return 0;
    }
    gsDeviceInitThreadContext();
    const std::string vertex = readFile(exeDir() / "assets/hlsl/tex.v.hlsl");
    for (const char* name : {"i420_bt709", "over_cross"}) {
        const std::string pixel = readFile(exeDir() / "assets/hlsl" / (std::string(name) + ".p.hlsl"));
        gsDeviceAddShader(name, vertex.c_str(), pixel.c_str());
    }
    Scene scene = buildScene();
    gScene = &scene;

    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    std::printf("cpu cores: %ld\n", cores);
    std::printf("load average: %.1f\n", loadAverage());
    constexpr int kRuns = 3;
    std::vector<double> previewRate, previewCpu, previewCaller, ffmpegRate, ffmpegCpu;
    for (int run = 1; run <= kRuns; ++run) {
        const Figure p = previewFps(scene, inputs, previewFrames);
        previewRate.push_back(p.fps);
        previewCpu.push_back(p.cpuMsPerFrame);
        previewCaller.push_back(p.callerMsPerFrame);
        std::printf("run %d engine preview 1280x720 view with read-back: %.1f fps, %.1f ms processor time per frame, "
                    "load %.1f\n",
                    run, p.fps, p.cpuMsPerFrame, loadAverage());
        if (!ffmpeg) continue;
        const Figure f = ffmpegFps(paths, 4);
        if (f.fps <= 0) continue;
        ffmpegRate.push_back(f.fps);
        ffmpegCpu.push_back(f.cpuMsPerFrame);
        std::printf("run %d ffmpeg CPU filters 1280x720: %.1f fps, %.1f ms processor time per frame, load %.1f\n", run,
                    f.fps, f.cpuMsPerFrame, loadAverage());
    }
    const double preview = median(previewRate), previewMs = median(previewCpu);
    std::printf("engine preview 1280x720 view with read-back (median): %.1f fps\n", preview);
    std::printf("engine preview processor time (median): %.1f ms per frame\n", previewMs);
    std::printf("engine preview calling thread processor time (median): %.1f ms per frame\n", median(previewCaller));
    const Figure e = exportFps(scene, inputs, exportFrames);
    const double exported = e.fps;
    std::printf("engine raw NV12 output 1920x1080: %.1f fps\n", exported);
    std::printf("engine raw NV12 processor time: %.1f ms per frame\n", e.cpuMsPerFrame);
    std::printf("engine raw NV12 calling thread processor time: %.1f ms per frame\n", e.callerMsPerFrame);
    double share = 0;
    if (!ffmpegRate.empty()) {
        const double cpu = median(ffmpegRate), ffmpegMs = median(ffmpegCpu);
        share = ffmpegMs > 0 ? previewMs / ffmpegMs : 0;
        std::printf("ffmpeg CPU filters 1280x720 (median): %.1f fps\n", cpu);
        std::printf("ffmpeg processor time (median): %.1f ms per frame\n", ffmpegMs);
        std::printf("ratio engine preview / ffmpeg frame rate: %.2f\n", preview / cpu);
        std::printf("ratio engine NV12 1080p / ffmpeg 720p frame rate: %.2f\n", exported / cpu);
    } else {
        std::printf("ffmpeg CPU filters: %s\n", ffmpeg ? "failed" : "ffmpeg not found");
    }
    std::printf("checksum: %llu\n", static_cast<unsigned long long>(gChecksum));
    std::printf("load average: %.1f, cpu cores: %ld\n", loadAverage(), cores);
    std::printf("target: preview frame rate on %ld cores = %.1f fps >= 60 fps: %s\n", cores, preview,
                preview >= 60 ? "met" : "not met");
    std::printf("target: engine / ffmpeg processor time per frame = %.2f <= 0.33: %s\n", share,
                share > 0 && share <= 1.0 / 3 ? "met" : "not met");

    releaseScene(scene);
    gsDeviceUninitThreadContext();
    fs::remove_all(dir);
    return 0;
}
