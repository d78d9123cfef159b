// The built program, run as a new player would: in an empty game folder with
// a fresh home, no display, ended by SIGTERM.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "D3D9/D3D9Shim.h"
#include "Registry/Registry.h"
#include "EngineTestSupport.h"
#include "support/ProgramRun.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace {

using enginetest::GetKey;

// The size of the runs whose checks read only what the demo prints: the
// smallest 16:9 back buffer capture mode takes (a side under 64 pixels is
// refused, and the preferences' much larger window drawn instead).
constexpr char kSmallCaptureSize[] = "ENGINE_CAPTURE_SIZE=128x72";

// The built program, started in `folder` (see ProgramRun.h).
pid_t StartProgram(const std::string& folder, const std::string& home, const std::vector<std::string>& extra = {},
                   const std::string& output = {}, const std::string& errors = {}) {
  return programtest::StartProgram(ENGINE_PROGRAM_PATH, folder, home, extra, output, errors);
}

using programtest::WaitForExit;

// True once the process catches SIGTERM (the entry has set its close
// handlers) and runs more than one thread (the engine's pools exist). The
// handler mask comes first: a sanitizer's runtime may start a thread of its
// own before the program's entry runs.
bool WaitForEngineThreads(pid_t child, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  const std::string status = "/proc/" + std::to_string(child) + "/status";
  while (std::chrono::steady_clock::now() < end) {
    FILE* file = fopen(status.c_str(), "r");
    if (!file) return false;
    char line[256];
    int threads = 0;
    unsigned long long caught = 0;
    while (fgets(line, sizeof line, file)) {
      if (std::strncmp(line, "Threads:", 8) == 0) threads = std::atoi(line + 8);
      if (std::strncmp(line, "SigCgt:", 7) == 0) caught = std::strtoull(line + 7, nullptr, 16);
    }
    fclose(file);
    if (threads > 1 && (caught & (1ull << (SIGTERM - 1)))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

int32_t LaunchCount(const std::string& home) {
  PropertySet saved;
  const std::string path = enginetest::FindFile(home, "prefs.prop");
  if (path.empty() || !enginetest::ReadPropFile(path, saved)) return -1;
  return GetKey<int32_t>(saved, "Usage Launch Count", -1);
}

TEST(GameEngineProgram, ANewPlayerStartsRunsAndEndsOnSigtermAndASecondCopyLeavesAtOnce) {
  loctest::ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string game = scratch.MakeFolder("game");
  const std::string home = scratch.MakeFolder("home");

  for (int32_t run = 1; run <= 2; ++run) {
    const pid_t first = StartProgram(game, home);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitForEngineThreads(first, std::chrono::seconds(30)));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // a few dozen frames
    ASSERT_EQ(WaitForExit(first, std::chrono::milliseconds(0)), -1) << "the game ended by itself";

    if (run == 1) {
      // One copy per user: the second leaves at once, with 0, and says on
      // its error output which copy runs and which lock file it holds.
      const std::string errors = scratch.Path() + "second-copy.txt";
      const pid_t second = StartProgram(game, home, {}, {}, errors);
      ASSERT_GT(second, 0);
      EXPECT_EQ(WaitForExit(second, std::chrono::seconds(60)), 0);
      std::ifstream in(errors);
      const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const std::string program = std::string(ENGINE_PROGRAM_PATH).substr(std::string(ENGINE_PROGRAM_PATH).rfind('/') + 1);
      EXPECT_EQ(said, program + " is already running (process " + std::to_string(first) + ", lock file " + home +
                          program + ".lock); this copy ends.\n");  // home ends in '/'
    }

    // The entry ends on SIGTERM once the step it is in returns. Early in a run
    // that can be the sound device's probe, which under the thread sanitizer
    // on a loaded machine takes tens of seconds (every library the audio
    // layer opens is scanned by the sanitizer).
    ASSERT_EQ(kill(first, SIGTERM), 0);
    const int status = WaitForExit(first, std::chrono::seconds(120));
    if (status == -1) kill(first, SIGKILL), waitpid(first, nullptr, 0);
    EXPECT_EQ(status, 0) << "run " << run;
    EXPECT_EQ(LaunchCount(home), run);
    // Every run keeps its session log beside the preferences, named after its start.
    const std::string prefs = enginetest::FindFile(home, "prefs.prop");
    int32_t sessionLogs = 0;
    if (!prefs.empty()) {
      for (const auto& entry : std::filesystem::directory_iterator(prefs.substr(0, prefs.rfind('/')))) {
        const std::string name = entry.path().filename().string();
        if (name.size() == 25 && name.rfind("session_", 0) == 0 && name.substr(18) == ".estore") ++sessionLogs;
      }
    }
    EXPECT_GE(sessionLogs, 1) << "run " << run;
  }
}

// A PNG as 8-bit RGBA, top row first.
struct Picture {
  int mWidth = 0, mHeight = 0;
  std::vector<uint8_t> mPixels;

  bool Load(const std::string& path) {
    int channels = 0;
    stbi_uc* data = stbi_load(path.c_str(), &mWidth, &mHeight, &channels, 4);
    if (!data) return false;
    mPixels.assign(data, data + static_cast<size_t>(mWidth) * mHeight * 4);
    stbi_image_free(data);
    return true;
  }
  std::vector<int> At(int x, int y) const {
    const uint8_t* p = mPixels.data() + (static_cast<size_t>(y) * mWidth + x) * 4;
    return {p[0], p[1], p[2]};
  }
};

// The largest difference of one colour channel between two pixels.
int ChannelDistance(const std::vector<int>& a, const std::vector<int>& b) {
  int most = 0;
  for (size_t i = 0; i < 3; ++i) most = std::max(most, std::abs(a[i] - b[i]));
  return most;
}

// Runs the program in `game` in capture mode (with `home` as the player's
// home) and loads frame `frame` (320x180).
void CaptureFrame(const std::string& game, const std::string& home, const std::string& scratch, int frame,
                  Picture& picture, std::string* printed = nullptr) {
  const std::string path = scratch + "frame.png";
  const std::string output = scratch + "stdout.txt";
  const pid_t child = StartProgram(game, home,
                                   {"ENGINE_CAPTURE_FILE=" + path, "ENGINE_CAPTURE_FRAME=" + std::to_string(frame),
                                    "ENGINE_CAPTURE_SIZE=320x180"},
                                   output);
  ASSERT_GT(child, 0);
  // Late frames take minutes in a thread-sanitizer build on a busy machine.
  const int status = WaitForExit(child, std::chrono::seconds(480));
  if (status == -1) kill(child, SIGKILL), waitpid(child, nullptr, 0);
  ASSERT_EQ(status, 0);
  if (printed) {
    std::ifstream lines(output);
    printed->assign(std::istreambuf_iterator<char>(lines), std::istreambuf_iterator<char>());
  }
  ASSERT_TRUE(picture.Load(path)) << path;
  ASSERT_EQ(picture.mWidth, 320);
  ASSERT_EQ(picture.mHeight, 180);
}

// The packed demo's frames captured so far in this process, by frame number,
// with what the run printed. A frame is the same on every run (fixed step and
// seeds, a fresh home each time), so tests that check one frame share one run
// (CMakeLists.txt keeps such tests in one process).
struct DemoCapture {
  Picture mPicture;
  std::string mPrinted;
};
std::map<int, DemoCapture>& DemoCaptures() {
  static std::map<int, DemoCapture> captures;
  return captures;
}

// Runs the packed demo in capture mode and loads frame `frame` (320x180).
void CaptureDemoFrame(int frame, Picture& picture, std::string* printed = nullptr) {
  const auto kept = DemoCaptures().find(frame);
  if (kept != DemoCaptures().end()) {
    picture = kept->second.mPicture;
    if (printed) *printed = kept->second.mPrinted;
    return;
  }
  loctest::ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string home = scratch.MakeFolder("home");
  char cwd[1024];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  std::string output;
  CaptureFrame(std::string(cwd) + "/Demo", home, scratch.Path(), frame, picture, &output);
  if (::testing::Test::HasFatalFailure()) return;
  DemoCaptures()[frame] = DemoCapture{picture, output};
  if (printed) *printed = std::move(output);
}

// The packed demo in capture mode: it steps 1/30 s per frame, writes frame
// 45 (1.5 s of game time, when the boot script has set its second
// background colour) at the asked size and quits by itself with 0.
TEST(GameEngineProgram, TheDemoInCaptureModeWritesItsFrameAndQuits) {
  Picture picture;
  std::string printed;
  CaptureDemoFrame(45, picture, &printed);
  if (HasFatalFailure()) return;
  // What the boot script printed: the lamp's caption revealed in full and
  // the guard's shown; the fountain's water scrolled by its "Move U" key,
  // and the screen's texture names a camera and a 256-pixel picture.
  EXPECT_NE(printed.find("Demo captions: the lamp's \"The lamp\" shown to 1.00, the guard's \"The guard\" on\n"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("fountain water: Move U "), std::string::npos) << printed;
  // The guard's dialog, written by the dialog writer, loads in the player.
  EXPECT_NE(printed.find("Demo dialog: guard.dlog loaded\n"), std::string::npos) << printed;
  // The run's session log and its first page file.
  EXPECT_NE(printed.find("Demo session log: session_"), std::string::npos) << printed;
  EXPECT_NE(printed.find(".estore and its first page\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find(" after 10 steps; the screen shows a camera at 256 pixels"), std::string::npos) << printed;
  // The rich-text title: one page, its big letters twice the font's height
  // (a line of the font alone is 19 units high), the picture and the small
  // words beside them.
  const std::string title =
      "Demo title: \"<brass> ^glyphScale:2^The Courtyard^glyphScale:^ at dusk\" on 1 page(s), ";
  const size_t at = printed.find(title);
  ASSERT_NE(at, std::string::npos) << printed;
  float width = 0.0f, height = 0.0f;
  ASSERT_EQ(std::sscanf(printed.c_str() + at + title.size(), "%f by %f units", &width, &height), 2) << printed;
  EXPECT_GT(width, 250.0f);
  EXPECT_LT(width, 400.0f);
  EXPECT_GE(height, 34.0f);
  EXPECT_LE(height, 44.0f);
  // The guard's first line reaches the subtitles agent, the speaker's name in
  // its own colour.
  EXPECT_NE(printed.find("subtitles: \"^color:#ffc040^Guard:^color:^ Halt! Who goes there?\" on 1 page(s), revealed "
                         "by the line\n"),
            std::string::npos)
      << printed;
  // Cursor 0 circles the middle at radius 0.25 with the demo's arrow,
  // tinted (1, 0.9, 0.2), drawn over the scene after its after effects:
  // 1.5 s in, its 24-pixel square spans about columns 166-189 and rows
  // 134-157, the arrow's tip at the top left. Inside the white body the
  // tint shows whole; the dark outline left of it is darker than the floor
  // beside the arrow, where the clear texels show the scene. (The boot
  // script also locked 16:9, which resets the device.)
  EXPECT_EQ(picture.At(169, 140), (std::vector<int>{255, 230, 51}));
  EXPECT_LT(picture.At(166, 140)[0], picture.At(185, 140)[0] - 30);
  // The second background colour (0.8, 0.5, 0.1), through the courtyard's
  // levels and vignette, above the walls: orange, darkened towards the edge.
  const std::vector<int> middle = picture.At(160, 3), corner = picture.At(2, 2);
  EXPECT_GT(middle[0], middle[1]);
  EXPECT_GT(middle[1], middle[2]);
  EXPECT_LT(corner[0], middle[0]);
}

// While the boot script holds the start back, the window shows the splash
// (a dusk sky over a dark wall with a lit window), kept to 16:9, and frame
// 10 of a capture is that picture; its top row is the splash's too.
TEST(GameEnginePicture, TheDemoShowsItsSplashWhileTheStartIsHeld) {
  std::string error;
  if (!D3D9Shim::GLSLChecker::Create(&error)) GTEST_SKIP() << "no GL context: " << error;
  Picture splash;
  CaptureDemoFrame(10, splash);
  if (HasFatalFailure()) return;
  const std::vector<int> window = {242, 210, 122}, skyTop = {30, 42, 90};
  for (const auto& [x, y] : {std::pair{150, 140}, std::pair{170, 160}})
    EXPECT_LE(ChannelDistance(splash.At(x, y), window), 4) << "the lit window at " << x << ", " << y;
  for (int x : {10, 160, 300}) {
    EXPECT_LE(ChannelDistance(splash.At(x, 2), skyTop), 8) << "the sky at " << x << ", 2";
    EXPECT_LE(ChannelDistance(splash.At(x, 0), splash.At(x, 2)), 16) << "row 0 at " << x;
  }
}

// Capture mode loads every texture a frame asks for in full before that
// frame draws, so the courtyard shows its textured walls and floor in frame
// 22, the first that draws it, rather than whenever streaming got there.
TEST(GameEnginePicture, AnEarlyCapturedFrameShowsTheCourtyardsTextures) {
  std::string error;
  if (!D3D9Shim::GLSLChecker::Create(&error)) GTEST_SKIP() << "no GL context: " << error;
  Picture early;
  CaptureDemoFrame(22, early);
  if (HasFatalFailure()) return;
  const std::vector<int> black = {0, 0, 0};
  EXPECT_GT(ChannelDistance(early.At(200, 75), black), 40) << "back wall";
  EXPECT_GT(ChannelDistance(early.At(160, 145), black), 40) << "floor";  // above the subtitles' panel
}

// A picture test's GL renderer, or empty when no GL context can be made (the
// test then skips, or fails with CI=true).
std::string PictureRenderer() {
  std::string error;
  std::unique_ptr<D3D9Shim::GLSLChecker> context = D3D9Shim::GLSLChecker::Create(&error);
  if (!context) {
    const char* ci = getenv("CI");
    if (ci && std::string(ci) == "true") ADD_FAILURE() << "no GL context for the picture test: " << error;
    return std::string();
  }
  return context->Renderer();
}

bool UpdatingReferences() {
  const char* update = getenv("ENGINE_UPDATE_REFERENCE");
  return update && std::string(update) == "1";
}

// `actual` against Demo/reference/<name>.png: equal, or no channel more than
// 4 levels off in all but 0.1% of the pixels. Renderers other than the
// software rasteriser the reference was made with draw differently, so only
// it is compared. On a difference the picture, the reference and their
// difference are left in the build folder as <name>-actual.png,
// <name>-expected.png and <name>-difference.png. ENGINE_UPDATE_REFERENCE=1
// writes the reference and the renderer that drew it instead
// (scripts/reference-picture.sh).
void CompareWithReference(const Picture& actual, const std::string& name, const std::string& renderer) {
  const std::string reference = std::string(ENGINE_REFERENCE_DIR) + "/" + name + ".png";
  if (UpdatingReferences()) {
    ASSERT_TRUE(D3D9Shim::WritePng(reference, actual.mPixels.data(), actual.mWidth, actual.mHeight)) << reference;
    std::ofstream(std::string(ENGINE_REFERENCE_DIR) + "/" + name + ".renderer.txt") << renderer << "\n";
    return;
  }
  if (renderer.find("llvmpipe") == std::string::npos) {
    std::printf("The picture was drawn by \"%s\", not the software rasteriser: not compared.\n", renderer.c_str());
    return;
  }
  Picture expected;
  ASSERT_TRUE(expected.Load(reference)) << reference;
  ASSERT_EQ(expected.mWidth, actual.mWidth);
  ASSERT_EQ(expected.mHeight, actual.mHeight);
  if (expected.mPixels == actual.mPixels) return;
  int beyond = 0, most = 0;
  std::vector<uint8_t> difference(actual.mPixels.size(), 255);
  for (int y = 0; y < actual.mHeight; ++y) {
    for (int x = 0; x < actual.mWidth; ++x) {
      const int d = ChannelDistance(actual.At(x, y), expected.At(x, y));
      most = std::max(most, d);
      if (d > 4) ++beyond;
      uint8_t* out = difference.data() + (static_cast<size_t>(y) * actual.mWidth + x) * 4;
      out[0] = out[1] = out[2] = static_cast<uint8_t>(std::min(255, d * 8));
    }
  }
  const int allowed = actual.mWidth * actual.mHeight / 1000;
  EXPECT_LE(beyond, allowed) << beyond << " pixels differ by more than 4 levels (at most " << most << "); see " << name
                             << "-actual.png, " << name << "-expected.png and " << name << "-difference.png";
  if (beyond > allowed) {
    D3D9Shim::WritePng(name + "-actual.png", actual.mPixels.data(), actual.mWidth, actual.mHeight);
    D3D9Shim::WritePng(name + "-expected.png", expected.mPixels.data(), actual.mWidth, actual.mHeight);
    D3D9Shim::WritePng(name + "-difference.png", difference.data(), actual.mWidth, actual.mHeight);
  }
}

// The subtitles agent's line in a 320x180 picture of the courtyard: its dark
// panel, centred along the bottom edge (found along row 155, above the
// text, where it darkens the floor), and the pixels of its text on it: the
// line's near-white letters and the speaker's name in amber.
struct SubtitleArea {
  int mPanelLeft = 160, mPanelRight = 160;
  int mTextLeft = 320, mTextRight = -1;
  int mLinePixels = 0, mSpeakerPixels = 0;
};

SubtitleArea FindSubtitle(const Picture& picture) {
  SubtitleArea area;
  const auto dark = [&picture](int x) {
    const std::vector<int> p = picture.At(x, 155);
    return p[0] + p[1] + p[2] < 250;
  };
  if (!dark(160)) return area;
  while (area.mPanelLeft > 0 && dark(area.mPanelLeft - 1)) --area.mPanelLeft;
  while (area.mPanelRight < 319 && dark(area.mPanelRight + 1)) ++area.mPanelRight;
  for (int y = 150; y < 176; ++y) {
    for (int x = area.mPanelLeft; x <= area.mPanelRight; ++x) {
      const std::vector<int> p = picture.At(x, y);
      const bool line = std::min({p[0], p[1], p[2]}) > 170;
      const bool speaker = p[0] > 150 && p[0] > p[2] + 80 && p[1] > p[2] + 40;
      area.mLinePixels += line;
      area.mSpeakerPixels += speaker;
      if (line || speaker) {
        area.mTextLeft = std::min(area.mTextLeft, x);
        area.mTextRight = std::max(area.mTextRight, x);
      }
    }
  }
  return area;
}

// The courtyard at frame 45 (1.5 s in), drawn headless through the capture
// hook, against the stored reference (CompareWithReference). The checks of
// what the picture shows hold for any renderer.
TEST(GameEnginePicture, TheCourtyardShowsItsMeshesAsTheReferenceDoes) {
  const std::string renderer = PictureRenderer();
  if (HasFailure()) return;
  if (renderer.empty()) GTEST_SKIP() << "no GL context";

  Picture actual;
  CaptureDemoFrame(45, actual);
  if (HasFatalFailure()) return;
  if (UpdatingReferences()) {
    CompareWithReference(actual, "courtyard", renderer);
    return;
  }

  // What the picture shows, whatever draws it. The background (the second
  // of the boot script's colours, orange, darkened by the vignette) fills
  // the top; the camera looks along +Z from a little above the floor, so
  // the world's -X side is on the right.
  const std::vector<int> sky = actual.At(160, 3);
  EXPECT_GT(sky[0], sky[1] + 20) << "background at the top";
  EXPECT_GT(sky[1], sky[2] + 20) << "background at the top";
  struct Place {
    const char* mpMesh;
    int mX, mY;
  };
  // Points inside each mesh where it stands at this frame, each compared
  // with the background straight above the walls in its column. The floor's
  // lies above the subtitles' panel.
  const Place places[] = {
      {"fountain basin", 160, 100}, {"lamp's lantern", 233, 80}, {"back wall", 200, 75}, {"floor", 160, 145},
  };
  for (const Place& place : places) {
    EXPECT_GT(ChannelDistance(actual.At(place.mX, place.mY), actual.At(place.mX, 3)), 40)
        << place.mpMesh << " at " << place.mX << ", " << place.mY;
  }
  // The guard's red tunic (as dark as the orange sky above it, but red).
  const std::vector<int> tunic = actual.At(115, 62);
  EXPECT_GT(tunic[0], tunic[1] + 60) << "the guard's tunic at 115, 62";
  // The screen at the left end of the far wall (the fountain hid it when it
  // hung in the middle) shows the side camera's picture, not its own dark
  // panel: the lit floor that camera sees, and the red guard standing on it.
  // Above them the screen shows that camera's sky, the background colour,
  // as the inset does, not a black band.
  const std::vector<int> seenFloor = actual.At(75, 82), seenGuard = actual.At(85, 77), seenSky = actual.At(78, 71);
  EXPECT_GT(seenFloor[0] + seenFloor[1] + seenFloor[2], 300) << "the floor on the screen at 75, 82";
  EXPECT_GT(seenGuard[0], seenGuard[1] + 60) << "the guard on the screen at 85, 77";
  EXPECT_GT(seenSky[0], seenSky[2] + 100) << "the sky on the screen at 78, 71";
  // The cat, shown once it is seated on the guard, on the fountain's rim.
  const std::vector<int> cat = actual.At(152, 110);
  EXPECT_GT(cat[0], cat[2] + 100) << "the cat at 152, 110";
  // The top rows are the picture's: the background over the walls, no line
  // of another colour.
  for (int x : {2, 160, 317}) EXPECT_LE(ChannelDistance(actual.At(x, 0), actual.At(x, 1)), 12) << "row 0 at " << x;

  // The walker's blue trunk box (skinned to its chest bone) stands out from
  // the wall beside it.
  EXPECT_GT(ChannelDistance(actual.At(63, 82), actual.At(52, 82)), 40) << "the walker's chest at 63, 82";

  // Shadows: the sun, from beyond the far wall on the left, lights the wall
  // on the right and throws a shadow forward onto the floor in front of the
  // fountain. The shadow has its casters' shape, not the screen's 16x18
  // receiver cells: the floor just right of it on the same row is lit, and
  // so is the floor below it inside the very cell (columns 128-143, rows
  // 126-143) that it darkens.
  const auto brightness = [&actual](int x, int y) {
    const std::vector<int> p = actual.At(x, y);
    return p[0] + p[1] + p[2];
  };
  const int shadowed = brightness(148, 126);
  EXPECT_GT(brightness(270, 90), shadowed + 100) << "the sunlit wall against the shadow on the floor";
  EXPECT_GT(brightness(172, 126), shadowed + 100) << "the lit floor right of the shadow";
  EXPECT_GT(brightness(140, 138), brightness(140, 128) + 100) << "lit and shadowed floor in one receiver cell";

  // The title over the fountain: its warm white letters (1, 0.95, 0.8) across
  // the band between the guard's caption and the fountain's, where the walls
  // and the sky hold no such colour.
  int titlePixels = 0, titleLeft = 320, titleRight = -1;
  for (int y = 44; y < 60; ++y) {
    for (int x = 90; x < 230; ++x) {
      const std::vector<int> p = actual.At(x, y);
      if (p[0] <= 230 || p[1] <= 190 || p[2] <= 130) continue;
      ++titlePixels;
      titleLeft = std::min(titleLeft, x);
      titleRight = std::max(titleRight, x);
    }
  }
  EXPECT_GT(titlePixels, 40) << "the title's letters";
  EXPECT_GT(titleRight - titleLeft, 80) << "the title's width";
  // By frame 45 the guard's first line is revealed whole on the subtitles'
  // panel: its letters reach the panel's right end, less the panel's margin.
  const SubtitleArea subtitle = FindSubtitle(actual);
  EXPECT_GT(subtitle.mPanelRight - subtitle.mPanelLeft, 60) << "the subtitles' panel";
  EXPECT_GT(subtitle.mLinePixels, 10) << "the line's letters";
  EXPECT_GT(subtitle.mSpeakerPixels, 10) << "the speaker's name";
  EXPECT_GE(subtitle.mTextRight, subtitle.mPanelRight - 20) << "the whole line";

  CompareWithReference(actual, "courtyard", renderer);
}

// The fountain's spray in frame 60 (2 s in): the water drops its emitter
// spawns into a bucket, pulled down by the fountain's force and killed at
// the basin, drawn as light blue quads around the fountain's top (their
// colour from the water's property texture, sampled by the vertex program),
// where the stone, the walls and the sky hold no such colour (the caption
// above stays out of the band counted). Compared with its own reference as
// the courtyard is.
TEST(GameEnginePicture, TheFountainSpraysWaterAsTheReferenceDoes) {
  const std::string renderer = PictureRenderer();
  if (HasFailure()) return;
  if (renderer.empty()) GTEST_SKIP() << "no GL context";

  Picture actual;
  CaptureDemoFrame(60, actual);
  if (HasFatalFailure()) return;
  if (UpdatingReferences()) {
    CompareWithReference(actual, "fountain", renderer);
    return;
  }
  int drops = 0, left = 320, right = -1;
  for (int y = 72; y < 100; ++y) {
    for (int x = 120; x < 200; ++x) {
      const std::vector<int> p = actual.At(x, y);
      if (p[2] <= 200 || p[2] < p[0] + 40) continue;
      ++drops;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  EXPECT_GT(drops, 15) << "the spray's drops around the fountain's top";
  EXPECT_GT(right - left, 15) << "the spray's width";
  // The background beside the fountain, at the same height, holds none.
  int background = 0;
  for (int y = 72; y < 100; ++y)
    for (int x = 20; x < 60; ++x) {
      const std::vector<int> p = actual.At(x, y);
      background += p[2] > 200 && p[2] >= p[0] + 40;
    }
  EXPECT_LT(background, drops / 4) << "the walls beside the fountain";
  CompareWithReference(actual, "fountain", renderer);
}

// The guard's walk to the gate in frame 620 (about 20.7 s in): the picture
// is the navigation camera's, which stands at the courtyard's left and turns
// to follow the guard; the guard's red tunic is in the picture, behind the
// fountain, and near the middle across, where the camera keeps it (it turns
// once the guard leaves the middle fifth). Compared with its own reference as
// the courtyard is.
TEST(GameEnginePicture, TheNavigationCameraFollowsTheGuardToTheGateAsTheReferenceDoes) {
  const std::string renderer = PictureRenderer();
  if (HasFailure()) return;
  if (renderer.empty()) GTEST_SKIP() << "no GL context";

  Picture actual;
  CaptureDemoFrame(620, actual);
  if (HasFatalFailure()) return;
  if (!UpdatingReferences()) {
    // The tunic's pixels: how many, and their mean column (a stray red
    // pixel of a caption's edge moves it little).
    int tunic = 0;
    long columns = 0;
    for (int y = 60; y < 130; ++y) {
      for (int x = 60; x < 260; ++x) {
        const std::vector<int> p = actual.At(x, y);
        if (p[0] <= p[1] + 60 || p[0] <= p[2] + 60) continue;
        ++tunic;
        columns += x;
      }
    }
    ASSERT_GT(tunic, 100) << "the guard's tunic";
    const long middle = columns / tunic;
    EXPECT_GT(middle, 96) << "the guard near the middle";
    EXPECT_LT(middle, 224) << "the guard near the middle";
  }
  CompareWithReference(actual, "walk", renderer);
}

// The guard's first line in frame 30 (1 s in), part way through: its
// subtitle on the courtyard's subtitles agent, the speaker's name in amber,
// then the line revealed letter by letter by its controller. The panel holds
// the whole line's room, and the revealed letters end well short of its
// right end. Compared with its own reference as the courtyard is.
TEST(GameEnginePicture, TheGuardsLineShowsLetterByLetterAsTheReferenceDoes) {
  const std::string renderer = PictureRenderer();
  if (HasFailure()) return;
  if (renderer.empty()) GTEST_SKIP() << "no GL context";

  Picture actual;
  CaptureDemoFrame(30, actual);
  if (HasFatalFailure()) return;
  if (!UpdatingReferences()) {
    const SubtitleArea subtitle = FindSubtitle(actual);
    EXPECT_GT(subtitle.mPanelRight - subtitle.mPanelLeft, 60) << "the subtitles' panel";
    EXPECT_LT(subtitle.mPanelRight - subtitle.mPanelLeft, 200) << "the subtitles' panel";
    EXPECT_GT(subtitle.mSpeakerPixels, 10) << "the speaker's name in amber";
    EXPECT_GT(subtitle.mLinePixels, 10) << "the line's letters";
    EXPECT_LT(subtitle.mTextLeft, subtitle.mPanelLeft + 20) << "the text starts at the panel's left end";
    EXPECT_LT(subtitle.mTextRight, subtitle.mPanelRight - 20) << "part of the line only";
  }
  CompareWithReference(actual, "subtitle", renderer);
}

// A game of its own for the shadow test: every file of the packed demo but
// its boot script (effects, module files, the project's scripts), plus a
// ball over a plain floor written by the build's tools, and a boot script
// that opens that scene and makes its camera the active one. The program
// finds the game through the player's "GameDataFolder" setting.
// Copies the packed demo's files, all but its boot script, into `game`: the
// effects, fonts and module files a small game of a test's own draws with.
void CopyDemoWithoutBoot(const std::string& game) {
  char cwd[1024];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string demo = std::string(cwd) + "/Demo/";
  DIR* dir = opendir(demo.c_str());
  ASSERT_NE(dir, nullptr) << demo;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    struct stat info;
    if (name == "_boot.lua" || stat((demo + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    std::ifstream in(demo + name, std::ios::binary);
    std::ofstream(game + name, std::ios::binary) << in.rdbuf();
  }
  closedir(dir);
}

// Runs the build's tools (commands relative to the build folder), then names
// `game` as the program's game data folder for `home`.
void BuildGame(const std::vector<std::string>& commands, const std::string& game, const std::string& home) {
  for (const std::string& command : commands) ASSERT_EQ(std::system((command + " >/dev/null").c_str()), 0) << command;
  RegistrySetFolder(home + ".config/Kestrove Games/");
  const std::string program = std::string(ENGINE_PROGRAM_PATH).substr(std::string(ENGINE_PROGRAM_PATH).rfind('/') + 1);
  const bool written = RegistryWrite(program, "GameDataFolder", game);
  RegistrySetFolder(std::string());
  ASSERT_TRUE(written);
}

void MakeBallGame(const loctest::ScratchFolder& scratch, const std::string& game, const std::string& home) {
  CopyDemoWithoutBoot(game);
  if (::testing::Test::HasFatalFailure()) return;

  scratch.Write("plain.texdesc", "texture plain.d3dtx 4 4\nfill C0C0C0FF\n");
  scratch.Write("ball.meshdesc",
                "mesh ball.d3dmesh\nset plain.d3dtx flags CastShadows\nsphere 0 4.5 0 1.2 64\n");
  scratch.Write("floor.meshdesc",
                "mesh floor.d3dmesh\nset plain.d3dtx flags ReceiveShadows\nplane 0 0 0 40 40\n");
  // Two lights of one direction, 20 degrees from straight down towards +x:
  // a plain directional light that lights, and a shadow light whose
  // shadows darken what the ball hides from it.
  scratch.Write("ball.scenedesc",
                "scene ball.scene\n"
                "agent ball.scene 0 0 0\n"
                "parent ball.scene module_scene.prop\n"
                "colour ball.scene 0.6 0.6 0.6 1 Ambient Color\n"
                "bool ball_fx.prop true After Effects Enabled\n"
                "parent ball.scene ball_fx.prop\n"
                "agent camera 3.3 9 0\n"
                "facing camera 0 -1 0\n"
                "float module_camera.prop 60 Field of View\n"
                "float module_camera.prop 0.1 Clip Plane - Near\n"
                "float module_camera.prop 100 Clip Plane - Far\n"
                "parent camera module_camera.prop\n"
                "module module_renderable.prop\n"
                "agent floor 0 0 0\n"
                "parent floor module_renderable.prop\n"
                "mesh floor floor.d3dmesh D3D Mesh\n"
                "agent ball 0 0 0\n"
                "parent ball module_renderable.prop\n"
                "mesh ball ball.d3dmesh D3D Mesh\n"
                "bool ball true Cast Shadow\n"
                "agent daylight 0 10 0\n"
                "facing daylight 0.34202014 -0.93969262 0\n"
                "parent daylight module_light.prop\n"
                "symbols daylight default Light Groups\n"
                "lighttype daylight 0 Light Type\n"
                "bool daylight true Light Turned On\n"
                "colour daylight 1 1 1 1 Light Color\n"
                "float daylight 1 Light Dimmer\n"
                "float daylight 0.6 Light Intensity\n"
                "agent sun 0 10 0\n"
                "facing sun 0.34202014 -0.93969262 0\n"
                "parent sun module_light.prop\n"
                "symbols sun default Light Groups\n"
                "lighttype sun 9 Light Type\n"
                "bool sun true Light Turned On\n"
                "colour sun 1 1 1 1 Light Color\n"
                "float sun 1 Light Dimmer\n"
                "float sun 0.6 Light Intensity\n"
                "int sun 1 Light Shadow Cascades\n"
                "float sun 40 Light Shadow Max Distance\n");
  scratch.Write("boot.lua",
                "ThreadStart(function()\n"
                "  SceneOpen(\"ball\", nil)\n"
                "  while not SceneIsActiveByName(\"ball.scene\") do Yield() end\n"
                "  CameraActivate(\"camera\")\n"
                "end)\n");
  const std::string s = scratch.Path();
  BuildGame({"./texbuild " + s + "plain.texdesc " + game, "./meshbuild " + s + "ball.meshdesc " + game,
             "./meshbuild " + s + "floor.meshdesc " + game, "./scenebuild " + s + "ball.scenedesc " + game,
             "./scriptpack " + s + "boot.lua " + game + "_boot.lua"},
            game, home);
}

// Two grey boxes side by side in front of a camera, in a dim scene with no
// lights: the left one (at +x) light-mapped by a dark green light map, the
// right one (at -x) glossy, normal-mapped and reflective in a scene whose
// reflection environment is a blue cube map. Every texture, mesh and the
// scene come from the build's tools.
void MakeShadingGame(const loctest::ScratchFolder& scratch, const std::string& game, const std::string& home) {
  CopyDemoWithoutBoot(game);
  if (::testing::Test::HasFatalFailure()) return;
  scratch.Write("grey.texdesc", "texture grey.d3dtx 4 4\nfill C0C0C0FF\n");
  scratch.Write("grey_lm.texdesc", "texture grey_lm.d3dtx 4 4\nfill 004000FF\n");
  scratch.Write("flat_nm.texdesc", "texture flat_nm.d3dtx 4 4\nfill 8080FFFF\n");
  std::string cube = "texture sky_env.d3dtx 4 4 cube\n";
  for (int face = 0; face < 6; ++face) cube += "face " + std::to_string(face) + "\nfill 2040FFFF\n";
  scratch.Write("sky_env.texdesc", cube.c_str());
  scratch.Write("baked.meshdesc", "mesh baked.d3dmesh\nset grey.d3dtx lightmap grey_lm.d3dtx\nbox 0 0 0 2 2 0.5\n");
  scratch.Write("mirror.meshdesc",
                "mesh mirror.d3dmesh\n"
                "set grey.d3dtx normalmap flat_nm.d3dtx reflectivity 1 flags SpecularGloss\n"
                "box 0 0 0 2 2 0.5\n");
  scratch.Write("shading.scenedesc",
                "scene shading.scene\n"
                "agent shading.scene 0 0 0\n"
                "parent shading.scene module_scene.prop\n"
                "colour shading.scene 0.2 0.2 0.2 1 Ambient Color\n"
                "bool shading.scene true LightEnv Enabled\n"
                "bool shading.scene true LightEnv Reflection Enabled\n"
                "texture shading.scene sky_env.d3dtx LightEnv Reflection Texture\n"
                "colour shading.scene 1 1 1 1 LightEnv Reflection Tint\n"
                "float shading.scene 0.04 LightEnv Reflection Intensity\n"
                "agent camera 0 1 -6\n"
                "facing camera 0 0 1\n"
                "float module_camera.prop 60 Field of View\n"
                "float module_camera.prop 0.1 Clip Plane - Near\n"
                "float module_camera.prop 100 Clip Plane - Far\n"
                "parent camera module_camera.prop\n"
                "module module_renderable.prop\n"
                "agent baked 1.5 1 0\n"
                "parent baked module_renderable.prop\n"
                "mesh baked baked.d3dmesh D3D Mesh\n"
                "agent mirror -1.5 1 0\n"
                "parent mirror module_renderable.prop\n"
                "mesh mirror mirror.d3dmesh D3D Mesh\n"
                "bool mirror true Render LightEnv Enable\n"
                "bool mirror true Render LightEnv Reflection Enable\n");
  scratch.Write("boot.lua",
                "ThreadStart(function()\n"
                "  SceneOpen(\"shading\", nil)\n"
                "  while not SceneIsActiveByName(\"shading.scene\") do Yield() end\n"
                "  CameraActivate(\"camera\")\n"
                "end)\n");
  const std::string s = scratch.Path();
  BuildGame({"./texbuild " + s + "grey.texdesc " + game, "./texbuild " + s + "grey_lm.texdesc " + game,
             "./texbuild " + s + "flat_nm.texdesc " + game, "./texbuild " + s + "sky_env.texdesc " + game,
             "./meshbuild " + s + "baked.meshdesc " + game, "./meshbuild " + s + "mirror.meshdesc " + game,
             "./scenebuild " + s + "shading.scenedesc " + game, "./scriptpack " + s + "boot.lua " + game + "_boot.lua"},
            game, home);
}

// The boxes of MakeShadingGame, 6 in front of the camera and 1.5 to either
// side (about 54 pixels from the centre at 320x180): the light-mapped one
// shows its light map's green (a light-map intensity of 0 leaves it the
// dim grey of the ambient light), the reflective one the environment's blue
// (without its "_CUBE" programs it takes none).
TEST(GameEnginePicture, ALightMappedAndAReflectiveMeshShowTheirLightMapAndEnvironment) {
  const std::string renderer = PictureRenderer();
  if (HasFailure()) return;
  if (renderer.empty()) GTEST_SKIP() << "no GL context";
  loctest::ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string game = scratch.MakeFolder("game");
  const std::string home = scratch.MakeFolder("home");
  MakeShadingGame(scratch, game, home);
  if (HasFatalFailure()) return;
  Picture picture;
  CaptureFrame(game, home, scratch.Path(), 10, picture);
  if (HasFatalFailure()) return;

  for (const auto& [x, y] : {std::pair{106, 90}, std::pair{96, 80}, std::pair{116, 100}}) {
    const std::vector<int> baked = picture.At(x, y);
    EXPECT_GT(baked[1], baked[0] + 80) << "the light map's green at " << x << ", " << y;
    EXPECT_GT(baked[1], baked[2] + 80) << "the light map's green at " << x << ", " << y;
  }
  for (const auto& [x, y] : {std::pair{214, 90}, std::pair{204, 80}, std::pair{224, 100}}) {
    const std::vector<int> mirror = picture.At(x, y);
    EXPECT_GT(mirror[2], mirror[0] + 80) << "the environment's blue at " << x << ", " << y;
  }
  // Between the boxes the background, neither green nor blue.
  const std::vector<int> gap = picture.At(160, 90);
  EXPECT_LT(std::abs(gap[1] - gap[0]) + std::abs(gap[2] - gap[0]), 60) << "the background between the boxes";
}

// A ball of radius 1.2 whose centre is 4.5 above a floor, under a shadow
// light 20 degrees from straight down, seen by a camera straight above a
// point 3.3 along +x at height 9 (the ball itself stands right of the
// shadow, clear of it). The shadow on the floor is the ball's outline
// thrown along the light: an ellipse, 1.2 / cos 20 across the slant and 1.2
// across the other way, centred 4.5 tan 20 along +x. The floor is parallel
// to the picture, so the ellipse keeps its shape at f / 9 pixels a unit,
// f = 90 / tan 22.5 (the camera's "Field of View" of 60 gives a vertical
// field of view of 45 degrees); the picture's x runs along -x. A shadow
// drawn cell by cell (16x18 pixels here) or from a misplaced pixel position
// fails the area, the row widths or the extents.
TEST(GameEnginePicture, ABallsShadowIsTheEllipseItsOutlineThrows) {
  const std::string renderer = PictureRenderer();
  if (HasFailure()) return;
  if (renderer.empty()) GTEST_SKIP() << "no GL context";
  loctest::ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string game = scratch.MakeFolder("game");
  const std::string home = scratch.MakeFolder("home");
  MakeBallGame(scratch, game, home);
  if (HasFatalFailure()) return;
  Picture picture;
  CaptureFrame(game, home, scratch.Path(), 30, picture);
  if (HasFatalFailure()) return;

  const double pi = 3.14159265358979, slant = 20.0 * pi / 180.0, radius = 1.2;
  const double scale = 90.0 / std::tan(22.5 * pi / 180.0) / 9.0;
  const double across = radius / std::cos(slant) * scale, along = radius * scale;   // semi-axes in pixels
  const double centreX = 160.0 + (3.3 - 4.5 * std::tan(slant)) * scale, centreY = 90.0;

  const auto grey = [&picture](int x, int y) { return picture.At(x, y)[1]; };
  const int lit = grey(20, 20), dark = grey(static_cast<int>(centreX), 90);
  ASSERT_GT(lit, dark + 40) << "no shadow under the ball";
  const int threshold = (lit + dark) / 2;
  // Every shadowed pixel near the ellipse (the ball's own dark side lies
  // further right), and the widths of its rows.
  const int left = static_cast<int>(centreX - across) - 10, right = static_cast<int>(centreX + across) + 10;
  const int top = static_cast<int>(centreY - along) - 10, bottom = static_cast<int>(centreY + along) + 10;
  int area = 0, first = 320, last = -1;
  for (int y = top; y <= bottom; ++y) {
    int width = 0;
    for (int x = left; x <= right; ++x) {
      if (grey(x, y) >= threshold) continue;
      ++width;
      first = std::min(first, x);
      last = std::max(last, x);
    }
    area += width;
    // Rows away from the tips, where the edge runs steeply, follow the
    // ellipse within two pixels.
    const double v = (y + 0.5 - centreY) / along;
    if (std::abs(v) < 0.9) {
      EXPECT_NEAR(width, 2.0 * across * std::sqrt(1.0 - v * v), 2.0) << "row " << y;
    }
  }
  const double expected = pi * across * along;
  EXPECT_NEAR(area, expected, 0.1 * expected) << "shadow area in pixels";
  // The left and right ends are the ellipse's (the filtered edge may lean a
  // pixel either way), and do not sit on the edges of the 16-pixel receiver
  // cells.
  EXPECT_NEAR(first, centreX - across, 2.0);
  EXPECT_NEAR(last + 1, centreX + across, 2.0);
  for (int edge : {first, last + 1}) EXPECT_GT(std::abs(edge - 16 * ((edge + 8) / 16)), 1) << "column " << edge;
}

// The packed demo's walker: its walk loops with a wave on the right arm,
// and the boot script prints its left foot's and right hand's world
// positions every half second. The walker stands at (5, 0, 6): the foot
// swings low and close to its rest place, the raised hand stays above the
// shoulder on the walker's right.
TEST(GameEngineProgram, TheDemoWalkerSwingsItsFootAndRaisesItsHand) {
  loctest::ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string home = scratch.MakeFolder("home");
  const std::string output = scratch.Path() + "/stdout.txt";
  char cwd[1024];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string demo = std::string(cwd) + "/Demo";
  fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(file, 0);
  dup2(file, STDOUT_FILENO);
  const pid_t child = StartProgram(demo, home,
                                   {"ENGINE_CAPTURE_FILE=" + scratch.Path() + "/frame.png", "ENGINE_CAPTURE_FRAME=60",
                                    kSmallCaptureSize});
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(file);
  ASSERT_GT(child, 0);
  const int status = WaitForExit(child, std::chrono::seconds(120));
  if (status == -1) kill(child, SIGKILL), waitpid(child, nullptr, 0);
  ASSERT_EQ(status, 0);
  std::ifstream in(output);
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    float f[6] = {};
    if (std::sscanf(line.c_str(), "walker: left foot (%f, %f, %f), right hand (%f, %f, %f)", &f[0], &f[1], &f[2],
                    &f[3], &f[4], &f[5]) != 6) {
      continue;
    }
    ++lines;
    EXPECT_NEAR(f[0], 5.1f, 0.05f) << line;   // the thigh swings about x: the foot keeps its side
    EXPECT_NEAR(f[1], 0.1f, 0.12f) << line;   // near the ground
    EXPECT_NEAR(f[2], 6.05f, 0.5f) << line;   // forward and back of its rest place
    EXPECT_NEAR(f[3], 4.7f, 0.3f) << line;    // on the walker's right
    EXPECT_GT(f[4], 1.6f) << line;            // above the shoulder (1.5)
    EXPECT_NEAR(f[5], 6.0f, 0.2f) << line;
  }
  EXPECT_GE(lines, 2) << "the walker's report lines";
}

// The packed demo's guard plays guard_patrol.chore once its first walk is
// done, and the boot script waits for it with ChorePlayAndWait. Sampled at
// 0.5, 1.5 and 2.5 s into the chore: the lantern's "Lantern Glow" rises to
// its peak at 1.5 s and falls again, the mover walks the guard from (1, 0, 0)
// two units along +z, and its head has turned 30 degrees (the look-at's
// limit) towards the cat, which rides on its left. Then "patrol ended", and
// the demo quits by itself.
void CheckTheGuardsPatrol(const std::vector<std::string>& lines) {
  std::vector<std::vector<float>> samples;
  bool ended = false;
  for (const std::string& line : lines) {
    float f[5] = {};
    if (std::sscanf(line.c_str(), "patrol chore: lantern glow %f, guard at (%f, %f, %f), head yaw %f", &f[0], &f[1],
                    &f[2], &f[3], &f[4]) == 5) {
      EXPECT_FALSE(ended) << line;
      samples.emplace_back(f, f + 5);
    }
    if (line == "patrol ended") ended = true;
  }
  EXPECT_TRUE(ended) << "no \"patrol ended\"";
  ASSERT_EQ(samples.size(), 3u);
  const float glow[] = {0.4f, 1.0f, 0.4f}, z[] = {0.33f, 1.0f, 1.67f};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(samples[i][0], glow[i], 0.1f);   // up from 0.1 to 1 at 1.5 s, and down again
    EXPECT_NEAR(samples[i][1], 1.0f, 0.01f);
    EXPECT_NEAR(samples[i][2], 0.0f, 0.01f);
    EXPECT_NEAR(samples[i][3], z[i], 0.1f);      // two units in three seconds
    EXPECT_NEAR(samples[i][4], -30.0f, 1.0f);    // turned to the cat, as far as the limit
  }
  EXPECT_GT(samples[1][0], samples[0][0]);
  EXPECT_GT(samples[1][0], samples[2][0]);
}

// After its walk, guard_reach.chore stands the guard beside the lamp, and its
// attach-IK track brings the right hand onto the lantern.
void CheckTheGuardsReach(const std::vector<std::string>& lines) {
  std::vector<float> reaches;
  bool reachEnded = false;
  for (const std::string& line : lines) {
    float reach = 0.0f;
    if (std::sscanf(line.c_str(), "reach chore: hand to lamp %f", &reach) == 1) reaches.push_back(reach);
    if (line == "reach ended") reachEnded = true;
  }
  ASSERT_EQ(reaches.size(), 1u);
  EXPECT_LT(reaches[0], 0.005f);
  EXPECT_TRUE(reachEnded) << "no \"reach ended\"";
}

// The packed demo's guard has style idles: guard.prop turns them on with the
// Calm mood of guard.style, whose idle chore breathes "Breath" between 0.2
// and 0.3. The patrol chore holds it at 0.8 above the idle; once the patrol
// has ended the idle shows again, and with the slot set to "Alert (Tense)"
// the Tense idle breathes between 0.9 and 1.
void CheckTheGuardsStyleIdles(const std::vector<std::string>& lines) {
  std::vector<std::pair<std::string, float>> samples;
  for (const std::string& line : lines) {
    char when[32] = {};
    float breath = 0.0f;
    if (std::sscanf(line.c_str(), "guard idle: %31[^,], Breath %f", when, &breath) == 2) samples.emplace_back(when, breath);
  }
  const struct {
    const char* mpWhen;
    float mLow, mHigh;
  } expected[] = {{"calm", 0.19f, 0.31f}, {"patrol", 0.79f, 0.81f}, {"calm again", 0.19f, 0.31f},
                  {"alert (tense)", 0.89f, 1.01f}};
  ASSERT_EQ(samples.size(), std::size(expected));
  for (size_t i = 0; i < samples.size(); ++i) {
    EXPECT_EQ(samples[i].first, expected[i].mpWhen);
    EXPECT_GE(samples[i].second, expected[i].mLow) << samples[i].first;
    EXPECT_LE(samples[i].second, expected[i].mHigh) << samples[i].first;
  }
}

// The packed demo's guard, once its patrol chore is over, walks a circle of
// radius 1 in four seconds while it says a line. Its walk animator has the
// walk cycle fully in while it moves, playing it at the pace its
// "relativeNode" sets (the time moves on between reports), and faded out
// half a second after it stops where it started. Its feet come down with
// footsteps on the floor, and the line's phoneme keys open its jaw 20
// degrees for "AA", then 10 for "EE", and close it for "MM".
void CheckTheGuardsWalkAndLine(const std::vector<std::string>& lines) {
  std::vector<float> times, jaws;
  int steps = 0;
  bool walking = false, stopped = false;
  for (const std::string& line : lines) {
    float f[4] = {};
    if (line == "patrol ended") walking = true;
    if (std::sscanf(line.c_str(), "guard walk: forward contribution %f, time %f", &f[0], &f[1]) == 2) {
      EXPECT_GE(f[0], 0.99f) << line;
      EXPECT_GE(f[1], 0.0f) << line;
      EXPECT_LT(f[1], 1.0f) << line;
      times.push_back(f[1]);
    } else if (std::sscanf(line.c_str(), "guard walk: stopped at (%f, %f, %f), forward contribution %f", &f[0], &f[1],
                           &f[2], &f[3]) == 4) {
      stopped = true;
      walking = false;
      EXPECT_NEAR(f[0], 1.0f, 0.05f) << line;
      EXPECT_NEAR(f[2], 2.0f, 0.05f) << line;
      EXPECT_EQ(f[3], 0.0f) << line;
    } else if (std::sscanf(line.c_str(), "guard jaw: %f degrees", &f[0]) == 1) {
      jaws.push_back(f[0]);
    } else if (walking && std::sscanf(line.c_str(), "sound: event at (%f, %f, %f), volume %f", &f[0], &f[1], &f[2],
                                      &f[3]) == 4) {
      ++steps;
      EXPECT_LE(f[1], 0.1f) << "a foot comes down (below 0.1 before rounding): " << line;
      EXPECT_LE(std::hypot(f[0], f[2] - 2.0f), 1.3f) << "on the guard's circle: " << line;
      EXPECT_EQ(f[3], 1.0f) << line;
    }
  }
  EXPECT_TRUE(stopped) << "no \"guard walk: stopped\" line";
  ASSERT_GE(times.size(), 6u);
  EXPECT_NE(times.front(), times.back()) << "the walk cycle's time moves on";
  EXPECT_GE(steps, 6) << "footsteps while the guard walks";
  ASSERT_EQ(jaws.size(), 3u);
  EXPECT_NEAR(jaws[0], 20.0f, 1.0f);
  EXPECT_NEAR(jaws[1], 10.0f, 1.0f);
  EXPECT_NEAR(jaws[2], 0.0f, 1.0f);
}

// The guard's first line, spoken through guard_line.chore in the game
// language: the subtitle's create callback prints the line's text, the jaw
// opens on the line's phonemes (20 degrees for the open vowels of its phoneme
// table), and the sound system reports the line's voice requested on the
// chore track (priority 10000, the voice-line flag 0x2000), played from the
// guard's dialog bank.
void CheckTheGuardsSpokenLine(const std::vector<std::string>& lines, const char* language, const char* subtitle) {
  const std::string voice = std::string("sound: ") + Symbol(String::Format("guard_101_%s.wav", language)).AsCString() +
                            " on a chore track, priority 10000, flags 0x";
  const std::string bank = std::string(", dialog bank ") + Symbol("guard_voice.bank").AsCString();
  bool shown = false, voiced = false;
  float widest = -1.0f;
  for (const std::string& line : lines) {
    if (line == std::string("guard line: subtitle \"") + subtitle + "\"") shown = true;
    if (line.rfind(voice, 0) == 0) {
      voiced = true;
      char* rest = nullptr;
      EXPECT_NE(std::strtoul(line.c_str() + voice.size(), &rest, 16) & 0x2000, 0u) << line;
      EXPECT_EQ(std::string(rest), bank) << line;
    }
    std::sscanf(line.c_str(), "guard line: the jaw opened to %f degrees", &widest);
  }
  EXPECT_TRUE(shown) << "no subtitle line for " << subtitle;
  EXPECT_TRUE(voiced) << "no voice request: " << voice;
  EXPECT_NEAR(widest, 20.0f, 1.0f) << "the open vowels open the jaw fully";
}

// The guard's dialog, run by the boot script with DlgRunAndWait once the
// guard's first line is over: the greeting's chore voices and subtitles its
// first line and opens the jaw, the two answers are offered, and with no key
// pressed the script picks the second a second later. Its reply plays, the
// run ends and the script goes on. Each node that ended was executed once, as
// the dialog state counts it: the greeting's start (3), exchange (4) and
// question (5), the mutter before the answers (7) and the second answer's
// reply (13); never the first answer's reply (10) nor the holding Wait (14).
void CheckTheGuardsDialog(const std::vector<std::string>& lines) {
  const std::string voice =
      std::string("sound: ") + Symbol("guard_101_english.wav").AsCString() + " on a chore track";
  const std::vector<std::string> order = {
      "dialog node dlg_id: 3 ended",
      voice,
      "guard line: subtitle \"Halt! Who goes there?\"",
      "dialog node dlg_id: 4 ended",
      "dialog greeting: the jaw opened to ",
      "dialog choice 1: \"Very well, you may pass.\"",
      "dialog choice 2: \"Then be on your way.\"",
      "dialog pick: choice 2 by the script",
      "dialog node dlg_id: 13 ended",
      "dialog ended",
  };
  size_t next = 0;
  float jaw = -1.0f;
  std::map<int, int> counts;
  for (const std::string& line : lines) {
    if (next < order.size() && line.rfind(order[next], 0) == 0) ++next;
    std::sscanf(line.c_str(), "dialog greeting: the jaw opened to %f degrees", &jaw);
    int id = 0, count = 0;
    if (std::sscanf(line.c_str(), "dialog node dlg_id: %d ended, executed %d times", &id, &count) == 2) {
      EXPECT_EQ(counts.count(id), 0u) << "ended twice: " << line;
      counts[id] = count;
    }
    EXPECT_EQ(line.find("by the player"), std::string::npos) << "no key was pressed: " << line;
  }
  EXPECT_EQ(next, order.size()) << "missing or out of order: " << (next < order.size() ? order[next] : "");
  EXPECT_NEAR(jaw, 20.0f, 1.0f) << "the greeting's open vowels open the jaw fully";
  EXPECT_EQ(counts, (std::map<int, int>{{3, 1}, {4, 1}, {5, 1}, {7, 1}, {13, 1}}));
}

// The guard's way out, after the dialog and the reach: the path over the
// walk boxes goes round the fountain's west side (its four by four hole)
// to the gate, the guard arrives there, the navigation camera that follows
// it settles, and the pebble it tosses flies to the middle of the basin,
// then drops, bounces and comes to rest on the floor under it, each move's
// done callback printing once.
void CheckTheGuardsWayOut(const std::vector<std::string>& lines) {
  size_t reach = lines.size(), path = lines.size(), arrived = lines.size(), settled = lines.size();
  size_t over = lines.size(), stopped = lines.size();
  int overs = 0, stops = 0;
  float length = 0.0f;
  float arrival[3] = {}, rest[3] = {};
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line == "reach ended") reach = i;
    if (std::sscanf(line.c_str(), "guard path: %f units", &length) == 1) path = i;
    if (std::sscanf(line.c_str(), "guard arrived at (%f, %f, %f)", &arrival[0], &arrival[1], &arrival[2]) == 3)
      arrived = i;
    if (line == "navigation camera: settled on the guard") settled = i;
    if (line.rfind("pebble over the basin at (0.00, 0.80, 5.00)", 0) == 0) over = i, ++overs;
    if (std::sscanf(line.c_str(), "pebble stopped at (%f, %f, %f)", &rest[0], &rest[1], &rest[2]) == 3)
      stopped = i, ++stops;
  }
  ASSERT_LT(path, lines.size()) << "no \"guard path\" line";
  ASSERT_LT(arrived, lines.size()) << "no \"guard arrived\" line";
  EXPECT_LT(reach, path);
  EXPECT_LT(path, arrived);
  // From (-2.6, 0, 3.9) by the lamp round the hole's corners (-2, 5) and
  // (-2, 7) to the gate at (1.5, 0, 11): about 8.6 units, more than the
  // straight 7.8.
  EXPECT_NEAR(length, 8.57f, 0.05f);
  EXPECT_NE(lines[path].find("(-2.00, 0.00, 5.00) (-2.00, 0.00, 7.00) (1.50, 0.00, 11.00)"), std::string::npos)
      << lines[path];
  EXPECT_NEAR(arrival[0], 1.5f, 0.01f);
  EXPECT_NEAR(arrival[2], 11.0f, 0.01f);
  EXPECT_LT(arrived, settled) << "the navigation camera settles on the guard at the gate";
  EXPECT_EQ(overs, 1);
  EXPECT_EQ(stops, 1);
  EXPECT_LT(settled, over);
  EXPECT_LT(over, stopped);
  EXPECT_NEAR(rest[0], 0.0f, 0.01f);
  EXPECT_NEAR(rest[2], 5.0f, 0.01f);
  EXPECT_GE(rest[1], 0.0f);
  EXPECT_LT(rest[1], 0.05f) << "on the floor";
}

// Once the guard has reached the gate the demo saves the game, teleports the
// guard and loads the save: the loaded run makes the guard again, which takes
// the place the save kept (the gate), and finds the one-shot gate rule still
// off and the game-logic key kept. The save and the session log with its
// page files are in the player's folder.
void CheckTheGuardsSaveAndLoad(const std::vector<std::string>& lines, const std::string& home) {
  const std::vector<std::string> order = {
      "guard arrived at (1.50, 0.00, 11.00)",
      "Demo save: demo.bundle with the guard at (1.50, 0.00, 11.00)",
      "Demo teleport: the guard is sent to (-4.00, 0.00, -4.00)",
      "Demo load: the guard is back at (1.50, 0.00, 11.00); the gate rule is off; Guard At Gate true",
      "Demo done after a load",
  };
  size_t next = 0;
  for (const std::string& line : lines)
    if (next < order.size() && line.rfind(order[next], 0) == 0) ++next;
  EXPECT_EQ(next, order.size()) << "missing or out of order: " << (next < order.size() ? order[next] : "");
  const std::string bundle = enginetest::FindFile(home, "demo.bundle");
  ASSERT_FALSE(bundle.empty());
  const std::string folder = bundle.substr(0, bundle.rfind('/'));
  int32_t stores = 0;
  int32_t pages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    EXPECT_NE(name.rfind(".tmp", 0), 0u) << "a save's unfinished file: " << name;
    if (name.rfind("session_", 0) != 0) continue;
    if (name.size() > 7 && name.substr(name.size() - 7) == ".estore") ++stores;
    if (name.find("_Page") != std::string::npos && name.substr(name.size() - 6) == ".epage") ++pages;
  }
  EXPECT_EQ(stores, 1);
  EXPECT_GE(pages, 1);
}

// The guard's checks share one run of the packed demo.
TEST(GameEngineProgram, TheDemoGuardPatrolsBreathesWalksTalksAndReaches) {

  loctest::ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string home = scratch.MakeFolder("home");
  const std::string output = scratch.Path() + "/stdout.txt";
  char cwd[1024];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const pid_t child = StartProgram(std::string(cwd) + "/Demo", home,
                                   {"ENGINE_CAPTURE_FILE=" + scratch.Path() + "/frame.png",
                                    "ENGINE_CAPTURE_FRAME=1000", kSmallCaptureSize, "CI=true"},
                                   output);
  ASSERT_GT(child, 0);
  // The whole run is about 25 s of game time; a thread-sanitizer build takes
  // about 0.45 s of CPU a frame for its 1,000 frames (about 450 s on a busy
  // machine), so it is given twice that.
  const int status = WaitForExit(child, std::chrono::seconds(900));
  if (status == -1) kill(child, SIGKILL), waitpid(child, nullptr, 0);
  ASSERT_EQ(status, 0);
  std::ifstream in(output);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  {
    SCOPED_TRACE("patrol");
    CheckTheGuardsPatrol(lines);
  }
  {
    SCOPED_TRACE("style idles");
    CheckTheGuardsStyleIdles(lines);
  }
  {
    SCOPED_TRACE("walk and line");
    CheckTheGuardsWalkAndLine(lines);
  }
  {
    SCOPED_TRACE("reach");
    CheckTheGuardsReach(lines);
  }
  {
    SCOPED_TRACE("spoken line");
    CheckTheGuardsSpokenLine(lines, "english", "Halt! Who goes there?");
  }
  {
    SCOPED_TRACE("dialog");
    CheckTheGuardsDialog(lines);
  }
  {
    SCOPED_TRACE("way out");
    CheckTheGuardsWayOut(lines);
  }
  {
    SCOPED_TRACE("save and load");
    CheckTheGuardsSaveAndLoad(lines, home);
  }
}

// With the player's "Game Language" french (saved by a first short run), the
// guard speaks its French line.
TEST(GameEngineProgram, TheDemoGuardSpeaksTheGameLanguage) {
  loctest::ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string home = scratch.MakeFolder("home");
  char cwd[1024];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string output = scratch.Path() + "/stdout.txt";
  auto run = [&](const char* frame) {
    const pid_t child = StartProgram(std::string(cwd) + "/Demo", home,
                                     {"ENGINE_CAPTURE_FILE=" + scratch.Path() + "/frame.png",
                                      std::string("ENGINE_CAPTURE_FRAME=") + frame, kSmallCaptureSize},
                                     output);
    ASSERT_GT(child, 0);
    const int status = WaitForExit(child, std::chrono::seconds(240));
    if (status == -1) kill(child, SIGKILL), waitpid(child, nullptr, 0);
    ASSERT_EQ(status, 0);
  };
  run("2");
  PropertySet preferences;
  const std::string path = enginetest::FindFile(home, "prefs.prop");
  ASSERT_TRUE(enginetest::ReadPropFile(path, preferences)) << path;
  const String french("french");
  preferences.SetKeyValue<String>(Symbol("Game Language"), &french, true);
  ASSERT_TRUE(enginetest::WritePropFile(path, preferences));
  run("150");
  std::ifstream in(output);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  CheckTheGuardsSpokenLine(lines, "french", "Halte ! Qui va l\xC3\xA0 ?");
}

}  // namespace
