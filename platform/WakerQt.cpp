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

    static QEvent::Type Type()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != Type())
            return QObject::event(e);
        woken_();
        return true;
    }

private:
    void (*const woken_)();
};

Receiver* receiver = nullptr;  // lives on the UI thread for the rest of the process

}  // namespace

namespace Waker {

void Open(void (*woken)())
{
    Receiver::Type();  // registered here, not on the first thread that wakes
    receiver = new Receiver(woken);
}

void Wake()
{
    QCoreApplication::postEvent(receiver, new QEvent(Receiver::Type()));
}

}  // namespace Waker
