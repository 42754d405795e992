// Formatting of the thermodynamic report's quantities, shared by its sections.
#pragma once

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

constexpr double kLn10 = 2.302585092994046;

// Constants, free energies and entropies in double from the float parameters. K(x) = 10^x for
// a sum x of decimal logarithms; ΔG = −RT ln K; ΔS = (H − ΔG)·1000/T.
class ThermoReport {
 public:
  ThermoReport(std::string& out, float T, float RT, bool itc) : out_(out), T_(T), RT_(RT), itc_(itc) {}

  void Add(const char* fmt, ...) {
    va_list ap, ap2;
    va_start(ap, fmt);
    va_copy(ap2, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::vector<char> buf(n + 1);
    std::vsnprintf(buf.data(), buf.size(), fmt, ap2);
    va_end(ap2);
    out_ += buf.data();
  }
  double G(double log10K) const { return -static_cast<double>(RT_) * kLn10 * log10K; }
  double S(double H, double G) const { return (H - G) * 1000.0 / static_cast<double>(T_); }
  bool itc() const { return itc_; }
  void SetT(float T) { T_ = T; }
  void SetRT(float RT) { RT_ = RT; }

  // Complex line, equal-population line, ITC enthalpy line.
  void Pair(double logK, double H, const char* complexFmt, const char* halfFmt, const char* hFmt) {
    Add(complexFmt, std::pow(10.0, logK), G(logK));
    Add(halfFmt, std::pow(10.0, -logK));
    if (itc_) Add(hFmt, H, H - G(logK), S(H, G(logK)));
  }
  // Complex line, cooperativity line, ITC line of the cooperativity's enthalpy and entropy.
  void Coop(double logKtot, double logKappa, double ddH, const char* complexFmt,
            const char* coopFmt, const char* hFmt) {
    Add(complexFmt, std::pow(10.0, logKtot), G(logKtot));
    Add(coopFmt, std::pow(10.0, logKappa), G(logKappa));
    if (itc_) Add(hFmt, ddH, ddH - G(logKappa), S(ddH, G(logKappa)));
  }
  void Enthalpy(const char* fmt, double H, double logK) {
    Add(fmt, H, H - G(logK), S(H, G(logK)));
  }

 private:
  std::string& out_;
  float T_, RT_;
  bool itc_;
};


// The section of the multi-site, multi-component and mixed self- and hetero-association
// models; nothing for other models.
void AppendMultiSiteThermoSection(ThermoReport& r);
