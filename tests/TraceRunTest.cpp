// The sample's window traced (--trace) on the offscreen platform, each run driven press by
// press: the trace of a full run, of a paced run with a Pause, a Resume and a Stop, and of a
// held worker stopped and a run closed mid-way, each read by the trace checker
// (tests/trace/check.py), which holds it to what the sample promises.

#include "Application.h"
#include "Trace.h"
#include "ThreadProbe.h"
#include "Unit1.h"
#include "Unit2.h"
#include "WorkerControl.h"

#include "TestSupport.h"

#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>

namespace {

int LineCount()
{
    const QPlainTextEdit* edit = Form1->Memo1->Edit();
    return edit->document()->isEmpty() ? 0 : edit->blockCount();
}

void Press(TButton* button)
{
    QTest::mouseClick(button->Widget(), Qt::LeftButton);
}

constexpr int Pace = 200;  // changes a second: a line every 5 ms, each press lands between two

}  // namespace

class TraceRunTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(dir_.isValid());
        path_ = dir_.filePath(QString("%1.json").arg(QTest::currentTestFunction()));
        QCOMPARE(Trace::Open(path_.toStdString(), "trace-run-test"), std::string());
        Application = new TApplication;
        Application->CreateForm(&Form1);
        Form1->Show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1->Window()));
    }

    void cleanup()
    {
        End();
        WorkerControl::SetPace(std::chrono::nanoseconds(0));
    }

    void aFullRun()
    {
        Press(Form1->Button1);
        WAIT_FOR(!Form1->Thread);
        QCOMPARE(LineCount(), 5001);
        End();
        Check({"--complete", "--lines", "5001"});
    }

    void aPacedRunPausedResumedAndStopped()
    {
        WorkerControl::SetPace(std::chrono::nanoseconds(1'000'000'000 / Pace));
        Press(Form1->Button1);
        WAIT_FOR(LineCount() >= 3);
        Press(Form1->Button3);
        WAIT_FOR(Form1->Thread && ThreadProbe::Parked(Form1->Thread));
        Press(Form1->Button4);
        const int resumed = LineCount();
        WAIT_FOR(LineCount() >= resumed + 3);
        Press(Form1->Button2);
        WAIT_FOR(!Form1->Thread);
        End();
        Check({"--complete", "--pace", QString::number(Pace), "--paused", "--stopped"});
    }

    // Stop while paused disposes of the held worker; a second run is closed mid-way.
    void aHeldWorkerStoppedAndARunClosed()
    {
        WorkerControl::SetPace(std::chrono::nanoseconds(1'000'000'000 / Pace));
        Press(Form1->Button1);
        WAIT_FOR(LineCount() >= 3);
        Press(Form1->Button3);
        WAIT_FOR(Form1->Thread && ThreadProbe::Parked(Form1->Thread));
        Press(Form1->Button2);
        QVERIFY(!Form1->Thread);
        Form1->Memo1->Lines->Clear();  // so that the lines counted next are the new run's
        Press(Form1->Button1);
        WAIT_FOR(LineCount() >= 3);
        Form1->Close();
        End();
        Check({"--complete", "--pace", QString::number(Pace), "--paused", "--stopped"});
    }

private:
    // The exit processing, as after WinMain, then the trace's end.
    void End()
    {
        delete Application;
        Application = nullptr;
        Trace::Close();
    }

    void Check(const QStringList& expected)
    {
        QProcess check;
        check.start("/usr/bin/python3", QStringList{TRACE_CHECK, path_} + expected);
        QVERIFY2(check.waitForFinished(120000), "the trace checker did not finish");
        const QString said = QString::fromUtf8(check.readAllStandardOutput() + check.readAllStandardError());
        QVERIFY2(check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0, qPrintable(said));
    }

    QTemporaryDir dir_;
    QString path_;
};

SAMPLE_TEST_MAIN(TraceRunTest)
#include "TraceRunTest.moc"
