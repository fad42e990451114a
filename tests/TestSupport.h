#pragma once
// Shared by the test programs: a main that runs on Qt's offscreen platform unless told
// otherwise, the check that no worker thread is left, a watcher that reads and dismisses
// error boxes, and a text box's context menu opened as a right click opens it.

#include "ThreadProbe.h"

#include <QAbstractButton>
#include <QAction>
#include <QContextMenuEvent>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <langinfo.h>

#include <chrono>
#include <clocale>
#include <functional>
#include <string>
#include <thread>
#include <utility>

// The layer's own count of its running worker threads (ThreadProbe::RunningCount), not the
// process's threads: the toolkit starts and ends threads of its own, more of them in newer
// releases, and a check on their number would fail while the program is fine.
#define VERIFY_RUNNING_WORKERS(n)                                                            \
    QVERIFY2(ThreadProbe::RunningCount() == (n),                                                 \
             qPrintable(QString("%1 worker threads running, expected %2").arg(ThreadProbe::RunningCount()).arg(n)))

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

// A message box fixes its size as it is shown, and the offscreen platform, which has no window
// manager to pass that on to, says so each time: while one of these exists, that one line is
// left out of the test's output; every other message goes on to QTest.
class QuietSizeHints {
public:
    QuietSizeHints()
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            previousHandler_ = qInstallMessageHandler(&LeaveOut);
    }
    ~QuietSizeHints()
    {
        if (previousHandler_)
            qInstallMessageHandler(std::exchange(previousHandler_, nullptr));
    }
    QuietSizeHints(const QuietSizeHints&) = delete;
    QuietSizeHints& operator=(const QuietSizeHints&) = delete;

private:
    static void LeaveOut(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg && message == QLatin1String("This plugin does not support propagateSizeHints()"))
            return;
        previousHandler_(type, context, message);
    }

    static inline QtMessageHandler previousHandler_ = nullptr;
};

// Every message box that opens while the watcher exists is recorded and dismissed with OK.
// Boxes run their own modal loop, so the watcher looks for them from a timer.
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

    QList<Box> boxes;

private:
    QuietSizeHints quiet_;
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

// A text box's own context menu, opened at its middle as a right click opens it, and closed
// when this goes; Qt names its standard items "edit-undo", "edit-redo", "edit-paste", ... A popup
// raises itself and grabs the keyboard, which the offscreen platform cannot do and says so
// each time: those two lines are left out of the test's output while the menu is open.
class ContextMenu {
public:
    explicit ContextMenu(QPlainTextEdit* edit)
    {
        previousHandler_ = qInstallMessageHandler(&LeaveOutPopupWarnings);
        const QPoint at = edit->viewport()->rect().center();
        // The pointer is put where the menu is asked for, as a person's right click puts it:
        // with the pointer left elsewhere, Qt 6.8's menu closed on the click below without
        // carrying out the item (Qt 6.4's carried it out).
        QTest::mouseMove(edit->viewport(), at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, edit->viewport()->mapToGlobal(at));
        QApplication::sendEvent(edit->viewport(), &event);
        menu_ = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    ~ContextMenu()
    {
        if (menu_)
            menu_->close();
        qInstallMessageHandler(previousHandler_);
    }
    QMenu* Menu() const { return menu_; }
    QAction* Item(const char* name) const { return menu_ ? menu_->findChild<QAction*>(name) : nullptr; }
    // Clicks the item, as a person does; a disabled item takes no click.
    void Choose(QAction* item) const
    {
        QTest::mouseClick(menu_, Qt::LeftButton, {}, menu_->actionGeometry(item).center());
    }

private:
    static void LeaveOutPopupWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg && (message == QLatin1String("This plugin does not support raise()") ||
                                     message == QLatin1String("This plugin does not support grabbing the keyboard")))
            return;
        previousHandler_(type, context, message);
    }

    static inline QtMessageHandler previousHandler_ = nullptr;
    QPointer<QMenu> menu_;
};

// Before the QApplication: Qt's offscreen platform unless told otherwise, and, outside a
// desktop session (run by hand as root on a console, in a container, under CTest there), what
// a session gives its programs and Qt would otherwise make up for itself, saying so at every
// start: the build tree's private runtime directory in place of one in /tmp, and a UTF-8
// character set where the environment names a locale without one or that the system lacks (a
// fresh minimal system has none set, nor ja_JP.UTF-8). The rest of the locale, the language
// of Qt's own texts among it, stays as the environment gives it.
inline void UseTestEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", TEST_RUNTIME_DIR);
    std::setlocale(LC_ALL, "");
    const std::string codeset = nl_langinfo(CODESET);
    if (codeset != "UTF-8" && codeset != "utf8" && qEnvironmentVariableIsEmpty("LC_ALL")) {
        qputenv("LC_CTYPE", "C.UTF-8");        // for Qt's own setlocale(LC_ALL, "")
        std::setlocale(LC_CTYPE, "C.UTF-8");  // kept where that fails, for a locale the system lacks
    }
}

#define SAMPLE_TEST_MAIN(TestClass)                                   \
    int main(int argc, char** argv)                                   \
    {                                                                 \
        UseTestEnvironment();                                         \
        QApplication app(argc, argv);                                 \
        TestClass test;                                               \
        return QTest::qExec(&test, argc, argv);                       \
    }
