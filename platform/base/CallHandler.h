#pragma once
// CallHandler: the one way the layer calls an event handler it raises (a press, a menu choice,
// the close query, a thread's OnTerminate), with the default handling of exceptions: one that
// escapes the handler is shown, the rest of the handler is skipped and the program goes on.
// UI thread only.

#include "Exception.h"
#include "Trace.h"

#include <exception>
#include <functional>

// Where failures are shown: the application object sets its error box here for as long as it
// exists (TApplication); with none set, a failure is not shown. `show` shows it at once, and
// `showLater` from a fresh event of the UI thread's loop rather than from the caller's.
void SetFailureDisplay(std::function<void(const Exception&)> show, std::function<void(const Exception&)> showLater);
void ShowFailure(const Exception& E);
void ShowFailureLater(const Exception& E);

// Calls the handler; returns false if it failed. The trace shows the call as a slice named
// `name` (the handler's own, where it has one: TEvent::Name).
template <class Handler>
bool CallHandler(std::string_view name, Handler&& handler)
{
    const Trace::Slice slice(name.empty() ? std::string_view("handler") : name, "handler");
    try {
        handler();
        return true;
    } catch (const Exception& e) {
        ShowFailure(e);
    } catch (const std::exception& e) {
        ShowFailure(Exception(AnsiString(e.what())));
    }
    return false;
}
