// The open files that ProcessLimits.h looks at, on POSIX systems: the soft limit on them
// (RLIMIT_NOFILE), less those open already.

#include "ProcessLimits.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/resource.h>

namespace {

// The most files that Qt's start-up and a run have open at once on each platform, with a
// screen reader connected, besides those open when main looks (standard input, output and
// error, and the termination signals' pipe): measured on Xvfb, Weston and offscreen with
// Qt 6.4, as the least `ulimit -n` with which the window opens, runs and closes without a
// word of complaint, less those 5.
struct Need {
    const char* platform;  // a name, or the start of names (wayland, wayland-egl)
    int files;
};
const Need Needs[] = {{"xcb", 9}, {"wayland", 15}};
const int OtherPlatformsNeed = 5;  // offscreen's, the least of any platform

// Beyond this limit the files open already are not counted: no process is started with
// thousands open.
const rlim_t CountedUpTo = 4096;

}  // namespace

std::optional<std::string> MissingDescriptors(const QStringList& platforms)
{
    int needed = 0;
    QString neediest;
    for (const QString& platform : platforms) {
        const auto need = std::find_if(std::begin(Needs), std::end(Needs), [&](const Need& n) {
            return platform.startsWith(QLatin1String(n.platform));
        });
        const int files = need == std::end(Needs) ? OtherPlatformsNeed : need->files;
        if (files > needed) {
            needed = files;
            neediest = platform;
        }
    }
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > CountedUpTo)
        return std::nullopt;
    const int most = static_cast<int>(limit.rlim_cur);
    int open = 0;
    for (int descriptor = 0; descriptor < most; ++descriptor)
        open += fcntl(descriptor, F_GETFD) != -1;
    const int left = most - open;
    if (left >= needed)
        return std::nullopt;
    return "too few files may be open at once for the window (ulimit -n " + std::to_string(most) + "): Qt's platform " +
           neediest.toStdString() + " needs " + std::to_string(needed) + " more than the " + std::to_string(open) +
           " open, and the limit leaves " + std::to_string(std::max(left, 0));
}
