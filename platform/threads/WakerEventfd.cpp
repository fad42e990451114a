// The waker on Linux: any thread writes to an eventfd, which the UI thread's event loop
// listens to. Qt is used only to notice the wake-up, and a wake-up allocates nothing.

#include "Waker.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include <sys/eventfd.h>
#include <unistd.h>

namespace {

int fd = -1;
QSocketNotifier* notifier = nullptr;  // listens to fd on the UI thread for the rest of the process

}  // namespace

namespace Waker {

void Open(void (*woken)())
{
    fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
    notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [woken] {
        std::uint64_t count;
        [[maybe_unused]] const ssize_t n = read(fd, &count, sizeof count);
        woken();
    });
}

void Wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(fd, &one, sizeof one);
}

}  // namespace Waker
