/*
 * Builds a modal dialog from a constant template with Qt widgets, runs it and takes it down again.
 * DoModal drives this: BuildControls turns the template's controls into widgets, each with a
 * DialogItem and an ItemFilter, RunLoop calls OnInitDialog and spins the event loop, and TearDown
 * destroys it all. User actions travel from a widget's signal, a key or a close event through
 * SendCommand to OnOK, OnCancel or OnCommand; scroll bars call OnHScroll. Owner-drawn items are
 * only marked, then drawn together in a posted pass. Items exist only while DoModal runs, so calls
 * that take an id find nothing before or after it.
 */
#include "platform/gui/dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QFocusEvent>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "platform/gui/application.h"
#include "platform/gui/control_class.h"
#include "platform/gui/internal.h"
#include "platform/gui/scroll_adapter.h"

namespace platform {

namespace {

// Posted by Impl::PostDraw to the dialog's own widget and answered in DialogWidget::event.
const QEvent::Type kDrawRequest = static_cast<QEvent::Type>(QEvent::User + 42);

// Rounds a * b / c to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c) {
    long long n = static_cast<long long>(a) * b;
    // Works on the magnitude and puts the sign back afterwards, so negatives round like positives:
    // -3 * 6 / 4 is -4.5, computed as (36 + 4) / 8 = 5 and returned as -5. The 64-bit product
    // cannot overflow; c must be positive.
    long long q = (std::llabs(n) * 2 + c) / (2LL * c);
    return static_cast<int>(n < 0 ? -q : q);
}

QString Latin1(std::string_view s) {
    return QString::fromLatin1(s.data(), static_cast<int>(s.size()));
}

// Old static texts show '&' as the mnemonic underline; a doubled one is a plain '&'.
QString StaticText(std::string_view s) {
    // "&Name" gives "Name" and "A && B" gives "A & B"; a lone '&' at the end is dropped.
    QString out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            if (i + 1 < s.size() && s[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += QChar::fromLatin1(s[i]);
    }
    return out;
}

// The face that stands in for the old dialog face (Debian's fonts-inter, found by fontconfig).
// Of the shipped sans faces, its texts are the narrowest against the average width of its
// letters, which sets the dialog units: the templates' texts fit where they were drawn.
constexpr const char* kDialogFace = "Inter";

QFont DialogFont(int pointSize, std::string_view face) {
    QFont f(face == "MS Sans Serif" || face.empty() ? QString::fromLatin1(kDialogFace)
                                                    : Latin1(face));
    f.setStyleHint(QFont::SansSerif);
    // Texts as typed: no ligatures ("->" stays two characters) and no kerning, as the old
    // dialogs drew them.
    f.setStyleStrategy(QFont::PreferNoShaping);
    // Points become pixels at a fixed 96 per inch, whatever the screen reports, so the layout does
    // not change with it: 8 points are 10.67, rounded to 11 pixels. The size is kept at 1 or more
    // because Qt refuses a pixel size of zero.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pointSize * 96.0 / 72.0))));
    return f;
}

// Check boxes and radio buttons with the old proportions: a 13-pixel box and a narrow gap
// before the text, where the toolkit's larger ones would push the label out of its place.
class DialogStyle : public QProxyStyle {
  public:
    int pixelMetric(PixelMetric m, const QStyleOption* o, const QWidget* w) const override {
        switch (m) {
            case PM_IndicatorWidth:
            case PM_IndicatorHeight:
            case PM_ExclusiveIndicatorWidth:
            case PM_ExclusiveIndicatorHeight:
                return 13;
            case PM_CheckBoxLabelSpacing:
            case PM_RadioButtonLabelSpacing:
                return 4;
            default:
                return QProxyStyle::pixelMetric(m, o, w);
        }
    }
};

// Whether a control's text shows whole on one line in `width` pixels. A static's text wraps at
// blanks, so its wrapped layout must stay one line (ink included, not only the advances).
bool TextFits(QWidget* w, int width) {
    if (auto* l = qobject_cast<QLabel*>(w)) {
        const QFontMetrics fm(l->font());
        // Ten lines of height leave room for the text to wrap, so a text that is too wide shows up
        // as a taller rectangle.
        const QRect r = fm.boundingRect(QRect(0, 0, width, 10 * fm.height()),
                                        int(l->alignment()) | Qt::TextWordWrap, l->text());
        return r.height() <= fm.height() && fm.horizontalAdvance(l->text()) <= width;
    }
    return w->sizeHint().width() <= width;
}

// A text wider than its place is drawn narrower, not cut: the face is condensed just enough, and
// no further than 60%.
template <class Fits>
void Condense(QWidget* w, Fits fits) {
    // The font is set on the widget at every step because `fits` measures the widget itself. A
    // text that already fits keeps its font; one that never fits ends at 60. A later call that
    // finds the text too wide starts again from 99, not from the stretch reached before.
    QFont f = w->font();
    for (int stretch = 99; !fits() && stretch >= 60; --stretch) {
        f.setStretch(stretch);
        w->setFont(f);
    }
}

void FitText(QWidget* w, int width) {
    Condense(w, [&] { return TextFits(w, width); });
}

// A drop-down list shows its entries in its edit field: the longest is condensed to fit, as a
// label is, rather than losing its last letters.
void FitEntries(QComboBox* c) {
    // The option takes its rectangle from the widget, so the list must have its final geometry
    // before this is called. An empty list counts as fitting and keeps its font.
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = c->isEditable();
    const int room =
        c->style()
            ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c)
            .width() -
        2;  // the label is drawn a pixel inside each end of the field
    Condense(c, [&] {
        const QFontMetrics fm(c->font());
        for (int i = 0; i < c->count(); ++i) {
            if (fm.horizontalAdvance(c->itemText(i)) > room)
                return false;
        }
        return true;
    });
}

std::map<std::string, const ControlClass*>& Classes() {
    // Built on first use, so a class can be registered from a static initialiser in another source
    // file. The map does not own the classes: each must stay alive while it is registered.
    static std::map<std::string, const ControlClass*> classes;
    return classes;
}

// Makes class names compare without regard to case; a null name becomes the empty string. The cast
// to unsigned char is needed because tolower is undefined for negative values.
std::string Lower(const char* s) {
    std::string out(s ? s : "");
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Dialogs from construction to destruction, so that SendScrollMessage can find the one that holds
// a given control.
std::set<Dialog*>& LiveDialogs() {
    static std::set<Dialog*> dialogs;
    return dialogs;
}

}  // namespace

std::optional<int> ParseItemInt(std::string_view text, bool isSigned) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    // In an unsigned reading a sign is not consumed, so it stops the digit loop at once and the
    // text gives no value.
    if (i < text.size() && isSigned && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long value = 0;
    std::size_t digits = 0;
    // The magnitude is tested before the sign is applied, hence one more for negatives: "-32768"
    // is accepted, "32768" is not.
    const long limit = isSigned ? (negative ? 32768 : 32767) : 65535;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        value = value * 10 + (text[i] - '0');
        // Testing after each digit keeps `value` small, so a digit string of any length cannot
        // overflow it.
        if (value > limit)
            return std::nullopt;
    }
    while (i < text.size() && text[i] == ' ')
        ++i;
    // Catches blank text and a lone sign (no digits) as well as leftovers such as the 'a' in
    // "12a".
    if (digits == 0 || i != text.size())
        return std::nullopt;
    return static_cast<int>(negative ? -value : value);
}

Rect MapDialogRect(const Rect& u, DialogBaseUnits b) {
    // The edges are mapped, not the width, so controls that touch in the template still touch in
    // pixels, while equal widths may differ by one. With cx = 5, units 0..1 become 0..1 and units
    // 1..2 become 1..3.
    return Rect{MulDiv(u.left, b.cx, 4), MulDiv(u.top, b.cy, 8), MulDiv(u.right, b.cx, 4),
                MulDiv(u.bottom, b.cy, 8)};
}

DialogBaseUnits BaseUnitsOf(int pointSize, std::string_view face) {
    // As the old system did: the average width of the 52 letters, rounded, and the text height.
    const QFontMetrics fm(DialogFont(pointSize, face));
    const int letters = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Adding 26, half of 52, rounds the average: 340 pixels for the 52 letters give 366 / 52 = 7.
    return DialogBaseUnits{(letters + 26) / 52, fm.height()};
}

// The bold application font stands in for the title face, which Qt does not report here. For a
// caption 100 pixels wide in a font 15 pixels high the result is 120 + 90 + 24 = 234.
int internal::CaptionWidth(const std::string& caption) {
    QFont f = QApplication::font();
    f.setBold(true);
    const QFontMetrics fm(f);
    // Close, maximise and minimise buttons, an icon, and the bar's margins, with room to spare
    // for a window manager's wider title face.
    return fm.horizontalAdvance(QString::fromLatin1(caption.data(), int(caption.size()))) * 6 / 5 +
           6 * fm.height() + 24;
}

bool RegisterControlClass(const ControlClass* cls) {
    if (!cls || !cls->name)
        return false;
    // A name already taken keeps its first class, and the result is false.
    return Classes().emplace(Lower(cls->name), cls).second;
}

void UnregisterControlClass(const char* name) {
    Classes().erase(Lower(name));
}

const ControlClass* FindControlClass(const char* name) {
    auto it = Classes().find(Lower(name));
    return it == Classes().end() ? nullptr : it->second;
}

// The state of one control while the dialog is up. `def` points into the template and `widget` is
// a plain pointer; `custom`, `fb` and `scroll` are owned here. Only radio buttons have a `group`,
// and only owner-drawn items have an `fb`, which is how the rest of the code recognises them.
struct DialogItem {
    const ControlDef* def = nullptr;
    QWidget* widget = nullptr;
    EditHooks hooks;
    std::unique_ptr<CustomControl> custom;
    std::unique_ptr<Framebuffer> fb;
    std::unique_ptr<ScrollAdapter> scroll;
    QButtonGroup* group = nullptr;
    bool needsDraw = false;
    unsigned pendingAction = 0;
};

class DialogWidget : public QDialog {
  public:
    DialogWidget(Dialog* d, QWidget* parent) : QDialog(parent), m_dialog(d) {}

    // QDialog's own reject would hide the window without ending RunLoop's event loop. Sending
    // Cancel leaves the decision to OnCancel.
    void reject() override { m_dialog->SendCommand(kIdCancel, kBnClicked); }

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override {
        // The close is refused, so the window stays until a handler calls EndDialog and RunLoop
        // hides it.
        e->ignore();
        m_dialog->SendCommand(kIdCancel, kBnClicked);
    }
    bool event(QEvent* e) override;

  private:
    Dialog* m_dialog;
};

// Character filtering, upper-case input and owner-draw focus changes of one item.
class ItemFilter : public QObject {
  public:
    ItemFilter(Dialog* d, DialogItem* item) : m_dialog(d), m_item(item) {}
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    Dialog* m_dialog;
    // Not owned. Impl::items holds each item through a unique_ptr, so this address stays good when
    // the vector grows; the filters are destroyed before the items.
    DialogItem* m_item;
};

// The state behind Dialog. `widget` and `items` are filled by BuildControls and emptied by
// TearDown; the flags and `result` belong to RunLoop and EndDialog.
struct Dialog::Impl {
    Dialog* self = nullptr;
    DialogWidget* widget = nullptr;
    std::vector<std::unique_ptr<DialogItem>> items;
    std::vector<std::unique_ptr<ItemFilter>> filters;
    std::unique_ptr<DialogStyle> style;
    DialogBaseUnits units;
    // Points to the loop on RunLoop's stack and is null except while that loop executes.
    QEventLoop* loop = nullptr;
    bool running = false;
    // Set by EndDialog. RunLoop checks it after each step that runs program code, because the
    // dialog may end before its loop starts.
    bool ended = false;
    int result = -1;
    bool drawPosted = false;
    // What Enter sends; a defPushButton in the template replaces it.
    int defaultId = kIdOk;

    // The first match in template order wins, so of several controls sharing an id, such as
    // kIdStatic, only the first can be reached.
    DialogItem* Find(int id) const {
        for (const auto& it : items)
            if (it->def->id == id)
                return it.get();
        return nullptr;
    }

    void PostDraw() {
        // One queued event serves all the items marked so far, so further requests before it runs
        // post nothing. The low priority lets ordinary events go first and collect more changes
        // into the same pass.
        if (drawPosted || !widget)
            return;
        drawPosted = true;
        QCoreApplication::postEvent(widget, new QEvent(kDrawRequest), Qt::LowEventPriority);
    }

    void DrawPending() {
        // Cleared before any handler runs, so that an Invalidate made from OnDrawItem queues a new
        // pass.
        drawPosted = false;
        for (auto& it : items) {
            if (!it->fb || !it->needsDraw)
                continue;
            // Mark and action are also taken off before the call; cleared afterwards, they would
            // wipe out a request the handler makes for this very item.
            it->needsDraw = false;
            unsigned action = it->pendingAction;
            it->pendingAction = 0;
            unsigned state = 0;
            if (!it->widget->isEnabled())
                state |= kOdsDisabled;
            if (it->widget->hasFocus())
                state |= kOdsFocus;
            DrawItem di{it->def->id, action, state, *it->fb, it->fb->Bounds()};
            self->OnDrawItem(di);
            // A clip left by the handler must not limit the next drawing of this item.
            it->fb->ResetClip();
            it->widget->update();
        }
    }

    void RequestDraw(DialogItem* it, unsigned action) {
        it->needsDraw = true;
        // Actions add up until the pass runs: a focus change and an Invalidate reach OnDrawItem as
        // one call with kOdaFocus | kOdaDrawEntire, that is 5.
        it->pendingAction |= action;
        PostDraw();
    }
};

bool ItemFilter::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress && m_item->def->kind == ControlKind::edit) {
        auto* ke = static_cast<QKeyEvent*>(e);
        QString text = ke->text();
        // Keys without text, such as arrows, and control characters skip the filtering and go on
        // to the edit.
        if (!text.isEmpty() && text[0].unicode() >= 0x20) {
            auto* edit = static_cast<QLineEdit*>(m_item->widget);
            bool upper = m_item->def->style & kEsUpperCase;
            QString accepted;
            for (QChar ch : text) {
                if (m_item->hooks.onChar && !m_item->hooks.onChar(ch.unicode()))
                    continue;
                accepted += upper ? ch.toUpper() : ch;
            }
            // When nothing changed, the edit handles the key itself. Otherwise the accepted
            // characters are inserted here, replacing a selection as typing does, and the event
            // stops: with kEsUpperCase, 'a' is inserted as 'A'. If the hook dropped everything,
            // nothing is inserted and the key is still consumed.
            if (accepted != text || upper) {
                if (!accepted.isEmpty())
                    edit->insert(accepted);
                return true;
            }
        } else if (!text.isEmpty() && m_item->hooks.onChar) {
            // Control characters reach the filter too; it may not drop them.
            m_item->hooks.onChar(text[0].unicode());
        }
    }
    // Drawing waits for the posted pass, where hasFocus already tells the new state.
    if ((e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) && m_item->fb) {
        m_dialog->Internals().RequestDraw(m_item, kOdaFocus);
    }
    return QObject::eventFilter(o, e);
}

void DialogWidget::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        m_dialog->SendCommand(kIdCancel, kBnClicked);
        return;
    }
    // Handled here instead of by QDialog, so that Enter follows the template's default id. With no
    // default button in the template that id is kIdOk.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // A push button with the focus is pressed; otherwise the default one.
        if (auto* b = qobject_cast<QPushButton*>(QApplication::focusWidget());
            b && isAncestorOf(b)) {
            b->click();
            return;
        }
        m_dialog->SendCommand(m_dialog->Internals().defaultId, kBnClicked);
        return;
    }
    QDialog::keyPressEvent(e);
}

bool DialogWidget::event(QEvent* e) {
    if (e->type() == kDrawRequest) {
        m_dialog->Internals().DrawPending();
        return true;
    }
    return QDialog::event(e);
}

Dialog::Dialog(const DialogTemplate& tmpl, Window* owner)
    : m_template(tmpl), m_owner(owner), m_impl(std::make_unique<Impl>()) {
    // The template is kept by reference and must outlive the dialog. The units are measured now,
    // so BaseUnits answers before DoModal; measuring a font needs the QApplication to exist
    // already.
    m_impl->self = this;
    m_impl->units = BaseUnitsOf(tmpl.pointSize, tmpl.face);
    LiveDialogs().insert(this);
}

Dialog::~Dialog() {
    LiveDialogs().erase(this);
    // The same order as in TearDown. After a finished DoModal these are already empty, and
    // deleting a null widget does nothing.
    m_impl->filters.clear();
    m_impl->items.clear();
    delete m_impl->widget;
}

bool Dialog::OnInitDialog() {
    // True asks RunLoop to give the focus to the first control that can take it; an override that
    // sets the focus itself returns false.
    return true;
}
void Dialog::OnOK() {
    EndDialog(kIdOk);
}
void Dialog::OnCancel() {
    EndDialog(kIdCancel);
}
long Dialog::OnCommand(int, int) {
    return 0;
}
void Dialog::OnHScroll(int, int, int) {}
void Dialog::OnDrawItem(DrawItem&) {}

long Dialog::SendCommand(int id, int code) {
    // Only clicks are diverted: another notification from a control with one of these ids, say
    // kEnChange, still goes to OnCommand.
    if (id == kIdOk && code == kBnClicked) {
        OnOK();
        return 0;
    }
    if (id == kIdCancel && code == kBnClicked) {
        OnCancel();
        return 0;
    }
    return OnCommand(id, code);
}

int Dialog::DoModal() {
    // A second call from inside a handler is refused before it can touch the controls of the
    // running dialog.
    if (m_impl->running)
        return -1;
    const bool built = BuildControls();
    const int result = built ? RunLoop() : -1;
    // Also runs after a failed build, which may leave some controls made. The items are gone once
    // DoModal returns, so a program reads texts and checks in its handlers, for instance in OnOK.
    TearDown();
    return result;
}

bool Dialog::BuildControls() {
    Impl& d = *m_impl;
    // Every class must be there before anything is made.
    for (const ControlDef& c : m_template.controls) {
        if (c.kind != ControlKind::custom)
            continue;
        // A string_view need not end in a null character, so the name is copied before it is
        // passed as a C string.
        std::string name(c.className);
        if (!FindControlClass(name.c_str()))
            return false;
    }

    QWidget* parent = m_owner ? m_owner->Widget() : nullptr;
    d.widget = new DialogWidget(this, parent);
    m_widget = d.widget;
    d.widget->setWindowTitle(Latin1(m_template.caption));
    d.widget->setFont(DialogFont(m_template.pointSize, m_template.face));
    d.widget->setModal(true);
    Rect client = MapDialogRect(Rect{0, 0, m_template.cx, m_template.cy}, d.units);
    // Wider, never narrower, where the caption needs it: the controls keep their places.
    const int width =
        std::max(client.Width(), internal::CaptionWidth(std::string(m_template.caption)));
    d.widget->setFixedSize(width, client.Height());
    if (parent) {
        // The template's position counts from the owner's client area; without an owner no
        // position is set.
        Rect at = MapDialogRect(Rect{m_template.x, m_template.y, 0, 0}, d.units);
        d.widget->move(parent->mapToGlobal(QPoint(at.left, at.top)));
    }

    d.style = std::make_unique<DialogStyle>();
    QButtonGroup* group = nullptr;
    for (const ControlDef& c : m_template.controls) {
        auto item = std::make_unique<DialogItem>();
        item->def = &c;
        Rect r = MapDialogRect(Rect{c.x, c.y, c.x + c.cx, c.y + c.cy}, d.units);
        // Another kind of control, or a radio button with kWsGroup, ends the current run. Radio,
        // radio, static, radio thus makes two groups: the first two buttons, and the last one.
        if (c.kind != ControlKind::autoRadio || (c.style & kWsGroup))
            group = nullptr;
        QWidget* w = CreateControl(*item, r, group);
        if (!w)
            return false;
        // Comes after CreateControl, which may shorten `r` for a drop-down list.
        w->setGeometry(r.left, r.top, r.Width(), r.Height());
        if (c.style & kWsDisabled)
            w->setEnabled(false);
        if (qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w) ||
            qobject_cast<QRadioButton*>(w)) {
            // Needs the text, font and style to be in place. Drop-down lists are still empty here
            // and are fitted in RunLoop.
            FitText(w, r.Width());
        }
        item->widget = w;
        auto filter = std::make_unique<ItemFilter>(this, item.get());
        w->installEventFilter(filter.get());
        d.filters.push_back(std::move(filter));
        d.items.push_back(std::move(item));
    }
    return true;
}

QWidget* Dialog::CreateControl(DialogItem& it, Rect& r, QButtonGroup*& group) {
    Impl& d = *m_impl;
    const ControlDef& c = *it.def;
    const int id = c.id;
    // Qt emits `clicked` for the user and for click(), not for setChecked, so CheckButton sends no
    // command.
    auto clicked = [this, id] { SendCommand(id, kBnClicked); };
    switch (c.kind) {
        case ControlKind::edit: {
            auto* e = new QLineEdit(d.widget);
            e->setFrame(true);
            // textChanged also fires when the program sets a different text, which is how
            // SetItemText notifies.
            QObject::connect(e, &QLineEdit::textChanged, e,
                             [this, id] { SendCommand(id, kEnChange); });
            return e;
        }
        case ControlKind::checkBox: {
            auto* b = new QCheckBox(Latin1(c.text), d.widget);
            // setStyle does not take ownership: `d.style` must live until the buttons are gone.
            b->setStyle(d.style.get());
            QObject::connect(b, &QAbstractButton::clicked, b, clicked);
            return b;
        }
        case ControlKind::autoRadio: {
            auto* b = new QRadioButton(Latin1(c.text), d.widget);
            b->setStyle(d.style.get());
            // The first radio button of a run makes the group; the following ones find it through
            // the reference that BuildControls passes along.
            if (!group) {
                group = new QButtonGroup(d.widget);
                group->setExclusive(true);
            }
            group->addButton(b);
            it.group = group;
            QObject::connect(b, &QAbstractButton::clicked, b, clicked);
            return b;
        }
        case ControlKind::pushButton:
        case ControlKind::defPushButton: {
            auto* b = new QPushButton(Latin1(c.text), d.widget);
            // Keeps QDialog from choosing a default button of its own, since keyPressEvent decides
            // what Enter does. If the template has several default buttons, the last one counts.
            b->setAutoDefault(false);
            if (c.kind == ControlKind::defPushButton)
                d.defaultId = id;
            QObject::connect(b, &QAbstractButton::clicked, b, clicked);
            return b;
        }
        case ControlKind::staticLeft:
        case ControlKind::staticCenter: {
            auto* l = new QLabel(StaticText(c.text), d.widget);
            l->setWordWrap(true);
            l->setAlignment(Qt::AlignTop | (c.kind == ControlKind::staticCenter ? Qt::AlignHCenter
                                                                                : Qt::AlignLeft));
            return l;
        }
        case ControlKind::dropDownList: {
            auto* cb = new QComboBox(d.widget);
            // The template's height includes the dropped list.
            r.bottom = r.top + std::min(r.Height(), cb->sizeHint().height());
            // The user's choice notifies; the program's SetListSelection does not.
            QObject::connect(cb, &QComboBox::activated, cb,
                             [this, id] { SendCommand(id, kCbnSelChange); });
            return cb;
        }
        case ControlKind::hScrollBar: {
            auto* sb = new QScrollBar(Qt::Horizontal, d.widget);
            it.scroll = std::make_unique<ScrollAdapter>();
            it.scroll->SetAlwaysShown(true);
            it.scroll->Attach(sb, [this, id](int code, int pos) {
                // The input is noted before the handler runs.
                if (Application* app = Application::Instance())
                    app->NoteInput();
                OnHScroll(id, code, pos);
            });
            return sb;
        }
        case ControlKind::ownerDrawButton: {
            // The pixels have the size of the control. The item starts out marked for a whole
            // draw, so the pass RunLoop posts after showing the dialog draws it without the
            // program asking.
            it.fb = std::make_unique<Framebuffer>(r.Width(), r.Height());
            it.needsDraw = true;
            it.pendingAction = kOdaDrawEntire;
            return new internal::Surface(d.widget, it.fb.get());
        }
        case ControlKind::custom: {
            std::string name(c.className), text(c.text);
            // Cannot be null, since BuildControls looked up every class first. The text passed in
            // `params` lives only until this case ends, so a control that keeps it must copy it.
            const ControlClass* cls = FindControlClass(name.c_str());
            ControlCreate params{d.widget, id, c.style, text.c_str()};
            it.custom.reset(cls->create(params));
            // A class that fails to create its control makes BuildControls, and so DoModal, fail.
            return it.custom ? it.custom->Widget() : nullptr;
        }
    }
    return nullptr;
}

int Dialog::RunLoop() {
    Impl& d = *m_impl;
    // Set before OnInitDialog, so IsRunning is already true there and a nested DoModal is refused.
    d.running = true;
    d.ended = false;
    d.result = -1;
    // Held until this function returns, so it covers OnInitDialog as well as the loop.
    Application::ModalScope modal;
    bool focusDefault = OnInitDialog();
    if (focusDefault && !d.ended) {
        for (auto& it : d.items) {
            if (it->widget->isEnabled() && it->widget->focusPolicy() != Qt::NoFocus &&
                it->def->kind != ControlKind::staticLeft &&
                it->def->kind != ControlKind::staticCenter) {
                it->widget->setFocus();
                break;
            }
        }
    }
    if (!d.ended) {
        // The lists are filled by now: each is fitted once, before it is first drawn.
        for (auto& it : d.items) {
            if (auto* c = qobject_cast<QComboBox*>(it->widget))
                FitEntries(c);
        }
        // A dialog ended in OnInitDialog never gets here: it is not shown, and its result is
        // returned.
        d.widget->show();
        d.PostDraw();
        if (auto& hook = internal::GetHooks().dialogStarted)
            hook(*this);
    }
    // Tested again because the hook may have ended the dialog. A quit made before exec has no
    // effect, so a loop started now would not stop.
    if (!d.ended) {
        QEventLoop loop;
        d.loop = &loop;
        loop.exec();
        d.loop = nullptr;
    }
    d.running = false;
    d.widget->hide();
    return d.result;
}

void Dialog::TearDown() {
    Impl& d = *m_impl;
    // Filters first: destroying a control may still send it events.
    d.filters.clear();
    d.items.clear();
    // Deleting the dialog widget also deletes the child widgets still under it. The style goes
    // last because the buttons use it until then.
    delete d.widget;
    d.widget = nullptr;
    m_widget = nullptr;
    d.style.reset();
}

void Dialog::EndDialog(int result) {
    // Only records the result and stops the loop; the widgets stay until DoModal tears them down,
    // so a handler may still use its items after this call. A later call replaces the result.
    m_impl->result = result;
    m_impl->ended = true;
    if (m_impl->loop)
        m_impl->loop->quit();
}

bool Dialog::IsRunning() const {
    return m_impl->running && !m_impl->ended;
}

bool Dialog::HasItem(int id) const {
    return m_impl->Find(id) != nullptr;
}

QWidget* Dialog::ItemWidget(int id) const {
    DialogItem* it = m_impl->Find(id);
    return it ? it->widget : nullptr;
}

std::string Dialog::GetItemText(int id) const {
    // An unknown id, or a kind of control without text, gives an empty string. A static's text
    // comes back without its mnemonic '&', since StaticText removed it, while a button's keeps it.
    DialogItem* it = m_impl->Find(id);
    if (!it)
        return {};
    QString s;
    if (auto* e = qobject_cast<QLineEdit*>(it->widget))
        s = e->text();
    else if (auto* b = qobject_cast<QAbstractButton*>(it->widget))
        s = b->text();
    else if (auto* l = qobject_cast<QLabel*>(it->widget))
        s = l->text();
    else if (auto* c = qobject_cast<QComboBox*>(it->widget))
        s = c->currentText();
    return s.toLatin1().toStdString();
}

void Dialog::SetItemText(int id, std::string_view text) {
    DialogItem* it = m_impl->Find(id);
    if (!it)
        return;
    QString s = Latin1(text);
    // A different text reaches SendCommand through textChanged. For an equal one Qt emits nothing,
    // so the command is sent by hand; either way there is one kEnChange.
    if (auto* e = qobject_cast<QLineEdit*>(it->widget)) {
        // The old edit notified every new text, even an equal one.
        if (e->text() == s)
            SendCommand(id, kEnChange);
        else
            e->setText(s);
    } else if (auto* b = qobject_cast<QAbstractButton*>(it->widget)) {
        b->setText(s);
    } else if (auto* l = qobject_cast<QLabel*>(it->widget)) {
        l->setText(StaticText(text));
    }
}

std::optional<int> Dialog::GetItemInt(int id, bool isSigned) const {
    if (!HasItem(id))
        return std::nullopt;
    return ParseItemInt(GetItemText(id), isSigned);
}

void Dialog::SetItemInt(int id, int value, bool isSigned) {
    // The value is cut to 16 bits, the range GetItemInt reads back: 65535 is written as "-1" when
    // signed, and -1 as "65535" when unsigned.
    std::string s = isSigned ? std::to_string(static_cast<std::int16_t>(value))
                             : std::to_string(static_cast<std::uint16_t>(value));
    SetItemText(id, s);
}

bool Dialog::IsChecked(int id) const {
    DialogItem* it = m_impl->Find(id);
    auto* b = it ? qobject_cast<QAbstractButton*>(it->widget) : nullptr;
    return b && b->isChecked();
}

void Dialog::CheckButton(int id, bool checked) {
    DialogItem* it = m_impl->Find(id);
    auto* b = it ? qobject_cast<QAbstractButton*>(it->widget) : nullptr;
    if (!b)
        return;
    // An exclusive group refuses to clear its checked button.
    if (it->group)
        it->group->setExclusive(false);
    // With the group not exclusive, checking this button leaves the others as they are;
    // CheckRadioButton clears them by visiting each id.
    b->setChecked(checked);
    if (it->group)
        it->group->setExclusive(true);
}

void Dialog::CheckRadioButton(int first, int last, int check) {
    // Ids without a button are passed over. For 10..12 with `check` 11, 10 and 12 are cleared and
    // 11 is set; a `check` outside the range clears them all.
    for (int id = first; id <= last; ++id)
        CheckButton(id, id == check);
}

int Dialog::AddListString(int id, std::string_view text) {
    DialogItem* it = m_impl->Find(id);
    auto* c = it ? qobject_cast<QComboBox*>(it->widget) : nullptr;
    if (!c)
        return -1;
    // An empty list has index -1, and Qt would move it to 0 with the first entry; putting the old
    // index back leaves nothing selected.
    int keep = c->currentIndex();
    c->addItem(Latin1(text));
    // Adding does not select, as the old list did.
    c->setCurrentIndex(keep);
    // Before the dialog shows, RunLoop fits the filled list once.
    if (m_impl->widget->isVisible())
        FitEntries(c);
    return c->count() - 1;
}

bool Dialog::SetListSelection(int id, int index) {
    DialogItem* it = m_impl->Find(id);
    auto* c = it ? qobject_cast<QComboBox*>(it->widget) : nullptr;
    // Index -1 is allowed and clears the selection.
    if (!c || index < -1 || index >= c->count())
        return false;
    c->setCurrentIndex(index);
    return true;
}

int Dialog::GetListSelection(int id) const {
    DialogItem* it = m_impl->Find(id);
    auto* c = it ? qobject_cast<QComboBox*>(it->widget) : nullptr;
    return c ? c->currentIndex() : -1;
}

int Dialog::ListCount(int id) const {
    DialogItem* it = m_impl->Find(id);
    auto* c = it ? qobject_cast<QComboBox*>(it->widget) : nullptr;
    return c ? c->count() : 0;
}

void Dialog::SetScrollRange(int id, int min, int max) {
    if (DialogItem* it = m_impl->Find(id); it && it->scroll)
        it->scroll->SetRange(min, max);
}

void Dialog::SetScrollPos(int id, int pos) {
    if (DialogItem* it = m_impl->Find(id); it && it->scroll)
        it->scroll->SetPos(pos);
}

int Dialog::GetScrollPos(int id) const {
    DialogItem* it = m_impl->Find(id);
    return it && it->scroll ? it->scroll->Pos() : 0;
}

void Dialog::SetFocus(int id) {
    if (DialogItem* it = m_impl->Find(id))
        it->widget->setFocus();
}

int Dialog::FocusId() const {
    if (!m_impl->widget)
        return 0;
    // The window's own record of its focused child, which it keeps while another window is active.
    // The ancestor test finds a custom control whose inner widget has the focus.
    QWidget* f = m_impl->widget->focusWidget();
    for (const auto& it : m_impl->items)
        if (f && (it->widget == f || it->widget->isAncestorOf(f)))
            return it->def->id;
    return 0;
}

void Dialog::SelectAll(int id) {
    DialogItem* it = m_impl->Find(id);
    if (auto* e = it ? qobject_cast<QLineEdit*>(it->widget) : nullptr)
        e->selectAll();
}

std::string Dialog::SelectedText(int id) const {
    DialogItem* it = m_impl->Find(id);
    auto* e = it ? qobject_cast<QLineEdit*>(it->widget) : nullptr;
    return e ? e->selectedText().toLatin1().toStdString() : std::string();
}

void Dialog::EnableItem(int id, bool enabled) {
    if (DialogItem* it = m_impl->Find(id))
        it->widget->setEnabled(enabled);
}

bool Dialog::ItemEnabled(int id) const {
    DialogItem* it = m_impl->Find(id);
    return it && it->widget->isEnabled();
}

long Dialog::SendItemMessage(int id, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
    DialogItem* it = m_impl->Find(id);
    if (!it || !it->custom)
        return 0;
    return it->custom->Message(msg, wParam, lParam);
}

WindowHandle Dialog::ItemHandle(int id) const {
    DialogItem* it = m_impl->Find(id);
    // The handle is the widget's address, the value SendScrollMessage compares with, and is valid
    // only until TearDown.
    return it ? reinterpret_cast<WindowHandle>(it->widget) : 0;
}

bool Dialog::SubclassEdit(int id, EditHooks hooks) {
    DialogItem* it = m_impl->Find(id);
    if (!it || it->def->kind != ControlKind::edit)
        return false;
    // Replaces any earlier hooks. They live in the item and go with it, so each DoModal needs them
    // set again, for instance in OnInitDialog.
    it->hooks = std::move(hooks);
    return true;
}

void Dialog::Invalidate(bool) {
    // Nothing is drawn during the call: the items are marked and the posted pass draws them. The
    // erase flag is not used.
    for (auto& it : m_impl->items)
        if (it->fb)
            m_impl->RequestDraw(it.get(), kOdaDrawEntire);
}

DialogBaseUnits Dialog::BaseUnits() const {
    return m_impl->units;
}

Rect Dialog::ItemRect(int id) const {
    DialogItem* it = m_impl->Find(id);
    if (!it)
        return {};
    QRect g = it->widget->geometry();
    // Rect's right and bottom lie one past the last pixel, while QRect::right() is the last pixel
    // itself: left 10 and width 50 give 60 here, where g.right() would be 59.
    return Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

Rect Dialog::ClientRect() const {
    if (!m_impl->widget)
        return {};
    // May be wider than the template's size, since BuildControls widens the window for a long
    // caption.
    return Rect{0, 0, m_impl->widget->width(), m_impl->widget->height()};
}

void SendScrollMessage(WindowHandle target, bool vertical, int code) {
    if (!target)
        return;
    // Handles carry no dialog, so the items of all live dialogs are searched; one that is not in
    // DoModal has none. The search ends at the first match, hook or not, and does not touch the
    // set again after the hook has run.
    for (Dialog* d : LiveDialogs()) {
        for (auto& it : d->Internals().items) {
            if (reinterpret_cast<WindowHandle>(it->widget) != target)
                continue;
            if (it->hooks.onScroll)
                it->hooks.onScroll(vertical, code);
            return;
        }
    }
}

}  // namespace platform
