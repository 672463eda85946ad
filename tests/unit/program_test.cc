/*
 * Runs the program against a fake platform and checks its status, what it tells the user and the
 * order of its calls. A Script says where something goes wrong; FakePlatform and the FakeRun it
 * opens call those functions and write to one shared log, which the tests compare whole. FakeRun
 * serves as time source holder, keyboard and display at once, and its key is Esc, so an
 * undisturbed run ends by itself. Its destructor logs "closed", which places the moment the
 * terminal is given back among the messages and the other ways to end.
 */
#include "clock/program.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "clock/command_line.h"
#include "fake_clock.h"

namespace zendrivo::clock {
namespace {

using console::CloseRequested;
using console::OutputFailed;
using console::RefusedCall;
using console::StandardStream;
using console::TerminalGone;
using console::TerminalUnsuitable;

// What the fake platform's ends return in place of ending the process.
constexpr int kReaderGoneStatus = 141;
// Both differ from 0 and 1, so a status passed on from the platform cannot be mistaken for the
// program's own success or failure.
constexpr int kRequestedStatus = 143;

// Where a scripted outcome happens; each may throw.
struct Script {
  // An empty function means that nothing happens there. Each place tests it first, because calling
  // an empty std::function throws.
  std::function<void()> hooks = {};
  std::function<void()> open = {};
  std::function<void()> present = {};
  std::function<void()> poll = {};
  std::function<void()> finish = {};
  int print_error = 0;  // what printing on standard output gives
  // The window the clock is drawn for; when set, each grid presented is
  // logged by what stands in its corner.
  std::optional<console::WindowShape> window = {};
};

// Everything the program asks of the platform, in order.
using Log = std::vector<std::string>;

// A keyboard whose first key is Esc; a display that shows nothing.
class FakeRun final : public console::Run, console::KeySource, console::Display {
 public:
  // Keeps references to the platform's script and log, so the platform has to outlive the run.
  FakeRun(const Script& script, Log& log) : script_(script), log_(log) {}
  ~FakeRun() override { log_.push_back("closed"); }

  console::TimeSource& time_source() override { return time_source_; }
  // KeySource and Display are private bases; the conversion works here because it is made inside
  // the class.
  console::KeySource& key_source() override { return *this; }
  console::Display& display() override { return *this; }
  void Finish() override {
    // Logged before the scripted function may throw, so a failed restore still shows as "finish".
    log_.push_back("finish");
    if (script_.finish) script_.finish();
  }
  void Abandon() override { log_.push_back("abandon"); }

  std::string PollKey() override {
    if (script_.poll) script_.poll();
    return "\x1b";
  }
  bool Ended() const override { return false; }
  // Zero: the key may be ready at once, so there is nothing to wait for.
  std::optional<std::chrono::nanoseconds> UntilKeyMayBeReady() const override {
    return std::chrono::nanoseconds(0);
  }
  console::WindowShape Window() const override {
    return script_.window.value_or(console::WindowShape{});
  }
  void Present(const console::Grid& grid) override {
    // What stands in the corner: the frame when the window is filled.
    if (script_.window && grid.rows() > 0) {
      log_.push_back(grid.at(0, 0).character == console::kFullBlockCharacter ? "frame" : "shown");
    }
    if (script_.present) script_.present();
  }
  void Refresh() override {}
  void Wait(std::chrono::nanoseconds) override {}

 private:
  const Script& script_;
  Log& log_;
  testing::FakeTimeSource time_source_{2024, 3, 7, 12, 0, 0};
};

class FakePlatform final : public console::Platform {
 public:
  explicit FakePlatform(Script script) : script_(std::move(script)) {}

  int Print(StandardStream stream, std::string_view text) override {
    if (stream == StandardStream::kError) {
      log.push_back("told");
      error += text;
      // Standard error takes everything; only printing on standard output can be made to fail.
      return 0;
    }
    log.push_back("printed");
    // The attempt is in the log already, but a refused text is not kept, so output stays empty.
    if (script_.print_error != 0) return script_.print_error;
    output += text;
    return 0;
  }
  void InstallProcessHooks() override {
    log.push_back("hooks");
    if (script_.hooks) script_.hooks();
  }
  void RemoveProcessHooks() override { log.push_back("unhooks"); }
  console::Run& OpenRun() override {
    log.push_back("open");
    // When this throws, no run exists yet, and the log has no "closed".
    if (script_.open) script_.open();
    return run_.emplace(script_, log);
  }
  // Destroys the run, which logs "closed". Without an open run this does nothing and leaves no
  // trace in the log.
  void CloseRun() override { run_.reset(); }
  int EndAsReaderGone() override {
    log.push_back("reader gone");
    return kReaderGoneStatus;
  }
  int EndAsRequested(const CloseRequested&) override {
    log.push_back("end requested");
    return kRequestedStatus;
  }
  int EndAsTerminalGone() override {
    log.push_back("terminal gone");
    return 1;
  }

  Log log;
  std::string output;
  std::string error;

 private:
  Script script_;
  // Declared last and so destroyed first: the run's destructor still writes to the log and needs
  // it alive.
  std::optional<FakeRun> run_;
};

template <typename Error, typename... Arguments>
std::function<void()> Throws(Arguments... arguments) {
  // The arguments are captured by copy, so they outlive the call to Throws, and a new exception is
  // made each time the function runs.
  return [=] { throw Error(arguments...); };
}

// A failed system call, as the platform reports it.
std::system_error SystemError(std::errc error, const char* what) {
  return std::system_error(std::make_error_code(error), what);
}

struct RunCase {
  const char* name;
  Script script;
  int status;
  std::string told;  // on standard error
  Log log;
};

// Every outcome of a run: the terminal is given back (the run closed)
// before anything is told or the process is ended another way.
TEST(ProgramTest, EachOutcomeOfARunBecomesItsStatus) {
  // The expected texts are taken from the exceptions themselves, since the wording of system
  // errors depends on the platform.
  const std::string no_space = OutputFailed(ENOSPC).what();
  const auto unreadable = SystemError(std::errc::value_too_large, "cannot read the system clock");
  const auto no_pipe =
      SystemError(std::errc::too_many_files_open, "cannot make a pipe for signals");
  // Three rules show in these logs. A terminal that has gone is abandoned, never finished. EPIPE
  // ends as "reader gone" without a message, while ENOSPC is told. The hooks are removed after the
  // message, except when installing them failed: then "unhooks" comes before "told".
  const std::vector<RunCase> cases = {
      {"esc", {}, 0, "", {"hooks", "open", "finish", "closed", "unhooks"}},
      {"keyboard gone",
       {.poll = Throws<TerminalGone>()},
       1,
       "",
       {"hooks", "open", "abandon", "closed", "terminal gone", "unhooks"}},
      {"display gone",
       {.present = Throws<TerminalGone>()},
       1,
       "",
       {"hooks", "open", "abandon", "closed", "terminal gone", "unhooks"}},
      {"restore not written",
       {.finish = Throws<OutputFailed>(ENOSPC)},
       1,
       "zendrivo: " + no_space + "\n",
       {"hooks", "open", "finish", "closed", "told", "unhooks"}},
      {"frame not written",
       {.present = Throws<OutputFailed>(ENOSPC)},
       1,
       "zendrivo: " + no_space + "\n",
       {"hooks", "open", "closed", "told", "unhooks"}},
      {"reader gone",
       {.present = Throws<OutputFailed>(EPIPE)},
       kReaderGoneStatus,
       "",
       {"hooks", "open", "closed", "reader gone", "unhooks"}},
      {"reader gone at the restore",
       {.finish = Throws<OutputFailed>(EPIPE)},
       kReaderGoneStatus,
       "",
       {"hooks", "open", "finish", "closed", "reader gone", "unhooks"}},
      {"asked to end",
       {.poll = Throws<CloseRequested>(15)},
       kRequestedStatus,
       "",
       {"hooks", "open", "closed", "end requested", "unhooks"}},
      {"dumb terminal",
       {.open = Throws<TerminalUnsuitable>("this terminal (TERM=dumb) cannot place the cursor")},
       1,
       "zendrivo: this terminal (TERM=dumb) cannot place the cursor\n",
       {"hooks", "open", "told", "unhooks"}},
      {"no console",
       {.open = Throws<RefusedCall>()},
       1,
       "Unzulässiger Funktionsaufruf\n",
       {"hooks", "open", "told", "unhooks"}},
      {"refused call while running",
       {.present = Throws<RefusedCall>()},
       1,
       "Unzulässiger Funktionsaufruf\n",
       {"hooks", "open", "closed", "told", "unhooks"}},
      {"out of memory",
       {.present = Throws<std::bad_alloc>()},
       1,
       "zendrivo: " + std::string(std::bad_alloc().what()) + "\n",
       {"hooks", "open", "closed", "told", "unhooks"}},
      {"clock unreadable",
       {.present = [=] { throw unreadable; }},
       1,
       "zendrivo: " + std::string(unreadable.what()) + "\n",
       {"hooks", "open", "closed", "told", "unhooks"}},
      {"too few descriptors for the hooks",
       {.hooks = [=] { throw no_pipe; }},
       1,
       "zendrivo: " + std::string(no_pipe.what()) + "\n",
       {"hooks", "unhooks", "told"}},
      {"refused call at the hooks",
       {.hooks = Throws<RefusedCall>()},
       1,
       "Unzulässiger Funktionsaufruf\n",
       {"hooks", "unhooks", "told"}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new platform for each case, so its log and texts start empty.
    FakePlatform platform(c.script);
    EXPECT_EQ(RunProgram(platform, {}), c.status);
    EXPECT_EQ(platform.error, c.told);
    EXPECT_EQ(platform.log, c.log);
    // No outcome of a run prints anything on standard output.
    EXPECT_EQ(platform.output, "");
  }
}

struct CommandCase {
  const char* name;
  std::vector<std::string_view> arguments;
  int print_error;
  int status;
  bool prints;  // the help text on standard output
  bool tells;   // anything on standard error
  Log log;
};

// Help, version and a wrong command line never touch the terminal.
TEST(ProgramTest, ACommandLineThatPrintsEndsWithoutARun) {
  // No log here has "hooks" or "open". A print that fails is logged as "printed" all the same;
  // then EPIPE ends quietly with the platform's status, and ENOSPC gives status 1 and a message.
  const std::vector<CommandCase> cases = {
      {"help", {"--help"}, 0, 0, true, false, {"printed"}},
      {"version", {"-V"}, 0, 0, true, false, {"printed"}},
      {"wrong", {"--bogus"}, 0, kUsageStatus, false, true, {"told"}},
      {"help, reader gone",
       {"--help"},
       EPIPE,
       kReaderGoneStatus,
       false,
       false,
       {"printed", "reader gone"}},
      {"help, disk full", {"--help"}, ENOSPC, 1, false, true, {"printed", "told"}},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform(Script{.print_error = c.print_error});
    EXPECT_EQ(RunProgram(platform, c.arguments), c.status);
    // Only whether something was printed or told is checked here, not its wording.
    EXPECT_EQ(platform.output.empty(), !c.prints);
    EXPECT_EQ(platform.error.empty(), !c.tells);
    EXPECT_EQ(platform.log, c.log);
  }
  // The one message checked to the letter: a full disk reads the same here as during a run.
  FakePlatform full(Script{.print_error = ENOSPC});
  RunProgram(full, {"--help"});
  EXPECT_EQ(full.error, "zendrivo: " + std::string(OutputFailed(ENOSPC).what()) + "\n");
}

TEST(ProgramTest, FillFillsALargeWindowWithTheClock) {
  // 60 rows by 200 columns, large enough for the clock at twice its size, which needs 37 by 156.
  const console::WindowShape large{60, 200, true};
  FakePlatform filled(Script{.window = large});
  EXPECT_EQ(RunProgram(filled, {"--fill"}), 0);
  // The single "frame" shows that one grid was presented before Esc ended the run.
  EXPECT_EQ(filled.log, (Log{"hooks", "open", "frame", "finish", "closed", "unhooks"}));
  FakePlatform centred(Script{.window = large});
  EXPECT_EQ(RunProgram(centred, {}), 0);
  // The same window without --fill: its corner holds something other than a full block.
  EXPECT_EQ(centred.log, (Log{"hooks", "open", "shown", "finish", "closed", "unhooks"}));
}

}  // namespace
}  // namespace zendrivo::clock
