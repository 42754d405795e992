// The model keys: one number per interaction model or analysis mode, written at the head of
// every global-parameter file, as the model line of a configuration and as the whole start-up
// model file; with each model's default parameter file and file-dialog filter.
#pragma once

#include <string>
#include <utility>
#include <vector>

enum ModelKey : int {
  nokey = 0, specieskey = 1, speciesMBkey = 2, discdistMBkey = 3, nonideal1key = 4,
  multiwl1key = 5, multiwl2key = 6, multiwl3key = 7, velboundkey = 8, cfkey = 9, monkey = 10,
  iasinglekey = 11, modikey = 12, motrikey = 13, isodeskey = 18, monmkey = 100, abckey = 111,
  abcckey = 112, abctriplkey = 113, abbctriplkey = 114, abbcctriplkey = 115, abtrimerkey = 116,
  abctriplcompkey = 117, abbctriplcompkey = 118, abbcindepkey = 119, abbcctriplcomp2key = 120,
  abbctriplcompMacrokey = 121, moditekey = 124, moteoctkey = 148, aabcckey = 212,
  aabbcckey = 222, aabbcchhkey = 223, hybkey = 1000, hybkeyglob = 1001, abcdquadkey = 1111,
  abcsaltkey = 1112, abctempkey = 1113, abctempphbufkey = 1114, abcbufkey = 1115,
  flomonochrkey = 1116, contisdistkey = 520, dist2dsffkey = 527, dist2dmffkey = 529,
  dist2dsrkey = 544
};

// One row of the model table.
struct ModelKeyInfo {
  int key;
  bool* flag;               // the model flag (the multi-wavelength rows: the signal flag)
  const char* description;  // the header text inside the parentheses
  const char* defaultFile;  // default parameter file in the program folder ("" = none)
  const char* filterText;   // file-dialog description ("" = no filter of its own)
  const char* filterPattern;
};

// The rows in the order MakeModelString tests them.
const std::vector<ModelKeyInfo>& ModelKeyTable();
// The row of a key, null for an unknown key.
const ModelKeyInfo* FindModelKey(int key);
// The row of the current model, null when no model of the table is selected.
const ModelKeyInfo* CurrentModelKeyInfo();

// The current model's key and description, "%d (...)", kept in tmpmodelstr until the next call.
extern std::string tmpmodelstr;
void MakeModelString();
// The current model's key, 0 when no model of the table is selected.
int GetGlobalModelID();
// The leading key of a header text: the number cut to the next lower whole number (0 when the
// text does not start with a number).
int ModelKeyOfHeader(const std::string& text);
// The question a parameter-file read asks before it switches to the model of a key (null for
// an unknown key).
const char* ModelSwitchQuestion(int key);
