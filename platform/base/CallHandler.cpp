/*
 * Keeps one process-wide pair of display callbacks, which ShowFailure and ShowFailureLater call if
 * set.
 */
#include "CallHandler.h"

#include <utility>

namespace {

struct FailureDisplay {
    std::function<void(const Exception&)> show, showLater;
};

FailureDisplay& Display()
{
    // Built at the first call, so it is ready even during another file's static initialization.
    static FailureDisplay display;
    return display;
}

}  // namespace

void SetFailureDisplay(std::function<void(const Exception&)> show, std::function<void(const Exception&)> showLater)
{
    Display() = {std::move(show), std::move(showLater)};
}

void ShowFailure(const Exception& E)
{
    if (Display().show)
        Display().show(E);
}

void ShowFailureLater(const Exception& E)
{
    if (Display().showLater)
        Display().showLater(E);
}
