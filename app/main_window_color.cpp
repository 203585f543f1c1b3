// The Color menu and palette animation.
#include "app/main_window.h"

void CMainWindow::OnEditColors() {}
void CMainWindow::OnSetupAnimation() {}
void CMainWindow::StartAnimation() {}
void CMainWindow::StopAnimation() {}
void CMainWindow::ToggleAnimation() {}
void CMainWindow::ReverseAnimation() {}
void CMainWindow::SpeedUpAnimation() {}
void CMainWindow::SlowDownAnimation() {}
void CMainWindow::AnimateStep(long) {}
bool CMainWindow::OnAnimationMouse(platform::MouseEvent, unsigned, int, int) {
    return false;
}
