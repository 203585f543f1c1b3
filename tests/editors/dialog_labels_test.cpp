// Every text label of every dialog, with its check or radio indicator, fits the rectangle its
// template gives it in the dialog font: nothing is clipped or wrapped.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>

#include "editors/templates.h"
#include "platform/gui/control_class.h"
#include "platform/gui/test_driver.h"
#include "resources/dialogs.h"

namespace {

// The arrow control only takes its place here; its module is not what is measured.
class StandIn : public platform::CustomControl {
  public:
    explicit StandIn(QWidget* parent) : m_widget(new QWidget(parent)) {}
    QWidget* Widget() override { return m_widget; }
    long Message(unsigned, std::uintptr_t, std::intptr_t) override { return 0; }

  private:
    QWidget* m_widget;
};

platform::CustomControl* CreateStandIn(const platform::ControlCreate& p) {
    return new StandIn(p.parent);
}

const platform::ControlClass kStandIn{"MicroScroll", CreateStandIn};

struct Misfit {
    std::string text;
    int needed, width, textHeight, height, stretch;
};

// A text too long for its place is condensed; more than this says the dialog face is not the
// one the dialogs were measured for (a missing font package, a fallback face).
constexpr int kLeastStretch = 90;

int Stretch(const QWidget* w) {
    const int s = w->font().stretch();
    return s == QFont::AnyStretch ? QFont::Unstretched : s;
}

std::vector<Misfit> Misfits(platform::Dialog& d) {
    std::vector<Misfit> out;
    for (QLabel* l : d.Widget()->findChildren<QLabel*>()) {
        const QFontMetrics fm(l->font());
        const QRect room = l->contentsRect();
        const int needed = fm.horizontalAdvance(l->text());
        // A static wraps at blanks: its text must lay out as one line, ink included.
        const QRect laid = fm.boundingRect(QRect(0, 0, room.width(), 10 * fm.height()),
                                           int(l->alignment()) | Qt::TextWordWrap, l->text());
        if (needed > room.width() || laid.height() > fm.height() || fm.height() > room.height() ||
            Stretch(l) < kLeastStretch)
            out.push_back({l->text().toStdString(), needed, room.width(), fm.height(),
                           room.height(), Stretch(l)});
    }
    for (QAbstractButton* b : d.Widget()->findChildren<QAbstractButton*>()) {
        if (!qobject_cast<QCheckBox*>(b) && !qobject_cast<QRadioButton*>(b))
            continue;
        // The size hint is the indicator, its spacing and the text on one line.
        const QFontMetrics fm(b->font());
        const int needed = b->sizeHint().width();
        if (needed > b->width() || fm.height() > b->height() || Stretch(b) < kLeastStretch)
            out.push_back({b->text().toStdString(), needed, b->width(), fm.height(), b->height(),
                           Stretch(b)});
    }
    return out;
}

}  // namespace

TEST(DialogLabels, EveryLabelFitsItsRectangle) {
    const bool registered = platform::RegisterControlClass(&kStandIn);
    const platform::DialogTemplate* templates[] = {
        &ComputeBoxTemplate(), &ImagePathTemplate(),    &AboutBoxTemplate(),
        &ColorEditTemplate(),  &PaletteColorTemplate(), &AnimationSettingsTemplate(),
    };
    for (const platform::DialogTemplate* t : templates) {
        const std::string caption(t->caption);
        platform::TestDriver driver;
        int labels = 0;
        driver.AnswerDialog(platform::DialogScript().Inspect([&](platform::Dialog& d) {
            labels = static_cast<int>(d.Widget()->findChildren<QLabel*>().size());
            for (const Misfit& m : Misfits(d)) {
                ADD_FAILURE() << caption << ": \"" << m.text << "\" needs " << m.needed << " x "
                              << m.textHeight << " px, has " << m.width << " x " << m.height
                              << " at " << m.stretch << "% width";
            }
        }));
        platform::Dialog dialog(*t, nullptr);
        EXPECT_NE(dialog.DoModal(), -1) << caption;
        EXPECT_GT(labels, 0) << caption << " was measured";
    }
    if (registered)
        platform::UnregisterControlClass("MicroScroll");
}
