// Finite-element integrals of linear hat functions P_k on a static equidistant radial grid
// (nodes r_1..r_n, spacing h), in closed form; pure functions of their arguments, shared by the
// solvers that assemble concentration-dependent Lamm matrices on such a grid.
//   Bkj   = ∫ P_k P_j r dr            (mass matrix)
//   A1kji = ∫ P_k' P_j' P_i r dr      (diffusion, coefficient interpolated at node i)
//   A2kji = ∫ P_k' P_j P_i r² dr      (sedimentation, coefficient interpolated at node i)
// Rows 1 and n live on one element. Outside the band, or for an index outside 1..n, 0.
#pragma once

double StaticGridBkj(const double* grid, int n, double h, int k, int j);
double StaticGridA1kji(const double* grid, int n, double h, int k, int j, int i);
double StaticGridA2kji(const double* grid, int n, double h, int k, int j, int i);
