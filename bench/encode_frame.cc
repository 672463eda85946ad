// What encoding a second's redraw costs, in-process, and what it writes:
//   zendrivo_encode_bench [--bytes]
//
// The clock's own drawing, on a time source that moves a second at a time,
// fills the screens of two minutes of redraws (two of them at a new
// minute); each is drawn into the window's grid and goes through the
// presentation and the encoder as on a terminal of 80 x 25 in the bench's environment (256 colours, UTF-8), the frame ending
// parked as every frame does. Prints the median time of drawing the grid,
// presenting and encoding an idle second's redraw, with the caches as the redraw before
// left them and with them flushed first (as after a second's sleep), and
// the bytes per redraw. With --bytes it writes the redraws' bytes to
// standard output instead, at every colour depth, with and without UTF-8
// and erasing, for comparing what two builds send.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "clock/drawing.h"
#include "clock/glyphs.h"
#include "clock/window_drawing.h"
#include "console/capabilities.h"
#include "console/clock_services.h"
#include "console/frame_bytes.h"
#include "console/frame_encoder.h"
#include "console/presentation.h"
#include "console/screen.h"
#include "fake_clock.h"

namespace {

using namespace zendrivo;
using Nanoseconds = std::chrono::nanoseconds;

constexpr int kRedraws = 120;

// One redraw's screen and what it drew, and whether it shows a new minute.
struct Second {
  console::Screen screen;
  clock::ClockFace face;
  bool new_minute;
};

// Two minutes of the clock's cells, one a second from 12:34:05 (a new
// minute at the 55th and the 115th).
std::vector<Second> Seconds() {
  testing::FakeTimeSource time_source(2026, 3, 7, 12, 34, 5);
  console::ClockServices clock(time_source);
  const clock::GlyphTable glyphs = clock::LoadGlyphTable();
  console::Screen screen;
  clock::PrepareScreen(screen);
  std::vector<Second> seconds;
  for (int second = 0; second <= kRedraws; ++second) {
    const std::string time = clock.ReadTimeString();
    clock::ClockFace face = clock::DrawTime(screen, glyphs, time, clock);
    seconds.push_back({screen, std::move(face), time.ends_with(":00")});
    time_source.Advance(std::chrono::seconds(1));
  }
  return seconds;
}

// A display of the picture: the window's grid drawn, the presentation and
// the encoder.
class Display {
 public:
  explicit Display(console::Capabilities capabilities) : encoder_(capabilities) {}

  // Draws `second`'s grid, presents it (a refresh first where it shows a
  // new minute) and appends the frame's bytes to `out`.
  void Redraw(const Second& second, std::string& out) {
    if (second.new_minute) presentation_.Refresh();
    drawing_.Draw(console::WindowShape{}, second.screen, second.face, grid_);
    presentation_.Present(grid_);
    const auto frame = presentation_.NextFrame();
    if (!frame) return;
    console::AppendFrameBytes(*frame, encoder_, out);
    encoder_.Park(frame->exit.row, frame->exit.column, out);
  }

 private:
  clock::WindowDrawing drawing_{false};
  console::Grid grid_;
  console::Presentation presentation_;
  console::FrameEncoder encoder_;
};

// Evicts the caches' contents by touching more memory than they hold.
void FlushCaches() {
  static std::vector<unsigned char> sweep(64u << 20);
  for (std::size_t at = 0; at < sweep.size(); at += 64) ++sweep[at];
}

Nanoseconds Median(std::vector<Nanoseconds> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int WriteBytes(const std::vector<Second>& seconds) {
  using console::ColourDepth;
  for (const ColourDepth depth : {ColourDepth::kNone, ColourDepth::kAnsi16,
                                  ColourDepth::kPalette256, ColourDepth::kTrueColour}) {
    for (const bool utf8 : {false, true}) {
      for (const bool erases : {true, false}) {
        Display display({depth, utf8, true, erases});
        std::string out;
        for (std::size_t at = 0; at < seconds.size(); ++at) {
          display.Redraw(seconds[at], out);
          out.push_back('\n');
        }
        std::cout << out;
      }
    }
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const std::vector<Second> seconds = Seconds();
  if (arguments.size() == 1 && arguments[0] == "--bytes") return WriteBytes(seconds);
  if (!arguments.empty()) {
    std::cerr << "usage: zendrivo_encode_bench [--bytes]\n";
    return 2;
  }

  const console::Capabilities capabilities{console::ColourDepth::kPalette256, true};
  std::vector<Nanoseconds> hot;
  std::vector<Nanoseconds> cold;
  std::vector<std::size_t> sizes;
  for (const bool flush : {false, true}) {
    Display display(capabilities);
    std::string out;
    out.reserve(1u << 16);
    for (int round = 0; round < (flush ? 1 : 20); ++round) {
      for (std::size_t at = 0; at < seconds.size(); ++at) {
        const bool new_minute = seconds[at].new_minute;
        out.clear();
        if (flush) FlushCaches();
        const auto start = std::chrono::steady_clock::now();
        display.Redraw(seconds[at], out);
        const auto end = std::chrono::steady_clock::now();
        // The first picture and the new minute's are not the idle second.
        if (at == 0 || new_minute) continue;
        (flush ? cold : hot).push_back(end - start);
        if (!flush && round == 0) sizes.push_back(out.size());
      }
    }
  }
  std::sort(sizes.begin(), sizes.end());
  std::printf("redraw, hot caches:    %.2f us (median of %zu)\n",
              static_cast<double>(Median(hot).count()) / 1000, hot.size());
  std::printf("redraw, caches flushed: %.2f us (median of %zu)\n",
              static_cast<double>(Median(cold).count()) / 1000, cold.size());
  std::printf("bytes per redraw:      %zu (median of %zu)\n", sizes[sizes.size() / 2],
              sizes.size());
  return 0;
}
