#include "RunNotices.h"

#include "ProgramTexts.h"
#include "threads/WorkerActivity.h"

#include <QAccessible>
#include <QApplication>
#include <QWidget>

namespace {

QString Words(WorkerActivity::State state)
{
    switch (state) {
    case WorkerActivity::State::Running: return Text("Running");
    case WorkerActivity::State::Paused: return Text("Paused");
    case WorkerActivity::State::Stopped: return Text("Stopped");
    case WorkerActivity::State::Finished: return Text("Finished");
    case WorkerActivity::State::Idle: break;
    }
    return Text("Idle");
}

}  // namespace

RunNotices::RunNotices(QWidget* rest)
    : QObject(rest), rest_(rest), watcher_(WorkerActivity::AddWatcher([this] { Changed(); }))
{
    told_ = Words(WorkerActivity::Now());
    rest_->setAccessibleName(told_);
}

RunNotices::~RunNotices()
{
    WorkerActivity::RemoveWatcher(watcher_);
}

// The name changes at once, so that a focus that comes to rest here in the same handler (a
// button that disables itself) finds the new name; the announcement waits until the handler
// is done, when it is known where the focus is.
void RunNotices::Changed()
{
    if (!rest_)
        return;
    rest_->setAccessibleName(Words(WorkerActivity::Now()));
    if (!announcing_) {
        announcing_ = true;
        QMetaObject::invokeMethod(this, [this] { Announce(); }, Qt::QueuedConnection);
    }
}

void RunNotices::Announce()
{
    announcing_ = false;
    if (!rest_)
        return;
    const QString now = rest_->accessibleName();
    if (now == told_)
        return;
    told_ = now;
    // Resting here, the focus has been given the new name, which a screen reader reads out.
    if (QApplication::focusWidget() == rest_)
        return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent announcement(rest_, now);
    QAccessible::updateAccessibility(&announcement);
#endif
}
