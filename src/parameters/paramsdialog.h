// The "Global Parameters" dialog: its transfer record TTransferStruct (one record for the life
// of the main window, so fields a command does not refill keep the previous dialog's state) and
// the dialog class TParamsBox, which serves every model's template.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"

class TFrameWindow;

struct TTransferStruct {
  TTransferStruct();

  std::uint32_t comp1Ch;
  std::uint32_t c1Ch;
  std::uint32_t d1Ch;
  std::uint32_t s1Ch;
  char c1Edit[20];
  char d1Edit[20];
  char s1Edit[20];
  std::uint32_t comp2Ch;
  std::uint32_t c2Ch;
  std::uint32_t d2Ch;
  std::uint32_t s2Ch;
  char c2Edit[20];
  char d2Edit[20];
  char s2Edit[20];
  std::uint32_t comp3Ch;
  std::uint32_t c3Ch;
  std::uint32_t d3Ch;
  std::uint32_t s3Ch;
  char c3Edit[20];
  char d3Edit[20];
  char s3Edit[20];
  std::uint32_t comp4Ch;
  std::uint32_t c4Ch;
  std::uint32_t d4Ch;
  std::uint32_t s4Ch;
  char c4Edit[20];
  char d4Edit[20];
  char s4Edit[20];
  std::uint32_t xinitCh;
  std::uint32_t constinitCh;
  std::uint32_t timederivCh;
  std::uint32_t rinoiseCh;
  std::uint32_t baselineCh;
  char blEdit[20];
  std::uint32_t meniscusCh;
  char mnEdit[20];
  std::uint32_t bottomCh;
  char boEdit[20];
  char toEdit[20];
  char grEdit[20];
  char mxEdit[20];
  std::uint32_t claverieCh;
  std::uint32_t adapgridCh;
  char sgridEdit[20];
  std::uint32_t sgridCh;
  std::uint32_t autosgridCh;
  std::uint32_t fixeddtCh;
  std::uint32_t locBaselineCh;
  std::uint32_t globBaselineCh;
  std::uint32_t locBottomCh;
  std::uint32_t globBottomCh;
  std::uint32_t locMeniscusCh;
  std::uint32_t globMeniscusCh;
  std::uint32_t locConcCh;
  std::uint32_t globConcCh;
  char filenameEdit[260];
  char filenameEdit2[260];
  char XSpecEditM[20];
  char XSpecEditS[20];
  std::uint32_t XSpecWithCh;
  std::uint32_t XSpecMCh;
  std::uint32_t XSpecSCh;
  std::uint32_t XSpecCCh;
  char XSpecEditV[20];
  std::uint32_t XSpecVCh;
  char sHetAEdit[20];
  std::uint32_t sHetACh;
  char sHetBEdit[20];
  std::uint32_t sHetBCh;
  char sHetABEdit[20];
  std::uint32_t sHetABCh;
  char sHetABBEdit[20];
  std::uint32_t sHetABBCh;
  char sHetAAEdit[20];
  std::uint32_t sHetAACh;
  char sHetAABEdit[20];
  std::uint32_t sHetAABCh;
  char sHetBBEdit[20];
  std::uint32_t sHetBBCh;
  char sHetAABBEdit[20];
  std::uint32_t sHetAABBCh;
  char eqVirialBEdit[20];
  std::uint32_t eqFloatVirialBCh;
  std::uint32_t eqWithVirialBCh;
  std::uint32_t eqWithHydrodynkdCh;
  char HetkoffEdit[20];
  std::uint32_t HetkoffCh;
  char Hetkoff2Edit[20];
  std::uint32_t Hetkoff2Ch;
  char HetkoffAAEdit[20];
  std::uint32_t HetkoffAACh;
  char HetEnthalpyABEdit[20];
  std::uint32_t HetEnthalpyABCh;
  char HetEnthalpyABBEdit[20];
  std::uint32_t HetEnthalpyABBCh;
  char HetEnthalpyAABEdit[20];
  std::uint32_t HetEnthalpyAABCh;
  char HetEnthalpyAABBEdit[20];
  std::uint32_t HetEnthalpyAABBCh;
  char HetEnthalpyAAEdit[20];
  std::uint32_t HetEnthalpyAACh;
  char HetEnthalpyBBEdit[20];
  std::uint32_t HetEnthalpyBBCh;
  std::uint32_t KBACCh;
  char KBACEdit[20];
  std::uint32_t sBACCh;
  char sBACEdit[20];
  std::uint32_t dHBACCh;
  char dHBACEdit[20];
  std::uint32_t KCABCh;
  char KCABEdit[20];
  std::uint32_t sCABCh;
  char sCABEdit[20];
  std::uint32_t dHCABCh;
  char dHCABEdit[20];
};

// Calls `f` on every field of the record in record order (the order of the template controls,
// GlobalParamsControls()).
template <class R, class F>
void ForEachParamsField(R& r, F&& f) {
  f(r.comp1Ch);
  f(r.c1Ch);
  f(r.d1Ch);
  f(r.s1Ch);
  f(r.c1Edit);
  f(r.d1Edit);
  f(r.s1Edit);
  f(r.comp2Ch);
  f(r.c2Ch);
  f(r.d2Ch);
  f(r.s2Ch);
  f(r.c2Edit);
  f(r.d2Edit);
  f(r.s2Edit);
  f(r.comp3Ch);
  f(r.c3Ch);
  f(r.d3Ch);
  f(r.s3Ch);
  f(r.c3Edit);
  f(r.d3Edit);
  f(r.s3Edit);
  f(r.comp4Ch);
  f(r.c4Ch);
  f(r.d4Ch);
  f(r.s4Ch);
  f(r.c4Edit);
  f(r.d4Edit);
  f(r.s4Edit);
  f(r.xinitCh);
  f(r.constinitCh);
  f(r.timederivCh);
  f(r.rinoiseCh);
  f(r.baselineCh);
  f(r.blEdit);
  f(r.meniscusCh);
  f(r.mnEdit);
  f(r.bottomCh);
  f(r.boEdit);
  f(r.toEdit);
  f(r.grEdit);
  f(r.mxEdit);
  f(r.claverieCh);
  f(r.adapgridCh);
  f(r.sgridEdit);
  f(r.sgridCh);
  f(r.autosgridCh);
  f(r.fixeddtCh);
  f(r.locBaselineCh);
  f(r.globBaselineCh);
  f(r.locBottomCh);
  f(r.globBottomCh);
  f(r.locMeniscusCh);
  f(r.globMeniscusCh);
  f(r.locConcCh);
  f(r.globConcCh);
  f(r.filenameEdit);
  f(r.filenameEdit2);
  f(r.XSpecEditM);
  f(r.XSpecEditS);
  f(r.XSpecWithCh);
  f(r.XSpecMCh);
  f(r.XSpecSCh);
  f(r.XSpecCCh);
  f(r.XSpecEditV);
  f(r.XSpecVCh);
  f(r.sHetAEdit);
  f(r.sHetACh);
  f(r.sHetBEdit);
  f(r.sHetBCh);
  f(r.sHetABEdit);
  f(r.sHetABCh);
  f(r.sHetABBEdit);
  f(r.sHetABBCh);
  f(r.sHetAAEdit);
  f(r.sHetAACh);
  f(r.sHetAABEdit);
  f(r.sHetAABCh);
  f(r.sHetBBEdit);
  f(r.sHetBBCh);
  f(r.sHetAABBEdit);
  f(r.sHetAABBCh);
  f(r.eqVirialBEdit);
  f(r.eqFloatVirialBCh);
  f(r.eqWithVirialBCh);
  f(r.eqWithHydrodynkdCh);
  f(r.HetkoffEdit);
  f(r.HetkoffCh);
  f(r.Hetkoff2Edit);
  f(r.Hetkoff2Ch);
  f(r.HetkoffAAEdit);
  f(r.HetkoffAACh);
  f(r.HetEnthalpyABEdit);
  f(r.HetEnthalpyABCh);
  f(r.HetEnthalpyABBEdit);
  f(r.HetEnthalpyABBCh);
  f(r.HetEnthalpyAABEdit);
  f(r.HetEnthalpyAABCh);
  f(r.HetEnthalpyAABBEdit);
  f(r.HetEnthalpyAABBCh);
  f(r.HetEnthalpyAAEdit);
  f(r.HetEnthalpyAACh);
  f(r.HetEnthalpyBBEdit);
  f(r.HetEnthalpyBBCh);
  f(r.KBACCh);
  f(r.KBACEdit);
  f(r.sBACCh);
  f(r.sBACEdit);
  f(r.dHBACCh);
  f(r.dHBACEdit);
  f(r.KCABCh);
  f(r.KCABEdit);
  f(r.sCABCh);
  f(r.sCABEdit);
  f(r.dHCABCh);
  f(r.dHCABEdit);
}

class TParamsBox : public plat::Dialog {
 public:
  TParamsBox(TFrameWindow* parent, int templateId, TTransferStruct& record);
  // Checks every number field the template shows: a number in the float range and inside the
  // domain of the quantity it holds. At the first failure beeps, shows "Invalid Entry" with the
  // field's name and what is wrong ("Input Error") and keeps the dialog open with the user's
  // entries.
  bool CanClose() override;

 private:
  TTransferStruct& record_;
  int templateId_;
};

// Why the current model cannot be run with its constants as they stand ("" when it can): the
// first value of its "Global Parameters" dialog that lies outside what the dialog accepts
// (log K 310, an s of nan), named as the dialog names it. Species that do not exist are left
// out.
std::string ModelConstantsFault();
// Every such value, in the dialog's order: what loading a parameter file says. Where `where`
// gives a text for the address of a value (the line of the file it was read from), the entry
// starts with it.
std::vector<std::string> ModelConstantsFaults(const std::function<std::string(const void*)>& where = {});

// The kinds of data and options that choose among a model's templates.
struct GlobalParamsDataKinds {
  bool fitMandS = false;      // molar masses in place of diffusion coefficients
  bool nonparti = false;      // non-participating species
  bool itc = false;           // some experiment is ITC
  bool allItc = false;        // every experiment is ITC
  bool edition = false;       // the ITC-only edition
  bool spectroscopy = false;
  bool anisotropy = false;
};

// What the command does for the selected model.
struct GlobalParamsChoice {
  enum Action { Open, NoDialog, EndSilently } action = NoDialog;
  int templateId = 0;  // Open: the template
};

// The template of the model whose flag is set (model flags of parameters/ormodels.h), first
// matching row of the decision table. An ITC-linkage model opens no dialog with non-
// participating species and ends the command silently without all-ITC data.
GlobalParamsChoice ChooseGlobalParamsTemplate(const GlobalParamsDataKinds& k);
