// The mouse and key state of the main window: marker lines grabbed, dropped and confirmed,
// the confirm buttons, tentative limit lines of a double click and the drag between
// concentration-link buttons.
#pragma once

// The grabbed marker line: its experiment and kind (the kind stays set until the decision).
extern int GrabPlotNumber;
extern bool bGrabMeniscus, bGrabBottom, bGrabFitLeftLim, bGrabFitRightLim, bGrabMinMeniscus,
    bGrabMaxMeniscus, bGrabMinBottom, bGrabMaxBottom;
// Client x pixels of the eight lines of the data plot under the last press or hover.
extern int MeniscusRefpix, BottomRefpix, FitLeftLimRefpix, FitRightLimRefpix, MinMeniscusRefpix,
    MaxMeniscusRefpix, MinBottomRefpix, MaxBottomRefpix;
extern bool bGrabLine;             // a line is held (press to release)
extern int bGrabPixPrecision;      // hit tolerance of a line in pixels (strict)
extern bool bGrabLineWaitConfirm;  // a dropped line waits for its decision
extern int TempLimPixx;            // client x of the held or dropped line
extern bool bMouseSlidingCaught;   // the glide was ended by a deciding key
extern bool bMouseCapturedByConcLinkButton;  // a press began on a link button
// The follow-up question after a moved meniscus or bottom: move its limits along? The limits
// it would set (of the meniscus or of the bottom; 0 where the limit is not set and stays).
extern bool bGrabAlongMeniscusLimits, bGrabAlongBottomLimits;
extern float TentativeMinMeniscus, TentativeMaxMeniscus;
// Confirm buttons: placed at the remembered position with the follow-up's text while set.
extern bool bAltYesNoButton;
extern int YesNoButtonPosX, YesNoButtonPosY;
// Hover cursor, the never-set twins of the double-click kinds, and the value text at (10, 50).
extern bool bCursorArrow;
extern bool bSetBottom, bSetFitRightLim;
extern char xmousepostext[30];
// The drag between link buttons: pressed buttons with their press points, the drag line.
extern int iConcLinkAClickedX, iConcLinkAClickedY, iConcLinkBClickedX, iConcLinkBClickedY,
    iConcLinkCClickedX, iConcLinkCClickedY;
extern int ConcLinkMouseOriginX, ConcLinkMouseOriginY, ConcLinkMouseDestX, ConcLinkMouseDestY;
