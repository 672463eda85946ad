/*
 * Drives ConsoleModel through starts, looks at the window, frames, failures and ends, and compares
 * the ConsoleActions it answers with, without a real console. The table test replays a list of
 * events through Hear and judges the last answer; the random test applies the answers to a
 * FakeConsole and checks that the settings come back whichever way the run stops. Both rest on
 * Found(), the settings before the run, and on View(), which puts windows in a buffer of 300 rows
 * by 120 columns. WindowLooks is tested apart at the end, with plain numbers for its clock.
 */
#include "console/windows/console_model.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace zendrivo::console {
namespace {

// Running() expects the four named flags cleared and the extra bit untouched, which shows that the
// model changes the mode it found instead of setting a fixed one.
constexpr std::uint32_t kCookedInput =
    kProcessedInput | kLineInput | kEchoInput | kMouseInput | 0x0080;  // quick edit kept
constexpr std::uint32_t kCookedOutput = 0x0001 | kWrapAtEndOfLine;

// Entry k holds the value k, so an entry lost or swapped on the way back fails the comparison.
ConsolePalette UsersPalette() {
  ConsolePalette palette{};
  for (std::size_t k = 0; k < palette.size(); ++k) palette[k] = static_cast<std::uint32_t>(k);
  return palette;
}

// All four settings are present here. A setting left empty in ConsoleSettings means "not touched",
// as Apply below treats it.
ConsoleSettings Found() {
  return ConsoleSettings{kCookedInput, kCookedOutput, CursorLook{50, true}, UsersPalette()};
}

// The top and left are places in the buffer, counted from 0. The cursor is one too, so the default
// stands at the buffer's first cell, not the window's.
ConsoleView View(int top, int left, int rows, int columns, BufferPosition cursor = {0, 0}) {
  return ConsoleView{WindowGeometry{top, left, rows, columns}, 300, 120, cursor};
}

// One event the model hears.
struct Event {
  // The view is read for kView alone and the exit for kDrawn alone; the other kinds leave both at
  // their defaults.
  enum Kind { kStart, kStartWithoutColours, kView, kDrawn, kFailed, kEnd, kAbandon } kind;
  ConsoleView view{};
  WindowPosition exit{};
};

Event Seen(int top, int left, int rows, int columns, BufferPosition cursor = {0, 0}) {
  return Event{Event::kView, View(top, left, rows, columns, cursor), {}};
}
// The position counts from 1 within the picture, unlike the buffer positions, which count from 0.
Event DrawnWith(int row, int column) { return Event{Event::kDrawn, {}, {row, column}}; }
constexpr Event kStart{Event::kStart};
constexpr Event kStartWithoutColours{Event::kStartWithoutColours};
constexpr Event kFailed{Event::kFailed};
constexpr Event kEnd{Event::kEnd};
constexpr Event kAbandon{Event::kAbandon};

// Failed() answers nothing, so it gives empty actions here, and a case ending in it would compare
// against those.
ConsoleActions Hear(ConsoleModel& model, const Event& event) {
  switch (event.kind) {
    case Event::kStart: return model.Start(Found(), true);
    case Event::kStartWithoutColours: return model.Start(Found(), false);
    case Event::kView: return model.Viewed(event.view);
    case Event::kDrawn: return model.Drawn(event.exit);
    case Event::kFailed: model.Failed(); return {};
    case Event::kEnd: return model.End();
    case Event::kAbandon: return model.Abandon();
  }
  return {};
}

// Compares member by member: a member added to ConsoleActions must be added here too, or the tests
// will not notice when it differs.
bool operator==(const ConsoleActions& a, const ConsoleActions& b) {
  return a.arm == b.arm && a.blank == b.blank && a.place == b.place && a.park == b.park &&
         a.set == b.set && a.disarm == b.disarm;
}

// Serves the failure messages only. Each part brings its own leading space, so a blanked 31 x 100
// window at row 40 reads " blank 40,0 31x100".
std::string Describe(const ConsoleActions& actions) {
  std::string text;
  if (actions.arm) text += " arm";
  if (actions.blank) {
    text += " blank " + std::to_string(actions.blank->top) + "," +
            std::to_string(actions.blank->left) + " " + std::to_string(actions.blank->rows) + "x" +
            std::to_string(actions.blank->columns);
  }
  if (actions.place) {
    text += " place " + std::to_string(actions.place->rows) + "x" +
            std::to_string(actions.place->columns);
  }
  if (actions.park) {
    text +=
        " park " + std::to_string(actions.park->row) + "," + std::to_string(actions.park->column);
  }
  if (actions.set.input_mode) text += " input " + std::to_string(*actions.set.input_mode);
  if (actions.set.output_mode) text += " output " + std::to_string(*actions.set.output_mode);
  if (actions.set.cursor) text += actions.set.cursor->visible ? " cursor shown" : " cursor hidden";
  if (actions.set.palette) text += " palette";
  if (actions.disarm) text += " disarm";
  return text.empty() ? " nothing" : text;
}

// The settings to arm are the ones found, not the ones being set, since they are what a crash has
// to put back. The cursor keeps its size of 50 and only loses its visibility.
ConsoleActions Running() {
  ConsoleActions actions;
  actions.arm = Found();
  actions.set = ConsoleSettings{
      (kCookedInput & ~(kProcessedInput | kLineInput | kEchoInput | kMouseInput)) | kWindowInput,
      0x0001, CursorLook{50, false}, PcPalette()};
  return actions;
}

// An empty park means that the cursor must stay where it is, which differs from parking it at 0,0.
ConsoleActions GivenBack(std::optional<BufferPosition> park) {
  ConsoleActions actions;
  actions.park = park;
  actions.set = Found();
  actions.disarm = true;
  return actions;
}

// The place to draw counts from the picture's own corner, so its top and left are 0 even for a
// window seen at buffer row 40. The blanked area is given in buffer coordinates.
ConsoleActions Placed(int rows, int columns, std::optional<WindowGeometry> blank = {}) {
  ConsoleActions actions;
  actions.blank = blank;
  actions.place = WindowGeometry{0, 0, rows, columns};
  return actions;
}

ConsoleActions Parked(int row, int column) {
  ConsoleActions actions;
  actions.park = BufferPosition{row, column};
  return actions;
}

TEST(ConsoleModelTest, EachEventGivesItsActions) {
  const ConsoleActions nothing;
  // A palette that was not taken must be neither armed nor given back, so it is dropped from the
  // start's answer on both sides and from the end's as well.
  ConsoleActions without_colours = Running();
  without_colours.arm->palette.reset();
  without_colours.set.palette.reset();
  ConsoleActions back_without_palette = GivenBack(BufferPosition{22, 0});
  back_without_palette.set.palette.reset();
  // A parked cursor is the picture's corner plus the exit minus 1: a corner at 40,5 and an exit of
  // 26,11 give 65,15. Where the view is scrolled back, the corner stays at row 269, so an exit in
  // row 20 gives 288. From there the buffer has 300 - 269 = 31 rows left, which is why a window of
  // 40 rows is placed with 31.
  const struct {
    const char* what;
    std::vector<Event> events;
    ConsoleActions last;  // what the last event answers
  } cases[] = {
      {"start: keys as events, no wrap, the cursor hidden, the PC's palette", {kStart}, Running()},
      {"without colours the palette is left alone", {kStartWithoutColours}, without_colours},
      {"the first look places the window", {kStart, Seen(40, 0, 25, 80)}, Placed(25, 80)},
      {"a frame parks the cursor under the date line, in the buffer",
       {kStart, Seen(40, 0, 25, 80), DrawnWith(23, 1)},
       Parked(62, 0)},
      {"a centred picture's exit",
       {kStart, Seen(40, 5, 31, 100), DrawnWith(26, 11)},
       Parked(65, 15)},
      {"the cursor already there stays: a move would scroll the view",
       {kStart, Seen(40, 0, 25, 80), DrawnWith(23, 1), DrawnWith(23, 1)},
       nothing},
      {"one seen there already is not moved",
       {kStart, Seen(40, 0, 25, 80, {62, 0}), DrawnWith(23, 1)},
       nothing},
      {"moved by someone else: parked again",
       {kStart, Seen(40, 0, 25, 80), DrawnWith(23, 1), Seen(40, 0, 25, 80, {3, 3}),
        DrawnWith(23, 1)},
       Parked(62, 0)},
      {"a scrolled view leaves the picture where it is",
       {kStart, Seen(40, 0, 25, 80), DrawnWith(23, 1), Seen(10, 0, 25, 80, {62, 0})},
       nothing},
      {"scrolled, the next frame still goes to the picture's place",
       {kStart, Seen(40, 0, 25, 80), DrawnWith(23, 1), Seen(10, 0, 25, 80, {62, 0}),
        DrawnWith(23, 1)},
       nothing},
      {"a shorter window: the old one blanked, the picture drawn in the new",
       {kStart, Seen(40, 0, 31, 100), DrawnWith(26, 11), Seen(40, 0, 22, 100)},
       Placed(22, 100, WindowGeometry{40, 0, 31, 100})},
      {"resized before anything was drawn: nothing of the user's blanked",
       {kStart, Seen(40, 0, 31, 100), Seen(46, 0, 25, 80)},
       Placed(25, 80)},
      {"a buffer that no longer holds the picture's place moves it",
       {kStart, Seen(40, 0, 25, 80), DrawnWith(23, 1),
        Event{Event::kView, ConsoleView{WindowGeometry{0, 0, 25, 80}, 25, 80, {}}, {}}},
       Placed(25, 80, WindowGeometry{40, 0, 25, 80})},
      {"after a resize the cursor follows the picture",
       {kStart, Seen(40, 0, 31, 100), DrawnWith(26, 11), Seen(50, 0, 22, 80), DrawnWith(20, 1)},
       Parked(69, 0)},
      // The buffer has 300 rows; the picture stands at its end, the view
      // scrolled back into the history above it when the window changes.
      {"scrolled back, a shorter window: the form where the picture was",
       {kStart, Seen(269, 0, 31, 80), DrawnWith(26, 1), Seen(100, 0, 22, 80)},
       Placed(22, 80, WindowGeometry{269, 0, 31, 80})},
      {"scrolled back, the cursor waits: a move would scroll the view away",
       {kStart, Seen(269, 0, 31, 80), DrawnWith(26, 1), Seen(100, 0, 22, 80), DrawnWith(20, 1)},
       nothing},
      {"and goes under the new form at the first frame the view shows",
       {kStart, Seen(269, 0, 31, 80), DrawnWith(26, 1), Seen(100, 0, 22, 80), DrawnWith(20, 1),
        Seen(278, 0, 22, 80, {294, 0}), DrawnWith(20, 1)},
       Parked(288, 0)},
      {"or at the end",
       {kStart, Seen(269, 0, 31, 80), DrawnWith(26, 1), Seen(100, 0, 22, 80), DrawnWith(20, 1),
        kEnd},
       GivenBack(BufferPosition{288, 0})},
      {"a view over a few rows of the history counts as scrolled back",
       {kStart, Seen(269, 0, 31, 80), DrawnWith(26, 1), Seen(265, 0, 22, 80), DrawnWith(20, 1),
        kEnd},
       GivenBack(BufferPosition{288, 0})},
      {"scrolled back, a taller window: only the rows from the picture's top",
       {kStart, Seen(269, 0, 31, 80), DrawnWith(26, 1), Seen(100, 0, 40, 100)},
       Placed(31, 100, WindowGeometry{269, 0, 31, 80})},
      {"such a window, looked at again, is not placed again",
       {kStart, Seen(269, 0, 31, 80), DrawnWith(26, 1), Seen(100, 0, 40, 100), DrawnWith(26, 11),
        Seen(100, 0, 40, 100, {294, 10})},
       nothing},
      {"two changes before a frame: still where the picture was",
       {kStart, Seen(269, 0, 31, 80), DrawnWith(26, 1), Seen(100, 0, 22, 80), Seen(100, 0, 25, 80),
        DrawnWith(23, 1), kEnd},
       GivenBack(BufferPosition{291, 0})},
      {"a view below the picture's top overwrites nothing of the user's",
       {kStart, Seen(200, 0, 31, 80), DrawnWith(26, 1), Seen(220, 0, 25, 80), DrawnWith(23, 1)},
       Parked(242, 0)},
      {"the end: the cursor under the picture, everything given back",
       {kStart, Seen(40, 0, 25, 80), DrawnWith(23, 1), kEnd},
       GivenBack(BufferPosition{62, 0})},
      {"the end while scrolled parks anyway: the view comes back to the prompt",
       {kStart, Seen(40, 0, 25, 80), DrawnWith(23, 1), Seen(10, 0, 25, 80, {62, 0}), kEnd},
       GivenBack(BufferPosition{62, 0})},
      {"the end before a frame leaves the cursor where it is",
       {kStart, Seen(40, 0, 25, 80), kEnd},
       GivenBack(std::nullopt)},
      {"the end after a resize not yet drawn",
       {kStart, Seen(0, 0, 25, 80), DrawnWith(23, 1), Seen(0, 0, 30, 80), kEnd},
       GivenBack(std::nullopt)},
      {"the end gives back only what was taken",
       {kStartWithoutColours, Seen(0, 0, 25, 80), DrawnWith(23, 1), kEnd},
       back_without_palette},
      {"a second end does nothing", {kStart, kEnd, kEnd}, nothing},
      {"a failed call: nothing more drawn or parked",
       {kStart, Seen(40, 0, 25, 80), kFailed, DrawnWith(23, 1)},
       nothing},
      {"a failed call, then the end: the settings back, no park",
       {kStart, Seen(40, 0, 25, 80), DrawnWith(23, 1), kFailed, kEnd},
       GivenBack(std::nullopt)},
      {"a failed call, then a resize: nothing blanked",
       {kStart, Seen(40, 0, 25, 80), DrawnWith(23, 1), kFailed, Seen(40, 0, 22, 80)},
       Placed(22, 80)},
      {"abandoned: the settings back, nothing written",
       {kStart, Seen(40, 0, 25, 80), DrawnWith(23, 1), kAbandon},
       GivenBack(std::nullopt)},
      {"abandoned after the end", {kStart, kEnd, kAbandon}, nothing},
      {"the end after abandoning", {kStart, kAbandon, kEnd}, nothing},
      {"nothing before the start", {Seen(0, 0, 25, 80), DrawnWith(23, 1), kEnd}, nothing},
      {"nothing after the end", {kStart, kEnd, Seen(0, 0, 25, 80), DrawnWith(23, 1)}, nothing},
  };
  for (const auto& c : cases) {
    ConsoleModel model;
    ConsoleActions last;
    // Earlier answers are overwritten unchecked; a case that cares about one of them has to end at
    // that event.
    for (const Event& event : c.events) last = Hear(model, event);
    // The operator is called inside EXPECT_TRUE so that Describe words the failure.
    EXPECT_TRUE(last == c.last) << c.what << "\n  got:   " << Describe(last)
                                << "\n  wanted:" << Describe(c.last);
  }
}

// The console as a run leaves it: the settings, what a crash would put
// back, the cursor.
struct FakeConsole {
  ConsoleSettings settings = Found();
  // Empty while a crash would have nothing to put back.
  std::optional<ConsoleSettings> armed;
  BufferPosition cursor;

  // Blanking and placing are ignored, as no text is kept here. A setting absent from the actions
  // leaves the console's own as it is.
  void Apply(const ConsoleActions& actions) {
    if (actions.arm) armed = actions.arm;
    if (actions.park) cursor = *actions.park;
    const ConsoleSettings& set = actions.set;
    if (set.input_mode) settings.input_mode = set.input_mode;
    if (set.output_mode) settings.output_mode = set.output_mode;
    if (set.cursor) settings.cursor = set.cursor;
    if (set.palette) settings.palette = set.palette;
    if (actions.disarm) armed.reset();
  }
  // What a crash leaves: the armed settings put back.
  ConsoleSettings Crashed() const {
    // Works on a copy, so a run can be tested for a crash at any step and then go on.
    FakeConsole copy = *this;
    // The members are given by position: arm, blank, place, park, set, disarm. Reordering them in
    // ConsoleActions would change what this means.
    if (armed) copy.Apply(ConsoleActions{std::nullopt, {}, {}, {}, *armed, true});
    return copy.settings;
  }
};

// Setting the variable to the seed shown in a failure repeats that run; text that is no number
// counts as 0.
unsigned Seed() {
  const char* given = std::getenv("ZENDRIVO_MODEL_SEED");
  return given != nullptr ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
                          : std::random_device{}();
}

// From every state a run can reach, every way out (the end, abandoning,
// a crash) leaves the console's settings as they were found and nothing
// armed; a normal end after a frame leaves the cursor under it, and so
// does every frame whose exit the view shows.
TEST(ConsoleModelTest, EveryWayOutFromEveryStateGivesEverythingBack) {
  const unsigned seed = Seed();
  SCOPED_TRACE("ZENDRIVO_MODEL_SEED=" + std::to_string(seed));
  // The engine gives the same numbers everywhere, but the distribution below may differ between
  // standard libraries, so a seed repeats a run only with the same one.
  std::mt19937 random(seed);
  // Gives 0 to below - 1, so below must be at least 1.
  const auto pick = [&](int below) {
    return std::uniform_int_distribution<int>(0, below - 1)(random);
  };
  for (int trial = 0; trial < 300; ++trial) {
    ConsoleModel model;
    FakeConsole console;
    console.Apply(model.Start(Found(), pick(2) == 0));
    bool failed = false;
    // Where the last frame's cursor belongs in the buffer; empty before the first frame and again
    // once the picture is placed anew.
    std::optional<BufferPosition> exit;
    std::optional<WindowGeometry> view;
    bool exit_unseen = false;  // the last frame's exit lay outside the view
    // From 0 to 39 steps; with none, the run ends straight after its start.
    const int steps = pick(40);
    for (int step = 0; step < steps; ++step) {
      // Looks and frames take two chances in six each. A failure comes in one step of 48, as it
      // lasts for the rest of the trial and ends the cursor checks.
      switch (pick(6)) {
        case 0:
        case 1: {
          const int rows = 15 + pick(20);
          // The largest window reaches row 93 and column 111, so it stays within the buffer. The
          // model is shown the cursor where its own answers left it.
          const ConsoleView seen = View(pick(60), pick(3), rows, 70 + pick(40), console.cursor);
          view = seen.window;
          const ConsoleActions actions = model.Viewed(seen);
          // The old exit belonged to the picture before this change; no cursor position can be
          // expected until the next frame.
          if (actions.place) exit.reset();
          console.Apply(actions);
          break;
        }
        case 2:
        case 3: {
          // The row may lie below a short window: with the view and the picture at row 10 and 15
          // rows shown, an exit in row 25 falls on buffer row 34, past the last visible row 24.
          const WindowPosition at{1 + pick(25), 1 + pick(20)};
          const ConsoleActions actions = model.Drawn(at);
          console.Apply(actions);
          if (!failed) {
            exit = BufferPosition{model.origin().row + at.row - 1,
                                  model.origin().column + at.column - 1};
            // Judged by the view at the time of the frame. A later look does not change it,
            // because a waiting cursor moves only at the next frame or at the end. Before the
            // first look an exit counts as visible.
            exit_unseen =
                view && (exit->row < view->top || exit->row >= view->top + view->rows ||
                         exit->column < view->left || exit->column >= view->left + view->columns);
          }
          break;
        }
        case 4:
          if (pick(8) == 0) {
            model.Failed();
            failed = true;
          }
          break;
        default: {
          EXPECT_EQ(console.Crashed(), Found()) << "a crash at step " << step;
          break;
        }
      }
      // Runs after looks and crash checks too, so a cursor moved by anything but a frame is
      // caught.
      if (!failed && exit && !exit_unseen) {
        EXPECT_EQ(console.cursor, *exit) << "after step " << step;
      }
    }
    EXPECT_EQ(console.Crashed(), Found()) << "a crash, trial " << trial;
    FakeConsole ended = console;
    ended.Apply(model.End());
    EXPECT_EQ(ended.settings, Found()) << "trial " << trial;
    EXPECT_FALSE(ended.armed) << "trial " << trial;
    // Once the end has handed the settings over, the model must not count them as owed any more.
    EXPECT_TRUE(model.owed() == ConsoleSettings{}) << "trial " << trial;
    // Here exit_unseen does not matter: the end parks the cursor even outside the view.
    if (!failed && exit) {
      EXPECT_EQ(ended.cursor, *exit) << "trial " << trial;
    }
    // Both ways out must be harmless once one has been taken, so neither caller needs to know of
    // the other.
    EXPECT_TRUE(model.End() == ConsoleActions{}) << "trial " << trial;
    EXPECT_TRUE(model.Abandon() == ConsoleActions{}) << "trial " << trial;
  }
}

TEST(ConsoleModelTest, AbandoningFromAnyStateGivesTheSettingsBackWithoutWriting) {
  // Covers no frame, one that parks the cursor at row 10 + 23 - 1 = 32, and a second that finds it
  // there.
  for (int frames = 0; frames < 3; ++frames) {
    ConsoleModel model;
    FakeConsole console;
    console.Apply(model.Start(Found(), true));
    console.Apply(model.Viewed(View(10, 0, 25, 80)));
    for (int k = 0; k < frames; ++k) console.Apply(model.Drawn({23, 1}));
    const BufferPosition before = console.cursor;
    const ConsoleActions actions = model.Abandon();
    EXPECT_FALSE(actions.park);
    EXPECT_FALSE(actions.blank);
    console.Apply(actions);
    EXPECT_EQ(console.settings, Found());
    EXPECT_FALSE(console.armed);
    EXPECT_EQ(console.cursor, before);
    // Beyond giving the settings back, abandoning must leave the model refusing further writes.
    EXPECT_TRUE(model.writes_closed());
  }
}

// Keys read one after the other look at the window once in each
// interval, on a millisecond clock that may start anywhere.
TEST(WindowLooksTest, BetweenKeysALookIsDueOnceAnInterval) {
  // Starting at 0 shows that a look at time 0 is not mistaken for none at all; 2 to the power of
  // 40 does not fit in 32 bits, so a time cut to that width would be noticed.
  for (const std::uint64_t start : {std::uint64_t{0}, std::uint64_t{1} << 40}) {
    WindowLooks looks;
    EXPECT_TRUE(looks.DueBetweenKeys(start)) << "before any look";
    looks.Looked(start);
    EXPECT_FALSE(looks.DueBetweenKeys(start));
    // The limit itself counts as due: one millisecond less is too early, the full interval is
    // enough.
    EXPECT_FALSE(looks.DueBetweenKeys(start + kLookBetweenKeysMs - 1));
    EXPECT_TRUE(looks.DueBetweenKeys(start + kLookBetweenKeysMs));
    // A look after a wait starts the interval again.
    looks.Looked(start + 70);
    EXPECT_FALSE(looks.DueBetweenKeys(start + 70 + kLookBetweenKeysMs - 1));
    EXPECT_TRUE(looks.DueBetweenKeys(start + 70 + 10 * kLookBetweenKeysMs));
  }
}

}  // namespace
}  // namespace zendrivo::console
