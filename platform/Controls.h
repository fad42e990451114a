#pragma once
// Controls: components with a widget on their form, made by the form reader and owned by the
// form. Their properties and operations may be used from any thread: from another one each is
// carried out on the UI thread while the caller waits (UiThread::Perform), a safe point for a
// worker. Events (OnClick) are set and raised on the UI thread.

#include "Component.h"
#include "Events.h"
#include "Property.h"

#include <memory>

class QPlainTextEdit;
class QPushButton;
class QWidget;
class TCustomForm;

class TControl : public TComponent {
private:
    bool GetEnabled() const;
    void SetEnabled(bool value);

public:
    // The widget becomes a child of the owning form's client area.
    TControl(TComponent* AOwner, QWidget* widget);
    ~TControl() override;

    // Disabled, the control takes no mouse or keyboard input. A control that loses its
    // enabled state while it has the focus leaves the focus on its form, not on the next one.
    TProperty<TControl, bool, &TControl::GetEnabled, &TControl::SetEnabled> Enabled{this};

    int TabOrder() const { return tabOrder_; }
    QWidget* Widget() const { return widget_; }

    bool ReadProperty(TFormReader& Reader) override;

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
    static constexpr const char* ClassNameText = "TButton";
    explicit TButton(TComponent* AOwner);
    const char* ClassName() const override { return ClassNameText; }

    TProperty<TButton, AnsiString, &TButton::GetCaption, &TButton::SetCaption> Caption{this};
    TNotifyEvent OnClick;

    bool ReadProperty(TFormReader& Reader) override;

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
    static constexpr const char* ClassNameText = "TMemo";
    explicit TMemo(TComponent* AOwner);
    ~TMemo() override;
    const char* ClassName() const override { return ClassNameText; }

    QPlainTextEdit* Edit() const { return edit_; }

private:
    QPlainTextEdit* const edit_;
    const std::unique_ptr<TStrings> lines_;

public:
    TStrings* const Lines;
};
