#pragma once
// Shared by the test programs: a main that runs on Qt's offscreen platform unless told
// otherwise, the process's thread count, and a watcher that reads and dismisses error boxes.

#include "Thread.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

// Threads of this process, as the kernel counts them.
inline int ThreadCount()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "Threads:") {
            int n = 0;
            status >> n;
            return n;
        }
        status.ignore(1 << 16, '\n');
    }
    return -1;
}

// The kernel goes on counting a thread for a moment after a join on it has returned, while it
// finishes tearing the thread down. Waits up to 200 ms for the count to come to n, without
// running the event loop, so that only that tear-down can bring it there.
inline bool ThreadCountSettlesAt(int n)
{
    QElapsedTimer clock;
    clock.start();
    while (ThreadCount() != n) {
        if (clock.elapsed() > 200)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

#define VERIFY_THREAD_COUNT(n)                                                              \
    QVERIFY2(ThreadCountSettlesAt(n),                                                       \
             qPrintable(QString("%1 threads, expected %2").arg(ThreadCount()).arg(n)))

// Runs the UI thread's event loop, as the program's own loop would, until done() holds or
// timeoutMs have passed; returns done(). (QTest's QTRY_ macros sleep between two passes of
// the loop, which would slow a worker's hand-offs to one per pass.)
template <class Done>
bool RunUntil(Done done, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    QTimer tick;  // wakes the wait below at least this often
    tick.start(5);
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

#define WAIT_FOR(condition) \
    QVERIFY2(RunUntil([&] { return bool(condition); }), "timed out waiting for: " #condition)

// Lets the UI thread carry out whatever is pending, without waiting for anything new.
inline void ProcessPending(int passes = 20)
{
    for (int i = 0; i < passes; ++i)
        QCoreApplication::processEvents();
}

// The names of this process's threads.
inline QStringList ThreadNames()
{
    QStringList names;
    QDir tasks("/proc/self/task");
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + "/comm"));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll()).trimmed();
    }
    return names;
}

// Worker threads (TThread) that exist in the system right now.
inline int WorkerThreadCount()
{
    return ThreadNames().count(TThread::ThreadName);
}

// Every message box that opens while the watcher exists is recorded and dismissed with OK.
// Boxes run their own modal loop, so the watcher looks for them from a timer.
//
// A message box fixes its size as it is shown, and the offscreen platform, which has no
// window manager to pass that on to, says so each time: that one line is left out of the
// test's output while the watcher exists; every other message goes on to QTest.
class MessageBoxWatcher : public QObject {
public:
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    };

    MessageBoxWatcher()
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            previousHandler_ = qInstallMessageHandler(&LeaveOutSizeHints);
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box == last_)
                return;
            last_ = box;
            boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
        });
        timer_.start(5);
    }

    ~MessageBoxWatcher() override
    {
        if (previousHandler_)
            qInstallMessageHandler(std::exchange(previousHandler_, nullptr));
    }

    QList<Box> boxes;

private:
    static void LeaveOutSizeHints(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg && message == QLatin1String("This plugin does not support propagateSizeHints()"))
            return;
        previousHandler_(type, context, message);
    }

    static inline QtMessageHandler previousHandler_ = nullptr;
    QTimer timer_;
    QPointer<QMessageBox> last_;
};

// Calls `seen` each time the widget is about to paint itself.
class PaintWatcher : public QObject {
public:
    PaintWatcher(QWidget* widget, std::function<void()> seen) : widget_(widget), seen_(std::move(seen))
    {
        widget_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget_ && event->type() == QEvent::Paint)
            seen_();
        return false;
    }

private:
    QWidget* const widget_;
    const std::function<void()> seen_;
};

// Before the QApplication: Qt's offscreen platform unless told otherwise, and, outside a
// desktop session (run by hand as root on a console, in a container, under CTest there), the
// build tree's private runtime directory, where Qt would otherwise make one itself in /tmp
// and say so at every start.
inline void UseTestEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", TEST_RUNTIME_DIR);
}

#define SAMPLE_TEST_MAIN(TestClass)                                   \
    int main(int argc, char** argv)                                   \
    {                                                                 \
        UseTestEnvironment();                                         \
        QApplication app(argc, argv);                                 \
        TestClass test;                                               \
        return QTest::qExec(&test, argc, argv);                       \
    }
