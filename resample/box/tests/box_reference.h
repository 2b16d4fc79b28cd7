// Reference models for the box tests, written from the rules rather than from the code
// under test: the division series from the binary expansion of the reciprocal, its
// evaluation from the closed form, and per-pixel averages computed one box at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace viru::test {

struct ModelSeries {
  int preShift = 0;
  std::vector<int> terms;
  int finalShift = 0;
};

// Expands 2^m / n = 1.b1 b2 b3 ... digit by digit and keeps the shortest prefix of its
// one-digits whose multiplier lies within 2^-15 of 1/n; two boxes carry one term more.
inline ModelSeries ModelDivisionSeries(int height, int width, bool withTwelveBySixteen) {
  const std::uint64_t n = static_cast<std::uint64_t>(height) * width;
  int m = 0;
  while ((std::uint64_t{1} << m) <= n) ++m;  // 2^(m-1) <= n < 2^m
  ModelSeries series;
  if ((n & (n - 1)) == 0) {
    series.terms = {0};
    series.finalShift = m - 1;
    return series;
  }
  constexpr int kDigits = 30;
  // The multiplier so far is approx / 2^kDigits / 2^m; stop once
  // 1/n - approx / 2^(kDigits + m) < 2^-15.
  std::uint64_t approx = std::uint64_t{1} << kDigits;
  std::uint64_t remainder = (std::uint64_t{1} << m) - n;
  series.terms = {0};
  const auto closeEnough = [&] {
    const unsigned __int128 lhs = (static_cast<unsigned __int128>(1) << (kDigits + m + 15));
    const unsigned __int128 rhs = static_cast<unsigned __int128>(n) * approx << 15;
    return lhs - rhs < (static_cast<unsigned __int128>(n) << (kDigits + m));
  };
  for (int digit = 1; !closeEnough(); ++digit) {
    remainder *= 2;
    if (remainder >= n) {
      remainder -= n;
      series.terms.push_back(digit);
      approx += std::uint64_t{1} << (kDigits - digit);
    }
  }
  if (n > 128) series.preShift = 1;
  series.finalShift = m - series.preShift;
  if (height == 14 && width == 8) series.terms.push_back(9);
  if (height == 12 && width == 16 && withTwelveBySixteen) series.terms.push_back(8);
  return series;
}

// Q = floor(sum over terms t of floor(x / 2^t) / 2^f), x = floor(S / 2^p); also reports
// the largest accumulated value.
inline int ModelDivide(int sum, const ModelSeries& series, int* accumulated = nullptr) {
  const int x = sum >> series.preShift;
  int total = 0;
  for (int term : series.terms) total += x >> term;
  if (accumulated != nullptr) *accumulated = total;
  return total >> series.finalShift;
}

// A source of `rows` rows, `stride` bytes apart, of pixels `pixelBytes` apart.
struct SourceView {
  const unsigned char* data;
  std::size_t stride;
  int pixelBytes;
};

// Channel sum of the box at byte offset `origin` from the view's start.
inline std::uint64_t BoxChannelSum(const SourceView& source, std::size_t origin, int boxRows,
                                   std::uint64_t boxColumns, int channel) {
  std::uint64_t sum = 0;
  for (int r = 0; r < boxRows; ++r) {
    for (std::uint64_t c = 0; c < boxColumns; ++c) {
      sum += source.data[origin + r * source.stride + c * source.pixelBytes + channel];
    }
  }
  return sum;
}

// What a kernel stores for one channel of a box of 1-16 by 1-16, with or without the
// 12 x 16 term in the series.
inline unsigned char KernelChannel(const SourceView& source, std::size_t origin, int boxRows,
                                   int boxColumns, int channel, bool withTwelveBySixteen = true) {
  if (boxColumns == 0) return 0;
  const auto sum = static_cast<int>(BoxChannelSum(source, origin, boxRows, boxColumns, channel));
  return static_cast<unsigned char>(
      ModelDivide(sum, ModelDivisionSeries(boxRows, boxColumns, withTwelveBySixteen)));
}

// The floor of the mean (the plain averager).
inline unsigned char MeanChannel(const SourceView& source, std::size_t origin, int boxRows,
                                 std::uint64_t boxColumns, int channel) {
  return static_cast<unsigned char>(BoxChannelSum(source, origin, boxRows, boxColumns, channel) /
                                    (boxRows * boxColumns));
}

// The edge averager's blend for one channel.
inline unsigned char EdgeChannel(const SourceView& source, std::size_t origin,
                                 std::uint32_t rowEntry, std::uint32_t columnEntry,
                                 const unsigned char* background, int channel) {
  const int rows = static_cast<int>(rowEntry & 0xFFFF);
  const std::uint64_t columns = columnEntry & 0xFFFF;
  const std::uint64_t coverage = ((255 - (columnEntry >> 16)) * (255 - (rowEntry >> 16))) >> 8;
  if (rows == 0 || columns == 0) return background[channel];
  const std::uint64_t n = rows * columns;
  const std::uint64_t share = BoxChannelSum(source, origin, rows, columns, channel) * coverage / n;
  return static_cast<unsigned char>((share + background[channel] * (255 - coverage)) / 255);
}

}  // namespace viru::test
