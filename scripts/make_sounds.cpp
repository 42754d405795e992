// Writes the program's short sound files (tones of our own) into the folder given as argument.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {
// Synthesises short runs of sine tones and stores them as 16-bit mono WAV files: main lists
// frequency and seconds for each note, and writeWav renders the notes back to back in memory
// first, because the header written ahead of the samples needs their total size.
void writeWav(const std::string& path, const std::vector<std::pair<double, double>>& notes) {
  const int rate = 22050;
  std::vector<int16_t> samples;
  for (auto [freq, secs] : notes) {
    int n = static_cast<int>(secs * rate);
    for (int i = 0; i < n; ++i) {
      // Fades each note in and out over 10 ms, 220.5 samples at this rate, so that notes meet
      // without a click: the factor is 0 at sample 0, about 0.5 at sample 110 and then 1.
      double env = std::min(1.0, std::min(i, n - i) / (0.01 * rate));
      samples.push_back(static_cast<int16_t>(8000 * env * std::sin(2 * M_PI * freq * i / rate)));
    }
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
  auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
  uint32_t data = static_cast<uint32_t>(samples.size() * 2);
  std::fwrite("RIFF", 1, 4, f); u32(36 + data); std::fwrite("WAVEfmt ", 1, 8, f);
  // PCM, one channel, 44100 bytes per second, 2 bytes per frame, 16 bits: these follow from rate
  // and int16_t and must change with them.
  u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
  std::fwrite("data", 1, 4, f); u32(data);
  std::fwrite(samples.data(), 2, samples.size(), f);
  std::fclose(f);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  std::filesystem::create_directories(argv[1]);
  std::string d = std::string(argv[1]) + "/";
  writeWav(d + "error.wav", {{330, 0.12}, {262, 0.18}});
  writeWav(d + "error2.wav", {{294, 0.12}, {220, 0.18}});
  writeWav(d + "info.wav", {{660, 0.1}});
  writeWav(d + "question.wav", {{523, 0.08}, {659, 0.12}});
  writeWav(d + "fitdone.wav", {{523, 0.08}, {659, 0.08}, {784, 0.16}});
  writeWav(d + "hi.wav", {{392, 0.1}, {523, 0.15}});
  writeWav(d + "hi2.wav", {{440, 0.1}, {587, 0.15}});
  writeWav(d + "bye.wav", {{523, 0.1}, {392, 0.15}});
  writeWav(d + "ok.wav", {{880, 0.06}});
  writeWav(d + "beer.wav", {{440, 0.05}, {554, 0.05}, {659, 0.1}});
  return 0;
}
