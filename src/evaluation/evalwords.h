// Small pieces the model evaluations share: which data types are optical scans of the
// centrifuge, a message carrying an experiment's number, and the refusal that shows it.
#pragma once

#include <cstdio>
#include <string>

#include "experiments/xpshell.h"
#include "experiments/xperimnt.h"
#include "platform/ui/ui.h"

inline bool IsAUCData(int t) {
  return t == ABSORBANCE || t == INTERFERENCE || t == INTENSITY || t == FLUORESCENCEDATA;
}

// fmt holds one %d, which receives the number.
inline std::string Numbered(const char* fmt, int number) {
  char buf[240];
  std::snprintf(buf, sizeof buf, fmt, number);
  return buf;
}

// Shows fmt with the experiment's number and answers false, so a caller can return it.
inline bool RefuseNumbered(CExperiment* x, ZEZIWindow* w, const char* fmt) {
  XPMessageBox(w, Numbered(fmt, x->iExperimentNumber).c_str(), "", plat::MB_OK);
  return false;
}
