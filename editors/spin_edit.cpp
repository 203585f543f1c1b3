/*
 * Attaches to a dialog's edit through two hooks: one passes or drops each typed character by its
 * class, the other turns arrow codes into steps of one. Both report refusals through
 * OnRejectedInput, where the dialog's answer decides about the beep. The hooks capture this
 * object, so it must stay alive while the edit can still call them.
 */
#include "editors/spin_edit.h"

#include "platform/gui/application.h"

std::uint16_t CSpinEdit::ClassOf(char32_t ch) {
    // All bits set match any non-zero class mask, so backspace (0x08) passes a digits-only edit.
    if (ch < 0x20)
        return 0xFFFF;
    if (ch >= '0' && ch <= '9')
        return SES_DIGITS;
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))
        return SES_LETTERS;
    return SES_OTHERS;
}

bool CSpinEdit::BindToDialogItem(std::uint16_t id, platform::Dialog& dialog,
                                 std::uint16_t classes) {
    m_classes = classes;
    if (!dialog.HasItem(id))
        return false;
    const bool bound = dialog.SubclassEdit(
        id, platform::EditHooks{[this](char32_t ch) { return OnChar(ch); },
                                [this](bool vertical, int code) { OnScroll(vertical, code); }});
    if (bound) {
        m_dialog = &dialog;
        m_id = id;
    }
    return bound;
}

void CSpinEdit::OnRejectedInput() {
    const long answer = m_dialog ? m_dialog->SendCommand(m_id, SEN_REJECTED) : 0;
    if (answer != -1)
        platform::MessageBeep();
}

bool CSpinEdit::OnChar(char32_t ch) {
    if (ClassOf(ch) & m_classes)
        return true;
    OnRejectedInput();
    return false;
}

// Vertical line-up adds 1, horizontal line-up subtracts 1. Text that gives no number is refused
// too and stays unchanged.
void CSpinEdit::OnScroll(bool vertical, int code) {
    int step = 0;
    if (code == platform::kLineUp)
        step = vertical ? 1 : -1;
    else if (code == platform::kLineDown)
        step = vertical ? -1 : 1;
    else
        return;  // the arrows' end code and the like: not even the focus moves

    m_dialog->SetFocus(m_id);
    bool refused = true;
    if (std::optional<int> v = m_dialog->GetItemInt(m_id, true)) {
        // 16-bit arithmetic: stepping up from 32767 wraps below 0 and is refused like 0 - 1.
        const auto next = static_cast<std::int16_t>(*v + step);
        if (next >= 0) {
            m_dialog->SetItemInt(m_id, next, true);
            refused = false;
        }
    }
    if (refused)
        OnRejectedInput();
    m_dialog->SelectAll(m_id);
}
