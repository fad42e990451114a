// The peer (Peer.h) as a program of its own, so that it can be measured from outside as the
// real program is: by a screen reader on the desktop's accessibility bus (reader_outside.sh).

#include "Peer.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    PeerWindow window;
    window.show();
    return app.exec();
}
