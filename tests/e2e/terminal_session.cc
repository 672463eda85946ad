#include "terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <system_error>

extern char** environ;

namespace zendrivo::e2e {

namespace {

[[noreturn]] void ThrowErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) ThrowErrno("write");
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void AppendUtf8(std::uint32_t code, std::string& out) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  }
}

int ColourIndex(const VTermColor& colour, bool background) {
  if (background ? VTERM_COLOR_IS_DEFAULT_BG(&colour) : VTERM_COLOR_IS_DEFAULT_FG(&colour)) {
    return kDefaultColour;
  }
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  // A direct RGB colour: outside what these tests name; keep it apart.
  return 256 + (colour.rgb.red << 16 | colour.rgb.green << 8 | colour.rgb.blue);
}

// The environment for the child: the inherited one with `overrides` set
// over it.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& overrides) {
  std::vector<std::string> result;
  const auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  const auto overridden = [&](const std::string& name) {
    for (const std::string& entry : overrides) {
      if (name_of(entry) == name) return true;
    }
    return false;
  };
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    if (!overridden(name_of(text)) && name_of(text) != "TERM") result.push_back(text);
  }
  if (!overridden("TERM")) result.emplace_back("TERM=xterm-256color");
  result.insert(result.end(), overrides.begin(), overrides.end());
  return result;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// What the forked side needs to start the program; prepared before the
// fork, as the child may only make async-signal-safe calls (the parent may
// have other threads).
struct ChildPlan {
  int slave_fd = -1;
  int stdin_fd = -1;  // -1: standard input closed
  const char* path = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  const int* ignored = nullptr;
  std::size_t ignored_count = 0;
  sigset_t blocked{};
  int descriptor_limit = 0;
};

void SetAction(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

// Standard descriptors, signals and limits of the program, then exec.
[[noreturn]] void ExecProgram(const ChildPlan& plan) {
  if (plan.stdin_fd >= 0) dup2(plan.stdin_fd, STDIN_FILENO);
  dup2(plan.slave_fd, STDOUT_FILENO);
  dup2(plan.slave_fd, STDERR_FILENO);
  if (plan.stdin_fd < 0) close(STDIN_FILENO);
  close_range(3, ~0U, 0);
  for (int signal = 1; signal < NSIG; ++signal) SetAction(signal, SIG_DFL);
  for (std::size_t k = 0; k < plan.ignored_count; ++k) SetAction(plan.ignored[k], SIG_IGN);
  sigprocmask(SIG_SETMASK, &plan.blocked, nullptr);
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  if (plan.descriptor_limit > 0) {
    const auto limit = static_cast<rlim_t>(plan.descriptor_limit);
    const rlimit descriptors{limit, limit};
    setrlimit(RLIMIT_NOFILE, &descriptors);
  }
  execve(plan.path, plan.argv, plan.envp);
  _exit(127);
}

// How many of the bytes left in a job's input the holder tells.
constexpr int kInputLeftKept = 64;

// A new session on the terminal.
void LeadSession(const ChildPlan& plan) {
  setsid();
  ioctl(plan.slave_fd, TIOCSCTTY, 0);
}

// The holder's one duty besides waiting: on SIGUSR1 its own group takes the
// terminal, which is its standard input.
void TakeTerminalForHolder(int) {
  const int saved_errno = errno;
  tcsetpgrp(STDIN_FILENO, getpgrp());
  errno = saved_errno;
}

// The holder of a job: leads the session, starts the program as the
// foreground group, reports the program's pid and then its wait status on
// `report_fd`, and exits. A hang-up of the terminal (SIGHUP) is not passed
// on: the program learns of it from the terminal alone.
[[noreturn]] void HoldJob(const ChildPlan& plan, int report_fd) {
  LeadSession(plan);
  // Like a shell: giving the terminal to a group must not stop the giver.
  SetAction(SIGTTOU, SIG_IGN);
  const pid_t program = fork();
  if (program < 0) _exit(127);
  if (program == 0) {
    setpgid(0, 0);
    tcsetpgrp(plan.slave_fd, getpid());
    ExecProgram(plan);
  }
  setpgid(program, program);
  dup2(plan.slave_fd, STDIN_FILENO);
  dup2(report_fd, STDOUT_FILENO);
  close_range(STDERR_FILENO, ~0U, 0);
  SetAction(SIGHUP, SIG_IGN);
  SetAction(SIGUSR1, TakeTerminalForHolder);
  [[maybe_unused]] ssize_t reported = write(STDOUT_FILENO, &program, sizeof program);
  int status = 0;
  while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
  }
  // What the program left in the terminal's input, as the shell would
  // read it: the lines up to the newline that the session sends once it
  // has seen all the program's output (and given every answer to it).
  // Without echo meanwhile, so that the newline leaves the screen alone.
  tcsetpgrp(STDIN_FILENO, getpgrp());
  termios settings{};
  const bool have_settings = tcgetattr(STDIN_FILENO, &settings) == 0;
  termios quiet = settings;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  if (have_settings) tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  reported = write(STDOUT_FILENO, &status, sizeof status);
  int left = 0;
  // The first of them, to tell which they were.
  char kept[kInputLeftKept];
  int kept_size = 0;
  char line[4096];
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, line, sizeof line);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      left = -1;  // the terminal is gone
      break;
    }
    // Up to the newline: what is typed after it (a test's keys that come
    // once the program has ended) is not the program's, and may come in
    // the same read.
    const auto* newline =
        static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(got)));
    const ssize_t before = newline != nullptr ? newline - line : got;
    for (ssize_t k = 0; k < before && kept_size < kInputLeftKept; ++k) kept[kept_size++] = line[k];
    left += static_cast<int>(before);
    if (newline != nullptr) break;
  }
  if (have_settings) tcsetattr(STDIN_FILENO, TCSANOW, &settings);
  // The last hold on the terminal: let go, the reader sees the end of the
  // output, then reads what was left.
  close(STDIN_FILENO);
  reported = write(STDOUT_FILENO, &left, sizeof left);
  if (left > 0) {
    const int told = left < kept_size ? left : kept_size;
    reported = write(STDOUT_FILENO, &told, sizeof told);
    reported = write(STDOUT_FILENO, kept, static_cast<std::size_t>(told));
  }
  _exit(0);
}

Ending EndingOf(int status) {
  return WIFSIGNALED(status) ? Ending::KilledBy(WTERMSIG(status))
                             : Ending::Exited(WEXITSTATUS(status));
}

// Reads exactly `size` bytes; false at the end of the input.
bool ReadExactly(int fd, void* data, std::size_t size) {
  auto* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t got = read(fd, bytes, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// The first line of /proc/<pid>/<file>; empty once the process has gone.
std::string ProcFile(pid_t pid, const char* file) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string contents;
  std::getline(in, contents);
  return contents;
}

// How long the end of a session may take once its program has been
// killed: a few milliseconds, unless something holds on.
constexpr std::chrono::milliseconds kTeardownPatience{5000};

// What a byte on the reader thread's wake pipe asks.
constexpr char kWakeToHangUp = 1;
constexpr char kWakeToLookAgain = 2;

}  // namespace

const Cell& ScreenState::at(int row, int column) const {
  return cells.at(static_cast<std::size_t>((row - 1) * columns + column - 1));
}

std::string ScreenState::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= columns; ++column) text += at(row, column).text;
  return text;
}

std::vector<std::string> ScreenState::Text() const {
  std::vector<std::string> rows_text;
  for (int row = 1; row <= rows; ++row) rows_text.push_back(RowText(row));
  return rows_text;
}

std::ostream& operator<<(std::ostream& out, const Ending& ending) {
  if (ending.signal != 0) return out << "killed by signal " << ending.signal;
  return out << "exit status " << ending.exit_code;
}

// Writes a terminal's answer into its input, as far as there is room, and
// tells how much went in.
std::size_t WriteAnswer(int fd, std::string_view bytes) {
  std::string_view rest = bytes;
  while (!rest.empty()) {
    // An answer nobody reads must not stall the reader thread.
    pollfd entry{fd, POLLOUT, 0};
    if (poll(&entry, 1, 0) != 1 || !(entry.revents & POLLOUT)) break;
    const ssize_t written = write(fd, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;  // nobody listens any more
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  return bytes.size() - rest.size();
}

// libvterm and what it tells through callbacks.
struct TerminalSession::Emulator {
  Emulator(int rows, int columns, int answer_fd) : answer_fd_(answer_fd) {
    terminal = vterm_new(rows, columns);
    vterm_set_utf8(terminal, 1);
    vterm_output_set_callback(terminal, &Emulator::Answer, this);
    screen = vterm_obtain_screen(terminal);
    callbacks_.settermprop = &Emulator::SetProperty;
    vterm_screen_set_callbacks(screen, &callbacks_, this);
    vterm_screen_reset(screen, 1);
  }
  ~Emulator() { vterm_free(terminal); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // libvterm decodes a UTF-8 character split between two writes wrongly:
  // the bytes of an incomplete character at the end wait for the next.
  void Feed(std::string_view bytes) {
    incomplete_.append(bytes);
    std::size_t complete = incomplete_.size();
    for (std::size_t back = 1; back <= 3 && back <= incomplete_.size(); ++back) {
      const auto byte = static_cast<unsigned char>(incomplete_[incomplete_.size() - back]);
      if ((byte & 0xc0) != 0x80) {
        const std::size_t length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 1;
        if (length > back) complete = incomplete_.size() - back;
        break;
      }
    }
    vterm_input_write(terminal, incomplete_.data(), complete);
    incomplete_.erase(0, complete);
  }

  static void Answer(const char* bytes, std::size_t length, void* user) {
    auto* emulator = static_cast<Emulator*>(user);
    // Without an answer descriptor, another model of the terminal answers.
    if (emulator->answers_after_the_end != nullptr && emulator->answer_fd_ >= 0) {
      emulator->answers_after_the_end->append(bytes, length);
    }
    if (emulator->held_answers != nullptr && emulator->answer_fd_ >= 0) {
      emulator->held_answers->append(bytes, length);
      return;
    }
    WriteAnswer(emulator->answer_fd_, std::string_view(bytes, length));
  }

  static int SetProperty(VTermProp property, VTermValue* value, void* user) {
    if (property == VTERM_PROP_CURSORVISIBLE) {
      static_cast<Emulator*>(user)->cursor_visible = value->boolean != 0;
    }
    return 1;
  }

  ScreenState Snapshot() const {
    ScreenState state;
    vterm_get_size(terminal, &state.rows, &state.columns);
    state.cells.resize(static_cast<std::size_t>(state.rows * state.columns));
    for (int row = 0; row < state.rows; ++row) {
      for (int column = 0; column < state.columns; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
        Cell& out = state.cells[static_cast<std::size_t>(row * state.columns + column)];
        out.text.clear();
        if (cell.chars[0] == 0) {
          out.text = " ";
        } else if (cell.chars[0] != static_cast<std::uint32_t>(-1)) {
          for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && cell.chars[k] != 0; ++k) {
            AppendUtf8(cell.chars[k], out.text);
          }
        }
        out.style =
            Style{ColourIndex(cell.fg, false), ColourIndex(cell.bg, true), cell.attrs.bold != 0,
                  cell.attrs.underline != 0,   cell.attrs.italic != 0,     cell.attrs.blink != 0,
                  cell.attrs.reverse != 0,     cell.attrs.strike != 0};
      }
    }
    VTermState* vterm_state = vterm_obtain_state(terminal);
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_state, &position);
    state.cursor = Cursor{position.row + 1, position.col + 1, cursor_visible};
    const auto attribute = [&](VTermAttr attr) {
      VTermValue value{};
      vterm_state_get_penattr(vterm_state, attr, &value);
      return value;
    };
    state.pen.foreground = ColourIndex(attribute(VTERM_ATTR_FOREGROUND).color, false);
    state.pen.background = ColourIndex(attribute(VTERM_ATTR_BACKGROUND).color, true);
    state.pen.bold = attribute(VTERM_ATTR_BOLD).boolean != 0;
    state.pen.underline = attribute(VTERM_ATTR_UNDERLINE).number != 0;
    state.pen.italic = attribute(VTERM_ATTR_ITALIC).boolean != 0;
    state.pen.blink = attribute(VTERM_ATTR_BLINK).boolean != 0;
    state.pen.reverse = attribute(VTERM_ATTR_REVERSE).boolean != 0;
    state.pen.strike = attribute(VTERM_ATTR_STRIKE).boolean != 0;
    return state;
  }

  VTerm* terminal = nullptr;
  VTermScreen* screen = nullptr;
  bool cursor_visible = true;
  // Where the answers go once the program has ended, or null.
  std::string* answers_after_the_end = nullptr;
  // Where answers wait to be sent split, when they are.
  std::string* held_answers = nullptr;

 private:
  int answer_fd_;
  VTermScreenCallbacks callbacks_{};
  std::string incomplete_;  // the start of a UTF-8 character
};

// Finds the control sequences (CSI) in a terminal's input as they come,
// split over chunks or not. ESC, CAN and SUB abandon a sequence, as in
// xterm.
class TerminalSession::SequenceScanner {
 public:
  // Calls `found` with the parameter and intermediate bytes and the final
  // byte of each sequence completed by `bytes`.
  template <typename Found>
  void Feed(std::string_view bytes, Found&& found) {
    for (const char c : bytes) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte == 0x1b) {
        phase_ = Phase::kEscape;
        continue;
      }
      if (byte == 0x18 || byte == 0x1a) {
        phase_ = Phase::kText;
        continue;
      }
      switch (phase_) {
        case Phase::kText: break;
        case Phase::kEscape:
          phase_ = byte == '[' ? Phase::kSequence : Phase::kText;
          sequence_.clear();
          break;
        case Phase::kSequence:
          if (byte >= 0x40 && byte <= 0x7e) {
            phase_ = Phase::kText;
            found(std::string_view(sequence_), c);
          } else if (sequence_.size() < 32) {
            sequence_.push_back(c);
          }
          break;
      }
    }
  }

 private:
  enum class Phase { kText, kEscape, kSequence };
  Phase phase_ = Phase::kText;
  std::string sequence_;
};

// The kitty keyboard protocol's side of a terminal: reads the program's
// control sequences and answers.
class TerminalSession::KittyTerminal {
 public:
  // The answers to what `bytes` asked.
  std::string Feed(std::string_view bytes) {
    std::string answers;
    scanner_.Feed(bytes,
                  [&](std::string_view sequence, char final) { Answer(sequence, final, answers); });
    return answers;
  }
  KeyboardProtocolState State() const {
    KeyboardProtocolState state = state_;
    state.flags = stack_.empty() ? 0 : stack_.back();
    state.depth = static_cast<int>(stack_.size());
    return state;
  }

 private:
  void Answer(std::string_view sequence, char final, std::string& answers) {
    const char marker = sequence.empty() ? '\0' : sequence.front();
    const std::string number(marker == '\0' ? sequence : sequence.substr(1));
    if (final == 'c' && (marker == '\0') && (number.empty() || number == "0")) {
      ++state_.attribute_requests;
      answers += "\x1b[?62;22c";
    } else if (final == 'p' && sequence == "?2026$") {
      ++state_.synchronized_queries;
      answers += "\x1b[?2026;2$y";
    } else if ((final == 'h' || final == 'l') && sequence == "?2026") {
      ++(final == 'h' ? state_.updates_begun : state_.updates_ended);
      state_.updating = final == 'h';
    } else if (final == 'n' && sequence == "5") {
      answers += "\x1b[0n";
    } else if (final == 'u' && marker == '?') {
      ++state_.queries;
      answers += "\x1b[?" + std::to_string(State().flags) + "u";
    } else if (final == 'u' && marker == '>') {
      ++state_.pushes;
      stack_.push_back(number.empty() ? 0 : std::stoi(number));
    } else if (final == 'u' && marker == '<') {
      ++state_.pops;
      for (int k = number.empty() ? 1 : std::stoi(number); k > 0 && !stack_.empty(); --k) {
        stack_.pop_back();
      }
    }
  }

  SequenceScanner scanner_;
  std::vector<int> stack_;
  KeyboardProtocolState state_;
};

// The DEC private modes the program sets and resets (CSI ? n h, CSI ? n l)
// that libvterm does not tell of: autowrap.
class TerminalSession::ModeWatch {
 public:
  void Feed(std::string_view bytes) {
    scanner_.Feed(bytes, [&](std::string_view sequence, char final) {
      if ((final != 'h' && final != 'l') || !sequence.starts_with('?')) return;
      std::string_view modes = sequence.substr(1);
      while (!modes.empty()) {
        const std::size_t end = std::min(modes.find(';'), modes.size());
        if (modes.substr(0, end) == "7") autowrap_ = final == 'h';
        modes.remove_prefix(std::min(end + 1, modes.size()));
      }
    });
  }
  bool autowrap() const { return autowrap_; }

 private:
  SequenceScanner scanner_;
  bool autowrap_ = true;
};

TerminalSession::TerminalSession(SessionOptions options) : options_(std::move(options)) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options_.rows);
  size.ws_col = static_cast<unsigned short>(options_.columns);
  int slave_fd = -1;
  if (openpty(&master_fd_, &slave_fd, nullptr, nullptr, &size) != 0) ThrowErrno("openpty");
  fcntl(master_fd_, F_SETFD, FD_CLOEXEC);
  // A write to a terminal whose input is full would wait for ever once the
  // program has gone: Send waits in pieces instead.
  fcntl(master_fd_, F_SETFL, fcntl(master_fd_, F_GETFL) | O_NONBLOCK);
  fcntl(slave_fd, F_SETFD, FD_CLOEXEC);
  // A terminal with the kitty protocol gives its own answers, not libvterm's.
  emulator_ = std::make_unique<Emulator>(options_.rows, options_.columns,
                                         options_.kitty_keyboard ? -1 : master_fd_);
  if (options_.kitty_keyboard) kitty_ = std::make_unique<KittyTerminal>();
  if (options_.answer_lead.count() > 0) emulator_->held_answers = &held_answers_;
  modes_ = std::make_unique<ModeWatch>();

  int stdin_fd = slave_fd;
  int pipe_read_fd = -1;  // closed here once the child has it
  switch (options_.input) {
    case Input::kTerminal: WriteToTerminal(master_fd_, options_.queued_input); break;
    case Input::kPipe: {
      int ends[2];
      if (pipe2(ends, O_CLOEXEC) != 0) ThrowErrno("pipe2");
      pipe_read_fd = stdin_fd = ends[0];
      input_fd_ = ends[1];
      WriteAll(input_fd_, options_.queued_input);
      if (options_.close_input) CloseInput();
      break;
    }
    case Input::kDevNull:
      pipe_read_fd = stdin_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (stdin_fd < 0) ThrowErrno("open /dev/null");
      break;
    case Input::kClosed: stdin_fd = -1; break;
    case Input::kFile:
      pipe_read_fd = stdin_fd = open(options_.input_file.c_str(), O_RDONLY | O_CLOEXEC);
      if (stdin_fd < 0) ThrowErrno("open the input file");
      break;
  }
  tcgetattr(master_fd_, &settings_at_start_);
  if (pipe2(wake_fds_, O_CLOEXEC) != 0) ThrowErrno("pipe2");

  std::vector<std::string> argument_texts{options_.program};
  argument_texts.insert(argument_texts.end(), options_.arguments.begin(), options_.arguments.end());
  std::vector<std::string> environment_texts = ChildEnvironment(options_.environment);
  const std::vector<char*> argv = Pointers(argument_texts);
  const std::vector<char*> envp = Pointers(environment_texts);
  ChildPlan plan{slave_fd,
                 stdin_fd,
                 argv[0],
                 argv.data(),
                 envp.data(),
                 options_.ignored_signals.data(),
                 options_.ignored_signals.size()};
  sigemptyset(&plan.blocked);
  for (const int signal : options_.blocked_signals) sigaddset(&plan.blocked, signal);
  plan.descriptor_limit = options_.descriptor_limit;

  int report[2] = {-1, -1};
  if (options_.as_job && pipe2(report, O_CLOEXEC) != 0) ThrowErrno("pipe2");
  clock_gettime(CLOCK_MONOTONIC, &started_);
  const pid_t child = fork();
  if (child < 0) ThrowErrno("fork");
  if (child == 0) {
    if (options_.as_job) HoldJob(plan, report[1]);
    LeadSession(plan);
    ExecProgram(plan);
  }
  close(slave_fd);
  if (pipe_read_fd >= 0) close(pipe_read_fd);
  if (options_.as_job) {
    holder_pid_ = child;
    close(report[1]);
    report_fd_ = report[0];
    if (!ReadExactly(report_fd_, &pid_, sizeof pid_)) ThrowErrno("starting the job");
  } else {
    pid_ = child;
  }
  reader_ = std::thread(&TerminalSession::ReadOutput, this);
}

TerminalSession::~TerminalSession() {
  if (Running()) kill(pid_, SIGKILL);
  // A program that leads its session ends for the reader when all its
  // output has been read.
  ResumeOutput();
  // A holder that never lets go (or a process that keeps the terminal
  // open) would keep the reader, and the test, waiting for ever: after a
  // while, the holder is killed and the terminal hung up, and it is told.
  if (!WaitForExit(kTeardownPatience)) {
    std::fprintf(stderr,
                 "TerminalSession: the session did not end within %lld s of the end of its "
                 "program; its holder is killed and its terminal hung up\n",
                 static_cast<long long>(kTeardownPatience.count() / 1000));
    if (holder_pid_ > 0) kill(holder_pid_, SIGKILL);
    [[maybe_unused]] const ssize_t woken = write(wake_fds_[1], &kWakeToHangUp, 1);
  }
  reader_.join();
  CloseInput();
  if (master_fd_ >= 0) close(master_fd_);
  close(wake_fds_[0]);
  close(wake_fds_[1]);
  if (report_fd_ >= 0) close(report_fd_);
}

std::size_t TerminalSession::Allowance() {
  if (options_.read_rate <= 0) return SIZE_MAX;
  const auto now = std::chrono::steady_clock::now();
  const double seconds = std::chrono::duration<double>(now - counted_).count();
  counted_ = now;
  // A line idle for a while has no backlog to catch up with: a twentieth
  // of a second's worth at most.
  const double burst = std::max(16.0, options_.read_rate / 20.0);
  read_tokens_ = std::min(burst, read_tokens_ + seconds * options_.read_rate);
  return static_cast<std::size_t>(read_tokens_);
}

int TerminalSession::UntilAllowed() const {
  const double missing = 1.0 - read_tokens_;
  return std::max(1, static_cast<int>(std::ceil(missing * 1000.0 / options_.read_rate)));
}

void TerminalSession::ReadOutput() {
  std::array<pollfd, 3> fds{pollfd{master_fd_, POLLIN, 0}, pollfd{wake_fds_[0], POLLIN, 0},
                            pollfd{report_fd_, POLLIN, 0}};
  counted_ = std::chrono::steady_clock::now();
  bool link_open = true;  // through a relay: the program's side still open
  for (;;) {
    const bool paced = options_.read_rate > 0;
    std::size_t allowed = Allowance();
    if (paced && options_.relay && allowed > 0 && !relayed_.empty()) {
      const std::size_t count = std::min(allowed, relayed_.size());
      Show(std::string_view(relayed_).substr(0, count));
      relayed_.erase(0, count);
      read_tokens_ -= static_cast<double>(count);
      allowed -= count;
    }
    if (options_.relay && !link_open && relayed_.empty()) break;
    {
      const std::lock_guard lock(mutex_);
      const bool reads = link_open && (!paced || options_.relay || allowed > 0);
      fds[0].fd = stalled_ || !reads ? -1 : master_fd_;
    }
    int timeout_ms = -1;
    if (!lagging_answers_.empty()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(
          lagging_due_ - std::chrono::steady_clock::now());
      timeout_ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    if (paced && (options_.relay ? !relayed_.empty() : allowed == 0)) {
      timeout_ms = timeout_ms < 0 ? UntilAllowed() : std::min(timeout_ms, UntilAllowed());
    }
    if (poll(fds.data(), fds.size(), timeout_ms) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    SendLaggingAnswers();
    if (fds[0].fd < 0) fds[0].revents = 0;
    if (fds[1].revents != 0) {
      char wake = 0;
      if (read(wake_fds_[0], &wake, 1) == 1 && wake == kWakeToLookAgain) continue;
      const std::lock_guard lock(mutex_);
      close(master_fd_);
      master_fd_ = -1;
      hung_up_ = true;
      break;
    }
    if (fds[2].revents != 0) {
      // The job's program has ended: once all it wrote is read and
      // answered, the holder may count what is left in the input.
      fds[2].fd = -1;
      program_reported_ = ReadExactly(report_fd_, &program_status_, sizeof program_status_);
      {
        const std::lock_guard lock(mutex_);
        stalled_ = false;
        program_ended_ = true;
        emulator_->answers_after_the_end = &answers_after_the_end_;
      }
      while (ReadChunk()) {
      }
      Show(relayed_);
      relayed_.clear();
      if (!lagging_answers_.empty()) WriteAnswer(master_fd_, lagging_answers_);
      lagging_answers_.clear();
      WriteAnswer(master_fd_, "\n");
      continue;
    }
    if (fds[0].revents == 0) continue;
    const std::size_t limit = paced && !options_.relay ? std::min<std::size_t>(allowed, 4096) : 4096;
    if (!ReadChunk(limit) && errno != EINTR && errno != EAGAIN) {
      if (!options_.relay) break;
      link_open = false;
    }
  }
  changed_.notify_all();
  const Ending ending = AwaitEnding();
  timespec reaped{};
  clock_gettime(CLOCK_MONOTONIC, &reaped);
  {
    const std::lock_guard lock(mutex_);
    ended_ = reaped;
    ending_ = ending;
    finished_ = true;
  }
  changed_.notify_all();
}

bool TerminalSession::ReadChunk(std::size_t limit) {
  char buffer[4096];
  const ssize_t got = read(master_fd_, buffer, std::min(limit, sizeof buffer));
  // EIO: the slave is closed everywhere, so the child has gone and all it
  // wrote has been read.
  if (got <= 0) {
    if (got == 0) errno = EIO;
    return false;
  }
  const std::string_view bytes(buffer, static_cast<std::size_t>(got));
  if (options_.relay && options_.read_rate > 0) {
    relayed_ += bytes;
  } else {
    read_tokens_ -= static_cast<double>(got);
    Show(bytes);
  }
  return true;
}

void TerminalSession::Show(std::string_view bytes) {
  OutputChunk chunk{bytes, {}, {}};
  clock_gettime(CLOCK_MONOTONIC, &chunk.monotonic);
  clock_gettime(CLOCK_REALTIME, &chunk.realtime);
  if (options_.on_output) options_.on_output(chunk);
  // No key is encoded between the protocol's change and its answers.
  const std::lock_guard keys(keys_mutex_);
  std::string answers;
  {
    const std::lock_guard lock(mutex_);
    emulator_->Feed(chunk.bytes);
    if (kitty_) answers = kitty_->Feed(chunk.bytes);
    if (program_ended_) answers_after_the_end_ += answers;
    answers.insert(0, held_answers_);
    held_answers_.clear();
    modes_->Feed(chunk.bytes);
    ++version_;
  }
  SendAnswers(answers);
  changed_.notify_all();
}

void TerminalSession::SendAnswers(std::string_view answers) {
  // The status answer alone is four bytes a terminal writes at once: it
  // comes whole, unless it queues behind a rest on its way.
  if (options_.answer_lead.count() == 0 || answers.empty() ||
      (answers == "\x1b[0n" && lagging_answers_.empty())) {
    WriteAnswer(master_fd_, answers);
    return;
  }
  // What comes while a rest is still on its way queues behind it.
  if (lagging_answers_.empty()) {
    WriteAnswer(master_fd_, answers.substr(0, 1));
    answers.remove_prefix(1);
    lagging_due_ = std::chrono::steady_clock::now() + options_.answer_lead;
  }
  lagging_answers_ += answers;
}

void TerminalSession::SendLaggingAnswers() {
  if (lagging_answers_.empty() || std::chrono::steady_clock::now() < lagging_due_) return;
  WriteAnswer(master_fd_, lagging_answers_);
  lagging_answers_.clear();
}

Ending TerminalSession::AwaitEnding() {
  int status = 0;
  const pid_t child = options_.as_job ? holder_pid_ : pid_;
  if (options_.as_job && !program_reported_) {
    program_reported_ = ReadExactly(report_fd_, &program_status_, sizeof program_status_);
  }
  int left = -1;
  if (program_reported_ && ReadExactly(report_fd_, &left, sizeof left)) {
    int told = 0;
    std::string bytes;
    if (left > 0 && ReadExactly(report_fd_, &told, sizeof told) && told > 0) {
      bytes.resize(static_cast<std::size_t>(told));
      if (!ReadExactly(report_fd_, bytes.data(), bytes.size())) bytes.clear();
    }
    const std::lock_guard lock(mutex_);
    input_left_ = left;
    input_left_bytes_ = std::move(bytes);
  }
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return EndingOf(program_reported_ ? program_status_ : status);
}

void TerminalSession::WriteToTerminal(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN) ThrowErrno("write");
    // The terminal's input is full until the program reads it.
    pollfd entry{fd, POLLOUT, 0};
    poll(&entry, 1, 20);
    if (!Running()) throw std::runtime_error("Send: the program has ended");
  }
}

int TerminalSession::MasterFd() const {
  const std::lock_guard lock(mutex_);
  if (master_fd_ < 0) throw std::logic_error("the terminal has been hung up");
  return master_fd_;
}

void TerminalSession::Send(std::string_view bytes) {
  switch (options_.input) {
    case Input::kTerminal: WriteToTerminal(MasterFd(), bytes); return;
    case Input::kPipe:
      if (input_fd_ < 0) throw std::logic_error("Send: the input pipe is closed");
      WriteAll(input_fd_, bytes);
      return;
    case Input::kDevNull: throw std::logic_error("Send: standard input is /dev/null");
    case Input::kClosed: throw std::logic_error("Send: standard input is closed");
    case Input::kFile: throw std::logic_error("Send: standard input is a file");
  }
}

void TerminalSession::PressEsc() {
  // A terminal encodes a key by the protocol as the output it has shown left
  // it, and sends it after its answers to that output: a bare Esc must not
  // follow the answer that tells of a push (under the protocol it would
  // begin a sequence, never end one), nor precede a push's answer as CSI u.
  std::unique_lock keys(keys_mutex_);
  const bool protocol = [&] {
    const std::lock_guard lock(mutex_);
    return kitty_ && (kitty_->State().flags & 1) != 0;
  }();
  const std::string_view key = protocol ? "\x1b[27u" : "\x1b";
  if (options_.input != Input::kTerminal) {
    keys.unlock();
    Send(key);
    return;
  }
  const std::size_t taken = WriteAnswer(MasterFd(), key);
  // An input too full to take it all waits for the program to read, which
  // the reader thread must not wait for.
  keys.unlock();
  if (taken < key.size()) WriteToTerminal(MasterFd(), key.substr(taken));
}

KeyboardProtocolState TerminalSession::KeyboardProtocol() const {
  const std::lock_guard lock(mutex_);
  return kitty_ ? kitty_->State() : KeyboardProtocolState{};
}

bool TerminalSession::WaitForProtocol(const std::function<bool(const KeyboardProtocolState&)>& done,
                                      std::chrono::milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  std::unique_lock lock(mutex_);
  for (;;) {
    const std::uint64_t seen = version_;
    if (done(kitty_ ? kitty_->State() : KeyboardProtocolState{})) return true;
    if (finished_) return false;
    if (!changed_.wait_until(lock, until, [&] { return version_ != seen || finished_; })) {
      return false;
    }
  }
}

std::string TerminalSession::InputLeftBytes() const {
  const std::lock_guard lock(mutex_);
  return input_left_bytes_;
}

std::string TerminalSession::AnswersAfterTheEnd() const {
  const std::lock_guard lock(mutex_);
  return answers_after_the_end_;
}

std::optional<int> TerminalSession::InputLeft() const {
  const std::lock_guard lock(mutex_);
  if (!finished_ || input_left_ < 0) return std::nullopt;
  return input_left_;
}

void TerminalSession::Type(std::string_view bytes) { WriteToTerminal(MasterFd(), bytes); }

void TerminalSession::CloseInput() {
  if (input_fd_ < 0) return;
  close(input_fd_);
  input_fd_ = -1;
}

void TerminalSession::Resize(int columns, int rows) {
  {
    const std::lock_guard lock(mutex_);
    vterm_set_size(emulator_->terminal, rows, columns);
  }
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (ioctl(MasterFd(), TIOCSWINSZ, &size) != 0) ThrowErrno("TIOCSWINSZ");
}

void TerminalSession::Signal(int signal) {
  // A job's holder may have reaped the program before its end is seen
  // here: a signal to it is then moot.
  if (Running() && kill(pid_, signal) != 0 && errno != ESRCH) ThrowErrno("kill");
}

void TerminalSession::Scribble(std::string_view bytes) {
  char name[64];
  if (ptsname_r(MasterFd(), name, sizeof name) != 0) ThrowErrno("ptsname");
  const int fd = open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) ThrowErrno("open the terminal");
  try {
    WriteAll(fd, bytes);
  } catch (...) {
    close(fd);
    throw;
  }
  close(fd);
}

void TerminalSession::Hangup() {
  if (write(wake_fds_[1], &kWakeToHangUp, 1) != 1) ThrowErrno("write");
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return hung_up_ || finished_; });
}

void TerminalSession::TakeTerminal() {
  if (!options_.as_job) throw std::logic_error("TakeTerminal: not run as a job");
  if (kill(holder_pid_, SIGUSR1) != 0) ThrowErrno("kill");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (tcgetpgrp(MasterFd()) != holder_pid_) {
    // Once the job has ended, its session has no terminal any more.
    if (!Running()) throw std::runtime_error("TakeTerminal: the job has ended");
    if (std::chrono::steady_clock::now() > until) {
      throw std::runtime_error("TakeTerminal: the holder did not take the terminal");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool TerminalSession::WaitUntilInputRead(std::chrono::milliseconds deadline) const {
  char name[64];
  if (ptsname_r(MasterFd(), name, sizeof name) != 0) ThrowErrno("ptsname");
  const auto until = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    // Opened for each look and closed at once: the reader sees the end of
    // the output only once no process holds the terminal.
    const int fd = open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) ThrowErrno("open the terminal");
    int unread = 0;
    const int asked = ioctl(fd, FIONREAD, &unread);
    close(fd);
    if (asked != 0) ThrowErrno("FIONREAD");
    if (unread == 0) return true;
    if (!Running() || std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void TerminalSession::StallOutput() { SetStalled(true); }

void TerminalSession::ResumeOutput() { SetStalled(false); }

int TerminalSession::OutputUnread() const {
  int count = 0;
  if (master_fd_ < 0 || ioctl(master_fd_, FIONREAD, &count) != 0) return 0;
  return count;
}

void TerminalSession::SetStalled(bool stalled) {
  {
    const std::lock_guard lock(mutex_);
    if (stalled_ == stalled || finished_ || hung_up_) return;
    stalled_ = stalled;
  }
  if (write(wake_fds_[1], &kWakeToLookAgain, 1) != 1) ThrowErrno("write");
}

bool TerminalSession::Autowrap() const {
  const std::lock_guard lock(mutex_);
  return modes_->autowrap();
}

ScreenState TerminalSession::Screen() const {
  const std::lock_guard lock(mutex_);
  return emulator_->Snapshot();
}

bool TerminalSession::WaitFor(const std::function<bool(const ScreenState&)>& done,
                              std::chrono::milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  std::unique_lock lock(mutex_);
  for (;;) {
    const std::uint64_t seen = version_;
    const bool finished = finished_;
    const ScreenState state = emulator_->Snapshot();
    lock.unlock();
    if (done(state)) return true;
    if (finished) return false;
    lock.lock();
    if (!changed_.wait_until(lock, until, [&] { return version_ != seen || finished_; })) {
      return false;
    }
  }
}

std::optional<Ending> TerminalSession::WaitForExit(std::chrono::milliseconds deadline) {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, deadline, [&] { return finished_; })) return std::nullopt;
  return ending_;
}

bool TerminalSession::Running() const {
  const std::lock_guard lock(mutex_);
  return !finished_;
}

bool TerminalSession::WaitUntilStopped(std::chrono::milliseconds deadline) const {
  const auto until = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    // "pid (name) state ...": the name may hold parentheses itself.
    const std::string stat = ProcFile(pid_, "stat");
    const auto name_end = stat.rfind(") ");
    if (name_end != std::string::npos && stat.compare(name_end + 2, 1, "T") == 0) return true;
    if (!Running() || std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::optional<std::chrono::nanoseconds> TerminalSession::CpuTime() const {
  // The first field: nanoseconds spent on a CPU.
  const std::string schedstat = ProcFile(pid_, "schedstat");
  if (schedstat.empty() || !Running()) return std::nullopt;
  return std::chrono::nanoseconds(std::stoll(schedstat));
}

termios TerminalSession::Settings() const {
  termios settings{};
  if (tcgetattr(MasterFd(), &settings) != 0) ThrowErrno("tcgetattr");
  return settings;
}

std::optional<timespec> TerminalSession::Ended() const {
  const std::lock_guard lock(mutex_);
  if (!finished_) return std::nullopt;
  return ended_;
}

// Answers to queries go nowhere: no program listens.
ScreenReplay::ScreenReplay(int columns, int rows)
    : emulator_(std::make_unique<TerminalSession::Emulator>(rows, columns, -1)) {}

ScreenReplay::~ScreenReplay() = default;

void ScreenReplay::Feed(std::string_view bytes) { emulator_->Feed(bytes); }

ScreenState ScreenReplay::Screen() const { return emulator_->Snapshot(); }

std::string Describe(const termios& settings) {
  std::ostringstream out;
  out << std::hex << "iflag=" << settings.c_iflag << " oflag=" << settings.c_oflag
      << " cflag=" << settings.c_cflag << " lflag=" << settings.c_lflag << " cc=";
  for (const cc_t c : settings.c_cc) out << static_cast<int>(c) << ',';
  out << std::dec << " speed=" << cfgetispeed(&settings) << '/' << cfgetospeed(&settings);
  return out.str();
}

}  // namespace zendrivo::e2e
