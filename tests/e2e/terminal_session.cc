#include "terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstring>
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

// Only async-signal-safe calls: the parent may have other threads.
[[noreturn]] void StartChild(int slave_fd, int stdin_fd, const char* path, char* const* argv,
                             char* const* envp) {
  setsid();
  ioctl(slave_fd, TIOCSCTTY, 0);
  dup2(stdin_fd, STDIN_FILENO);
  dup2(slave_fd, STDOUT_FILENO);
  dup2(slave_fd, STDERR_FILENO);
  close_range(3, ~0U, 0);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(path, argv, envp);
  _exit(127);
}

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

  static void Answer(const char* bytes, std::size_t length, void* user) {
    const auto* self = static_cast<Emulator*>(user);
    std::string_view rest(bytes, length);
    while (!rest.empty()) {
      // An answer nobody reads must not stall the reader thread.
      pollfd entry{self->answer_fd_, POLLOUT, 0};
      if (poll(&entry, 1, 0) != 1 || !(entry.revents & POLLOUT)) return;
      const ssize_t written = write(self->answer_fd_, rest.data(), rest.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return;  // nobody listens any more
      rest.remove_prefix(static_cast<std::size_t>(written));
    }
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
        out.style = Style{ColourIndex(cell.fg, false), ColourIndex(cell.bg, true),
                          cell.attrs.bold != 0,        cell.attrs.underline != 0,
                          cell.attrs.italic != 0,      cell.attrs.blink != 0,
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

 private:
  int answer_fd_;
  VTermScreenCallbacks callbacks_{};
};

TerminalSession::TerminalSession(SessionOptions options) : options_(std::move(options)) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options_.rows);
  size.ws_col = static_cast<unsigned short>(options_.columns);
  int slave_fd = -1;
  if (openpty(&master_fd_, &slave_fd, nullptr, nullptr, &size) != 0) ThrowErrno("openpty");
  fcntl(master_fd_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_fd, F_SETFD, FD_CLOEXEC);
  emulator_ = std::make_unique<Emulator>(options_.rows, options_.columns, master_fd_);

  int stdin_fd = slave_fd;
  int pipe_read_fd = -1;
  switch (options_.input) {
    case Input::kTerminal:
      WriteAll(master_fd_, options_.queued_input);
      break;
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
  }
  tcgetattr(master_fd_, &settings_at_start_);

  std::vector<std::string> argument_texts{options_.program};
  argument_texts.insert(argument_texts.end(), options_.arguments.begin(),
                        options_.arguments.end());
  std::vector<std::string> environment_texts = ChildEnvironment(options_.environment);
  const std::vector<char*> argv = Pointers(argument_texts);
  const std::vector<char*> envp = Pointers(environment_texts);

  clock_gettime(CLOCK_MONOTONIC, &started_);
  pid_ = fork();
  if (pid_ < 0) ThrowErrno("fork");
  if (pid_ == 0) StartChild(slave_fd, stdin_fd, argv[0], argv.data(), envp.data());
  close(slave_fd);
  if (pipe_read_fd >= 0) close(pipe_read_fd);
  reader_ = std::thread(&TerminalSession::ReadOutput, this);
}

TerminalSession::~TerminalSession() {
  if (Running()) kill(pid_, SIGKILL);
  reader_.join();
  CloseInput();
  close(master_fd_);
}

void TerminalSession::ReadOutput() {
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(master_fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // EIO: the slave is closed everywhere, so the child has gone and all it
    // wrote has been read.
    if (got <= 0) break;
    OutputChunk chunk{std::string_view(buffer, static_cast<std::size_t>(got)), {}, {}};
    clock_gettime(CLOCK_MONOTONIC, &chunk.monotonic);
    clock_gettime(CLOCK_REALTIME, &chunk.realtime);
    if (options_.on_output) options_.on_output(chunk);
    {
      const std::lock_guard lock(mutex_);
      vterm_input_write(emulator_->terminal, chunk.bytes.data(), chunk.bytes.size());
      ++version_;
    }
    changed_.notify_all();
  }
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  timespec reaped{};
  clock_gettime(CLOCK_MONOTONIC, &reaped);
  {
    const std::lock_guard lock(mutex_);
    ended_ = reaped;
    ending_ = WIFSIGNALED(status) ? Ending::KilledBy(WTERMSIG(status))
                                  : Ending::Exited(WEXITSTATUS(status));
    finished_ = true;
  }
  changed_.notify_all();
}

void TerminalSession::Send(std::string_view bytes) {
  switch (options_.input) {
    case Input::kTerminal:
      WriteAll(master_fd_, bytes);
      return;
    case Input::kPipe:
      if (input_fd_ < 0) throw std::logic_error("Send: the input pipe is closed");
      WriteAll(input_fd_, bytes);
      return;
    case Input::kDevNull:
      throw std::logic_error("Send: standard input is /dev/null");
  }
}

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
  if (ioctl(master_fd_, TIOCSWINSZ, &size) != 0) ThrowErrno("TIOCSWINSZ");
}

void TerminalSession::Signal(int signal) {
  if (Running() && kill(pid_, signal) != 0) ThrowErrno("kill");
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

termios TerminalSession::Settings() const {
  termios settings{};
  if (tcgetattr(master_fd_, &settings) != 0) ThrowErrno("tcgetattr");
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

void ScreenReplay::Feed(std::string_view bytes) {
  vterm_input_write(emulator_->terminal, bytes.data(), bytes.size());
}

ScreenState ScreenReplay::Screen() const { return emulator_->Snapshot(); }

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

std::string Describe(const termios& settings) {
  std::ostringstream out;
  out << std::hex << "iflag=" << settings.c_iflag << " oflag=" << settings.c_oflag
      << " cflag=" << settings.c_cflag << " lflag=" << settings.c_lflag << " cc=";
  for (const cc_t c : settings.c_cc) out << static_cast<int>(c) << ',';
  out << std::dec << " speed=" << cfgetispeed(&settings) << '/' << cfgetospeed(&settings);
  return out.str();
}

}  // namespace zendrivo::e2e
