#include "console/frame_encoder.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>
#include <vector>

namespace zendrivo::console {

namespace {

// A character of the Basic Multilingual Plane in UTF-8.
void AppendUtf8(char32_t character, std::string& out) {
  const auto code = static_cast<std::uint32_t>(character);
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xe0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  }
}

}  // namespace

// A cell's character and attributes as the terminal shows them.
struct FrameEncoder::Look {
  char32_t character;  // printable ASCII, or a character sent in UTF-8
  Pen pen;
  // A space in colour: its ink (the pen's foreground) is never seen, but
  // for the cursor, which some terminals paint in the cell's own colours.
  // Any ink that contrasts with the background will do.
  bool blank = false;
  // A space in the terminal's own colours.
  bool plain = false;

  std::size_t size() const {
    return character < 0x80 ? 1 : character < 0x800 ? 2 : 3;
  }
  void AppendTo(std::string& out) const {
    if (character < 0x80) {
      out.push_back(static_cast<char>(character));
    } else {
      AppendUtf8(character, out);
    }
  }
};

namespace {

using Look = FrameEncoder::Look;

Look LookOf(const GridCell& cell, const Capabilities& capabilities) {
  if (cell.plain != 0) return Look{U' ', Pen{}, false, true};
  const bool colours = capabilities.colours != ColourDepth::kNone;
  const auto foreground = static_cast<std::uint8_t>(colours ? cell.attribute & 0x0f : 0);
  const auto background = static_cast<std::uint8_t>(colours ? (cell.attribute >> 4) & 0x07 : 0);
  const bool blink = (cell.attribute & 0x80) != 0;
  const char32_t character = cell.character;
  if (character == kFullBlockCharacter) {
    if (blink && capabilities.utf8) {
      return Look{kFullBlockCharacter, Pen{foreground, background, true, false}};
    }
    if (!colours) return Look{U' ', Pen{0, 0, blink, true}};
    return Look{U' ', Pen{foreground, foreground, blink, false}, true};
  }
  const bool printable = character >= 0x20 && character <= 0x7e;
  const bool own_glyph = capabilities.utf8 && character >= 0xa0 && character < 0x10000 &&
                         (character < 0xd800 || character > 0xdfff);
  return Look{printable || own_glyph ? character : U'?', Pen{foreground, background, blink, false},
              colours && character == U' '};
}

// Luma of a PC colour, 0-255 (ITU-R BT.601 weights).
constexpr int Luma(std::uint8_t pc) {
  const Rgb rgb = kPcColours[pc & 15];
  return (299 * rgb.red + 587 * rgb.green + 114 * rgb.blue) / 1000;
}

// Whether a cursor painted in ink `i` shows on background `b`, at bit
// i * 16 + b: a quarter of the luma range apart. White stands out on every
// background darker than light grey's 170, black on the rest.
constexpr std::array<std::uint16_t, 16> kContrasting = [] {
  std::array<std::uint16_t, 16> table{};
  for (std::uint8_t ink = 0; ink < 16; ++ink) {
    for (std::uint8_t background = 0; background < 16; ++background) {
      const int difference = Luma(ink) - Luma(background);
      if (difference >= 64 || difference <= -64) table[ink] |= std::uint16_t(1u << background);
    }
  }
  return table;
}();

bool Contrasts(std::uint8_t ink, std::uint8_t background) {
  return (kContrasting[ink & 15] >> (background & 15) & 1) != 0;
}

// Whether `pen` shows `look` as it must look.
// A blank may be shown in reverse video too: its colour the pen's
// foreground, its ink the pen's background.
bool Shows(const Pen& pen, const Look& look) {
  if (!look.blank) return pen == look.pen;
  const std::uint8_t colour = pen.reverse ? pen.foreground : pen.background;
  const std::uint8_t ink = pen.reverse ? pen.background : pen.foreground;
  return colour == look.pen.background && pen.blink == look.pen.blink && Contrasts(ink, colour);
}

// PC colour bits are blue 1, green 2, red 4; ANSI's are red 1, green 2, blue 4.
int AnsiColour(std::uint8_t pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

void AppendNumber(int value, std::string& out) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// The cursor moved `count` columns right, the 1 of a single column left out.
void AppendForward(int count, std::string& out) {
  out += "\x1b[";
  if (count > 1) AppendNumber(count, out);
  out.push_back('C');
}

// The most parameters a control sequence may carry: some terminals ignore
// a longer one.
constexpr std::size_t kMaxParameters = 10;

// Writes SGR sequences of whole attributes (a colour's 38;2;r;g;b is never
// cut), starting a new sequence where the next attribute would make one
// carry more than kMaxParameters.
class SgrWriter {
 public:
  explicit SgrWriter(std::string& out) : out_(out) {}

  // Parameters made once, `count` of them in `text`.
  void Add(std::string_view text, std::size_t count) {
    if (count == 0) return;
    if (count_ > 0 && count_ + count > kMaxParameters) Finish();
    out_ += count_ == 0 ? "\x1b[" : ";";
    out_ += text;
    count_ += count;
  }
  void Finish() {
    if (count_ > 0) out_.push_back('m');
    count_ = 0;
  }

 private:
  std::string& out_;
  std::size_t count_ = 0;
};

// The parameters that set one colour at the terminal's depth.
std::vector<int> ColourParameters(ColourDepth depth, bool foreground, std::uint8_t pc) {
  switch (depth) {
    case ColourDepth::kNone: return {};
    case ColourDepth::kAnsi16: return {(foreground ? 30 : 40) + (pc & 8 ? 60 : 0) + AnsiColour(pc)};
    case ColourDepth::kPalette256:
      return {foreground ? 38 : 48, 5, NearestPaletteEntry(kPcColours[pc & 15])};
    case ColourDepth::kTrueColour: {
      const Rgb rgb = kPcColours[pc & 15];
      return {foreground ? 38 : 48, 2, rgb.red, rgb.green, rgb.blue};
    }
  }
  return {};
}

// Length of the decimal form of a small positive number.
std::size_t DigitCount(int value) {
  return value >= 1000 ? 4 : value >= 100 ? 3 : value >= 10 ? 2 : 1;
}

// Whether blanks of two colours may take turns in reverse video at
// `depth`. Some terminals (zutty) lose a 24-bit colour across SGR 7 and
// 27, showing and erasing in their default colours after it; palette
// colours survive it everywhere. A 24-bit colour change costs 16 to 20
// bytes against SGR 7's 4, so the clock's redraw at that depth is about
// twice as long without the turns.
constexpr bool TurnsInReverse(ColourDepth depth) {
  return depth == ColourDepth::kAnsi16 || depth == ColourDepth::kPalette256;
}

// The pen that shows `look`: its own; for a blank the pen set now
// (`current`, null when unknown) where it shows it, or, where blanks may
// turn in reverse video (`reverse_turns`), the same in or out of it. Else
// an ink that contrasts with the background: with the turns, the colour
// shown before where the next blank (`next_colour`, -1 for none) is of
// that colour again, so that the two then take turns by SGR 7 and 27
// alone (the ground between glyphs and their blocks); else the ink set
// now, the colour before, white or black, the first that contrasts.
Pen PenFor(const Look& look, const Pen* current, int next_colour, bool reverse_turns) {
  if (!look.blank) return look.pen;
  Pen pen = look.pen;
  pen.foreground = Contrasts(15, pen.background) ? 15 : 0;
  if (current == nullptr) return pen;
  if (Shows(*current, look)) return *current;
  if (!reverse_turns) next_colour = -1;
  Pen turned = *current;
  turned.reverse = !turned.reverse;
  if (reverse_turns && Shows(turned, look)) return turned;
  const std::uint8_t colour = current->reverse ? current->foreground : current->background;
  const std::uint8_t ink = current->reverse ? current->background : current->foreground;
  const bool colour_fits = Contrasts(colour, pen.background);
  if (colour_fits && colour == next_colour) {
    pen.foreground = colour;
  } else if (Contrasts(ink, pen.background)) {
    pen.foreground = ink;
  } else if (colour_fits) {
    pen.foreground = colour;
  }
  return pen;
}

}  // namespace

FrameEncoder::~FrameEncoder() = default;
FrameEncoder::FrameEncoder(FrameEncoder&&) noexcept = default;

FrameEncoder::FrameEncoder(Capabilities capabilities) : capabilities_(capabilities) {
  for (std::uint8_t pc = 0; pc < 16; ++pc) {
    for (const bool foreground : {true, false}) {
      SgrParameters& parameters = (foreground ? foreground_ : background_)[pc];
      for (const int value : ColourParameters(capabilities.colours, foreground, pc)) {
        if (parameters.count++ > 0) parameters.text.push_back(';');
        AppendNumber(value, parameters.text);
      }
    }
  }
}

void FrameEncoder::Forget() {
  row_ = 0;
  column_ = 0;
  pen_ = Pen{};
  pen_known_ = false;
  pen_reset_ = false;
}

void FrameEncoder::ResetPen(std::string& out) {
  if (!pen_reset_) out += "\x1b[0m";
  pen_ = Pen{};
  pen_known_ = false;
  pen_reset_ = true;
}

void FrameEncoder::Park(int row, int column, std::string& out) {
  ResetPen(out);
  MoveTo(row, column, out);
}

void FrameEncoder::MoveTo(int row, int column, std::string& out) {
  if (row == row_ && column == column_) return;
  out += "\x1b[";
  AppendNumber(row, out);
  if (column != 1) {
    out.push_back(';');
    AppendNumber(column, out);
  }
  out.push_back('H');
  row_ = row;
  column_ = column;
}

void FrameEncoder::SetPen(const Pen& pen, std::string& out) {
  if (pen_known_ && pen == pen_) return;
  const auto pack = [](const Pen& p) {
    return std::uint64_t{p.foreground} | std::uint64_t{p.background} << 8 |
           std::uint64_t{p.blink} << 16 | std::uint64_t{p.reverse} << 17;
  };
  const std::uint64_t key = pack(pen_) | std::uint64_t{pen_known_} << 18 |
                            std::uint64_t{pen_reset_} << 19 | pack(pen) << 24;
  // The remainder is below the table's size: it fits a 32-bit size_t too.
  const auto slot = static_cast<std::size_t>((key ^ key >> 24 ^ key >> 13) % pen_changes_.size());
  PenChange& change = pen_changes_[slot];
  if (change.key == key) {
    out += change.bytes;
    pen_ = pen;
    pen_known_ = true;
    pen_reset_ = false;
    return;
  }
  const std::size_t begin = out.size();
  SgrWriter sgr(out);
  // From the terminal's own attributes every colour and attribute is set;
  // a VT100 knows no SGR 25 or 27, so without colours an attribute is
  // turned off by a reset, at the cost of a byte at most.
  const bool turns_off = (pen_.blink && !pen.blink) || (pen_.reverse && !pen.reverse);
  const bool reset =
      !pen_reset_ && (!pen_known_ || (capabilities_.colours == ColourDepth::kNone && turns_off));
  const bool from_scratch = reset || pen_reset_;
  if (reset) sgr.Add("0", 1);
  if (from_scratch || pen.foreground != pen_.foreground) {
    sgr.Add(foreground_[pen.foreground & 15].text, foreground_[pen.foreground & 15].count);
  }
  if (from_scratch || pen.background != pen_.background) {
    sgr.Add(background_[pen.background & 15].text, background_[pen.background & 15].count);
  }
  if (from_scratch ? pen.blink : pen.blink != pen_.blink) sgr.Add(pen.blink ? "5" : "25", 1);
  if (from_scratch ? pen.reverse : pen.reverse != pen_.reverse)
    sgr.Add(pen.reverse ? "7" : "27", 1);
  sgr.Finish();
  change.key = key;
  change.bytes.assign(out, begin);
  pen_ = pen;
  pen_known_ = true;
  pen_reset_ = false;
}

void FrameEncoder::Encode(const Grid& grid, const WriteMarks& written, std::string& out) {
  // A frame of the clock is a few kilobytes: grown once, not by doubling.
  out.reserve(out.size() + 4096);
  // Another program's output may have moved the cursor since the last
  // frame parked it: the first write moves it.
  row_ = 0;
  column_ = 0;
  for (int row = 0; row < grid.rows(); ++row) {
    if (written.span(row).last >= written.span(row).first) EncodeRow(grid, written, row, out);
  }
}

void FrameEncoder::EncodeRow(const Grid& grid, const WriteMarks& written, int row,
                             std::string& out) {
  const GridCell* const cells = grid.row(row);
  const int columns = grid.columns();
  const int window_row = row + 1;
  const RowSpan& span = written.span(row);
  const auto changed = [&](int at) { return written.marked(row, at - 1); };
  // Each made once, where it is looked at: inside a run of like cells
  // most never are.
  looks_.resize(static_cast<std::size_t>(columns));
  looks_made_.assign(static_cast<std::size_t>(columns), 0);
  const auto look_at = [&](int at) -> const Look& {
    const auto k = static_cast<std::size_t>(at - 1);
    if (looks_made_[k] == 0) {
      looks_[k] = LookOf(cells[k], capabilities_);
      looks_made_[k] = 1;
    }
    return looks_[k];
  };
  // Whether the attributes set now show `look` as it must look.
  const auto pen_shows = [&](const Look& look) {
    if (look.plain) return pen_reset_;
    return pen_known_ && Shows(pen_, look);
  };
  for (int column = span.first + 1; column <= span.last + 1; ++column) {
    if (!changed(column)) continue;
    Look look = look_at(column);
    // A run of blanks of one colour (or of the terminal's own) is written
    // in one pen. The colour of the blank after it helps choose the pen's
    // ink.
    int run = 1;
    int next_colour = -1;
    if (look.blank || look.plain) {
      const auto alike = [&](int at) {
        // A cell like the one before it looks like it.
        if (cells[at - 1] == cells[at - 2]) return true;
        const Look& other = look_at(at);
        if (look.plain) return other.plain;
        return other.blank && other.pen.background == look.pen.background &&
               other.pen.blink == look.pen.blink;
      };
      while (column + run <= columns && alike(column + run)) ++run;
      if (column + run <= columns) {
        const Look& after = look_at(column + run);
        if (after.blank) next_colour = after.pen.background;
      }
    }
    if (!look.plain) {
      look.pen = PenFor(look, pen_known_ ? &pen_ : nullptr, next_colour,
                        TurnsInReverse(capabilities_.colours));
    }

    if (row_ == window_row && column_ != 0 && column_ < column) {
      // A short gap of unchanged cells in the current attributes is
      // cheaper to write again than to jump over.
      const int gap = column - column_;
      const std::size_t jump_cost = 3 + (gap > 1 ? DigitCount(gap) : 0);
      std::size_t rewrite_cost = 0;
      bool rewrite = true;
      for (int k = 0; rewrite && k < gap; ++k) {
        const Look& unchanged = look_at(column - gap + k);
        rewrite_cost += unchanged.size();
        rewrite = pen_shows(unchanged) && rewrite_cost < jump_cost;
      }
      if (rewrite) {
        for (int k = 0; k < gap; ++k) look_at(column - gap + k).AppendTo(out);
      } else {
        AppendForward(gap, out);
      }
      column_ = column;
    }
    MoveTo(window_row, column, out);
    if (look.plain) {
      ResetPen(out);
    } else {
      SetPen(look.pen, out);
    }

    if (look.blank || look.plain) {
      // The run is written at once, or, where the erase and the move past
      // it are shorter than the spaces, erased: ECH erases with the
      // background just set and leaves the cursor where it stands, for
      // the next write to move on from.
      while (run > 1 && !changed(column + run - 1)) --run;
      bool more_in_row = false;
      for (int later = column + run; !more_in_row && later <= span.last + 1; ++later) {
        more_in_row = changed(later);
      }
      const std::size_t erase_cost = (more_in_row ? 2 : 1) * (3 + DigitCount(run));
      // Terminals differ in what an erase does in reverse video.
      if (capabilities_.erases_in_colour && !look.pen.blink && !look.pen.reverse &&
          erase_cost < static_cast<std::size_t>(run)) {
        out += "\x1b[";
        AppendNumber(run, out);
        out.push_back('X');
        column += run - 1;
        continue;
      }
      out.append(static_cast<std::size_t>(run), ' ');
    } else {
      look.AppendTo(out);
    }
    column += run - 1;
    // Autowrap is off, so a write into the window's last column leaves
    // the cursor there; other terminals differ, so forget it.
    column_ = column < columns ? column + 1 : 0;
    if (column_ == 0) row_ = 0;
  }
}

}  // namespace zendrivo::console
