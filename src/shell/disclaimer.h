// The disclaimer shown at start-up until it is accepted.
#pragma once

// Shows the About dialog as the disclaimer; returns IDOK for "agree", IDCANCEL otherwise.
int RunDisclaimerDialog(bool quben);
