// Renders the clock's 80 x 25 picture at a fixed time as an SVG image:
//   zendrivo_picture FILE
//
// The picture is the real one: the clock's own drawing steps of start-up
// and of a pass, on a time source that stands still, and the cells they
// fill are drawn as they look on the PC text screen, in the PC colours, a
// 9 x 16 cell for each character. Blinking is drawn in its visible phase.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "clock/drawing.h"
#include "clock/glyphs.h"
#include "console/capabilities.h"
#include "console/clock_services.h"
#include "console/screen.h"
#include "fake_clock.h"

namespace {

using namespace zendrivo;

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;
constexpr int kBaseline = 12;  // from the top of a cell
constexpr int kFontSize = 15;

const console::Cell& At(const console::Cells& cells, int row, int column) {
  return cells[static_cast<std::size_t>(row * console::kColumns + column)];
}

bool IsBlock(const console::Cell& cell) { return cell.character == console::kFullBlock; }

// What colours the whole of a cell, and what colours its character.
int BackgroundOf(const console::Cell& cell) {
  return IsBlock(cell) ? cell.attribute & 0x0f : (cell.attribute >> 4) & 0x07;
}
int ForegroundOf(const console::Cell& cell) { return cell.attribute & 0x0f; }

std::string Hex(int pc) {
  const console::Rgb rgb = console::kPcColours[static_cast<std::size_t>(pc)];
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb.red, rgb.green, rgb.blue);
  return text;
}

void AppendEscaped(unsigned char c, std::string& out) {
  switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    default: out.push_back(c >= 0x20 && c <= 0x7e ? static_cast<char>(c) : '?');
  }
}

std::string Svg(const console::Cells& cells) {
  const int width = console::kColumns * kCellWidth;
  const int height = console::kRows * kCellHeight;
  std::string out;
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
         "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
         " " + std::to_string(height) + "\">\n";
  out += "<title>Zendrivo at 10:28:47 on 7 March 2026</title>\n";
  out += "<g shape-rendering=\"crispEdges\">\n";
  for (int row = 0; row < console::kRows; ++row) {
    for (int column = 0; column < console::kColumns;) {
      const int colour = BackgroundOf(At(cells, row, column));
      int end = column + 1;
      while (end < console::kColumns && BackgroundOf(At(cells, row, end)) == colour) ++end;
      out += "<rect x=\"" + std::to_string(column * kCellWidth) + "\" y=\"" +
             std::to_string(row * kCellHeight) + "\" width=\"" +
             std::to_string((end - column) * kCellWidth) + "\" height=\"" +
             std::to_string(kCellHeight) + "\" fill=\"" + Hex(colour) + "\"/>\n";
      column = end;
    }
  }
  out += "</g>\n";
  out += "<g font-family=\"DejaVu Sans Mono, Consolas, Menlo, monospace\" font-size=\"" +
         std::to_string(kFontSize) + "\">\n";
  for (int row = 0; row < console::kRows; ++row) {
    for (int column = 0; column < console::kColumns;) {
      const console::Cell& first = At(cells, row, column);
      if (IsBlock(first) || first.character == ' ') {
        ++column;
        continue;
      }
      // A word: a run of characters in one colour. Each word is placed on
      // its own, so no viewer's handling of spaces can shift it.
      int end = column + 1;
      while (end < console::kColumns && !IsBlock(At(cells, row, end)) &&
             At(cells, row, end).character != ' ' &&
             ForegroundOf(At(cells, row, end)) == ForegroundOf(first)) {
        ++end;
      }
      out += "<text x=\"" + std::to_string(column * kCellWidth) + "\" y=\"" +
             std::to_string(row * kCellHeight + kBaseline) + "\" textLength=\"" +
             std::to_string((end - column) * kCellWidth) +
             "\" lengthAdjust=\"spacingAndGlyphs\" fill=\"" + Hex(ForegroundOf(first)) + "\">";
      for (int k = column; k < end; ++k) AppendEscaped(At(cells, row, k).character, out);
      out += "</text>\n";
      column = end;
    }
  }
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: zendrivo_picture FILE\n";
    return 2;
  }
  // In UTC, whatever the machine's time zone.
  testing::FakeTimeSource time_source(2026, 3, 7, 10, 28, 47);
  console::ClockServices clock(time_source);
  console::Screen screen;
  clock::PrepareScreen(screen);
  clock::DrawTime(screen, clock::LoadGlyphTable(), clock.ReadTimeString(), clock);

  std::ofstream file(argv[1], std::ios::binary);
  file << Svg(screen.cells());
  file.close();
  if (!file) {
    std::cerr << "zendrivo_picture: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
