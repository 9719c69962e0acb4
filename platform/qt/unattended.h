// Unattended runs of the kit's windows: with TESSEL_AUTO_DISMISS=1 in the environment every box and
// dialog is built and shown as usual and then accepts or closes itself, as a person would (the
// tests run the windowed programs and the control panel so).
#pragma once

namespace tessel::dialogs {

bool autoDismiss();

}  // namespace tessel::dialogs
