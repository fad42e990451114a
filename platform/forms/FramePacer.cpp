#include "FramePacer.h"

#include "base/Trace.h"
#include "base/Tuning.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

FramePacer::FramePacer(QWidget* window) : QObject(window), window_(window)
{
    window_->installEventFilter(this);
}

void FramePacer::AddClient(Client* client)
{
    clients_.push_back(client);
}

void FramePacer::RemoveClient(Client* client)
{
    std::erase(clients_, client);
}

qint64 FramePacer::FrameNanoseconds() const
{
    const QScreen* screen = window_->screen();
    const qreal hertz = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60;
    return qint64(1e9 / hertz);
}

// Qt asks a window to repaint its dirty widgets with an UpdateRequest, which it posts once
// and does not post again until the repaint has run; a held request is sent on later by the
// timer, so no repaint is ever lost.
bool FramePacer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_ || event->type() != QEvent::UpdateRequest)
        return false;
    if (!held_.isActive() && sinceLastFrame_.isValid() && Tuning::PaceFrames.load(std::memory_order_relaxed)) {
        const qint64 early = FrameNanoseconds() - sinceLastFrame_.nsecsElapsed();
        if (early > 0)
            held_.start(int((early + 999999) / 1000000), Qt::PreciseTimer, this);
    }
    if (held_.isActive())
        return true;
    // Traced, the frame is a slice on the UI thread from here, where it begins, until its
    // clients are up to date; the window's painting follows it ("paint", Forms.cpp). Its time is
    // taken before the frame's clock starts: two frames are never closer in the trace than here.
    const std::int64_t from = Trace::On() ? Trace::Now() : 0;
    sinceLastFrame_.start();
    for (Client* client : clients_)
        client->BeforeFrame();
    if (from)
        Trace::Complete("frame", "frame", from, Trace::Now(), {Trace::Arg::Time("length", FrameNanoseconds())});
    return false;
}

void FramePacer::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != held_.timerId())
        return QObject::timerEvent(event);
    held_.stop();
    QEvent update(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window_, &update);
}
