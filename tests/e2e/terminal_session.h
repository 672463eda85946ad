// A program run on a pseudo-terminal and seen through a terminal emulator.
//
// TerminalSession starts a program with `forkpty`-style plumbing: a new
// session whose controlling terminal is the slave side of a fresh
// pseudo-terminal of the chosen size, with that terminal on standard output
// and standard error. Standard input is the same terminal, or a pipe whose
// write end the session holds, or /dev/null. A reader thread feeds every
// byte the program writes into libvterm, the emulator, and keeps the
// emulated screen: its characters, colours, attributes and cursor, exactly
// as a user's terminal would show them. Answers the emulator gives to the
// program's queries go back into the terminal's input, as they would from a
// real terminal.
//
// The emulated terminal can also answer like one that supports the kitty
// keyboard protocol: it replies to the protocol's query (CSI ? u) and to
// device attributes requests (CSI c) itself, in place of libvterm, keeps the
// stack of flags the program pushes (CSI > flags u) and pops (CSI < u), and
// an Esc pressed while flag 1 is on arrives as CSI 27 u. Like kitty, it
// says it has synchronized output (CSI ? 2026 ; 2 $ y) and keeps count of
// the updates the program begins and ends.
//
// The reader can also stop reading, as a terminal that nobody reads (or
// one held by flow control): the program's output then fills up and its
// writes wait, until the reader goes on.
//
// Tests never sleep to see a result: they WaitFor a screen state, with a
// deadline, and the wait returns as soon as the state is there. Each chunk
// of output can also be reported, with the instants it arrived, to a hook
// (for measuring latencies), and the child's pid is at hand.
//
// The slave side is closed in this process once the child has it, so a read
// on the master fails only after the child (the last holder) has gone and
// every byte it wrote has been read: the end of output is therefore certain
// before the exit status is reported.
//
// By default the program leads the session itself. Its process group is
// then orphaned, and the kernel discards the stop signals SIGTSTP, SIGTTIN
// and SIGTTOU sent to it. Run as a job, the program is started as a shell
// starts a foreground job: a small holder process leads the session, stays
// the program's parent and reports its ending, and the program has a
// process group of its own, the terminal's foreground group. Stop signals
// then stop it, and the holder can take the terminal away from it.
//
// No program under the harness dumps core: the signal tests end programs
// by SIGQUIT, SIGSEGV and the like, and leave nothing behind.
#pragma once

#include <sys/types.h>
#include <termios.h>
#include <time.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "terminal_settings.h"

namespace zendrivo::e2e {

// A colour as the terminal shows it: a palette index 0-255 (0-7 the ANSI
// colours, 8-15 their bright forms), or the terminal's default colour.
inline constexpr int kDefaultColour = -1;

struct Style {
  int foreground = kDefaultColour;
  int background = kDefaultColour;
  bool bold = false;
  bool underline = false;
  bool italic = false;
  bool blink = false;
  bool reverse = false;
  bool strike = false;
  friend bool operator==(const Style&, const Style&) = default;
};

struct Cell {
  std::string text = " ";  // the character in UTF-8; an empty cell is a space
  Style style;
};

struct Cursor {
  int row = 1;  // from 1
  int column = 1;
  bool visible = true;
};

// A copy of the emulated screen at one moment.
struct ScreenState {
  int rows = 0;
  int columns = 0;
  std::vector<Cell> cells;  // row after row
  Cursor cursor;
  Style pen;  // what a character written now would get

  // row 1 to rows, column 1 to columns.
  const Cell& at(int row, int column) const;
  std::string RowText(int row) const;
  std::vector<std::string> Text() const;
};

// How the program ended: by exit with a status, or by a signal.
struct Ending {
  int exit_code = -1;  // -1 when ended by a signal
  int signal = 0;      // 0 when it exited

  static Ending Exited(int code) { return Ending{code, 0}; }
  static Ending KilledBy(int signal) { return Ending{-1, signal}; }
  friend bool operator==(const Ending&, const Ending&) = default;
};
std::ostream& operator<<(std::ostream& out, const Ending& ending);

enum class Input {
  kTerminal,  // the pseudo-terminal, like the screen
  kPipe,      // a pipe; the session holds its write end
  kDevNull,
  kClosed,  // no standard input at all: the descriptor is closed
  kFile,    // the file SessionOptions::input_file, such as /dev/zero
};

// One piece of output, as read from the terminal.
struct OutputChunk {
  std::string_view bytes;
  timespec monotonic{};  // CLOCK_MONOTONIC when it was read
  timespec realtime{};   // CLOCK_REALTIME when it was read
};

struct SessionOptions {
  std::string program;
  std::vector<std::string> arguments;
  int columns = 80;
  int rows = 25;
  // "NAME=value" entries, set over the inherited environment (which gets
  // TERM=xterm-256color unless given here).
  std::vector<std::string> environment;
  Input input = Input::kTerminal;
  // Written to standard input before the program starts: keys typed ahead
  // (a few, as the terminal echoes them until the program turns echo off),
  // or the contents of the pipe (up to the pipe's capacity).
  std::string queued_input;
  // With Input::kPipe: close the write end once the queued input is in.
  bool close_input = false;
  // With Input::kFile: the file to read.
  std::string input_file;
  // Called on the reader thread for each chunk, before the emulator sees it.
  std::function<void(const OutputChunk&)> on_output;
  // Run as a foreground job under a holder process (see above).
  bool as_job = false;
  // Signals the program starts with ignored, as when its parent ignored
  // them; all others start with their default action.
  std::vector<int> ignored_signals;
  // Signals the program starts with blocked, as when its parent blocked
  // them; all others start unblocked.
  std::vector<int> blocked_signals;
  // Answer as a terminal with the kitty keyboard protocol (see above).
  bool kitty_keyboard = false;
  // Answers come back split, as over a slow or bursty link: the first byte
  // at once, the rest this long after (0: whole, at once). A status answer
  // alone (CSI 0 n) comes whole, as terminals write it at once.
  std::chrono::milliseconds answer_lead{0};
  // The program's limit of open descriptors (RLIMIT_NOFILE, as `ulimit -n`
  // sets it), or 0 for the inherited one.
  int descriptor_limit = 0;
  // The terminal reads the program's output at this many bytes a second,
  // as over a serial line (0: as fast as it comes). With `relay`, a link
  // between them (an ssh channel over a congested network) takes all the
  // program writes at once, buffers it without limit and passes it on at
  // that rate; the terminal answers what it asks when it reads it.
  int read_rate = 0;
  bool relay = false;
};

// What the program has asked of the kitty keyboard protocol so far.
struct KeyboardProtocolState {
  int queries = 0;  // CSI ? u
  int attribute_requests = 0;
  int pushes = 0;
  int pops = 0;
  int flags = 0;  // in effect now: the top of the stack, 0 when empty
  int depth = 0;  // entries on the stack now
  // Synchronized output: asked for (CSI ? 2026 $ p), updates begun (CSI ?
  // 2026 h) and ended (CSI ? 2026 l), and whether one is under way.
  int synchronized_queries = 0;
  int updates_begun = 0;
  int updates_ended = 0;
  bool updating = false;
};

class TerminalSession {
 public:
  // Starts the program; throws std::system_error if that fails.
  explicit TerminalSession(SessionOptions options);
  // Kills the program if it still runs, and reaps it.
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // The program's pid (not the holder's, when run as a job).
  pid_t pid() const { return pid_; }

  // Presses Esc on the terminal: CSI 27 u while the kitty keyboard
  // protocol's flag 1 is on, else the ESC byte.
  void PressEsc();
  KeyboardProtocolState KeyboardProtocol() const;
  // Waits until `done` holds for the protocol's state; false when the
  // deadline passes first or the program has ended.
  bool WaitForProtocol(const std::function<bool(const KeyboardProtocolState&)>& done,
                       std::chrono::milliseconds deadline);
  // Whether the terminal wraps at the right margin (DECAWM, on at the
  // start), as the program's output has left it.
  bool Autowrap() const;
  // Run as a job only, once the program has ended: the bytes its terminal
  // still held for reading then, as the shell would find them.
  std::optional<int> InputLeft() const;
  // The first of them (up to 64), newline excluded.
  std::string InputLeftBytes() const;
  // The answers the terminal gave to what it read only after the program
  // had ended, as a terminal that was not reading does once it reads
  // again: no program could have read them away.
  std::string AnswersAfterTheEnd() const;

  // Writes to the program's standard input: the terminal (as typed keys) or
  // the pipe. Waits while the terminal's input is full; throws
  // std::runtime_error if the program ends meanwhile.
  void Send(std::string_view bytes);
  // Types on the terminal's keyboard, whatever standard input is. Waits
  // while the terminal's input is full, as Send does.
  void Type(std::string_view bytes);
  // Closes the pipe's write end: the program sees the end of its input.
  void CloseInput();
  // Changes the window size, of the emulator and of the terminal (which
  // sends SIGWINCH to the program).
  void Resize(int columns, int rows);
  void Signal(int signal);
  // Writes to the terminal's screen as another program on it would, such as
  // the shell while the program is stopped: through the slave side, with
  // the terminal's output processing.
  void Scribble(std::string_view bytes);
  // Closes the master side, as a terminal emulator does when its window is
  // closed: the terminal hangs up. The program can no longer be seen or
  // reached through the terminal (Send, Resize and Settings throw), only
  // through its pid and its ending. The screen keeps what it showed.
  void Hangup();
  // Run as a job only: the holder makes its own process group the
  // terminal's foreground group, as a shell does when it takes the terminal
  // back, and returns once it has. The program is then a background job:
  // reading the terminal stops it by SIGTTIN, or fails with EIO while it
  // ignores SIGTTIN.
  void TakeTerminal();
  // Waits until the program has read everything in the terminal's input
  // (the answers to its queries among it); false when the deadline passes
  // first or the program has ended.
  bool WaitUntilInputRead(std::chrono::milliseconds deadline) const;
  // Stops reading the program's output, and goes on reading it: nothing
  // more is shown or answered meanwhile. The end of a job is still seen,
  // and everything it wrote is read then.
  void StallOutput();
  void ResumeOutput();
  // The bytes of output the terminal holds and has not read.
  int OutputUnread() const;

  ScreenState Screen() const;
  // Waits until `done` holds for the screen, checked now and after each
  // chunk of output. False when the deadline passes first, or when the
  // program has ended with all its output seen and `done` still fails.
  bool WaitFor(const std::function<bool(const ScreenState&)>& done,
               std::chrono::milliseconds deadline);
  // The ending, once the program has ended and all its output is seen;
  // nullopt if the deadline passes first.
  std::optional<Ending> WaitForExit(std::chrono::milliseconds deadline);
  bool Running() const;
  // Waits until the program is stopped (by a signal); false when the
  // deadline passes first or the program has ended.
  bool WaitUntilStopped(std::chrono::milliseconds deadline) const;
  // The CPU time the program has used so far; nullopt once it has gone.
  std::optional<std::chrono::nanoseconds> CpuTime() const;

  // CLOCK_MONOTONIC just before the program was forked, and when it was
  // reaped (nullopt while it runs): for measuring start and end latencies.
  timespec Started() const { return started_; }
  std::optional<timespec> Ended() const;

  // The terminal's settings just before the program started, and now.
  const termios& SettingsAtStart() const { return settings_at_start_; }
  termios Settings() const;

 private:
  struct Emulator;
  class SequenceScanner;
  class KittyTerminal;
  class ModeWatch;
  friend class ScreenReplay;

  void ReadOutput();
  // Reads and shows one chunk of output, and answers it; false (with
  // errno) when there was none.
  // Reads a chunk of at most `limit` bytes and shows it, or, through a
  // relay, takes it into the relay.
  bool ReadChunk(std::size_t limit = 4096);
  // What the terminal reads and answers.
  void Show(std::string_view bytes);
  // Bytes the read rate allows now, and the wait until one more is.
  std::size_t Allowance();
  int UntilAllowed() const;
  Ending AwaitEnding();
  void WriteToTerminal(int fd, std::string_view bytes);
  // On the reader thread: sends answers, split as answer_lead asks, and
  // sends the rest once it is due.
  void SendAnswers(std::string_view answers);
  void SendLaggingAnswers();
  int MasterFd() const;
  void SetStalled(bool stalled);

  SessionOptions options_;
  pid_t pid_ = -1;
  pid_t holder_pid_ = -1;          // when run as a job
  int report_fd_ = -1;             // when run as a job: the holder's reports
  bool program_reported_ = false;  // on the reader thread: its wait status came
  int program_status_ = 0;
  int master_fd_ = -1;          // -1 after Hangup
  int wake_fds_[2] = {-1, -1};  // wakes the reader thread: to hang up, or to stall or go on
  int input_fd_ = -1;           // the pipe's write end, or -1
  termios settings_at_start_{};
  timespec started_{};

  mutable std::mutex mutex_;
  // Taken before mutex_: held from a key's encoding until its write, and
  // from the output's effect on the protocol until its answers are written.
  std::mutex keys_mutex_;
  std::condition_variable changed_;
  std::unique_ptr<Emulator> emulator_;    // guarded by mutex_
  std::uint64_t version_ = 0;             // guarded by mutex_: counts chunks seen
  bool finished_ = false;                 // guarded by mutex_
  bool hung_up_ = false;                  // guarded by mutex_
  Ending ending_;                         // guarded by mutex_
  timespec ended_{};                      // guarded by mutex_
  int input_left_ = -1;                   // guarded by mutex_
  std::string input_left_bytes_;          // guarded by mutex_
  bool program_ended_ = false;            // guarded by mutex_
  std::string answers_after_the_end_;     // guarded by mutex_
  std::unique_ptr<KittyTerminal> kitty_;  // guarded by mutex_
  std::unique_ptr<ModeWatch> modes_;      // guarded by mutex_
  bool stalled_ = false;                  // guarded by mutex_
  std::string held_answers_;              // guarded by mutex_: libvterm's, to be split
  std::string lagging_answers_;           // on the reader thread: the rest, not yet due
  // On the reader thread, with a read rate: what may be read, and when it
  // was last counted; what the relay holds.
  double read_tokens_ = 0;
  std::chrono::steady_clock::time_point counted_;
  std::string relayed_;
  std::chrono::steady_clock::time_point lagging_due_;  // on the reader thread
  std::thread reader_;
};

// The same emulator fed with recorded output, without a program: for
// reading back the screen after each piece of a recording.
class ScreenReplay {
 public:
  ScreenReplay(int columns, int rows);
  ~ScreenReplay();
  ScreenReplay(const ScreenReplay&) = delete;
  ScreenReplay& operator=(const ScreenReplay&) = delete;

  void Feed(std::string_view bytes);
  ScreenState Screen() const;

 private:
  std::unique_ptr<TerminalSession::Emulator> emulator_;
};

using testing::SameSettings;
// The settings as text, for failure messages.
std::string Describe(const termios& settings);

}  // namespace zendrivo::e2e
