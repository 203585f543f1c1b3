/*
 * Copies the animation settings into the dialog's controls when it opens and back into the
 * caller's AnimationSettings on OK, once the speed is valid.
 */
#include "editors/animation_dlg.h"

#include "editors/templates.h"
#include "platform/gui/message_box.h"

CAnimationDlg::CAnimationDlg(platform::Window* owner, AnimationSettings* settings, bool canAnimate)
    : Dialog(AnimationSettingsTemplate(), owner), m_settings(settings), m_canAnimate(canAnimate) {}

bool CAnimationDlg::OnInitDialog() {
    // Adding direction to the first id picks the button, so the Backward id must directly follow
    // Forward's.
    CheckRadioButton(IDC_AN_FORWARD, IDC_AN_BACKWARD, IDC_AN_FORWARD + m_settings->direction);
    CheckButton(IDC_AN_ANIMATE, m_settings->animate != 0);
    EnableItem(IDC_AN_ANIMATE, m_canAnimate);
    m_speed.BindToDialogItem(IDC_AN_SPEED, *this, SES_DIGITS);
    SetItemInt(IDC_AN_SPEED, m_settings->speed, true);
    SendItemMessage(IDC_AN_ARROWS, MSCM_SETASSOCIATE, ItemHandle(IDC_AN_SPEED), 0);
    // The arrows run from 10 (low word) to 10000 (high word); typing can go beyond either.
    SendItemMessage(IDC_AN_ARROWS, MSCM_SETRANGE, 0, (std::intptr_t{10000} << 16) | 10);
    SendItemMessage(IDC_AN_ARROWS, MSCM_SETPOS,
                    static_cast<std::uintptr_t>(static_cast<std::uint16_t>(m_settings->speed)), 0);
    return true;
}

void CAnimationDlg::OnOK() {
    // A step comes every `speed` idle calls, so 0 is refused like any value out of range.
    const std::optional<int> speed = GetItemInt(IDC_AN_SPEED, true);
    // Checked before anything is stored, so a refused speed leaves all three settings as they
    // were.
    if (!speed || *speed < 1) {
        platform::MessageBox(this, "illegal value\n");
        SelectAll(IDC_AN_SPEED);
        SetFocus(IDC_AN_SPEED);
        return;
    }
    m_settings->speed = static_cast<std::int16_t>(*speed);
    m_settings->direction = IsChecked(IDC_AN_BACKWARD) ? 1 : 0;
    m_settings->animate = IsChecked(IDC_AN_ANIMATE) ? 1 : 0;
    EndDialog(platform::kIdOk);
}
