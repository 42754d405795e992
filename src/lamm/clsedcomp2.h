// Free functions named after operations of the second sedimenting component. They are
// placeholders that nothing calls: the operations themselves are members of CLammIdeal
// (clammid.h). The first five return 0, the last does nothing.
#pragma once

double ConcToVisc(double c);
double ConcToDens(double c);
double CsCltoS(double molar);
double CsCltoD(double molar);
double ExpandPolynomial(double* coeffs, int n, double c);
void SecondComponentLoadNonidCoeffs();
