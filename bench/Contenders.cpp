#include "Contenders.h"

#include "Measure.h"
#include "Names.h"
#include "Peer.h"
#include "UiWork.h"

#include "Application.h"
#include "Unit1.h"
#include "Unit2.h"

#include "SampleForm.h"
#include "ThreadProbe.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>

namespace {

void Click(QWidget* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

void ShowAt(QWidget* window, const char* what)
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window, 10000))
        Fail(what);
}

}  // namespace

int Contender::LineCount() const
{
    const QTextDocument* document = Edit()->document();
    return document->isEmpty() ? 0 : document->blockCount();
}

QString Contender::LastLine() const
{
    return Edit()->document()->lastBlock().text();
}

QString Contender::Title() const
{
    return Window()->windowTitle();
}

double Contender::FullRun(int timeoutMs)
{
    const Clock::time_point start = Clock::now();
    PressStart();
    RunUntil([this] { return !Active(); }, "a full run did not end", timeoutMs);
    const double ms = MillisecondsSince(start);
    if (LineCount() != RunLines || LastLine() != QString::number(RunLines - 1))
        Fail("a full run did not leave the lines 0 to 5000");
    return ms;
}

double Contender::FullRun(std::vector<Piece>& pieces, int timeoutMs)
{
    BenchApplication::StartRecording();
    const double ms = FullRun(timeoutMs);
    pieces = BenchApplication::StopRecording();
    return ms;
}

// ---- Product

Product::Product()
{
    Application = new TApplication;
    Application->CreateForm(&Form1);
    Form1->Show();
    ShowAt(Form1->Window(), "the window TForm1 was never shown");
}

const std::string& Product::Name() const { return ::Name::Product; }

Product::~Product()
{
    delete Application;  // the exit processing, as after WinMain
    Application = nullptr;
}

QWidget* Product::Window() const { return Form1->Window(); }
QPlainTextEdit* Product::Edit() const { return Form1->Memo1->Edit(); }
void Product::PressStart() { Click(Form1->Button1->Widget()); }
void Product::PressStop() { Click(Form1->Button2->Widget()); }
void Product::PressPause() { Click(Form1->Button3->Widget()); }
void Product::PressResume() { Click(Form1->Button4->Widget()); }
bool Product::Active() const { return Form1->Thread; }
bool Product::Held() const { return Form1->Thread && ThreadProbe::Parked(Form1->Thread); }

// ---- Peer

Peer::Peer() : window_(new PeerWindow)
{
    // Beside the real window, so that neither covers the other, and as large as it, less a
    // title bar.
    const QRect form = Described("Form1").rect;
    window_->move(form.right() + 30, form.top());
    window_->resize(form.width(), form.height() - 28);
    Show();
}

void Peer::Show()
{
    ShowAt(window_, "the peer's window was never shown");
}

const std::string& Peer::Name() const { return ::Name::Peer; }

Peer::~Peer()
{
    if (window_->worker) {
        window_->worker->stop();
        window_->worker->wait();
    }
    delete window_;
}

QWidget* Peer::Window() const { return window_; }
QPlainTextEdit* Peer::Edit() const { return window_->edit; }
void Peer::PressStart() { Click(window_->startButton); }
void Peer::PressStop() { Click(window_->stopButton); }
void Peer::PressPause() { Click(window_->pauseButton); }
void Peer::PressResume() { Click(window_->resumeButton); }
bool Peer::Active() const { return window_->worker; }
bool Peer::Held() const { return window_->worker && window_->worker->isHeld(); }
