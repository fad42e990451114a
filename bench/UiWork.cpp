#include "UiWork.h"

#include <QEvent>

#include <algorithm>
#include <cstring>

namespace {

bool recording = false;
int depth = 0;  // events being handled, one inside the other
std::vector<Piece> pieces;

const char* KindOf(const QObject* receiver, const QEvent* event)
{
    switch (event->type()) {
    case QEvent::SockAct:
        return "change";  // the layer's hand-over wakes the UI thread through a socket notifier
    case QEvent::UpdateRequest:
        return "frame";
    case QEvent::Timer:
        return "timer";  // among them the frame pacer's, which paints a held frame
    case QEvent::MetaCall:  // a queued call: a screen reader's question, or the peer's line
        return std::strcmp(receiver->metaObject()->className(), "AtSpiAdaptor") == 0 ? "question" : "change";
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return "input";
    default:
        return "other";
    }
}

struct Inside {
    Inside() { ++depth; }
    ~Inside() { --depth; }
};

}  // namespace

bool BenchApplication::notify(QObject* receiver, QEvent* event)
{
    if (!recording || depth > 0) {
        const Inside inside;
        return QApplication::notify(receiver, event);
    }
    const char* kind = KindOf(receiver, event);
    const Clock::time_point start = Clock::now();
    bool handled;
    {
        const Inside inside;
        handled = QApplication::notify(receiver, event);
    }
    pieces.push_back({start, MillisecondsSince(start), kind});
    return handled;
}

void BenchApplication::StartRecording()
{
    pieces.clear();
    pieces.reserve(1 << 16);
    recording = true;
}

std::vector<Piece> BenchApplication::StopRecording()
{
    recording = false;
    return std::move(pieces);
}

double Longest(const std::vector<Piece>& pieces)
{
    double longest = 0;
    for (const Piece& p : pieces)
        longest = std::max(longest, p.ms);
    return longest;
}
