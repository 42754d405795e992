// Geometry-test switches of the model settings; when any is set the Lamm solution object
// refuses to run.
#pragma once

extern bool bTestGeometry;
extern bool bLammLinear;
extern bool bExternalLoad;
extern bool bConstantForceLamm;
