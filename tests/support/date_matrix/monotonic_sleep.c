/* Loaded before libfaketime in the date matrix (at_date.py): an absolute
 * sleep on a monotonic clock goes to the kernel unchanged. libfaketime
 * 0.9.10 moves such a deadline by the faked offset even when it is told to
 * leave the monotonic clocks alone (FAKETIME_DONT_FAKE_MONOTONIC), so the
 * kernel got a deadline in the past or refused it: every time.sleep of the
 * Python servers failed with EINVAL. Every other sleep goes on to the next
 * definition (libfaketime's, which moves a deadline on the faked wall clock
 * back to the real one, as it must). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* request, struct timespec* remain) {
  if (clock == CLOCK_MONOTONIC || clock == CLOCK_MONOTONIC_RAW || clock == CLOCK_BOOTTIME) {
    /* clock_nanosleep answers with the error number, not -1 and errno. */
    return syscall(SYS_clock_nanosleep, clock, flags, request, remain) == 0 ? 0 : errno;
  }
  static int (*next)(clockid_t, int, const struct timespec*, struct timespec*);
  if (next == NULL) {
    next = (int (*)(clockid_t, int, const struct timespec*, struct timespec*))dlsym(RTLD_NEXT, "clock_nanosleep");
  }
  return next != NULL ? next(clock, flags, request, remain) : ENOSYS;
}
