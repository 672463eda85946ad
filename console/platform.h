// What a platform supplies beneath the clock. The pure core (screen buffer,
// frame encoder, key decoder, capabilities, time strings) needs no system
// call; a platform is the thin layer that does. Each platform implements
// this header in its own folder with the same names (console/posix/ for a
// terminal, console/windows/ for the Windows console), and the program
// above never asks which one it is on.
#pragma once

#include <string_view>

#include "console/clock_services.h"
#include "console/display.h"
#include "console/key_source.h"
#include "console/terminal_errors.h"

namespace zendrivo::console {

enum class StandardStream { kOutput, kError };

// One run of the clock on the terminal or console, from taking it over to
// giving it back (Platform::OpenRun to Platform::CloseRun).
class Run {
 public:
  virtual ~Run() = default;

  // The system clock and the local calendar.
  virtual TimeSource& time_source() = 0;
  // The keyboard, or a redirected standard input. Throws TerminalGone once
  // the terminal has gone away.
  virtual KeySource& key_source() = 0;
  // Where the picture is shown. Throws TerminalGone or OutputFailed when a
  // write fails, CloseRequested when asked to end.
  virtual Display& display() = 0;

  // The normal end: restores the terminal, the cursor at the exit
  // position. Throws OutputFailed when the restore could not be written.
  virtual void Finish() = 0;
  // The terminal has gone away: gives back what can still be given back,
  // without writing to it. Never throws.
  virtual void Abandon() = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Writes `text` to a standard stream as the stream shows text (UTF-8, or
  // characters on a console). Returns 0, or the errno of a failed write.
  virtual int Print(StandardStream stream, std::string_view text) = 0;

  // What signals or console control events do while the clock runs, and
  // the restore a crash runs first: set before a run opens, removed after
  // it has ended.
  virtual void InstallProcessHooks() = 0;
  virtual void RemoveProcessHooks() = 0;

  // Takes over the terminal or console for a run, which lasts until
  // CloseRun. Throws TerminalUnsuitable when the terminal cannot show the
  // clock, RefusedCall when there is no console to use.
  virtual Run& OpenRun() = 0;
  // Ends the open run, whichever way it ended: a run that has neither
  // finished nor been abandoned restores the terminal here. Never throws.
  virtual void CloseRun() = 0;

  // The end of a program whose standard output's reader has gone: by
  // SIGPIPE where there are signals, which does not return; otherwise the
  // exit status that tells it.
  virtual int EndAsReaderGone() = 0;
  // The end asked for by `request`: by its signal where there are signals,
  // which does not return; otherwise the console's control handler is
  // answered and the exit status of a control event returned.
  virtual int EndAsRequested(const CloseRequested& request) = 0;
  // The end of a run whose terminal or console has gone away: by the
  // signal that took it away, where one has come or is on its way (the
  // hang-up a session's leader is sent), which does not return; otherwise
  // exit status 1.
  virtual int EndAsTerminalGone() = 0;
};

// The platform this program is built for.
Platform& ThisPlatform();

}  // namespace zendrivo::console
