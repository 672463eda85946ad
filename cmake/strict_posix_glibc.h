// Put before every file of the strict POSIX.1-2008 build (-include). On
// glibc the C++ standard libraries are built for _GNU_SOURCE, which g++
// and clang++ define there, and their headers use a few of its
// extensions; without it glibc hides them and those headers stop
// compiling (libc++ 19 and later, libstdc++ 16 in any file that includes
// <chrono>, every libstdc++ in <mutex>). Exactly those few are declared
// here, as glibc declares them, so that the program's own code still sees
// nothing else beyond POSIX.1-2008. Elsewhere (macOS, the BSDs, musl)
// this file adds nothing.
#ifndef ZENDRIVO_STRICT_POSIX_GLIBC_H
#define ZENDRIVO_STRICT_POSIX_GLIBC_H

#include <locale.h>
#include <pthread.h>
#include <stdarg.h>
#include <time.h>

#if defined(__GLIBC__) && !defined(_GNU_SOURCE)
#include <version>  // which standard library this is

// A 64-bit time_t on a 32-bit target has entry points of its own.
#if defined(__USE_TIME_BITS64) && __TIMESIZE == 32
#define ZENDRIVO_GLIBC_TIME64(name) __asm__("__" #name "64")
#else
#define ZENDRIVO_GLIBC_TIME64(name)
#endif

extern "C" {
// The waits on a given clock (glibc 2.30): condition_variable, mutex,
// shared_mutex.
int pthread_cond_clockwait(pthread_cond_t*, pthread_mutex_t*, clockid_t,
                           const struct timespec*) ZENDRIVO_GLIBC_TIME64(pthread_cond_clockwait);
int pthread_mutex_clocklock(pthread_mutex_t*, clockid_t, const struct timespec*) noexcept
    ZENDRIVO_GLIBC_TIME64(pthread_mutex_clocklock);
int pthread_rwlock_clockrdlock(pthread_rwlock_t*, clockid_t, const struct timespec*) noexcept
    ZENDRIVO_GLIBC_TIME64(pthread_rwlock_clockrdlock);
int pthread_rwlock_clockwrlock(pthread_rwlock_t*, clockid_t, const struct timespec*) noexcept
    ZENDRIVO_GLIBC_TIME64(pthread_rwlock_clockwrlock);

#if defined(_LIBCPP_VERSION)
// libc++'s locale support on glibc.
float strtof_l(const char*, char**, locale_t) noexcept;
double strtod_l(const char*, char**, locale_t) noexcept;
long double strtold_l(const char*, char**, locale_t) noexcept;
long long strtoll_l(const char*, char**, int, locale_t) noexcept;
unsigned long long strtoull_l(const char*, char**, int, locale_t) noexcept;
int vasprintf(char**, const char*, va_list) noexcept;
#endif

#if defined(__GLIBCXX__)
// libstdc++'s atomic waits on Linux's futex (14 and earlier).
long syscall(long, ...) noexcept;
#endif
}

#undef ZENDRIVO_GLIBC_TIME64

#if defined(__GLIBCXX__) && !defined(__USE_MISC)
// libstdc++ 16's chrono formatting fills struct tm's tm_zone, which glibc
// names __tm_zone outside its extensions: the same member.
#define tm_zone __tm_zone
#endif
#endif

#endif
