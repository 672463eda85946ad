/*
 * Passes an end request between two threads with a flag and two events, and holds one crash
 * callback in atomics. The handler thread blocks until AnswerEndRequest or the timeout.
 * InstallControlHandler comes first, as it creates both events.
 */
#include "console/windows/control_events.h"

#include <atomic>

namespace zendrivo::console {

namespace {

constexpr DWORD kAnswerTimeoutMs = 4000;

HANDLE wake_event = nullptr;      // manual reset: stays signalled once set
HANDLE answered_event = nullptr;  // manual reset
std::atomic<bool> end_requested{false};

std::atomic<void (*)(const void*)> crash_restore{nullptr};
std::atomic<const void*> crash_context{nullptr};

BOOL WINAPI OnControlEvent(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  // Stored before the event is set, so a thread woken by it already finds EndRequested true.
  end_requested.store(true);
  SetEvent(wake_event);
  WaitForSingleObject(answered_event, kAnswerTimeoutMs);
  // The system's own handler then ends the process.
  return FALSE;
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS*) {
  // The exchange empties the slot, so a fault inside the restore cannot run it a second time.
  if (auto restore = crash_restore.exchange(nullptr)) restore(crash_context.load());
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void InstallControlHandler() {
  wake_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  answered_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
  SetUnhandledExceptionFilter(OnCrash);
}

void RemoveControlHandler() { SetConsoleCtrlHandler(OnControlEvent, FALSE); }

HANDLE ControlWakeEvent() { return wake_event; }

bool EndRequested() { return end_requested.load(); }

void AnswerEndRequest() {
  if (answered_event != nullptr) SetEvent(answered_event);
}

void SetCrashRestore(void (*restore)(const void* context), const void* context) {
  // When arming, the context goes in first: a crash that finds the function finds its context too.
  crash_context.store(context);
  crash_restore.store(restore);
}

}  // namespace zendrivo::console
