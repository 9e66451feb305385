// Preloaded into the test processes of a cross build that run under qemu-user. qemu-user 7.2
// refuses clone() with CLONE_PIDFD when it comes with CLONE_VM|CLONE_VFORK and a child stack
// (EINVAL), which is exactly how Qt's process launcher starts every child, so QProcess could
// start nothing there. This passes such a clone on without CLONE_PIDFD (qemu then runs the
// child as a fork) and opens the pidfd afterwards with pidfd_open, which the launcher then
// uses as if the kernel had made it. A real ARM kernel needs none of this.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <sched.h>
#include <stdarg.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#ifndef CLONE_PIDFD
#define CLONE_PIDFD 0x00001000
#endif
#ifndef SYS_pidfd_open
#define SYS_pidfd_open 434
#endif

typedef int (*CloneFunction)(int (*)(void*), void*, int, void*, ...);

int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) {
    va_list ap;
    va_start(ap, arg);
    pid_t* parentTid = va_arg(ap, pid_t*);
    void* tls = va_arg(ap, void*);
    pid_t* childTid = va_arg(ap, pid_t*);
    va_end(ap);

    static CloneFunction realClone;
    if (!realClone) realClone = (CloneFunction)dlsym(RTLD_NEXT, "clone");
    if (!realClone) {
        errno = ENOSYS;
        return -1;
    }
    if (!(flags & CLONE_PIDFD)) return realClone(fn, stack, flags, arg, parentTid, tls, childTid);

    // With CLONE_PIDFD the kernel writes the pidfd where the parent's thread id would go; the
    // same slot must not also receive a thread id.
    int* pidfd = (int*)parentTid;
    const int pid = realClone(fn, stack, flags & ~CLONE_PIDFD, arg, NULL, tls, childTid);
    if (pid <= 0) return pid;
    const long fd = syscall(SYS_pidfd_open, pid, 0);
    if (fd < 0) return -1; // the child runs, but its caller can neither wait for nor reap it
    *pidfd = (int)fd;
    return pid;
}
