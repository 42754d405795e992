// Finite-element matrix elements of the global-array solvers (linear hats P_k, 1-based nodes,
// sector weight r; closed forms in lamm/femelements.h) on the static equidistant grid `Grid`
// and on the moving-hat frame `mhr`, and the special cell geometries in which the sector
// weight is replaced by a channel width w(r). Indices outside 1..nGridSize, or two indices more
// than one apart, give 0.
#pragma once

// Spacing of the static grid, (SimBottom − SimMeniscus)/(nGridSize − 1), cm; recomputed by
// every static-grid element call.
extern double DZ;

// Static grid `Grid`.
double Bkj(int k, int j);            // ∫ P_k P_j r
double A1kji(int k, int j, int i);   // ∫ P_k' P_j' P_i r
double A2kji(int k, int j, int i);   // ∫ P_k' P_j P_i r²
double A3kji(int k, int j, int i);   // ∫ P_k P_j P_i r (no scheme uses it)

// Moving-hat frame `mhr`.
double Ukji(int k, int j, int i);    // ∫ P_k' P_j P_i r²
double Wkji(int k, int j, int i);    // ∫ P_k' P_j' P_i r
double MHB(int k, int j);            // ∫ P_k P_j r
double MHMass(int k);                // ∫ P_k r
double MHA3(int k, int j);           // −∫ P_k P_j' w r, w = r on inner elements, 0 at the ends
// Elements no scheme uses.
double mhrMass(int k);
double Bmat(int k, int j);
double A1(int k, int j);             // ∫ P_k' P_j' r
double A2(int k, int j);             // ∫ P_k' P_j r²
double A3(int k, int j);
double Tkji(int k, int j, int i);    // ∫ P_k P_j P_i r
double Ykji(int k, int j, int i);    // −∫ P_k P_j P_i' w r
double Ybarkji(int k, int j, int i);
double Wbarkji(int k, int j, int i);
// A1 and A2 with the bottom row changed while back-diffusion is shut off, and A3 − A2.
double MHA1(int k, int j);
double MHA2(int k, int j);
double MHA4(int k, int j);

// ---- Special cell geometries (switches in lamm/geometryswitches.h; no command sets them) ----
extern double (*pChannelWidthFun)(double r);
extern double Pkrleft, Pkrcenter, Pkrright, Pirleft, Pircenter, Pirright;
extern double integraltmp, tmpdouble, width;

// Selects the channel-width function of the switched-on geometry.
void InitializeSpecGeomFun();
double LammLinearFun(double r);    // 1
double TestGeometryFun(double r);  // 1
double ExternalLoadFun(double r);  // the external-loading cell's relative width (sets width)

// Elements of the switched-on geometry, closed form where one exists, else by qromb.
double SpecGeomBik(int i, int k);
double SpecGeomA1ik(int i, int k);
double SpecGeomA2ik(int i, int k);
double SpecGeomMassi(int i);
// Hats of the supports (Pkrleft, Pkrcenter, Pkrright) and (Pirleft, ...), and the integrands.
double Pk(double r);
double Pi(double r);
double dPkdr(double r);
double dPidr(double r);
double SpecGeomBikFun(double r);
double SpecGeomA1ikFun(double r);
double SpecGeomA2ikFun(double r);
double SpecGeomMassiFun(double r);

// Rectangular channel on `Grid`.
double LinBkj(int j, int k);
double LinA1kj(int j, int k);
double LinA2kj(int j, int k);
double LinConstForceA2kj(int j, int k);
double LinMass(int i);

// External-loading cell: closed forms above the constriction, numerical integrals below.
double ExtLoadBkj(int i, int k);
double ExtLoadA1kj(int i, int k);
double ExtLoadA2kj(int i, int k);
double ExtLoadMass(int i);
double ExtLoadNumIntegrateBkj(int i, int k);
double ExtLoadNumIntegrateA1kj(int i, int k);
double ExtLoadNumIntegrateA2kj(int i, int k);
double ExtLoadNumIntegrateMass(int i);
