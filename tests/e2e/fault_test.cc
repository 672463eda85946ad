// The clock through random schedules of hostile events, as a job under a
// shell: a window of any size, resizes, storms of SIGWINCH, stops and
// continues of every kind, keys and escape sequences, a reader that stops
// reading, standard input a pipe, a terminal that answers the kitty
// keyboard protocol or not; then one ending. After every ending the
// terminal must be as it was: the clock gone within a second, with the
// status promised, the settings as before, nothing left in the input, the
// cursor shown, autowrap on, the colours reset, the protocol popped, and
// after Esc the last picture still there.
//
// Each trial comes from a seed, printed with its schedule when it fails;
// ZENDRIVO_FAULT_SEED=<seed> runs that trial alone. ZENDRIVO_FAULT_BINARY
// names the program to run in place of the one built beside the test.
// Schedules that once failed stand in a table and always run.
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "clock_run.h"

namespace zendrivo::e2e {
namespace {

using std::chrono::milliseconds;

// The one bound on time the trials assert: how long the clock may take to
// end, or to stop, once asked.
constexpr milliseconds kPromptly{1000};
// A bounded attempt at filling the output, which a window too small for
// the picture never does.
constexpr milliseconds kFillPatience{2000};
// How long a trial waits for a stop or an ending that has not come in time,
// to tell a late one from one that never comes.
constexpr milliseconds kGiveUp{3000};
constexpr int kTrials = 200;

constexpr char kStart[] = "2024-03-07 12:34:55.6";
constexpr std::int64_t kStartSecond = 1709814895;  // 12:34:55 on 7 March 2024, UTC

struct Step {
  enum Kind {
    kPause,       // lets the clock run for `number` ms
    kResize,      // to `columns` x `rows`
    kWinchStorm,  // `number` SIGWINCH in a row
    kStop,        // by `number`, a stop signal, until stopped
    kContinue,    // SIGCONT
    kType,        // `bytes` on the terminal's keyboard
    kSend,        // `bytes` into the input pipe
    kStall,       // the reader stops reading
    kFill,        // repaints until the output holds no more (while stalled)
    kResume,      // the reader goes on
  };
  Kind kind;
  int number = 0;
  int columns = 0;
  int rows = 0;
  std::string bytes;
};

Step Pause(int ms) { return Step{Step::kPause, ms, 0, 0, {}}; }
Step ResizeTo(int columns, int rows) { return Step{Step::kResize, 0, columns, rows, {}}; }
Step Storm(int count) { return Step{Step::kWinchStorm, count, 0, 0, {}}; }
Step StopBy(int signal) { return Step{Step::kStop, signal, 0, 0, {}}; }
Step TypeKeys(std::string bytes) { return Step{Step::kType, 0, 0, 0, std::move(bytes)}; }
Step SendInput(std::string bytes) { return Step{Step::kSend, 0, 0, 0, std::move(bytes)}; }
Step Just(Step::Kind kind) { return Step{kind, 0, 0, 0, {}}; }

enum class Way { kEsc, kEndOfInput, kSignal, kHangup };

struct Schedule {
  std::string name;
  int columns = 80;
  int rows = 25;
  std::string term = "xterm-256color";
  bool pipe_input = false;
  bool kitty = false;
  std::vector<Step> steps;
  Way ending = Way::kEsc;
  int signal = 0;  // with Way::kSignal
};

std::string Visible(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x1b) {
      text += "ESC";
    } else if (byte < 0x20) {
      text += '^';
      text += static_cast<char>(byte + 0x40);
    } else {
      text += c;
    }
  }
  return text;
}

std::ostream& operator<<(std::ostream& out, const Step& step) {
  switch (step.kind) {
    case Step::kPause: return out << "pause " << step.number << " ms";
    case Step::kResize: return out << "resize to " << step.columns << "x" << step.rows;
    case Step::kWinchStorm: return out << step.number << " x SIGWINCH";
    case Step::kStop: return out << "stop by " << sigabbrev_np(step.number);
    case Step::kContinue: return out << "SIGCONT";
    case Step::kType: return out << "type \"" << Visible(step.bytes) << '"';
    case Step::kSend: return out << "send \"" << Visible(step.bytes) << "\" into the pipe";
    case Step::kStall: return out << "the reader stops reading";
    case Step::kFill: return out << "fill the output";
    case Step::kResume: return out << "the reader goes on";
  }
  return out;
}

std::string Describe(const Schedule& schedule) {
  std::ostringstream out;
  out << schedule.columns << "x" << schedule.rows << ", TERM=" << schedule.term << ", input "
      << (schedule.pipe_input ? "a pipe" : "the terminal") << ", kitty protocol "
      << (schedule.kitty ? "answered" : "not answered") << "\n";
  for (const Step& step : schedule.steps) out << "  " << step << "\n";
  out << "  ending: ";
  switch (schedule.ending) {
    case Way::kEsc: out << "Esc"; break;
    case Way::kEndOfInput: out << "end of input"; break;
    case Way::kSignal: out << sigabbrev_np(schedule.signal); break;
    case Way::kHangup: out << "hang-up"; break;
  }
  return out.str();
}

// The generator's own arithmetic, so that a seed means one schedule with
// every standard library.
class Dice {
 public:
  explicit Dice(std::uint64_t seed) : engine_(seed) {}
  int Below(int n) { return static_cast<int>(engine_() % static_cast<std::uint64_t>(n)); }
  bool OneIn(int n) { return Below(n) == 0; }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(Below(static_cast<int>(items.size())))];
  }

 private:
  std::mt19937_64 engine_;
};

struct Size {
  int columns;
  int rows;
};

// The picture centred with room, exactly, a row or column short (spacer
// rows left out, or a smaller form), and far too small.
const std::vector<Size> kSizes = {{80, 25}, {100, 30}, {132, 43}, {81, 26}, {80, 24},
                                  {80, 20}, {80, 19},  {79, 25},  {40, 12}, {10, 3}};
const std::vector<std::string> kTerms = {"xterm-256color", "xterm", "screen", "linux", "vt220"};
const std::vector<std::string> kTyped = {"x",          "q",
                                         " ",          "\r",
                                         "\x03",       "\x1a",
                                         "\x1c",       "\x7f",
                                         "\x1b[A",     "\x1b[B",
                                         "\x1b[1;5C",  "\x1bOP",
                                         "\x1b[15~",   "\x1b[200~pasted\x1b[201~",
                                         "\x1b[27;5u", "\x1bx",
                                         "\xc3\xa4"};
const std::vector<int> kStops = {SIGTSTP, SIGTTIN, SIGTTOU, SIGSTOP};
const std::vector<int> kTerminating = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

Schedule RandomSchedule(std::uint64_t seed) {
  Dice dice(seed);
  Schedule schedule;
  schedule.name = "seed " + std::to_string(seed);
  const Size size = dice.Pick(kSizes);
  schedule.columns = size.columns;
  schedule.rows = size.rows;
  schedule.term = dice.Pick(kTerms);
  schedule.pipe_input = dice.OneIn(3);
  schedule.kitty = dice.OneIn(2);
  bool stopped = false;
  bool stalled = false;
  Size now = size;
  const int steps = 3 + dice.Below(9);
  for (int k = 0; k < steps; ++k) {
    switch (dice.Below(9)) {
      case 0: schedule.steps.push_back(Pause(dice.Below(150))); break;
      case 1: {
        now = dice.Pick(kSizes);
        schedule.steps.push_back(ResizeTo(now.columns, now.rows));
        break;
      }
      case 2: schedule.steps.push_back(Storm(5 + dice.Below(45))); break;
      case 3:
      case 4:
        if (stopped) {
          schedule.steps.push_back(Just(Step::kContinue));
          stopped = false;
          // A stop right after the continue.
          if (!dice.OneIn(3)) break;
        }
        schedule.steps.push_back(StopBy(dice.Pick(kStops)));
        stopped = true;
        break;
      case 5: {
        Step typed = TypeKeys({});
        for (int n = 1 + dice.Below(4); n > 0; --n) typed.bytes += dice.Pick(kTyped);
        schedule.steps.push_back(typed);
        break;
      }
      case 6:
        if (schedule.pipe_input) {
          schedule.steps.push_back(SendInput(std::string(1 + dice.Below(8), 'a')));
        } else {
          schedule.steps.push_back(Pause(dice.Below(50)));
        }
        break;
      default:
        if (stalled) {
          schedule.steps.push_back(Just(Step::kResume));
          stalled = false;
          break;
        }
        schedule.steps.push_back(Just(Step::kStall));
        stalled = true;
        if (!stopped && now.columns >= 80 && now.rows >= 20 && !dice.OneIn(3)) {
          schedule.steps.push_back(Just(Step::kFill));
        }
        break;
    }
  }
  if (stopped) schedule.steps.push_back(Just(Step::kContinue));
  if (!dice.OneIn(4)) schedule.steps.push_back(Pause(dice.Below(100)));
  const int ending = dice.Below(schedule.pipe_input ? 8 : 7);
  schedule.ending = ending < 3   ? Way::kEsc
                    : ending < 5 ? Way::kSignal
                    : ending < 7 ? Way::kHangup
                                 : Way::kEndOfInput;
  if (schedule.ending == Way::kSignal) schedule.signal = dice.Pick(kTerminating);
  return schedule;
}

timespec Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

milliseconds Between(const timespec& from, const timespec& to) {
  return std::chrono::duration_cast<milliseconds>(
      std::chrono::seconds(to.tv_sec - from.tv_sec) +
      std::chrono::nanoseconds(to.tv_nsec - from.tv_nsec));
}

// Whether the program sleeps in a write to its standard output, seen twice
// in a row.
// Whether the terminal, stalled, holds no more of the program's output:
// what it holds unread stays the same across a repaint asked for.
bool OutputFull(TerminalSession& session) {
  const int before = session.OutputUnread();
  session.Signal(SIGWINCH);
  std::this_thread::sleep_for(milliseconds(20));
  return before > 0 && session.OutputUnread() == before;
}

bool Raw(const termios& settings) { return (settings.c_lflag & ICANON) == 0; }

bool WaitUntilRaw(const TerminalSession& session) {
  const auto until = std::chrono::steady_clock::now() + kDeadline;
  while (session.Running() && std::chrono::steady_clock::now() < until) {
    if (Raw(session.Settings())) return true;
    std::this_thread::sleep_for(milliseconds(2));
  }
  return false;
}

const std::vector<Picture>& Pictures() {
  static const std::vector<Picture> pictures = PicturesFrom(kStartSecond, 600);
  return pictures;
}

const char* Binary() {
  const char* binary = std::getenv("ZENDRIVO_FAULT_BINARY");
  return binary != nullptr && *binary != '\0' ? binary : ZENDRIVO_BINARY;
}

// Runs `schedule` and tells what went wrong: empty when nothing did.
std::vector<std::string> RunSchedule(const Schedule& schedule) {
  std::vector<std::string> faults;
  SessionOptions options = ClockAt(kStart, schedule.columns, schedule.rows);
  options.program = Binary();
  SetVariable(options, "TERM=" + schedule.term);
  options.as_job = true;
  options.kitty_keyboard = schedule.kitty;
  options.input = schedule.pipe_input ? Input::kPipe : Input::kTerminal;
  TerminalSession session(options);

  // Signals that come before the clock has set itself up take their
  // default action, as for any program: the schedule starts once the clock
  // has the terminal.
  if (!WaitUntilRaw(session)) faults.push_back("the clock never made the terminal raw");

  bool stalled = false;
  bool stopped = false;
  Size size{schedule.columns, schedule.rows};
  bool abandoned = false;
  for (const Step& step : schedule.steps) {
    if (!session.Running() || abandoned) break;
    std::ostringstream what;
    what << step;
    try {
      switch (step.kind) {
        case Step::kPause: std::this_thread::sleep_for(milliseconds(step.number)); break;
        case Step::kResize:
          session.Resize(step.columns, step.rows);
          size = {step.columns, step.rows};
          break;
        case Step::kWinchStorm:
          for (int n = 0; n < step.number; ++n) session.Signal(SIGWINCH);
          break;
        case Step::kStop: {
          const timespec asked = Now();
          session.Signal(step.number);
          if (!session.WaitUntilStopped(kGiveUp)) {
            faults.push_back(what.str() + ": not stopped within " +
                             std::to_string(kGiveUp.count()) + " ms");
            // The rest of the schedule would wait as long again.
            abandoned = true;
          } else if (const milliseconds took = Between(asked, Now()); took > kPromptly) {
            faults.push_back(what.str() + ": took " + std::to_string(took.count()) + " ms");
          }
          stopped = true;
          break;
        }
        case Step::kContinue:
          session.Signal(SIGCONT);
          stopped = false;
          break;
        case Step::kType: {
          // While the job is stopped its terminal is the shell's, and so
          // are the keys typed on it; the holder plays no shell.
          if (stopped) break;
          // On a terminal the clock has not made raw (before its start, or
          // while a stop has given the terminal back) these keys send
          // signals, as they would to any foreground job.
          std::string bytes = step.bytes;
          if ((session.Settings().c_lflag & ISIG) != 0) {
            std::erase_if(bytes, [](char c) { return c == '\x03' || c == '\x1a' || c == '\x1c'; });
          }
          session.Type(bytes);
          break;
        }
        case Step::kSend: session.Send(step.bytes); break;
        case Step::kStall:
          session.StallOutput();
          stalled = true;
          break;
        case Step::kFill: {
          const auto until = std::chrono::steady_clock::now() + kFillPatience;
          while (!OutputFull(session) && std::chrono::steady_clock::now() < until) {
          }
          break;
        }
        case Step::kResume:
          session.ResumeOutput();
          stalled = false;
          break;
      }
    } catch (const std::exception& error) {
      // The program ended by itself meanwhile: told below.
      if (session.Running()) faults.push_back(what.str() + ": " + error.what());
    }
  }
  if (!session.Running()) {
    faults.push_back("ended before its ending, " +
                     ::testing::PrintToString(*session.WaitForExit(kDeadline)));
    return faults;
  }

  // Esc and the end of the input are read once the output flows again: a
  // clock that cannot write cannot read either.
  const bool picture_expected = schedule.ending == Way::kEsc && size.columns >= 80 &&
                                size.rows >= 25 && schedule.term != "vt220";
  if (schedule.ending == Way::kEsc || schedule.ending == Way::kEndOfInput) {
    session.ResumeOutput();
    stalled = false;
    // The clock has the terminal again (after a continue) and has drawn.
    WaitUntilRaw(session);
    if (picture_expected) {
      if (const auto shown = WaitsForPicture(session, Pictures()); !shown) {
        faults.push_back(std::string("no picture before the Esc: ") + shown.message());
      }
    }
  }

  const timespec asked = Now();
  Ending promised = Ending::Exited(0);
  switch (schedule.ending) {
    case Way::kEsc:
      if (schedule.pipe_input) {
        session.Send("\x1b");
      } else {
        session.PressEsc();
      }
      break;
    case Way::kEndOfInput: session.CloseInput(); break;
    case Way::kSignal:
      session.Signal(schedule.signal);
      promised = Ending::KilledBy(schedule.signal);
      break;
    case Way::kHangup:
      session.Hangup();
      promised = Ending::Exited(1);
      break;
  }
  const std::optional<Ending> ending = session.WaitForExit(kGiveUp);
  if (!ending) {
    faults.push_back("still there " + std::to_string(kGiveUp.count()) + " ms after the ending, " +
                     (session.WaitUntilStopped(milliseconds(0)) ? "stopped" : "running"));
    return faults;
  }
  if (const milliseconds took = Between(asked, *session.Ended()); took > kPromptly) {
    faults.push_back("ended " + std::to_string(took.count()) + " ms after the ending");
  }
  if (*ending != promised) {
    faults.push_back("ended by " + ::testing::PrintToString(*ending) + ", not " +
                     ::testing::PrintToString(promised));
  }
  // A terminal hung up shows and holds nothing more.
  if (schedule.ending == Way::kHangup) return faults;

  const termios now = session.Settings();
  if (!SameSettings(now, session.SettingsAtStart())) {
    faults.push_back("settings differ: before " + e2e::Describe(session.SettingsAtStart()) +
                     ", after " + e2e::Describe(now));
  }
  // A terminal that was not reading answers what it reads after the
  // program has gone (the program waited out the reply window, or found
  // the output stalled): those answers are not the program's to read.
  const std::string late = session.AnswersAfterTheEnd();
  const std::optional<int> left = session.InputLeft();
  const bool only_late_answers =
      left && *left > 0 && !late.empty() && session.InputLeftBytes() == late.substr(0, 64);
  if (left != 0 && !only_late_answers) {
    faults.push_back(left ? std::to_string(*left) + " bytes left in the terminal's input: \"" +
                                Visible(session.InputLeftBytes()) + '"'
                          : "what was left in the input is unknown");
  }
  // The restore can reach only a terminal that reads.
  if (stalled) return faults;
  const ScreenState screen = session.Screen();
  if (!screen.cursor.visible) faults.push_back("cursor hidden");
  if (!session.Autowrap()) faults.push_back("autowrap left off");
  if (!(screen.pen == Style{})) faults.push_back("colours or attributes not reset");
  if (const KeyboardProtocolState protocol = session.KeyboardProtocol(); protocol.depth != 0) {
    faults.push_back("keyboard protocol left pushed: " + std::to_string(protocol.depth) +
                     " level(s), " + std::to_string(protocol.pushes) + " pushes, " +
                     std::to_string(protocol.pops) + " pops");
  }
  if (picture_expected && !ShowsOneOf(screen, Pictures())) {
    faults.push_back("the picture is not intact after Esc");
  }
  return faults;
}

std::string Report(const Schedule& schedule, const std::vector<std::string>& faults) {
  std::ostringstream out;
  out << schedule.name << ": " << Describe(schedule) << "\n";
  for (const std::string& fault : faults) out << "  FAULT: " << fault << "\n";
  return out.str();
}

TEST(FaultTest, RandomSchedules) {
  std::vector<std::uint64_t> seeds;
  if (const char* replay = std::getenv("ZENDRIVO_FAULT_SEED"); replay != nullptr) {
    seeds.push_back(std::strtoull(replay, nullptr, 10));
  } else {
    std::random_device device;
    for (int k = 0; k < kTrials; ++k) {
      seeds.push_back(std::uint64_t{device()} << 32 | device());
    }
  }
  int failed = 0;
  for (const std::uint64_t seed : seeds) {
    const Schedule schedule = RandomSchedule(seed);
    const std::vector<std::string> faults = RunSchedule(schedule);
    if (faults.empty()) continue;
    ++failed;
    ADD_FAILURE() << Report(schedule, faults) << "replay with ZENDRIVO_FAULT_SEED=" << seed;
  }
  EXPECT_EQ(failed, 0) << "of " << seeds.size() << " trials";
}

// Schedules that once failed.
const std::vector<Schedule> kFixed = [] {
  std::vector<Schedule> fixed;
  {
    // The pop of a stop never reaches a terminal that does not read; the
    // continue pushes again.
    Schedule s;
    s.name = "StopWhileOutputIsFull";
    s.kitty = true;
    s.steps = {Pause(300),      Just(Step::kStall),    Just(Step::kFill),
               StopBy(SIGTSTP), Just(Step::kContinue), Just(Step::kResume)};
    s.ending = Way::kEsc;
    fixed.push_back(s);
  }
  {
    // Keys typed while the clock's write waits are the shell's commands
    // unless the clock discards them.
    Schedule s;
    s.name = "TerminatedWhileOutputStalls";
    s.steps = {Pause(300), Just(Step::kStall), Just(Step::kFill), TypeKeys("\x1b[B\x1a\x1bOPls\r")};
    s.ending = Way::kSignal;
    s.signal = SIGTERM;
    fixed.push_back(s);
  }
  {
    // No frame to write and no terminal to read: only the hang-up itself
    // tells that the terminal has gone.
    Schedule s;
    s.name = "HangupWithPipedInputAndTinyWindow";
    s.columns = 40;
    s.rows = 12;
    s.pipe_input = true;
    s.steps = {Pause(300)};
    s.ending = Way::kHangup;
    fixed.push_back(s);
  }
  {
    // A stop right after a continue, many times over.
    Schedule s;
    s.name = "StopRightAfterContinue";
    s.kitty = true;
    s.steps = {Pause(300)};
    for (int k = 0; k < 8; ++k) {
      s.steps.push_back(StopBy(kStops[static_cast<std::size_t>(k) % kStops.size()]));
      s.steps.push_back(Just(Step::kContinue));
    }
    s.ending = Way::kEsc;
    fixed.push_back(s);
  }
  // Random schedules that failed, by seed: the generator above must keep
  // making the same schedule of each (the failure prints it).
  const std::pair<const char*, std::uint64_t> seeds[] = {
      // The query of a continue, written while nobody reads, answered once
      // the terminal reads again after a terminating signal.
      {"RepliesAfterTheEnd", 11681110776501047434u},
      // The window shrunk too small for the picture, then the hang-up.
      {"HangupAfterShrinking", 4446296890026609613u},
      // SIGTTOU right after a continue.
      {"StopAfterStops", 8554005284402584460u},
      // A key typed after a continue, then SIGHUP before the clock has
      // taken the terminal again.
      {"TypedAfterTheContinue", 7551798087176063670u},
      // Requests written into an output nobody reads, then SIGHUP.
      {"RequestsNobodyRead", 11660228654289598003u},
      // Keys seen by a wait, discarded by the stop that came with them.
      {"KeysDiscardedAtAStop", 4634239654722142412u},
      // A request dropped at a stop, answered once the terminal reads
      // again, before the next request's answer.
      {"OldAnswerBeforeTheNew", 10499609803133648280u},
      // The output filled and a stop while a frame's status answer was
      // owed: the repaint after the continue waited for that answer.
      {"StatusOwedAcrossAStop", 14714180785678145233u},
      // A push's request answered while the clock is stopped, the answer
      // read after the next continue as if it told of the new push: a bare
      // Esc then waited for the rest of a sequence.
      {"OldAnswerToAnOlderPush", 17098188544920971684u},
      // The same, the output filled before the stop.
      {"OldAnswerToAnOlderPushAfterAFill", 7102613854265757867u},
  };
  for (const auto& [name, seed] : seeds) {
    Schedule s = RandomSchedule(seed);
    s.name = std::string(name) + "Seed" + std::to_string(seed);
    fixed.push_back(s);
  }
  return fixed;
}();

class FixedScheduleTest : public ::testing::TestWithParam<Schedule> {};

void PrintTo(const Schedule& schedule, std::ostream* out) { *out << schedule.name; }

TEST_P(FixedScheduleTest, LeavesTheTerminalAsItWas) {
  const std::vector<std::string> faults = RunSchedule(GetParam());
  EXPECT_TRUE(faults.empty()) << Report(GetParam(), faults);
}

INSTANTIATE_TEST_SUITE_P(Fixed, FixedScheduleTest, ::testing::ValuesIn(kFixed),
                         [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace zendrivo::e2e
