/*
 * Packs the arguments into a request, offers it first to an installed hook, and runs an
 * application-modal Qt box when there is no hook or the hook returns false. Both routes lie inside
 * one modal scope and end in the same set of ids, which lets a caller ignore which of them
 * answered. Text and caption are read as Latin-1, one byte to one character.
 */
#include "platform/gui/message_box.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QString>

#include "platform/gui/application.h"
#include "platform/gui/internal.h"
#include "platform/gui/types.h"

namespace platform {

int MessageBox(Window* owner, std::string_view text, std::optional<std::string_view> caption,
               MbButtons buttons, bool systemModal) {
    internal::MessageBoxRequest req{
        std::string(text), std::string(caption ? *caption : kDefaultCaption),
        buttons == MbButtons::okCancel, systemModal, buttons == MbButtons::yesNo};
    Application::ModalScope modal;
    if (auto& hook = internal::GetHooks().messageBox) {
        // Preset to Yes or OK, which makes that the answer of a hook that returns true and leaves
        // it alone.
        int answer = req.yesNo ? kIdYes : kIdOk;
        if (hook(req, answer))
            return answer;
    }
    QMessageBox box(owner ? owner->Widget() : nullptr);
    box.setWindowTitle(QString::fromLatin1(req.caption.data(), int(req.caption.size())));
    box.setText(QString::fromLatin1(req.text.data(), int(req.text.size())));
    box.setIcon(systemModal ? QMessageBox::Critical : QMessageBox::NoIcon);
    box.setWindowModality(Qt::ApplicationModal);
    if (buttons == MbButtons::yesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Enter gives the same answer as Esc, and a key pressed by accident confirms nothing.
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
    } else if (buttons == MbButtons::okCancel) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    }
    // The box sizes itself to its text; a longer caption would show cut in its title bar.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // rowCount() is the first row below the existing ones. A spacer of zero height there,
        // across all columns, adds no visible line but forces the box to be at least as wide as
        // its caption.
        grid->addItem(new QSpacerItem(internal::CaptionWidth(req.caption), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    const int pressed = box.exec();
    if (buttons == MbButtons::yesNo)
        return pressed == QMessageBox::Yes ? kIdYes : kIdNo;
    return pressed == QMessageBox::Cancel ? kIdCancel : kIdOk;
}

}  // namespace platform
