// Numbers as the dialogs show them and take them back: a stored value too long for its field
// keeps its magnitude, and the Lamm settings refuse what the solver cannot use.
#include <cstdlib>
#include <string>

#include "parameters/lammsettings.h"
#include "xpfiles/xp_fixture.h"

namespace {

class FieldTexts : public XpTest {
 protected:
  // The number shown in control `id` of the last dialog.
  static double Shown(int id) {
    std::string fields;
    for (const auto& e : hb().transcript())
      if (e.kind == "dialog") fields = e.text;
    const std::string key = std::to_string(id) + "=";
    const std::size_t at = fields.find(key);
    return at == std::string::npos ? -1 : std::strtod(fields.c_str() + at + key.size(), nullptr);
  }
};

TEST_F(FieldTexts, ValuesTooLongForTheirFieldReopenWhole) {
  CExperiment* x = PutVelocity(1);
  W();
  x->xExtinctionCoeffA = 1e30f;
  x->xExtinctionCoeffB = -2.5e25f;
  hb().expectDialog("399", {}, {plat::IDCANCEL});
  W().CmModifyExperiment(1);
  EXPECT_NEAR(Shown(473) / 1e30, 1.0, 1e-6);
  EXPECT_NEAR(Shown(474) / -2.5e25, 1.0, 1e-6);
  // The Lamm settings are read back from their texts: confirmed unchanged they stay as they were.
  SCHANGEMETHOD = 1e30f;
  hb().clear();
  hb().expectDialog("880", {});
  hb().expectMessageBox("startup default", plat::IDNO);
  W().GetLammEqParameters();
  EXPECT_NEAR(Shown(870) / 1e30, 1.0, 1e-6);
  EXPECT_FLOAT_EQ(SCHANGEMETHOD, 1e30f);
}

TEST_F(FieldTexts, LammSettingsTheSolverCannotUseAreRefusedNamingThem) {
  W();
  const double dcc = UserRelativeIncrease;
  const float pps = fGridSizePPS;
  struct Case {
    int id;
    const char* typed;
    const char* says;  // empty: taken
  } cases[] = {
      {138, "1e30", "points per sigma: 1e+30 must be from 3 to 50000"},
      {138, "1e-45", "points per sigma: 1e-45 must be from 3 to 50000"},
      {135, "1", "backdiffusion level: 1 must be from 0 to 0.01"},
      {872, "100", "max dc/c: 100 must be from 0.005 to 2"},
      {872, "0", "max dc/c: 0 must be from 0.005 to 2"},
      {137, "500.5", "default FE grid size: 500.5 must be a whole number from 10 to 50000"},
      {877, "2 levels", "correction level (1 to 3): \"2 levels\" is not a number"},
      {872, "0.4", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    hb().clear();
    if (*c.says) {
      hb().expectDialog("880", {{c.id, c.typed}}, {plat::IDOK, plat::IDCANCEL});
      hb().expectMessageBox(c.says, plat::IDOK);
    } else {
      hb().expectDialog("880", {{c.id, c.typed}});
      hb().expectMessageBox("startup default", plat::IDNO);
    }
    W().GetLammEqParameters();
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    if (*c.says) {
      EXPECT_EQ(UserRelativeIncrease, dcc);
      EXPECT_EQ(fGridSizePPS, pps);
    }
  }
  EXPECT_DOUBLE_EQ(UserRelativeIncrease, 0.4);
}

}  // namespace
