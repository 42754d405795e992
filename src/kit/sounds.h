// Sounds that accompany message classes and events, chosen at random among numbered variants
// (error.wav, error2.wav, ...) in the program folder's sounds/ folder.
#pragma once

#include <string>

// Full paths of the base sound files, filled at start-up from the program folder.
extern std::string SOUNDFILEERROR, SOUNDFILEINFO, SOUNDFILEQUESTION, SOUNDFILEFITDONE, SOUNDFILEHI,
    SOUNDFILEBYE, SOUNDFILEACKNOWLEDGE, SOUNDFILEBEER;
// Consecutive variants found from 1 by IniSoundFiles.
extern int nErrorSounds, nInfoSounds, nQuestionSounds, nFitdoneSounds, nHiSounds, nByeSounds,
    nOkSounds, nBeerSounds;
// The name being played; null until IniSoundFiles has run (no sound is played before).
extern std::string* SoundFile;
extern bool bSwitchOnSounds;
extern float fprobab;

// Fills the SOUNDFILE* paths from a program folder ending in '/'.
void SetSoundFilePaths(const std::string& programFolder);
void IniSoundFiles();
// Variant n of `basefile` (n ≤ 1: the base itself; else the number before the extension),
// written into SoundFile; null for an empty base name or before IniSoundFiles.
const char* MakeSoundFileIncrement(const std::string& basefile, int n);

void PlaySoundError();
void PlaySoundInfo();
void PlaySoundQuestion();
void PlaySoundFitdone();
void PlaySoundHi();
void PlaySoundBye();
void PlaySoundAcknowledge();
void PlaySoundBeer();
void PlaySoundFun(const char* wavfile);
void PlaySoundFunSync(const char* wavfile);
void StopSoundFun();
void PlaySoundInfoRand();
