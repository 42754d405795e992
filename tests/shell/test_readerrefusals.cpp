// Files a scientist loads through the whole program: a value its reader cannot take is refused
// at its line with the field and the reason, and the same file without the fault loads.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "datafiles/dlsdat.h"
#include "datafiles/itcfiles.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "platform/sys/files.h"
#include "shell/script_session.h"

namespace {

class ReaderRefusals : public ScriptSessionTest {
 protected:
  void TearDown() override {
    RemoveAllData();
    plat::SetContentFactory(nullptr);
    ScriptSessionTest::TearDown();
  }
};

// A DLS file as the converters write it (wavelength in metres), with one field replaced.
std::string DLSText(const std::string& angle, const std::string& index, const std::string& wavelength,
                    const std::string& first, const std::string& lastLag = "1.00000e-04") {
  return "dls\nA 20.000000 300 100.00 " + index + " 0.010020 " + angle + " " + wavelength + "\n" +
         "   1.00000e-06  " + first + " \n   1.00000e-05  6.00000e-01 \n   " + lastLag + "  1.00000e-01 \n";
}

// A DLS file of the rows `rows`, as typed, beneath the converters' header.
std::string DLSRows(const std::string& rows) {
  return "dls\nA 20.000000 300 100.00 1.33 0.010020 90 6.33e-07\n" + rows;
}

TEST_F(ReaderRefusals, DLSOpticsAndCorrelationsOutOfRangeAreRefusedAtTheirLine) {
  struct Case {
    const char* what;
    std::string text;
    const char* said;    // empty: loads
    bool loads = false;  // loads all the same, saying `said`
  } cases[] = {
      {"angle 0", DLSText("0", "1.33", "6.33e-07", "0.9"),
       "line 2: scattering angle: 0 must be above 0 and at most 180 degrees"},
      {"refractive index 0", DLSText("90", "0", "6.33e-07", "0.9"),
       "line 2: refractive index: 0 must be from 1 to 3"},
      {"wavelength in nm", DLSText("90", "1.33", "633", "0.9"),
       "line 2: wavelength: 633 must be above 0 and at most 0.001 (metres); the wavelength is written "
       "in metres (633 nm as 6.33e-07)"},
      {"correlation 1e30", DLSText("90", "1.33", "6.33e-07", "1e30"),
       "line 3: correlation: 1e+30 must be from -1 to 10"},
      // A lag is a time a correlator counts: 1e13 s (a misplaced exponent) stretched the fit's
      // time scale without a word.
      {"lag 1e13 s", DLSText("90", "1.33", "6.33e-07", "0.9", "1e13"),
       "line 5: lag time: 1e+13 must be from 1e-12 to 100000 s"},
      {"lag 1e30 s", DLSText("90", "1.33", "6.33e-07", "0.9", "1e30"), "line 5: lag time: 1e+30 must"},
      {"lag 1e-30 s", DLSText("90", "1.33", "6.33e-07", "0.9", "1e-30"), "line 5: lag time: 1e-30 must"},
      {"lag 1000 s", DLSText("90", "1.33", "6.33e-07", "0.9", "1000"), ""},
      // The lags rise, in seconds, from above 0: a lag out of order, a function written in
      // microseconds and a lag of 0 at a line's start (which ended the rows: "no data rows")
      // are named at their line; a lag written "0.000001" at a line's start is a row.
      {"a lag out of order", DLSRows("1e-06 0.9\n1e-04 0.6\n1e-05 0.1\n"),
       "line 5: lag time 1e-05 lies below the lag before it (0.0001, line 4): the lags must rise"},
      {"lags in microseconds", DLSRows("0.5 0.9\n5 0.6\n50 0.1\n"),
       "line 3: the first lag time 0.5 s lies above 0.01 s, where no correlator's first channel lies"},
      {"a lag of 0", DLSRows("0 0.95\n1e-06 0.9\n1e-05 0.6\n1e-04 0.1\n"), "line 3: lag time 0 must be above 0"},
      {"lags written 0.000001 at the line's start", DLSRows("0.000001 0.9\n0.00001 0.6\n0.0001 0.1\n"), ""},
      {"padding rows of 0 after the data", DLSRows("1e-06 0.9\n1e-05 0.6\n1e-04 0.1\n0 0\n0 0\n"), ""},
      // An instrument's count-rate block under its caption after the padding was refused as data
      // the padding would drop, or read as lags when its caption began with C.
      {"padding, then a count-rate block under its caption",
       DLSRows("1e-06 0.9\n1e-05 0.6\n1e-04 0.1\n0 0\n0 0\nCount Rate History (kHz)\n0.5 312.4\n1.5 309.8\n"), ""},
      // A caption holding a number ("1 s") was refused as a damaged row; a damaged row inside the
      // correlation still is.
      {"padding, then a count-rate block under a caption holding a number",
       DLSRows("1e-06 0.9\n1e-05 0.6\n1e-04 0.1\n0 0\n0 0\nCount Rate History 1 s (kHz)\n0.5 312.4\n1.5 309.8\n"), ""},
      {"a caption holding a number right after the last row",
       DLSRows("1e-06 0.9\n1e-05 0.6\n1e-04 0.1\nRate 2 (kHz)\n0.5 312.4\n1.5 309.8\n"), ""},
      {"a damaged row inside the correlation", DLSRows("1e-06 0.9\nabc 0.6\n1e-05 0.6\n1e-04 0.1\n"),
       "line 4: lag time: \"abc\" is not a number; the rows of the correlation go on after it (line 5)"},
      // A row of zeros inside the data ended the rows there without a word (21 of 39 dropped).
      {"a row of 0 0 before rows of data", DLSRows("1e-06 0.9\n0 0\n1e-05 0.6\n1e-04 0.1\n"),
       "line 4: the row \"0 0\" ends the data, yet line 5 after it holds a row of data that would be dropped"},
      // Lags in microseconds whose first lag lies below the first-lag bound are read and said
      // by the size their decay gives in seconds.
      {"lags in microseconds from a first lag of 0.00625", DLSRows("0.00625 0.9\n30 0.4\n3000 0.01\n"),
       "line 5: the correlation falls to half its first value by the lag", true},
      {"backscatter at 180 degrees", DLSText("180", "1.33", "6.33e-07", "0.9"), ""},
      {"a value slightly above 1", DLSText("90", "1.33", "6.33e-07", "1.02"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveAllData();
    out_.clear();
    Write("scatter.dlsdat", c.text);
    const std::string load = "autoack on\nopen \"" + dir_ + "scatter.dlsdat\"\n" +
                             (*c.said && !c.loads ? "" : "dialog 694 press 1\nsave \"" + dir_ + "d.xp\"\n") +
                             "menu \"Data/Load New DLS Data\"\n";
    ASSERT_EQ(Run(load), 0) << err_;
    if (*c.said) EXPECT_NE(out_.find(c.said), std::string::npos) << out_;
    if (*c.said && !c.loads) {
      EXPECT_EQ(GetNExpAllocated(), 0);
    } else {
      ASSERT_EQ(GetNExpAllocated(), 1) << out_;
      EXPECT_EQ(ppAllExperiments[1]->NDAT[1], 3);
    }
  }
}

// Velocity scans: a scan before the rotor started is refused, and so is a rotor speed beyond
// the 200 000 rpm a prompt takes (the reader took up to 1e6); a row written twice is one point,
// said with its line, while rows that only share their radius stay two points.
TEST_F(ReaderRefusals, VelocityScansRefuseNegativeTimesAndTakeARepeatedRowOnce) {
  const auto scan = [](const std::string& seconds, const std::string& rows, const char* rpm = "50000") {
    return "[T OK] measured\nR 1 20.0 " + std::string(rpm) + " " + seconds + " 6.8500e+10 280 1\n" + rows;
  };
  const std::string rows = "6.0150 0.0500 0.01\n6.0300 0.0500 0.01\n6.0450 0.8000 0.01\n6.0600 0.8000 0.01\n";
  struct Case {
    const char* what;
    std::string text;
    const char* said;  // empty: loads without a word
    int points;        // the points loaded
    const char* rpm = "50000";  // the rotor speed of both scans
  } cases[] = {
      {"elapsed time -1200 s", scan("-1200", rows), "line 2: elapsed time: -1200 is outside 0 to 1e+12", 0},
      {"a row written twice", scan("1200", "6.0150 0.0500 0.01\n6.0300 0.0500 0.01\n6.0300 0.0500 0.01\n"
                                           "6.0450 0.8000 0.01\n6.0600 0.8000 0.01\n"),
       "line 5: the row repeats the row of line 4: taken once", 4},
      {"two readings at one radius", scan("1200", "6.0150 0.0500 0.01\n6.0300 0.0500 0.01\n6.0300 0.0510 0.01\n"
                                                  "6.0450 0.8000 0.01\n6.0600 0.8000 0.01\n"),
       "", 5},
      {"elapsed time 0", scan("0", rows), "", 4},
      {"a rotor speed of 250 000 rpm", scan("1200", rows, "250000"), "line 2: rotor speed: 250000 is outside 0 to 200000", 0,
       "250000"},
      {"a rotor speed of 200 000 rpm", scan("1200", rows, "200000"), "", 4, "200000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveAllData();
    out_.clear();
    Write("scan1.RA1", c.text);
    Write("scan2.RA1", scan("2400", rows, c.rpm));  // a velocity run has two scans at least
    const bool loads = c.points > 0;
    const std::string script = "autoack on\nopen \"" + dir_ + "scan1.RA1\" \"" + dir_ + "scan2.RA1\"\ninput 1 match \"LOAD FILES\"\n" +
                               (loads ? "dialog 399 press 1\n"
                                        "input 0.73 match \"global vbar\"\nsave \"" + dir_ + "v.xp\"\n"
                                      : std::string()) +
                               velocity;
    ASSERT_EQ(Run(script), 0) << err_;
    if (*c.said) EXPECT_NE(out_.find(c.said), std::string::npos) << out_;
    if (!loads) {
      EXPECT_EQ(GetNExpAllocated(), 0);
      continue;
    }
    ASSERT_EQ(GetNExpAllocated(), 1) << out_;
    EXPECT_EQ(ppAllExperiments[1]->NDAT[1], c.points);
    if (!*c.said) EXPECT_EQ(out_.find("repeats"), std::string::npos) << out_;
  }
}

// A scan's signal is bounded by what its optics can hold, refused at its line: fringes beyond
// 1e4, absorbance beyond 1e4 OD, a detector's counts beyond 1e6 (the file's 1e10 was the only
// bound, and 1e10 or 1e6 loaded, said only as a noise far below the rmsd). The pile-up of a
// generated pellet (103.8 OD), the relative fringes of concentrated solutions and ordinary
// values of each optics load; a refusal names the value as it was written.
TEST_F(ReaderRefusals, ScanSignalsAreBoundedByWhatTheirOpticsHold) {
  const auto scan = [](char letter, const std::string& seconds, const std::string& last) {
    const bool two = letter == 'P';
    const std::string t = two ? "" : " 0.01";
    return "[T OK] measured\n" + std::string(1, letter) + " 1 20.0 50000 " + seconds + " 6.8500e+10 280 1\n" +
           "6.0150 0.0500" + t + "\n6.0300 0.0500" + t + "\n6.0450 0.8000" + t + "\n6.0600 " + last + t + "\n";
  };
  struct Case {
    char letter;
    const char* ext;
    const char* value;  // the last row's signal, at the cell's base
    const char* said;   // empty: loads
  } cases[] = {
      {'P', "IP1", "1e10", "line 6: signal (fringes): 1e+10 must be from -10000 to 10000"},
      {'P', "IP1", "20000", "line 6: signal (fringes): 20000 must be from -10000 to 10000"},
      // Relative fringes of real files: a plateau of 203 fringes (61 mg/ml in a 12 mm cell), a
      // base row of -250, some 1300 fringes of 400 mg/ml.
      {'P', "IP1", "202.827", ""},
      {'P', "IP1", "-250", ""},
      {'P', "IP1", "1320", ""},
      {'P', "IP1", "150", ""},
      {'R', "RA1", "1e6", "line 6: signal (absorbance): 1e+06 must be from -10000 to 10000"},
      {'R', "RA1", "103.8", ""},
      {'F', "FI1", "1e10", "line 6: signal (fluorescence): 1e+10 must be from -1000000 to 1000000"},
      // The value as typed, not rounded to 1e+06 beside a bound of 1000000.
      {'F', "FI1", "1000001", "line 6: signal (fluorescence): 1000001 must be from -1000000 to 1000000"},
      {'F', "FI1", "60000", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.letter) + " " + c.value);
    RemoveAllData();
    out_.clear();
    const std::string first = std::string("scan1.") + c.ext, second = std::string("scan2.") + c.ext;
    Write(first, scan(c.letter, "1200", c.value));
    Write(second, scan(c.letter, "2400", "0.8000"));
    const std::string script = "autoack on\nopen \"" + dir_ + first + "\" \"" + dir_ + second +
                               "\"\ninput 1 match \"LOAD FILES\"\n" +
                               (*c.said ? std::string()
                                        : "dialog 399 press 1\ninput 0.73 match \"global vbar\"\nsave \"" + dir_ +
                                              "v.xp\"\n") +
                               velocity;
    ASSERT_EQ(Run(script), 0) << err_;
    if (*c.said) {
      EXPECT_NE(out_.find(c.said), std::string::npos) << out_;
      EXPECT_EQ(GetNExpAllocated(), 0);
    } else {
      ASSERT_EQ(GetNExpAllocated(), 1) << out_;
      EXPECT_EQ(ppAllExperiments[1]->NDAT[1], 4);
      EXPECT_EQ(out_.find("must be"), std::string::npos) << out_;
    }
  }
}

// The parameter file of the s × f/f0 distribution: a line written twice is refused where it
// breaks the order, a step of 1e30 where it stands; a file without labels is taken by position,
// and the dialog that follows names the lines a refused value came from.
TEST_F(ReaderRefusals, TwoDimensionalParameterFilesAreRefusedWhereTheyBreak) {
  // The file as the program writes it for the start-up settings.
  const std::vector<std::string> lines = {
      "527 (2d size-shape distribution s, f/f0) ", "20 (# of parameter follow)", "3.500000 (Smin2dfocus)",
      "5.500000 (Smax2dfocus)", "0.200000 (Sinc2dfocus)", "1.200000 (ff0min2dfocus)",
      "1.600000 (ff0max2dfocus)", "0.100000 (ff0inc2dfocus)", "1 (bUse2grids2d)", "1.000000 (SminCoarse2d)",
      "10.000000 (SmaxCoarse2d)", "0.500000 (SincCoarse2d)", "1.000000 (ff0minCoarse2d)",
      "2.000000 (ff0maxCoarse2d)", "0.200000 (ff0incCoarse2d)", "0 (bUseGridFromFile)", "0 (GRIDFILE2D)",
      "0 (RESULTSFILE2D)", "0.900000 (AcceptedVarianceRatio)",
      "1 (regularization: 0 none, 1 Tikhonov-Phillips, 2 MaxEnt)", "1 (bExportNormalEquations)", "0 (simplex)"};
  const auto with = [&](std::initializer_list<std::pair<int, const char*>> changed) {
    std::vector<std::string> l = lines;
    for (const auto& [at, text] : changed) l[static_cast<std::size_t>(at - 1)] = text;
    std::string text;
    for (const std::string& x : l) text += x + "\n";
    return text;
  };
  const std::string file = dir_ + "focus";
  struct Case {
    const char* what;
    std::string text;
    const char* said;
    bool read;  // the dialog follows
  } cases[] = {
      {"a line written twice", with({{4, "3.500000 (Smin2dfocus)"}}),
       "line 4: Smax2dfocus: the line is labelled Smin2dfocus, out of order", false},
      {"an increment of 1e30", with({{5, "1e30 (Sinc2dfocus)"}}),
       "line 5: Sinc2dfocus: a grid step of 1e+30: a step above 0 and at most 1e+10 is needed", false},
      {"a range of one value, lines without labels", with({{3, "3.5"}, {4, "3.5"}}),
       "s min 3.5 must lie below s max 3.5 (read from FILE, line 3; FILE, line 4)", true},
      // The frictional ratios reach as far as the dialog's fields: 100, not beyond.
      {"a coarse f/f0 max above 100", with({{14, "100.5 (ff0maxCoarse2d)"}, {15, "33 (ff0incCoarse2d)"}}),
       "line 14: ff0maxCoarse2d: 100.5 must be from 1 to 100", false},
      {"a coarse f/f0 max of 100", with({{14, "100 (ff0maxCoarse2d)"}, {15, "33 (ff0incCoarse2d)"}}), "", true},
      {"the file as written", with({}), "", true},
  };
  // One session: the model chosen once, then each file read in turn.
  std::string script = "autoack on\ncommand 527\n";
  int k = 0;
  for (const Case& c : cases) {
    const std::string name = file + std::to_string(++k);
    Write("focus" + std::to_string(k), c.text);
    const std::string dialog = !c.read ? "" : *c.said ? "dialog 318 press 1,2\n" : "dialog 318 press 2\n";
    script += "open \"" + name + "\"\n" + dialog + "command 718\n";
  }
  ASSERT_EQ(Run(script), 0) << err_;
  k = 0;
  int dialogs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string said = c.said;
    const std::string name = file + std::to_string(++k);
    for (std::size_t p = said.find("FILE"); p != std::string::npos; p = said.find("FILE", p + name.size()))
      said.replace(p, 4, name);
    if (!said.empty()) EXPECT_NE(out_.find(said), std::string::npos) << out_;
    dialogs += c.read;
  }
  std::size_t shown = 0;
  for (std::size_t p = out_.find("dialog\t2d distribution"); p != std::string::npos;
       p = out_.find("dialog\t2d distribution", p + 1))
    ++shown;
  EXPECT_EQ(shown, static_cast<std::size_t>(dialogs)) << out_;
}

// A row copied twice would count as one more point of a correlation function or one more
// injection; a concentration below 0 is no solution anyone made. Each is refused at its line
// with its values, while the files beside them load: a lag time measured twice with two values,
// the titration as written, the tables with every concentration above 0 (a partner
// concentration of 0 loads too: IsothermFile.OneGridPointAndTheZeroRule).
TEST_F(ReaderRefusals, RepeatedRowsAndNegativeConcentrationsAreRefusedAtTheirLine) {
  // Ten injections as the ITC writer writes them: line 1 the header, lines 2 to 11 the rows.
  std::vector<float> ratio(11), heat(11), vol(11, 10.0f), syr(12), cell(12);
  for (int i = 1; i <= 11; ++i) {
    if (i <= 10) ratio[i] = 0.2f * i, heat[i] = -11.0f + i;
    syr[i] = 20.0f * (i - 1);
    cell[i] = 100.0f - i;
  }
  const std::string itc = ITCDatText(10, ratio.data(), heat.data(), vol.data(), syr.data(), cell.data());
  std::vector<std::string> itcLines;
  plat::SplitLines(itc, itcLines);
  std::string itcTwice;
  for (std::size_t k = 0; k < itcLines.size(); ++k)
    itcTwice += itcLines[k] + (k + 1 < itcLines.size() ? "\n" : "") + (k == 3 ? itcLines[k] + "\n" : "");
  const std::string dls = "dls\nA 20.000000 300 100.00 1.33 0.010020 90 6.33e-07\n1e-06 0.9\n1e-05 0.6\n";
  struct Kind {
    const char* file;
    const char* menu;
    int dialog;
    const char* answers;
  };
  const Kind kDLS{"scatter.dlsdat", "Data/Load New DLS Data", 694, ""},
      kITC{"titration.dat", "Data/Load New ITC Data", 893, "input 200 match \"syringe concentration\"\n"},
      kIsotherm{"sw.isotherm", "Data/Load New AUC Isotherm Data", 695, "input 0.73 match \"global vbar\"\n"},
      kSurface{"surface.surfisotherm", "Data/Load New Surface Binding Equilibrium Data (Flow)", 937, ""};
  struct Case {
    const char* what;
    const Kind* kind;
    std::string text;
    const char* said;  // empty: loads
    int points;
  } cases[] = {
      {"a DLS row written twice", &kDLS, dls + "1e-05 0.6\n1e-04 0.1\n",
       "line 5: the row (lag time 1e-05, correlation 0.6) repeats the row of line 4", 0},
      {"a DLS lag time with two values", &kDLS, dls + "1e-05 0.61\n1e-04 0.1\n", "", 4},
      {"an ITC row written twice", &kITC, itcTwice, "line 5: the row (Xt ", 0},
      {"the titration as written", &kITC, itc, "", 10},
      {"a negative isotherm concentration", &kIsotherm, "0.1 4.1\n-0.3 4.3\n1 4.8\n",
       "line 2: concentration (micromolar): -0.3 is outside 0 to 1e+08", 0},
      {"a negative surface-binding concentration", &kSurface, "2 0.01 10\n2 -0.04 30\n2 0.16 60\n",
       "line 2: concentration (micromolar): -0.04 is outside 0 to 1e+08", 0},
      {"the surface titration with its concentrations above 0", &kSurface,
       "2 0.01 10\n2 0.04 30\n2 0.16 60\n", "", 3},
      {"an isotherm with its concentrations above 0", &kIsotherm, "0.1 4.1\n0.3 4.3\n1 4.8\n", "", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveAllData();
    out_.clear();
    Write(c.kind->file, c.text);
    const std::string dialog = "dialog " + std::to_string(c.kind->dialog) + " press 1\n";
    const std::string load = "autoack on\nopen \"" + dir_ + c.kind->file + "\"\n" +
                             (*c.said ? "" : dialog + c.kind->answers + "save \"" + dir_ + "k.xp\"\n") +
                             "menu \"" + c.kind->menu + "\"\n";
    ASSERT_EQ(Run(load), 0) << err_;
    if (*c.said) {
      EXPECT_NE(out_.find(c.said), std::string::npos) << out_;
      EXPECT_NE(out_.find(c.kind->file), std::string::npos) << "names the file";
      EXPECT_EQ(GetNExpAllocated(), 0);
    } else {
      ASSERT_EQ(GetNExpAllocated(), 1) << out_;
      EXPECT_EQ(ppAllExperiments[1]->NDAT[1], c.points);
    }
  }
}

}  // namespace
