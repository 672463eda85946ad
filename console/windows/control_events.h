// The process-wide state that console control events force, and nothing
// else.
//
// The system calls the control handler on a thread of its own. Ctrl-C and
// Ctrl-Break are swallowed there: neither ends the clock. A close, logoff or
// shutdown asks the program to end: the handler records the request, wakes
// the wait of the main thread, which restores the console, and lets the
// system end the process only once that is done (or after a few seconds,
// well within the time the system allows a handler).
//
// An unhandled exception, a crash, runs the crash restore first.
#pragma once

#include <windows.h>

namespace zendrivo::console {

// The status of a program ended by a console control event, as the
// system's own handler gives it.
inline constexpr int kEndedByControlEvent = static_cast<int>(0xC000013AU);

// Installs the control handler and the crash filter. Call once, at start.
void InstallControlHandler();
// Removes the control handler: the console's break handling is as before.
void RemoveControlHandler();

// Signalled once the program is asked to end.
HANDLE ControlWakeEvent();
bool EndRequested();
// The console has been restored: the handler may let the process end.
void AnswerEndRequest();

// What a crash puts back before the process dies: `restore(context)`; a
// null `restore` disarms it.
void SetCrashRestore(void (*restore)(const void* context), const void* context);

}  // namespace zendrivo::console
