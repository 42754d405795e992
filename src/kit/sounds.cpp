/*
 * Plays a wave file for each kind of message, picked at random among the variants found on disk.
 * SetSoundFilePaths has to run before IniSoundFiles, which counts the variants and creates the
 * SoundFile string. Variant names are all built in that one string, so a pointer from
 * MakeSoundFileIncrement holds only until the next call. PlaySoundFun and PlaySoundFunSync skip
 * the choice and depend only on bSwitchOnSounds.
 */
#include "kit/sounds.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "kit/winutil.h"
#include "platform/ui/ui.h"

std::string SOUNDFILEERROR, SOUNDFILEINFO, SOUNDFILEQUESTION, SOUNDFILEFITDONE, SOUNDFILEHI,
    SOUNDFILEBYE, SOUNDFILEACKNOWLEDGE, SOUNDFILEBEER;
int nErrorSounds = 0, nInfoSounds = 0, nQuestionSounds = 0, nFitdoneSounds = 0, nHiSounds = 0,
    nByeSounds = 0, nOkSounds = 0, nBeerSounds = 0;
std::string* SoundFile = nullptr;
bool bSwitchOnSounds = false;
float fprobab = 0.2f;

namespace {
// Ties a base path to its variant count through pointers to the public globals. last is the
// zero-based variant played most recently, -1 for none.
struct Kind {
  std::string* base;
  int* count;
  int last = -1;
};
Kind kError{&SOUNDFILEERROR, &nErrorSounds}, kInfo{&SOUNDFILEINFO, &nInfoSounds},
    kQuestion{&SOUNDFILEQUESTION, &nQuestionSounds}, kFitdone{&SOUNDFILEFITDONE, &nFitdoneSounds},
    kHi{&SOUNDFILEHI, &nHiSounds}, kBye{&SOUNDFILEBYE, &nByeSounds},
    kOk{&SOUNDFILEACKNOWLEDGE, &nOkSounds}, kBeer{&SOUNDFILEBEER, &nBeerSounds};

void seedFromClock() { std::srand(static_cast<unsigned>(std::time(nullptr))); }

// Stops at the first gap: with hi.wav, hi2.wav and hi4.wav present the count is 2.
int countVariants(const std::string& base) {
  int k = 0;
  for (;;) {
    const char* name = MakeSoundFileIncrement(base, k + 1);
    if (!name || !file_exists(name)) return k;
    ++k;
  }
}

void playKind(Kind& kind, bool greeting, bool sync) {
  if (!bSwitchOnSounds || !SoundFile) return;
  seedFromClock();
  int count = *kind.count;
  if (greeting && count > 0) {
    int limit = std::rand() % 10;
    for (int i = 1; i <= limit; ++i) std::rand();
  }
  // r is zero-based; without counted variants it stays 0 and the base name is still tried. With 3
  // variants and a repeated 1, the redraw gives 2 or 0.
  int r = count > 0 ? std::rand() % count : 0;
  // A repeat of the last variant is drawn again among the others, so that two variants or
  // more never play the same one twice in a row.
  if (r == kind.last && count > 1) r = (r + 1 + std::rand() % (count - 1)) % count;
  kind.last = r;
  const char* name = MakeSoundFileIncrement(*kind.base, r + 1);
  if (!name) return;
  plat::backend().playSound(name, sync);
}
}  // namespace

void SetSoundFilePaths(const std::string& programFolder) {
  std::string dir = programFolder + "sounds/";
  SOUNDFILEERROR = dir + "error.wav";
  SOUNDFILEINFO = dir + "info.wav";
  SOUNDFILEQUESTION = dir + "question.wav";
  SOUNDFILEFITDONE = dir + "fitdone.wav";
  SOUNDFILEHI = dir + "hi.wav";
  SOUNDFILEBYE = dir + "bye.wav";
  SOUNDFILEACKNOWLEDGE = dir + "ok.wav";
  SOUNDFILEBEER = dir + "beer.wav";
}

const char* MakeSoundFileIncrement(const std::string& basefile, int n) {
  if (basefile.empty() || !SoundFile) return nullptr;
  if (n <= 1) {
    *SoundFile = basefile;
  } else {
    // The number goes between stem and extension, so ok.wav with n = 3 becomes ok3.wav in the same
    // folder.
    std::filesystem::path p(basefile);
    std::filesystem::path name = p.stem();
    name += std::to_string(n);
    name += p.extension();
    *SoundFile = (p.parent_path() / name).string();
  }
  return SoundFile->c_str();
}

void IniSoundFiles() {
  seedFromClock();
  // Must exist before the counting, because MakeSoundFileIncrement returns null without it and
  // every count would be 0.
  if (!SoundFile) SoundFile = new std::string();
  for (Kind* k : {&kError, &kBeer, &kInfo, &kQuestion, &kFitdone, &kHi, &kBye, &kOk}) {
    *k->count = countVariants(*k->base);
    k->last = -1;
  }
}

void PlaySoundError() { playKind(kError, false, false); }
void PlaySoundInfo() { playKind(kInfo, false, false); }
void PlaySoundQuestion() { playKind(kQuestion, false, false); }
void PlaySoundFitdone() { playKind(kFitdone, false, false); }
void PlaySoundHi() { playKind(kHi, true, false); }
void PlaySoundBye() { playKind(kBye, false, true); }
void PlaySoundAcknowledge() { playKind(kOk, false, false); }
void PlaySoundBeer() { playKind(kBeer, false, false); }

void PlaySoundFun(const char* wavfile) {
  if (bSwitchOnSounds && wavfile) plat::backend().playSound(wavfile, false);
}
void PlaySoundFunSync(const char* wavfile) {
  if (bSwitchOnSounds && wavfile) plat::backend().playSound(wavfile, true);
}
void StopSoundFun() {}

void PlaySoundInfoRand() {
  // k runs from 1 to 100, so the default fprobab of 0.2 plays about one call in five.
  int k = std::rand() % 100 + 1;
  if (static_cast<float>(k) * 0.01f <= fprobab) PlaySoundInfo();
}
