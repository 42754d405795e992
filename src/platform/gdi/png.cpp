// A minimal PNG writer: 8-bit RGB, no filtering, deflate through zlib.
#include <zlib.h>

#include <array>
#include <cstdint>

#include "platform/gdi/raster.h"
#include "platform/sys/files.h"

namespace plat::gdi {

namespace {
// Computes the CRC-32 of data from offset from to the end, one table lookup per byte. The table is
// built once, on the first call: entry n is n shifted right eight times, with the polynomial XORed
// in whenever a 1 bit drops out. For n = 128, seven shifts leave 1 and the eighth gives
// 0xEDB88320.
std::uint32_t pngCrc(const std::string& data, std::size_t from) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = from; i < data.size(); ++i)
    c = table[(c ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Most significant byte first, as PNG requires: 1399 (0x577) becomes 00 00 05 77.
void be32(std::string& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xFF);
}

void chunk(std::string& out, const char* type, const std::string& data) {
  be32(out, static_cast<std::uint32_t>(data.size()));
  // Taken after the length is written, because the CRC covers type and data but not the length.
  std::size_t start = out.size();
  out += type;
  out += data;
  be32(out, pngCrc(out, start));
}

// The zlib stream of the image rows (deflate, default level); plots are mostly blank, so
// the picture shrinks to a few percent of its raw size.
std::string zlibDeflate(const std::string& raw) {
  // compressBound gives the worst case; compress2 overwrites size with the real length, to which z
  // is then cut.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string z(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(z.data()), &size,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    return {};
  z.resize(size);
  return z;
}
}  // namespace

std::string EncodePng(const Image& img) {
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  be32(ihdr, static_cast<std::uint32_t>(img.width));
  be32(ihdr, static_cast<std::uint32_t>(img.height));
  // The explicit length keeps the zero bytes; without it the string would end after 8 and 2.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
  chunk(out, "IHDR", ihdr);
  std::string raw;
  raw.reserve(static_cast<std::size_t>(img.height) * (1 + 3 * img.width));
  for (int y = 0; y < img.height; ++y) {
    raw += '\0';
    for (int x = 0; x < img.width; ++x) {
      Color c = img.at(x, y);
      raw += static_cast<char>(GetRValue(c));
      raw += static_cast<char>(GetGValue(c));
      raw += static_cast<char>(GetBValue(c));
    }
  }
  const std::string z = zlibDeflate(raw);
  // A finished zlib stream is never empty, so empty means failure, which WritePng reports as false
  // without writing the file.
  if (z.empty()) return {};
  chunk(out, "IDAT", z);
  chunk(out, "IEND", "");
  return out;
}

bool WritePng(const std::string& path, const Image& img) {
  const std::string png = EncodePng(img);
  return !png.empty() && plat::WriteFileAtomic(path, png);
}

}  // namespace plat::gdi
