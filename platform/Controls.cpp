#include "Controls.h"

#include "Application.h"
#include "FormReader.h"
#include "Forms.h"
#include "UiThread.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

namespace {

QWidget* ClientAreaOf(TComponent* owner)
{
    auto* form = dynamic_cast<TCustomForm*>(owner);
    return form ? form->ClientArea() : nullptr;
}

QString ToQString(const AnsiString& text)
{
    return QString::fromUtf8(text.c_str(), static_cast<qsizetype>(text.Length()));
}

}  // namespace

// ---- TControl

TControl::TControl(TComponent* AOwner, QWidget* widget) : TComponent(AOwner), widget_(widget)
{
    if (QWidget* parent = ClientAreaOf(AOwner))
        widget_->setParent(parent);
}

TControl::~TControl()
{
    delete widget_;
}

bool TControl::GetEnabled() const
{
    bool enabled = false;
    UiThread::Perform([&] { enabled = widget_->isEnabled(); });
    return enabled;
}

void TControl::SetEnabled(bool value)
{
    UiThread::Perform([&] {
        // Qt would move the focus on to the next control; here it rests on the form.
        if (!value && widget_->window()->focusWidget() == widget_)
            if (QWidget* parent = widget_->parentWidget())
                parent->setFocus(Qt::OtherFocusReason);
        widget_->setEnabled(value);
    });
}

bool TControl::ReadProperty(TFormReader& Reader)
{
    const std::string& name = Reader.Property();
    QRect r = widget_->geometry();
    if (name == "Left")
        r.moveLeft(Reader.Integer());
    else if (name == "Top")
        r.moveTop(Reader.Integer());
    else if (name == "Width")
        r.setWidth(Reader.Integer(0));
    else if (name == "Height")
        r.setHeight(Reader.Integer(0));
    else if (name == "TabOrder") {
        tabOrder_ = Reader.Integer(0);
        return true;
    } else if (name == "Enabled") {
        widget_->setEnabled(Reader.Boolean());
        return true;
    } else
        return TComponent::ReadProperty(Reader);
    widget_->setGeometry(r);
    return true;
}

// ---- TButton

TButton::TButton(TComponent* AOwner)
    : TControl(AOwner, new QPushButton), button_(static_cast<QPushButton*>(Widget()))
{
    button_->setAutoDefault(true);  // Enter presses the focused button, as Space does
    QObject::connect(button_, &QPushButton::clicked, [this] { Clicked(); });
}

void TButton::Clicked()
{
    if (OnClick)
        CallHandler([this] { OnClick(this); });
}

AnsiString TButton::GetCaption() const
{
    AnsiString caption;
    UiThread::Perform([&] { caption = AnsiString(button_->text().toStdString()); });
    return caption;
}

void TButton::SetCaption(const AnsiString& value)
{
    UiThread::Perform([&] { button_->setText(ToQString(value)); });
}

bool TButton::ReadProperty(TFormReader& Reader)
{
    if (Reader.Property() == "Caption")
        Caption = Reader.String();
    else if (Reader.Property() == "OnClick")
        OnClick = Reader.NotifyEvent();
    else
        return TControl::ReadProperty(Reader);
    return true;
}

// ---- TMemo

namespace {

class MemoLines : public TStrings {
public:
    explicit MemoLines(QPlainTextEdit* edit) : edit_(edit) {}

    void Clear() override
    {
        UiThread::Perform([&] { edit_->clear(); });
    }

    void Add(const AnsiString& S) override
    {
        UiThread::Perform([&] {
            edit_->appendPlainText(ToQString(S));
            QScrollBar* bar = edit_->verticalScrollBar();
            bar->setValue(bar->maximum());
        });
    }

private:
    QPlainTextEdit* const edit_;
};

}  // namespace

TMemo::TMemo(TComponent* AOwner)
    : TControl(AOwner, new QPlainTextEdit),
      edit_(static_cast<QPlainTextEdit*>(Widget())),
      lines_(std::make_unique<MemoLines>(edit_)),
      Lines(lines_.get())
{
    edit_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit_->setTabChangesFocus(true);
}

TMemo::~TMemo() = default;
