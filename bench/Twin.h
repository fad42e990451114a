#pragma once
// The twin: the same benchmark in a process of its own, on another platform or with a screen
// reader's accessibility bus, driven in lockstep over a pipe.
//
// The protocol, one line each way: the twin says "ready" once it has warmed up; "run <figure
// id> <repetition>" has it run one repetition of that figure, and it answers with a line
// "sample<TAB>figure<TAB>contender<TAB>unit<TAB>value" for each value and then "done"; "quit",
// or the end of its input, ends it.

#include "Bench.h"

#include <QProcess>
#include <QString>

#include <string>

class Twin {
public:
    // A twin on a platform; the screen-reader twin runs on xcb with a screen reader's
    // accessibility bus, on a session bus of its own (with-screen-reader.sh).
    Twin(const QString& platform, const Options& o, bool screenReader = false);
    ~Twin();

    // One repetition of the figure there; its values go into `into`, under the twin's platform.
    void Run(const Figure& f, int rep, Results& into);

private:
    QByteArray ReadLine();

    std::string platform_, name_;
    QProcess process_;
};

// The twin's side: answers the commands on standard input until "quit". Returns the exit code.
int TwinMain(Bench& b);
