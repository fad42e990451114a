#pragma once
// FramePacer: paints a top-level window at most once per frame of its screen, and has its
// clients bring their widgets up to date just before each frame; it leans on how Qt 6.4 to
// 6.8 repaint (docs/how-it-works.md, Painting). UI thread only; a child of the window it paces.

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
