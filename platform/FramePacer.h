#pragma once
// FramePacer: paints a top-level window at most once per frame of its screen.
//
// Qt repaints a window's dirty widgets on the next pass of the event loop after they were
// marked dirty. A worker that hands over a line per pass would have the window painted, and
// on X sent to the server, after every line, while the person sees at most one frame of
// them per refresh. The pacer lets a repaint through when a frame's time has passed since the
// last one and holds an earlier one until then, so every change is on screen within one
// frame and the window is never painted more often than the screen can show it. Nothing is
// dropped or batched: the widgets change at once, only their painting waits. A repaint asked
// for at once (QWidget::repaint) waits for its frame too.
//
// Clients do the work that brings a widget up to date once per frame, just before the
// window is painted, instead of after every change (the text box's lines, Controls.cpp).
//
// It leans on how Qt's widgets repaint (Qt 6.4 to 6.8): a window's dirty widgets are painted
// when a QEvent::UpdateRequest reaches its top-level widget, which Qt posts once and not again
// until it has been handled. Without the pacer a run takes many times as long on X (the
// benchmark's full run with Tuning::PaceFrames off); if a newer Qt repaints another way,
// window_test's theListIsPaintedOncePerFrameWithItsNewestLineInView fails.
//
// UI thread only. The pacer is a child of the window it paces.

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>

#include <vector>

class QWidget;

class FramePacer : public QObject {
public:
    class Client {
    public:
        virtual void BeforeFrame() = 0;

    protected:
        ~Client() = default;
    };

    explicit FramePacer(QWidget* window);

    // A client stays until it is removed; remove it before it is destroyed.
    void AddClient(Client* client);
    void RemoveClient(Client* client);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    qint64 FrameNanoseconds() const;

    QWidget* const window_;
    std::vector<Client*> clients_;
    QElapsedTimer sinceLastFrame_;  // invalid until the first frame
    QBasicTimer held_;              // runs while a repaint is held back
};
