#pragma once
// Controls: components with a widget on their form, made by the form reader and owned by the
// form. Their properties and operations may be used from any thread: from another one each is
// carried out on the UI thread while the caller waits (UiThread::Perform), a safe point for a
// worker. Events (OnClick) are set and raised on the UI thread.

#include "ComponentClass.h"
#include "base/Component.h"
#include "base/Events.h"
#include "base/Property.h"

#include <memory>

class FramePacer;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// What the controls on a form see of it: the widget their widgets are children of, and the
// pacer that paints its window once per frame. TCustomForm is one (Forms.h).
class TControlParent {
public:
    QWidget* ClientArea() const { return clientArea_; }
    FramePacer* Pacer() const { return pacer_; }

protected:
    TControlParent() = default;
    ~TControlParent() = default;
    // Set once, by the form, as soon as its window exists.
    void SetClientArea(QWidget* clientArea, FramePacer* pacer)
    {
        clientArea_ = clientArea;
        pacer_ = pacer;
    }

private:
    QWidget* clientArea_ = nullptr;
    FramePacer* pacer_ = nullptr;
};

class TControl : public TComponent {
private:
    bool GetEnabled() const;
    void SetEnabled(bool value);

public:
    // The widget becomes a child of its owner's client area, if the owner is a form.
    TControl(TComponent* AOwner, QWidget* widget);
    ~TControl() override;

    // Disabled, the control takes no mouse or keyboard input. A control that loses its
    // enabled state while it has the focus leaves the focus on its form, not on the next one.
    TProperty<TControl, bool, &TControl::GetEnabled, &TControl::SetEnabled> Enabled{this};

    int TabOrder() const { return tabOrder_; }
    QWidget* Widget() const { return widget_; }

    bool ReadProperty(TPropertyReader& Reader) override;

private:
    QWidget* const widget_;
    int tabOrder_ = -1;
};

// A push button. Space and Enter press it when it has the focus. A press raises OnClick only if
// the button is enabled at the moment the press lands, whichever way it came: the mouse, Space,
// Enter, a shortcut, or a press through the accessibility interface (the last two land a tenth
// of a second after they are made).
class TButton : public TControl {
private:
    AnsiString GetCaption() const;
    void SetCaption(const AnsiString& value);

public:
    static const TComponentClass Class;  // it stands on the form
    explicit TButton(TComponent* AOwner);
    const char* ClassName() const override { return Class.Name(); }

    TProperty<TButton, AnsiString, &TButton::GetCaption, &TButton::SetCaption> Caption{this};
    TNotifyEvent OnClick;

    bool ReadProperty(TPropertyReader& Reader) override;

private:
    void Clicked();
    QPushButton* button_;
};

// A list of lines. Clear empties it; Add appends one line at the end.
class TStrings {
public:
    virtual ~TStrings() = default;
    virtual void Clear() = 0;
    virtual void Add(const AnsiString& S) = 0;
};

// A multi-line text box that the user can edit: it wraps words, shows no scroll bars, has
// no length limit, and Tab leaves it. Its lines are Lines. A line added through Lines is in
// the text at once, and on screen, scrolled into view, from the window's next frame on: the
// box lays out, scrolls and paints once per frame, not once per line. What Lines does is
// not the person's editing: Undo and Redo never take it back, nor anything typed before it.
// A paste takes the data's plain text without its NUL characters, and pastes nothing from a
// clipboard that nobody owns; one of more than TextBox::MaxPaste characters is refused, and
// said so in the application's error box (TextBox.h).
class TMemo : public TControl {
public:
    static const TComponentClass Class;  // it stands on the form
    explicit TMemo(TComponent* AOwner);
    ~TMemo() override;
    const char* ClassName() const override { return Class.Name(); }

    QPlainTextEdit* Edit() const { return edit_; }

private:
    QPlainTextEdit* const edit_;
    const std::unique_ptr<TStrings> lines_;

public:
    TStrings* const Lines;
};
