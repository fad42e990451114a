#include "Forms.h"

#include "FormMenuBar.h"
#include "FormReader.h"
#include "FormScale.h"
#include "FramePacer.h"
#include "Menus.h"
#include "RunNotices.h"
#include "base/CallHandler.h"
#include "base/Trace.h"
#include "base/Exception.h"
#include "workarounds/X11FrameExtents.h"
#include "workarounds/X11Window.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QWindow>

#include <algorithm>
#include <iostream>

// The top-level widget of a form: a menu bar over a scrolling client area.
class FormWindow : public QMainWindow {
public:
    explicit FormWindow(TCustomForm& form) : form_(form)
    {
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes round the controls only
        scroll->setWidgetResizable(true);  // fills the window, but never shrinks below its controls
        scroll->setBackgroundRole(QPalette::Button);
        clientArea = new QWidget;
        clientArea->setBackgroundRole(QPalette::Button);
        clientArea->setAutoFillBackground(true);
        scroll->setWidget(clientArea);
        setCentralWidget(scroll);
        new RunNotices(clientArea);
        setMenuBar(new FormMenuBar(clientArea));
        menuBar()->setNativeMenuBar(false);
        menuBar()->hide();  // until the form has a menu
        pacer = new FramePacer(this);
    }

    QWidget* clientArea;  // the controls' parent
    FramePacer* pacer;

protected:
    // Traced, each frame's painting is a slice on the UI thread: Qt paints the window's dirty
    // widgets as the window handles an UpdateRequest, which its pacer lets through once a frame
    // ("frame", FramePacer.cpp).
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::UpdateRequest || !Trace::On())
            return QMainWindow::event(event);
        const std::int64_t from = Trace::Now();
        const bool handled = QMainWindow::event(event);
        Trace::Complete("paint", "paint", from, Trace::Now());
        return handled;
    }

    // The close box, Alt+F4 and the window manager's close: the form decides, and the window
    // stays on screen until the application's exit processing.
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        form_.Close();
    }

    // As the native window is first shown, before it is mapped, Qt has given it the place and
    // size of -geometry or -qwindowgeometry, if either was given: it is placed and fitted again.
    // The first time the window is on screen the window manager has framed it: now its outer
    // size can be fitted to the description, where the frame was not known before.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == windowHandle() && event->type() == QEvent::Show && !shown_) {
            shown_ = true;
            form_.PlaceBeforeFirstMap();
        } else if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
            windowHandle()->removeEventFilter(this);
            form_.FitWindow(windowHandle()->frameMargins());
        }
        return QMainWindow::eventFilter(watched, event);
    }

private:
    TCustomForm& form_;
    bool shown_ = false;
};

namespace {

// Japanese Gothic faces that stand in for a Shift-JIS font the machine does not have.
const char* const JapaneseGothicFallbacks[] = {"IPAPGothic", "IPAGothic", "Noto Sans CJK JP", "VL PGothic"};
// The Debian package of the first of them, which the set-up installs.
const char* const JapaneseGothicPackage = "fonts-ipafont-gothic";

// Says once in the process, on standard error, if a caption of the window (its title, a
// button's, a menu item's) has a character that no face draws, neither the caption's font nor
// one that Qt falls back on: such characters show as boxes.
void SayIfCaptionsShowAsBoxes(const QMainWindow& window)
{
    static bool said = false;
    if (said)
        return;
    QStringList boxes;
    const auto look = [&](const QString& caption, const QFont& font) {
        const QFontMetrics metrics(font);
        const QList<uint> characters = caption.toUcs4();
        if (std::any_of(characters.begin(), characters.end(),
                        [&](uint c) { return !QChar::isSpace(c) && !metrics.inFontUcs4(c); }))
            boxes << caption;
    };
    look(window.windowTitle(), window.font());
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        look(button->text(), button->font());
    for (const QAction* item : window.menuBar()->actions())
        look(item->text(), window.menuBar()->font());
    if (boxes.isEmpty())
        return;
    said = true;
    std::cerr << QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLocal8Bit().constData()
              << ": no font here has the characters of " << boxes.join(QStringLiteral(", ")).toLocal8Bit().constData()
              << ", which show as boxes; the package " << JapaneseGothicPackage << " brings one\n";
}

}  // namespace

TCustomForm::TCustomForm(TComponent* AOwner) : TComponent(AOwner), window_(new FormWindow(*this))
{
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    // A form is laid out as its description places it, left to right, in a right-to-left
    // desktop language too: its controls keep their places and its captions are its own, and
    // only the menu bar would follow Qt's mirroring. Qt's own windows, the text box's context
    // menu and the error box, still follow the desktop's language and direction.
    window_->setLayoutDirection(Qt::LeftToRight);
    SetClientArea(window_->clientArea, window_->pacer);
}

TCustomForm::~TCustomForm()
{
    DestroyComponents();  // the controls' widgets first, then the window that held them
    delete window_;
}

QWidget* TCustomForm::Window() const
{
    return window_;
}

void TCustomForm::ReadForm(const TFormClass& cls)
{
    const QString resource = QStringLiteral(":/forms/%1.dfm").arg(QString::fromStdString(cls.ClassName()));
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw EFormError(AnsiString("There is no form description for " + cls.ClassName() + " in the program."));
    const QByteArray text = file.readAll();
    ReadForm(cls, std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
             "Form description " + cls.ClassName());
}

void TCustomForm::ReadForm(const TFormClass& cls, std::string_view text, const std::string& source)
{
    ReadFormDescription(*this, cls, text, source);
}

bool TCustomForm::ReadProperty(TPropertyReader& Reader)
{
    const std::string& name = Reader.Property();
    if (name == "Left")
        left_ = Reader.Position();
    else if (name == "Top")
        top_ = Reader.Position();
    else if (name == "Width")
        width_ = Reader.Size();
    else if (name == "Height")
        height_ = Reader.Size();
    else if (name == "Caption")
        window_->setWindowTitle(QString::fromUtf8(Reader.String().c_str()));
    else if (name == "Color") {
        const QPalette::ColorRole roles[] = {QPalette::Button, QPalette::Base};
        const QPalette::ColorRole role = roles[Reader.Choice({"clBtnFace", "clWindow"})];
        window_->centralWidget()->setBackgroundRole(role);
        ClientArea()->setBackgroundRole(role);
    } else if (name == "Font.Name")
        font_.name = Reader.String();
    else if (name == "Font.Charset")
        font_.japanese = Reader.Choice({"DEFAULT_CHARSET", "ANSI_CHARSET", "SHIFTJIS_CHARSET"}) == 2;
    else if (name == "Font.Height")
        font_.height = Reader.Integer(-1000, 1000);
    else if (name == "Font.Color")
        font_.buttonText = Reader.Choice({"clWindowText", "clBtnText"}) == 1;
    else if (name == "Font.Style")
        font_.style = Reader.Set({"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"});
    else if (name == "Menu")
        Reader.Reference<TMainMenu>([this](TMainMenu* menu) { menu_ = menu; });
    else if (name == "OnCloseQuery")
        OnCloseQuery = Reader.CloseQueryEvent();
    else if (name == "OldCreateOrder")
        Reader.Boolean();  // the order of create and destroy events: this layer has neither
    else if (name == "PixelsPerInch")
        pixelsPerInch_ = Reader.Integer(MinPixelsPerInch, MaxPixelsPerInch);  // the screen the layout was made for
    else if (name == "TextHeight")
        Reader.Integer(1, 10000);  // the font's height on that screen: the font says it already
    else
        return TComponent::ReadProperty(Reader);
    return true;
}

void TCustomForm::Loaded()
{
    // The description's pixels, in Qt's logical ones. The window's place on the screen is
    // kept; its size, the controls' places and sizes and the font's height are scaled.
    if (pixelsPerInch_ != LogicalPixelsPerInch) {
        width_ = ToLogical(width_, pixelsPerInch_);
        height_ = ToLogical(height_, pixelsPerInch_);
        font_.height = ToLogical(font_.height, pixelsPerInch_);
        for (TComponent* component : Components())
            if (auto* control = dynamic_cast<TControl*>(component))
                control->Widget()->setGeometry(ToLogical(control->Widget()->geometry(), pixelsPerInch_));
    }
    ApplyFont();
    if (menu_) {
        for (TMenuItem* item : menu_->Items())
            window_->menuBar()->addAction(item->Action());
        window_->menuBar()->show();
    }

    QRect extent;
    for (TComponent* component : Components())
        if (auto* control = dynamic_cast<TControl*>(component)) {
            extent |= control->Widget()->geometry();
            tabOrder_.push_back(control);
        }
    ClientArea()->setMinimumSize(extent.right() + 1, extent.bottom() + 1);

    std::stable_sort(tabOrder_.begin(), tabOrder_.end(),
                     [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
    for (std::size_t i = 1; i < tabOrder_.size(); ++i)
        QWidget::setTabOrder(tabOrder_[i - 1]->Widget(), tabOrder_[i]->Widget());
}

// The form's font, which its controls and menu bar share.
void TCustomForm::ApplyFont()
{
    QFont font = window_->font();
    QStringList families;
    if (!font_.name.IsEmpty())
        families << QString::fromUtf8(font_.name.c_str());
    if (font_.japanese)
        for (const char* fallback : JapaneseGothicFallbacks)
            families << QString::fromLatin1(fallback);
    if (!families.isEmpty())
        font.setFamilies(families);
    // Negative: the height of the characters; positive: of the whole cell. Pixels either way.
    if (font_.height != 0)
        font.setPixelSize(std::abs(font_.height));
    const auto has = [&](const char* s) { return std::find(font_.style.begin(), font_.style.end(), s) != font_.style.end(); };
    font.setBold(has("fsBold"));
    font.setItalic(has("fsItalic"));
    font.setUnderline(has("fsUnderline"));
    font.setStrikeOut(has("fsStrikeOut"));
    window_->setFont(font);
    if (font_.buttonText) {
        QPalette palette = window_->palette();
        palette.setColor(QPalette::WindowText, palette.color(QPalette::ButtonText));
        window_->setPalette(palette);
    }
}

// Sizes the window to the described outer size less the window manager's frame, as far as it
// is known, and never smaller than the controls and the menu bar need.
void TCustomForm::FitWindow(const QMargins& frame)
{
    const QSize described(width_ - frame.left() - frame.right(), height_ - frame.top() - frame.bottom());
    const int menuHeight = window_->menuBar()->isVisible() || menu_ ? window_->menuBar()->sizeHint().height() : 0;
    const QSize needed = ClientArea()->minimumSize() + QSize(0, menuHeight);
    const QSize size = described.expandedTo(needed);
    if (window_->size() != size)
        window_->resize(size);
}

// Where a window framed at that place goes: there if it fits in the work area of the screen
// it is on (of the primary screen if it is on none), else moved in as little as it needs; a
// window larger than the work area keeps its top left corner, and so its title bar, in it. The
// window's size stays: it is never made smaller than its controls need.
QPoint TCustomForm::OnScreen(QPoint framePosition) const
{
    const QSize outer = window_->size().grownBy(frame_);
    const QRect wanted(framePosition, outer);
    QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (!screen)
        screen = QGuiApplication::screenAt(wanted.topLeft());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return framePosition;
    const QRect area = screen->availableGeometry();
    const auto within = [](int at, int length, int start, int room) {
        return length >= room ? start : std::clamp(at, start, start + room - length);
    };
    return {within(wanted.x(), outer.width(), area.x(), area.width()),
            within(wanted.y(), outer.height(), area.y(), area.height())};
}

// Qt places the native window by -geometry and -qwindowgeometry, and sizes it by them, as it
// first shows it: the window keeps its own size and is placed again from where Qt put it.
// QWindow::resize takes the window's place for its inside's, so the frame is placed after it.
// On Wayland the compositor places the window.
void TCustomForm::PlaceBeforeFirstMap()
{
    QWindow* native = window_->windowHandle();
    const QPoint asked = native->framePosition();
    if (native->size() != window_->size())
        native->resize(window_->size());
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        native->setFramePosition(OnScreen(asked));
}

void TCustomForm::Show()
{
    const bool first = !window_->windowHandle();
    if (first) {
        // The window's least size comes from its layout. Set now, while the window has no
        // native window, it is not set again while the window is being shown, when a platform
        // without size hints (offscreen) would warn that it cannot pass it on.
        window_->ensurePolished();
        window_->layout()->activate();
        FitWindow(QMargins());
        window_->move(OnScreen(QPoint(left_, top_)));
        // On X11 the window manager says before the first map how wide a frame it will give
        // the window, which then opens once at its final size and place; elsewhere the first
        // Expose fits it.
        if (const std::optional<QMargins> frame = FrameBeforeFirstMap(window_)) {
            frame_ = *frame;
            FitWindow(frame_);
            // The native window, still unmapped, is given the same size and is placed by its
            // frame, as the description places the window; showing it then changes neither.
            window_->windowHandle()->resize(window_->size());
            window_->windowHandle()->setFramePosition(OnScreen(QPoint(left_, top_)));
        }
        SetX11IconName(window_);  // before the first map, when taskbars read it
        SayIfCaptionsShowAsBoxes(*window_);
        // The native window exists before it is shown, so that the window sees it shown.
        window_->winId();
        window_->windowHandle()->installEventFilter(window_);
    }
    window_->show();
    // On Wayland, where Qt draws the frame itself, it knows the frame's width once the window
    // is shown, before the compositor asks for the first frame: fitted now, the window's first
    // frame has the described outer size.
    if (first && QGuiApplication::platformName() == QLatin1String("wayland"))
        FitWindow(window_->windowHandle()->frameMargins());
    // The first enabled control in tab order has the focus when the window opens.
    for (TControl* control : tabOrder_)
        if (control->Widget()->isEnabled()) {
            control->Widget()->setFocus(Qt::ActiveWindowFocusReason);
            break;
        }
}

void TCustomForm::Hide()
{
    window_->hide();
}

bool TCustomForm::CloseQuery()
{
    const Trace::Slice slice("close query", "close");
    bool CanClose = true;
    if (OnCloseQuery && !CallHandler(OnCloseQuery.Name(), [&] { OnCloseQuery(this, CanClose); }))
        return false;
    return CanClose;
}

void TCustomForm::MakeMainForm(std::function<void()> terminate)
{
    terminate_ = std::move(terminate);
}

void TCustomForm::Close()
{
    if (!CloseQuery())
        return;
    if (terminate_)
        terminate_();
    else
        Hide();
}
