#pragma once
// The two windows the benchmark runs side by side, driven the same way: real clicks on their
// buttons, and a look at the text box and at the worker between two passes of the event loop.

#include <QString>

#include <string>
#include <vector>

struct Piece;

class QPlainTextEdit;
class QWidget;
class PeerWindow;

class Contender {
public:
    virtual ~Contender() = default;
    virtual const std::string& Name() const = 0;
    virtual QWidget* Window() const = 0;
    virtual QPlainTextEdit* Edit() const = 0;

    virtual void PressStart() = 0;
    virtual void PressStop() = 0;
    virtual void PressPause() = 0;
    virtual void PressResume() = 0;

    // A run's worker exists: from Start until it has ended and been disposed of.
    virtual bool Active() const = 0;
    // The worker waits at its pause point.
    virtual bool Held() const = 0;

    int LineCount() const;
    QString LastLine() const;
    // The window's title, by which a screen reader finds it.
    QString Title() const;

    // One whole run, from the Start click until the worker has applied its end row and gone;
    // checks that the list then holds 0 to 5000. Milliseconds. A run that takes longer than
    // timeoutMs stops the benchmark.
    double FullRun(int timeoutMs = 60000);
    // The same, noting the UI thread's pieces of work during it (UiWork.h).
    double FullRun(std::vector<Piece>& pieces, int timeoutMs = 60000);
};

// The real window, TForm1, on its layer.
class Product : public Contender {
public:
    Product();  // makes the application object and the window, and shows it
    ~Product() override;
    const std::string& Name() const override;
    QWidget* Window() const override;
    QPlainTextEdit* Edit() const override;
    void PressStart() override;
    void PressStop() override;
    void PressPause() override;
    void PressResume() override;
    bool Active() const override;
    bool Held() const override;
};

// The direct Qt version (Peer.h).
class Peer : public Contender {
public:
    Peer();
    ~Peer() override;
    const std::string& Name() const override;
    QWidget* Window() const override;
    QPlainTextEdit* Edit() const override;
    void PressStart() override;
    void PressStop() override;
    void PressPause() override;
    void PressResume() override;
    bool Active() const override;
    bool Held() const override;
    // Shows the window again after it was hidden, and waits until it is on screen.
    void Show();

private:
    PeerWindow* window_;
};
