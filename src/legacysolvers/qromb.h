// Romberg integration of a function of one double (integrands take their parameters from
// globals of their own subsystem).
#pragma once

// Integral of func over [a, b] (negative for b < a): trapezoid refinements j = 1..20, each
// halving the step, extrapolated to zero step through the last five estimates from j = 5 on;
// returns as soon as the error estimate is below 3e-6 of the estimate, else the last estimate
// after 20 levels, without a message. func is evaluated only inside [a, b], both ends included.
double qromb(double (*func)(double), double a, double b);

// Level n of the trapezoid rule for the integral of func over [a, b] (n = 1: the two ends, a
// first; each further level adds 2^(n−2) midpoints). Keeps the running sum between calls, so
// one sequence n = 1, 2, 3, ... must end before the next begins.
double trapzd(double (*func)(double), double a, double b, int n);
