// The portable waker: each wake posts an event to an object of the UI thread's, which Qt's
// event loop delivers there. Each wake allocates that event.

#include "Waker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace {

class Receiver : public QObject {
public:
    explicit Receiver(void (*woken)()) : woken_(woken) {}

protected:
    // Every event of a user type comes here; the receiver is sent no other.
    void customEvent(QEvent*) override { woken_(); }

private:
    void (*const woken_)();
};

QEvent::Type type = QEvent::None;
Receiver* receiver = nullptr;  // lives on the UI thread for the rest of the process

}  // namespace

namespace Waker {

void Open(void (*woken)())
{
    type = static_cast<QEvent::Type>(QEvent::registerEventType());
    receiver = new Receiver(woken);
}

void Wake()
{
    QCoreApplication::postEvent(receiver, new QEvent(type));
}

}  // namespace Waker
