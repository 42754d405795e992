// State and texts of the remaining window commands.
#pragma once

#include <string>

// Regularisation of the continuous distributions: Tikhonov-Phillips second derivative, maximum
// entropy, or none when both are false.
extern bool bTikhonovRegularization, bMaxEntRegularization;
// A range drawn next with the right button in the distribution plot is for integrating, for
// rescaling; such a range is being asked for.
extern bool bIntegrateDist, bRescaleDist, bGetDistRange;
// The program's own on-line help page.
extern const char* const kOnlineHelpAddress;

// The message of the critical reduced chi-square: `chi` times the F-statistics factor at
// confidence `conf` for n points and p parameters.
std::string CriticalChiSquareText(double chi, double conf, double n, double p);
// The fixed text of the keyboard list.
std::string KeyboardShortcutsText();
