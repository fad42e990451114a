#include "Peer.h"

#include "SampleForm.h"

#include <QLayout>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

CountWorker::CountWorker(PeerWindow* window) : window_(window) {}

void CountWorker::stop()
{
    stop_ = true;
    resume();  // a paused worker must wake up to see the flag
}

void CountWorker::pause()
{
    QMutexLocker locker(&pauseLock_);
    paused_ = true;
}

void CountWorker::resume()
{
    QMutexLocker locker(&pauseLock_);
    paused_ = false;
    resumed_.wakeAll();
}

void CountWorker::waitWhilePaused()
{
    QMutexLocker locker(&pauseLock_);
    while (paused_) {
        held_ = true;
        resumed_.wait(&pauseLock_);
    }
    held_ = false;
}

void CountWorker::run()
{
    QPlainTextEdit* edit = window_->edit;
    QMetaObject::invokeMethod(edit, &QPlainTextEdit::clear, Qt::BlockingQueuedConnection);
    for (int i = 0; i <= 5000; ++i) {
        waitWhilePaused();
        if (stop_)
            break;
        const QString line = QString::number(i);
        QMetaObject::invokeMethod(edit, [edit, &line] { edit->appendPlainText(line); },
                                  Qt::BlockingQueuedConnection);
    }
    QMetaObject::invokeMethod(window_, [this] { window_->setIdle(); }, Qt::BlockingQueuedConnection);
}

PeerWindow::PeerWindow()
{
    setWindowTitle(QStringLiteral("Qt peer"));
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    font.setPixelSize(Described("Form1").fontPixels);
    setFont(font);
    // The sample's own layout and captions, as its form description gives them.
    menuBar()->addAction(Described("Exit1").caption, this, &QWidget::close);

    auto* area = new QWidget;
    setCentralWidget(area);
    QRect extent;
    const auto place = [&extent](QWidget* widget, const char* name) {
        widget->setGeometry(Described(name).rect);
        extent |= widget->geometry();
    };
    const auto button = [area, &place](const char* name) {
        auto* b = new QPushButton(Described(name).caption, area);
        place(b, name);
        return b;
    };
    startButton = button("Button1");
    stopButton = button("Button2");
    pauseButton = button("Button3");
    resumeButton = button("Button4");
    edit = new QPlainTextEdit(area);
    place(edit, "Memo1");
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setTabChangesFocus(true);
    area->setMinimumSize(extent.right() + 1, extent.bottom() + 1);
    // The window's own minimum size follows from its layout, which Qt works out as the window
    // is shown, once it has its native window, and then hands to the platform; the offscreen
    // platform, with no window manager to tell, says at every show that it cannot. Worked out
    // now, before there is a native window, the size goes with the window as it is made.
    layout()->activate();

    connect(startButton, &QPushButton::clicked, this, &PeerWindow::start);
    connect(stopButton, &QPushButton::clicked, this, &PeerWindow::stopRun);
    connect(pauseButton, &QPushButton::clicked, this, &PeerWindow::pauseRun);
    connect(resumeButton, &QPushButton::clicked, this, &PeerWindow::resumeRun);
    setIdle();
}

void PeerWindow::setIdle()
{
    startButton->setEnabled(true);
    stopButton->setEnabled(false);
    pauseButton->setEnabled(false);
    resumeButton->setEnabled(false);
}

void PeerWindow::start()
{
    worker = new CountWorker(this);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    startButton->setEnabled(false);
    stopButton->setEnabled(true);
    pauseButton->setEnabled(true);
    resumeButton->setEnabled(false);
}

void PeerWindow::stopRun()
{
    if (worker)
        worker->stop();
    startButton->setEnabled(true);
    stopButton->setEnabled(false);
    resumeButton->setEnabled(false);
}

void PeerWindow::pauseRun()
{
    if (worker)
        worker->pause();
    pauseButton->setEnabled(false);
    resumeButton->setEnabled(true);
}

void PeerWindow::resumeRun()
{
    if (worker)
        worker->resume();
    startButton->setEnabled(false);
    pauseButton->setEnabled(true);
    resumeButton->setEnabled(false);
}
