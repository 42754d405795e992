// The effective-particle calculator's globals.
#include "tools/pppredict.h"

CWINPlot* pPPPlot = nullptr;
bool bShowPPPlot = false;
CScreenButton *pPPSvalueButton = nullptr, *pPPMvalueButton = nullptr, *pPPSwvalueButton = nullptr,
              *pPPSunvalueButton = nullptr, *pPPCompositionButton = nullptr,
              *pPPUndistFractButton = nullptr, *pPPBoundaryRatioButton = nullptr,
              *pPPConcInputButton = nullptr, *pPPParamInputButton = nullptr,
              *pPPCancelButton = nullptr, *pPPSaveToFileButton = nullptr,
              *pPPMovieButton = nullptr, *pPPExport3dButton = nullptr, *pPPInfoButton = nullptr,
              *pPPCropConcButton = nullptr;
CWINPlot* pPPMoviePlot = nullptr;
bool bShowPPMovie = false;
bool bPPCursor = false;
bool bPPCursorI = false;
