// Engine benchmark on a 1280x720 canvas of four I420 items with crop and non-neutral adjustments
// (contrast, brightness, saturation), two of them the sides of an active cross transition.
// 1. The visible scene: the transition fills the canvas at the bottom, and the two other items,
//    at half size, turned, one of them translucent, lie over its upper left and lower right, so
//    that every item shows; the read-back picture is checked for it (each item's pictures
//    replaced by black change the picture where the item is placed). The same composition is
//    done by the `ffmpeg` program with its CPU filters (crop, scale, eq, xfade, rotate, overlay)
//    on the same input frames; the two pictures of one frame are compared (PSNR).
//    The engine's preview (a 1280x720 view with selection frames and read-back) and ffmpeg run
//    in turn three times.
// 2. The hidden scene: the same items at full size with the transition on top, opaque and
//    covering the canvas, so that the two other items never show, against the transition alone:
//    hidden items should cost nothing.
// 3. The visible scene through the raw NV12 output at 1920x1080.
// Prints each run and the medians (frames per second and processor time per frame), the load and
// the processor count, one figure per line, and as the last line the targets; never fails.
//
// Usage: bench_engine [preview frames] [export frames]
#include "quelm_engine/quelm_engine.h"
#include "quelm_plugin/quelm_texture_frame.h"

#include "bench_figures.h"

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
double cpuSeconds() { return bench::processCpuMs() / 1e3; }

// Processor time of the calling thread alone: the part of a frame that does not run in parallel.
double threadCpuSeconds() { return bench::threadCpuMs() / 1e3; }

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

std::string loadText() { return bench::loadText(); }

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

// How the items lie: the visible scene, or the hidden one with the transition on top.
enum class Layout { visible, hidden, transitionAlone };

// Where item k lies in the visible scene (canvas point of its centre, size, rotation); items 2
// and 3 are the transition's sides, which fills the canvas.
struct Placed {
    float x, y, w, h, rotation;
};
constexpr Placed kVisiblePlace[2] = {{-320, -170, 560, 315, 0.10f}, {320, 170, 560, 315, -0.05f}};
constexpr float kHiddenRotation[2] = {0.10f, -0.05f};
constexpr float kContrast = 0.2f, kBrightness = 0.05f, kSaturation = 0.3f;
constexpr float kTranslucent = 0.3f; // item 1's transparency

struct Scene {
    Layout layout = Layout::visible;
    void* scene = nullptr;
    std::array<void*, kItems> items{};
    std::array<void*, kItems> constants{};
    void* leftFilter = nullptr;
    void* rightFilter = nullptr;
    void* transition = nullptr;
    void* transitionConstants = nullptr;
    void* frameTexture = nullptr;
};

Placed placeOf(const Scene& s, int k) {
    if (k >= 2) return {0, 0, kW, kH, 0};
    if (s.layout == Layout::visible) return kVisiblePlace[k];
    return {0, 0, kW, kH, kHiddenRotation[k]};
}

Scene buildScene(Layout layout) {
    Scene s;
    s.layout = layout;
    s.scene = createGsScene(kW, kH);
    for (int k = 0; k < kItems; ++k) {
        const Placed at = placeOf(s, k);
        void* item = createGsItem(at.w, at.h);
        gsItemSetPos(item, at.x, at.y);
        gsItemSetRotation(item, at.rotation);
        gsItemSetShader(item, "i420_bt709");
        gsItemSetZValue(item, layout == Layout::visible ? k + 1 : k);
        gsItemSetCropSize(item, 1120, 630);
        // Origin, crop, transparency, then contrast, brightness, highlight, hue, temperature and
        // saturation: those the ffmpeg graph mirrors.
        const float block[14] = {kW, kH, 80, 45, 1120, 630, k == 1 ? kTranslucent : 0.0f, kContrast, kBrightness,
                                 0, 0, 0, kSaturation, 0};
        s.constants[k] = createGsConstantBuffer(64);
        gsConstantBufferUpdate(s.constants[k], block, sizeof block);
        gsItemSetConstantBuffer(item, s.constants[k]);
        if (k >= 2 || layout != Layout::transitionAlone) gsSceneAddItem(s.scene, item);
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
    gsItemSetZValue(s.transition, layout == Layout::visible ? 0 : 2);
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
    gsFilterDetach(s.leftFilter);
    gsFilterDetach(s.rightFilter);
    destroyGsFilter(s.leftFilter);
    destroyGsFilter(s.rightFilter);
    for (void* i : s.items) destroyGsItem(i);
    for (void* c : s.constants) destroyGsConstantBuffer(c);
    destroyGsItem(s.transition);
    destroyGsConstantBuffer(s.transitionConstants);
    destroyGsTexture(s.frameTexture);
    destroyGsScene(s.scene);
}

// The cross-fade's progress at frame f of a run of `total` frames, as ffmpeg's xfade below has
// it: from 0.05 s on over the run less 0.1 s.
float progressAt(int frame, int total) {
    const double seconds = total / 30.0;
    return static_cast<float>(std::clamp((frame / 30.0 - 0.05) / (seconds - 0.1), 0.0, 1.0));
}

// New decoded frames for every item, as playback hands them over: three plane textures each.
// `blackItem` (if not -1) gets a black picture instead of its own.
void setFrames(Scene& s, const std::vector<std::vector<uint8_t>>& inputs, int frame, int total, int blackItem = -1) {
    static std::vector<uint8_t> black;
    if (black.empty()) {
        black.assign(kFrameBytes, 128);
        std::memset(black.data(), 16, kW * kH);
    }
    for (int k = 0; k < kItems; ++k) {
        // Items left out of the scene get no pictures: converting them would cost for nothing.
        if (k < 2 && s.layout == Layout::transitionAlone) continue;
        const uint8_t* f = k == blackItem ? black.data()
                                          : &inputs[static_cast<size_t>(k)][kFrameBytes * static_cast<size_t>(frame % kInputFrames)];
        void* y = createGsTexture(f, kW, QUELM_FORMAT_R8, kW, kH);
        void* u = createGsTexture(f + kW * kH, kW / 2, QUELM_FORMAT_R8, kW / 2, kH / 2);
        void* v = createGsTexture(f + kW * kH * 5 / 4, kW / 2, QUELM_FORMAT_R8, kW / 2, kH / 2);
        void* slots[4] = {y, u, v, nullptr};
        gsItemSetTexture(s.items[static_cast<size_t>(k)], slots);
        destroyGsTexture(y);
        destroyGsTexture(u);
        destroyGsTexture(v);
    }
    const float block[2] = {progressAt(frame, total), 16.0f / 9.0f};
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
            const Placed at = placeOf(*gScene, k);
            const float w = at.w * scale, h = at.h * scale, r = at.rotation;
            const float c = std::cos(r), s = std::sin(r), cx = at.x * scale, cy = at.y * scale;
            const float edges[4][4] = {{0, -h / 2, w, 2}, {0, h / 2, w, 2}, {-w / 2, 0, 2, h}, {w / 2, 0, 2, h}};
            for (const auto& e : edges) {
                gsContextDrawRect(cx + e[0] * c - e[1] * s, cy + e[0] * s + e[1] * c, e[2], e[3], r,
                                  static_cast<float>(vw), static_cast<float>(vh));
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

struct Preview {
    void* view = nullptr;
    explicit Preview(Scene& s, bool overlays = true) {
        gScene = &s;
        view = createGsView(kW, kH, reinterpret_cast<void*>(&copyFrame), nullptr);
        gsViewSetPreviewPadding(view, 0);
        gsViewSetBackground(view, 0.196f, 0.196f, 0.196f, 1);
        gsViewPresent(view);
        gsViewAttach(view);
        gsViewSetScene(view, s.scene);
        gsViewSetDrawFunction(overlays ? reinterpret_cast<void*>(&drawWithOverlays) : nullptr);
    }
    ~Preview() {
        gsViewSetDrawFunction(nullptr);
        gsViewDetach(view);
        destroyGsView(view);
    }
    static void pass() {
        gsDeviceEnter();
        gsDeviceHandleFilter();
        gsDeviceOutputFrame(0, 1);
        gsDeviceDrawDisplay();
        gsDeviceLeave();
    }
};

Figure previewFps(Scene& s, const std::vector<std::vector<uint8_t>>& inputs, int frames) {
    Preview preview(s);
    auto pass = [&](int f) {
        setFrames(s, inputs, f, frames);
        Preview::pass();
    };
    for (int f = 0; f < 5; ++f) pass(f);
    const auto t0 = Clock::now();
    const double c0 = cpuSeconds(), m0 = threadCpuSeconds();
    for (int f = 0; f < frames; ++f) pass(f);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = cpuSeconds() - c0, caller = threadCpuSeconds() - m0;
    return {frames / seconds, cpu * 1000 / frames, caller * 1000 / frames};
}

// The scene's picture (no selection frames) at frame `frame` of a run of `total`, blue first.
std::vector<uint8_t> enginePicture(Scene& s, const std::vector<std::vector<uint8_t>>& inputs, int frame, int total,
                                   int blackItem = -1) {
    Preview preview(s, false);
    setFrames(s, inputs, frame, total, blackItem);
    Preview::pass();
    std::vector<uint8_t> bgra(gViewCopy.size());
    for (size_t i = 0; i + 3 < gViewCopy.size(); i += 4) {
        bgra[i] = gViewCopy[i + 2], bgra[i + 1] = gViewCopy[i + 1], bgra[i + 2] = gViewCopy[i], bgra[i + 3] = 255;
    }
    return bgra;
}

// Whether each item shows where it is placed: the share of the pixels of its place (the middle
// half of its box, away from its neighbours' edges) that change by more than 8 when its pictures
// are black.
std::array<double, kItems> visibleShares(Scene& s, const std::vector<std::vector<uint8_t>>& inputs, int frame,
                                          int total) {
    const std::vector<uint8_t> full = enginePicture(s, inputs, frame, total);
    std::array<double, kItems> shares{};
    for (int k = 0; k < kItems; ++k) {
        const std::vector<uint8_t> without = enginePicture(s, inputs, frame, total, k);
        const Placed at = placeOf(s, k);
        const int x0 = static_cast<int>(kW / 2 + at.x - at.w / 4), x1 = static_cast<int>(kW / 2 + at.x + at.w / 4);
        const int y0 = static_cast<int>(kH / 2 + at.y - at.h / 4), y1 = static_cast<int>(kH / 2 + at.y + at.h / 4);
        size_t changed = 0, all = 0;
        for (int y = std::max(0, y0); y < std::min<int>(kH, y1); ++y)
            for (int x = std::max(0, x0); x < std::min<int>(kW, x1); ++x) {
                const size_t i = (static_cast<size_t>(y) * kW + static_cast<size_t>(x)) * 4;
                if (full.size() < i + 4 || without.size() < i + 4) continue;
                ++all;
                for (int c = 0; c < 3; ++c)
                    if (std::abs(int(full[i + c]) - int(without[i + c])) > 8) {
                        ++changed;
                        break;
                    }
            }
        shares[static_cast<size_t>(k)] = all ? double(changed) / double(all) : 0;
    }
    return shares;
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

// The visible scene with ffmpeg's CPU filters: each input cropped, scaled to its place, adjusted
// (eq: the engine adjusts in colour, so its contrast also scales the chroma), inputs 2 and 3
// cross-faded (xfade) over the canvas, inputs 0 and 1 turned (rotate, corners transparent) and
// laid over it at their places (overlay), input 1 at the engine's opacity. `frames` frames; the
// output is discarded, or with `picture` frame `pictureFrame` is written there as blue-first
// pixels.
std::string ffmpegCommand(const std::vector<fs::path>& inputs, int loops, int frames, const fs::path* picture,
                          int pictureFrame = 0) {
    const double seconds = frames / 30.0;
    std::ostringstream cmd;
    cmd << "ffmpeg -hide_banner -loglevel error -nostats -y";
    for (const auto& p : inputs) {
        cmd << " -f rawvideo -pix_fmt yuv420p -s 1280x720 -r 30 -stream_loop " << loops - 1 << " -i '" << p.string()
            << "'";
    }
    const auto eq = [](std::ostringstream& g) {
        // Colour contrast about the middle grey, in limited-range luma steps; brightness adds
        // half its value times the gain; saturation scales the chroma after the contrast did.
        const double gain = 1 + kContrast;
        g << "eq=contrast=" << gain << ":brightness=" << kBrightness * 0.5 * gain * 219.0 / 255.0
          << ":saturation=" << gain * (1 + kSaturation);
    };
    std::ostringstream g;
    for (int k = 2; k < kItems; ++k) {
        g << "[" << k << ":v]crop=1120:630:80:45,scale=1280:720,";
        eq(g);
        g << "[v" << k << "];";
    }
    g << "[v2][v3]xfade=transition=fade:duration=" << seconds - 0.1 << ":offset=0.05[t];";
    for (int k = 0; k < 2; ++k) {
        const Placed at = kVisiblePlace[k];
        g << "[" << k << ":v]crop=1120:630:80:45,scale=" << at.w << ":" << at.h << ",";
        eq(g);
        g << ",format=rgba";
        if (k == 1) g << ",colorchannelmixer=aa=" << 1 - kTranslucent;
        g << ",rotate=" << at.rotation << ":ow=rotw(" << at.rotation << "):oh=roth(" << at.rotation << "):c=none[v" << k
          << "];";
    }
    g << "[t][v0]overlay=x=" << kW / 2 + kVisiblePlace[0].x << "-w/2:y=" << kH / 2 + kVisiblePlace[0].y
      << "-h/2:shortest=1[o0];";
    g << "[o0][v1]overlay=x=" << kW / 2 + kVisiblePlace[1].x << "-w/2:y=" << kH / 2 + kVisiblePlace[1].y
      << "-h/2:shortest=1,format=yuv420p";
    if (picture) {
        g << ",select=eq(n\\," << pictureFrame << "),scale=in_color_matrix=bt709:in_range=limited:out_range=full,format=bgra";
        cmd << " -filter_complex \"" << g.str() << "\" -frames:v 1 -f rawvideo '" << picture->string() << "' 2>&1";
    } else {
        cmd << " -filter_complex \"" << g.str() << "\" -frames:v " << frames << " -f null - 2>&1";
    }
    return cmd.str();
}

Figure ffmpegFps(const std::vector<fs::path>& inputs, int loops) {
    const int frames = kInputFrames * loops;
    const double c0 = bench::childrenCpuMs();
    const auto t0 = Clock::now();
    FILE* pipe = popen(ffmpegCommand(inputs, loops, frames, nullptr).c_str(), "r");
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
    return {frames / elapsed, (bench::childrenCpuMs() - c0) / frames};
}

// ffmpeg's picture of frame `frame` (0 on) of a run of `total` frames, as blue-first pixels.
std::vector<uint8_t> ffmpegPicture(const std::vector<fs::path>& inputs, const fs::path& dir, int frame, int total) {
    const fs::path out = dir / "ffmpeg_picture.bgra";
    const int loops = total / kInputFrames + 1;
    if (std::system(ffmpegCommand(inputs, loops, total, &out, frame).c_str()) != 0) return {};
    const std::string bytes = readFile(out);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// PSNR over the three colour channels of two blue-first pictures of the canvas's size.
double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    const size_t n = static_cast<size_t>(kW) * kH * 4;
    if (a.size() < n || b.size() < n) return 0;
    double sum = 0;
    for (size_t i = 0; i < n; i += 4)
        for (int c = 0; c < 3; ++c) {
            const double d = double(a[i + c]) - double(b[i + c]);
            sum += d * d;
        }
    const double mse = sum / (double(kW) * kH * 3);
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
}

} // namespace

int main(int argc, char** argv) {
    const int previewFrames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 240;
    const int exportFrames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 120;
    const bool ffmpeg = haveFfmpeg();
    const long cores = bench::coreCount();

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
        std::printf("target: engine preview: not measured: not met\n");
        fs::remove_all(dir);
        return 0;
    }
    gsDeviceInitThreadContext();
    const std::string vertex = readFile(exeDir() / "assets/hlsl/tex.v.hlsl");
    for (const char* name : {"i420_bt709", "over_cross"}) {
        const std::string pixel = readFile(exeDir() / "assets/hlsl" / (std::string(name) + ".p.hlsl"));
        gsDeviceAddShader(name, vertex.c_str(), pixel.c_str());
    }
    std::printf("cpu cores: %ld\n", cores);
    std::printf("load average: %s\n", loadText().c_str());

    // 1. The visible scene: every item shows, and ffmpeg makes the same picture.
    Scene scene = buildScene(Layout::visible);
    // A frame half-way through the cross-fade, so that both of its sides show.
    const int checkFrame = kInputFrames * 2 + 7, checkTotal = 2 * checkFrame;
    const std::array<double, kItems> shares = visibleShares(scene, inputs, checkFrame, checkTotal);
    bool allVisible = true;
    for (int k = 0; k < kItems; ++k) {
        std::printf("visible scene, item %d%s: %.0f %% of its place changes with its picture\n", k,
                    k >= 2 ? " (a side of the transition)" : "", shares[static_cast<size_t>(k)] * 100);
        allVisible = allVisible && shares[static_cast<size_t>(k)] >= 0.25;
    }
    double pictureDb = 0;
    if (ffmpeg) {
        const std::vector<uint8_t> theirs = ffmpegPicture(paths, dir, checkFrame, checkTotal);
        const std::vector<uint8_t> ours = enginePicture(scene, inputs, checkFrame, checkTotal);
        pictureDb = psnr(ours, theirs);
        std::printf("visible scene, engine against ffmpeg picture of frame %d: PSNR %.2f dB\n", checkFrame, pictureDb);
    }

    constexpr int kRuns = 3;
    std::vector<double> previewRate, previewCpu, previewCaller, ffmpegRate, ffmpegCpu, shares2;
    for (int run = 1; run <= kRuns; ++run) {
        const Figure p = previewFps(scene, inputs, previewFrames);
        previewRate.push_back(p.fps);
        previewCpu.push_back(p.cpuMsPerFrame);
        previewCaller.push_back(p.callerMsPerFrame);
        std::printf("run %d engine preview 1280x720 view with read-back: %.1f fps, %.1f ms processor time per frame, "
                    "load %s\n",
                    run, p.fps, p.cpuMsPerFrame, loadText().c_str());
        if (!ffmpeg) continue;
        const Figure f = ffmpegFps(paths, 4);
        if (f.fps <= 0) continue;
        ffmpegRate.push_back(f.fps);
        ffmpegCpu.push_back(f.cpuMsPerFrame);
        shares2.push_back(f.cpuMsPerFrame > 0 ? p.cpuMsPerFrame / f.cpuMsPerFrame : 0);
        std::printf("run %d ffmpeg CPU filters 1280x720: %.1f fps, %.1f ms processor time per frame, engine / ffmpeg "
                    "processor time %.2f, load %s\n",
                    run, f.fps, f.cpuMsPerFrame, shares2.back(), loadText().c_str());
    }
    const double preview = median(previewRate), previewMs = median(previewCpu);
    std::printf("engine preview 1280x720 view with read-back (median): %.1f fps\n", preview);
    std::printf("engine preview processor time (median): %.1f ms per frame\n", previewMs);
    std::printf("engine preview calling thread processor time (median): %.1f ms per frame\n", median(previewCaller));

    // 2. The hidden scene against the transition alone, alternating.
    Scene hidden = buildScene(Layout::hidden);
    Scene alone = buildScene(Layout::transitionAlone);
    std::vector<double> hiddenCpu, aloneCpu;
    for (int run = 1; run <= kRuns; ++run) {
        const Figure h = previewFps(hidden, inputs, previewFrames / 2);
        const Figure a = previewFps(alone, inputs, previewFrames / 2);
        hiddenCpu.push_back(h.cpuMsPerFrame);
        aloneCpu.push_back(a.cpuMsPerFrame);
        std::printf("run %d hidden scene: %.1f fps, %.1f ms processor time per frame; the transition alone: %.1f fps, "
                    "%.1f ms; load %s\n",
                    run, h.fps, h.cpuMsPerFrame, a.fps, a.cpuMsPerFrame, loadText().c_str());
    }
    releaseScene(alone);
    releaseScene(hidden);
    const double hiddenShare = median(aloneCpu) > 0 ? median(hiddenCpu) / median(aloneCpu) : 0;
    std::printf("hidden scene / transition alone processor time (median): %.1f / %.1f ms = %.2f\n", median(hiddenCpu),
                median(aloneCpu), hiddenShare);

    // 3. The visible scene through the raw output.
    const Figure e = exportFps(scene, inputs, exportFrames);
    const double exported = e.fps;
    std::printf("engine raw NV12 output 1920x1080: %.1f fps\n", exported);
    std::printf("engine raw NV12 processor time: %.1f ms per frame\n", e.cpuMsPerFrame);
    std::printf("engine raw NV12 calling thread processor time: %.1f ms per frame\n", e.callerMsPerFrame);
    double share = 0, worstShare = 0;
    if (!ffmpegRate.empty()) {
        const double cpu = median(ffmpegRate), ffmpegMs = median(ffmpegCpu);
        share = ffmpegMs > 0 ? previewMs / ffmpegMs : 0;
        worstShare = *std::max_element(shares2.begin(), shares2.end());
        std::printf("ffmpeg CPU filters 1280x720 (median): %.1f fps\n", cpu);
        std::printf("ffmpeg processor time (median): %.1f ms per frame\n", ffmpegMs);
        std::printf("ratio engine preview / ffmpeg frame rate: %.2f\n", preview / cpu);
        std::printf("ratio engine NV12 1080p / ffmpeg 720p frame rate: %.2f\n", exported / cpu);
    } else {
        std::printf("ffmpeg CPU filters: %s\n", ffmpeg ? "failed" : "ffmpeg not found");
    }
    std::printf("checksum: %llu\n", static_cast<unsigned long long>(gChecksum));
    std::printf("load average: %s, cpu cores: %ld\n", loadText().c_str(), cores);
    const bool rateMet = preview >= 60, shareMet = worstShare > 0 && worstShare <= 1.0 / 3,
               hiddenMet = hiddenShare > 0 && hiddenShare <= 1.1;
    std::printf("target: preview frame rate on %ld cores = %.1f fps >= 60 fps: %s\n", cores, preview,
                bench::verdict(rateMet));
    std::printf("target: engine / ffmpeg processor time per frame = %.2f (worst run %.2f) <= 0.33 in every run: %s\n",
                share, worstShare, bench::verdict(shareMet));
    std::printf("target: every item visible, %s; ffmpeg's picture PSNR %.2f dB; hidden scene / transition alone "
                "%.2f <= 1.1; 60 fps and a third of ffmpeg's processor time: %s\n",
                allVisible ? "yes" : "no", pictureDb, hiddenShare,
                bench::verdict(allVisible && rateMet && shareMet && hiddenMet));

    releaseScene(scene);
    gsDeviceUninitThreadContext();
    fs::remove_all(dir);
    return 0;
}
