#include "treemap/run_deflate.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr size_t kBlockBytes = size_t{1} << 17;  // input bytes per block (its own code)
constexpr size_t kMinRun = 12;                   // shorter runs stay literals
constexpr size_t kMaxRun = 258;                  // deflate's longest copy
constexpr int kMaxCodeBits = 15;
constexpr int kMaxLengthCodeBits = 7;  // the code that codes the code lengths
constexpr int kLiteralCodes = 286;     // literals, end of block, copy lengths
constexpr int kEndOfBlock = 256;
constexpr int kLengthCodeCodes = 19;

// The code and extra bits of every copy length 3..258.
struct TLengthCode {
  uint16_t Symbol;
  uint8_t ExtraBits;
  uint16_t Extra;
};
constexpr std::array<TLengthCode, kMaxRun + 1> MakeLengthCodes() {
  constexpr int base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                            31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  constexpr uint8_t extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  std::array<TLengthCode, kMaxRun + 1> codes{};
  for (int code = 0; code < 29; ++code) {
    const int end = code == 28 ? 259 : base[code + 1];
    for (int length = base[code]; length < end; ++length)
      codes[static_cast<size_t>(length)] = {static_cast<uint16_t>(257 + code), extra[code],
                                            static_cast<uint16_t>(length - base[code])};
  }
  return codes;
}
constexpr std::array<TLengthCode, kMaxRun + 1> kLengthCodes = MakeLengthCodes();

// Bits go out least significant first, as deflate wants them; whole bytes are written
// into room reserved beforehand.
class TBitWriter {
 public:
  explicit TBitWriter(uint8_t* out) : FOut(out) {}
  void Put(uint32_t value, int count) {
    FBits |= static_cast<uint64_t>(value) << FCount;
    FCount += count;
    if (FCount >= 32) {
      for (int i = 0; i < 4; ++i) *FOut++ = static_cast<uint8_t>(FBits >> (8 * i));
      FBits >>= 32;
      FCount -= 32;
    }
  }
  // Pads with zero bits to the next byte boundary and writes what is left.
  void Align() {
    while (FCount > 0) {
      *FOut++ = static_cast<uint8_t>(FBits);
      FBits >>= 8;
      FCount -= 8;
    }
    FBits = 0;
    FCount = 0;
  }
  void Byte(uint8_t b) { *FOut++ = b; }  // only when aligned
  uint8_t* End() const { return FOut; }

  // Put(bits[t], counts[t]) for every token t, with the state in registers (the output
  // bytes could otherwise alias it, and the compiler would reload it for every token).
  template <typename TToken>
  void PutAll(const TToken* t, const TToken* end, const uint32_t* bits, const uint8_t* counts) {
    uint64_t acc = FBits;
    int count = FCount;
    uint8_t* out = FOut;
    for (; t < end; ++t) {
      acc |= static_cast<uint64_t>(bits[*t]) << count;
      count += counts[*t];
      if (count >= 32) {
        for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(acc >> (8 * i));
        out += 4;
        acc >>= 32;
        count -= 32;
      }
    }
    FBits = acc;
    FCount = count;
    FOut = out;
  }

 private:
  uint8_t* FOut;
  uint64_t FBits = 0;
  int FCount = 0;
};

// Huffman code lengths for `freq` (0 = symbol unused), none longer than `maxBits`:
// when the tree would be deeper, the frequencies are halved (keeping every used symbol
// at least 1) and the tree is built again, which flattens it.
template <size_t N>
void CodeLengths(std::array<uint32_t, N> freq, int maxBits, std::array<uint8_t, N>& lengths) {
  lengths.fill(0);
  struct TLeaf {
    uint32_t Weight;
    uint16_t Symbol;
  };
  std::array<TLeaf, N> leaves;
  for (;;) {
    size_t m = 0;
    for (size_t s = 0; s < N; ++s)
      if (freq[s]) leaves[m++] = {freq[s], static_cast<uint16_t>(s)};
    if (m == 0) return;
    if (m == 1) {
      lengths[leaves[0].Symbol] = 1;
      return;
    }
    std::sort(leaves.begin(), leaves.begin() + static_cast<ptrdiff_t>(m),
              [](const TLeaf& a, const TLeaf& b) { return a.Weight < b.Weight; });
    // Two queues: the sorted leaves, and the inner nodes, made in rising weight.
    std::array<uint64_t, 2 * N> weight;
    std::array<uint16_t, 2 * N> parent;
    for (size_t i = 0; i < m; ++i) weight[i] = leaves[i].Weight;
    size_t leaf = 0, inner = m, next = m;
    auto smallest = [&]() {
      if (leaf < m && (inner == next || weight[leaf] <= weight[inner])) return leaf++;
      return inner++;
    };
    for (; next < 2 * m - 1; ++next) {
      const size_t a = smallest(), b = smallest();
      weight[next] = weight[a] + weight[b];
      parent[a] = parent[b] = static_cast<uint16_t>(next);
    }
    std::array<uint16_t, 2 * N> depth;
    depth[2 * m - 2] = 0;
    int deepest = 0;
    for (size_t n = 2 * m - 2; n-- > 0;) {
      depth[n] = static_cast<uint8_t>(depth[parent[n]] + 1);
      deepest = std::max<int>(deepest, depth[n]);
    }
    if (deepest <= maxBits) {
      for (size_t i = 0; i < m; ++i) lengths[leaves[i].Symbol] = static_cast<uint8_t>(depth[i]);
      return;
    }
    for (uint32_t& f : freq)
      if (f) f = std::max<uint32_t>(1, f / 2);
  }
}

// The canonical codes of `lengths`, bit-reversed for the least-significant-first writer.
template <size_t N>
std::array<uint16_t, N> CanonicalCodes(const std::array<uint8_t, N>& lengths) {
  std::array<uint16_t, kMaxCodeBits + 2> count{}, next{};
  for (uint8_t l : lengths)
    if (l) ++count[l];
  uint16_t code = 0;
  for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
    code = static_cast<uint16_t>((code + count[bits - 1]) << 1);
    next[bits] = code;
  }
  std::array<uint16_t, N> codes{};
  for (size_t s = 0; s < N; ++s) {
    const int l = lengths[s];
    if (!l) continue;
    uint32_t c = next[l]++, reversed = 0;
    for (int i = 0; i < l; ++i, c >>= 1) reversed = (reversed << 1) | (c & 1);
    codes[s] = static_cast<uint16_t>(reversed);
  }
  return codes;
}

// A deflate Huffman code needs two used symbols at least (a code of one symbol is
// incomplete, which decoders refuse for some of the codes).
template <size_t N>
void AtLeastTwoSymbols(std::array<uint32_t, N>& freq) {
  size_t used = 0;
  for (uint32_t f : freq) used += f != 0;
  for (size_t s = 0; used < 2 && s < N; ++s)
    if (!freq[s]) {
      freq[s] = 1;
      ++used;
    }
}

// Input bytes as the block will code them: a literal (< 256) or 256 + a run's length.
using TToken = uint16_t;

class TBlockCoder {
 public:
  explicit TBlockCoder(TBitWriter& out) : FOut(out), FTokens(kBlockBytes) {}

  // Codes data[begin, end), which may copy from data[begin - 1] but no further back.
  void Block(const uint8_t* data, size_t begin, size_t end, bool final) {
    const size_t count = Tokens(data, begin, end);
    BuildCodes();
    Header(final);
    // Every token's bits in one table: a literal's code, or a copy's length code with
    // its extra bits followed by the one-bit code of distance 1 (a zero bit).
    std::array<uint32_t, 256 + kMaxRun + 1> bits{};
    std::array<uint8_t, 256 + kMaxRun + 1> counts{};
    for (int b = 0; b < 256; ++b) {
      bits[static_cast<size_t>(b)] = FLitCodes[static_cast<size_t>(b)];
      counts[static_cast<size_t>(b)] = FLitLengths[static_cast<size_t>(b)];
    }
    for (size_t run = kMinRun; run <= kMaxRun; ++run) {
      const TLengthCode& lc = kLengthCodes[run];
      if (!FLitLengths[lc.Symbol]) continue;
      bits[256 + run] = FLitCodes[lc.Symbol] | static_cast<uint32_t>(lc.Extra) << FLitLengths[lc.Symbol];
      counts[256 + run] = static_cast<uint8_t>(FLitLengths[lc.Symbol] + lc.ExtraBits + 1);
    }
    FOut.PutAll(FTokens.data(), FTokens.data() + count, bits.data(), counts.data());
    FOut.Put(FLitCodes[kEndOfBlock], FLitLengths[kEndOfBlock]);
  }

 private:
  // Fills FTokens and FFreq for data[begin, end); returns the token count. Runs are
  // looked for eight bytes at a time: a window of eight equal bytes starts one, which
  // is then followed to its end (a run shorter than 15 may stay literals).
  size_t Tokens(const uint8_t* data, size_t begin, size_t end) {
    // Four tables, so that counting one byte value over and over does not wait on itself.
    std::array<std::array<uint32_t, 256>, 4> literals{};
    FFreq.fill(0);
    FFreq[kEndOfBlock] = 1;
    TToken* t = FTokens.data();
    size_t i = begin;
    while (i + 8 <= end) {
      uint64_t window;
      std::memcpy(&window, data + i, 8);
      const uint8_t b = data[i];
      if (window != b * 0x0101010101010101ull) {
        for (int k = 0; k < 8; ++k) {
          ++literals[static_cast<size_t>(k) & 3][data[i + static_cast<size_t>(k)]];
          t[k] = data[i + static_cast<size_t>(k)];
        }
        t += 8;
        i += 8;
        continue;
      }
      // A copy repeats the byte before it: a run not preceded by its byte starts with
      // a literal.
      if (i == 0 || data[i - 1] != b) {
        ++literals[0][b];
        *t++ = b;
        ++i;
      }
      size_t j = i;
      while (j < end && data[j] == b) ++j;
      for (size_t left = j - i; left >= kMinRun; left = j - i) {
        const size_t run = std::min(left, kMaxRun);
        ++FFreq[kLengthCodes[run].Symbol];
        *t++ = static_cast<TToken>(256 + run);
        i += run;
      }
      for (; i < j; ++i) {
        ++literals[0][b];
        *t++ = b;
      }
    }
    for (; i < end; ++i) {
      ++literals[0][data[i]];
      *t++ = data[i];
    }
    for (size_t v = 0; v < 256; ++v) FFreq[v] = literals[0][v] + literals[1][v] + literals[2][v] + literals[3][v];
    return static_cast<size_t>(t - FTokens.data());
  }

  void BuildCodes() {
    AtLeastTwoSymbols(FFreq);
    CodeLengths(FFreq, kMaxCodeBits, FLitLengths);
    FLitCodes = CanonicalCodes(FLitLengths);
  }

  // The dynamic block's header: its code lengths, themselves run-length coded and
  // Huffman coded.
  void Header(bool final) {
    size_t literalCount = kLiteralCodes;
    while (literalCount > 257 && FLitLengths[literalCount - 1] == 0) --literalCount;
    // Two distance codes of one bit each: only the first (distance 1) is used, the
    // second keeps the code complete.
    std::vector<uint8_t> lengths(FLitLengths.begin(), FLitLengths.begin() + static_cast<ptrdiff_t>(literalCount));
    lengths.push_back(1);
    lengths.push_back(1);
    struct TItem {
      uint8_t Symbol, ExtraBits, Extra;
    };
    std::vector<TItem> items;
    std::array<uint32_t, kLengthCodeCodes> freq{};
    auto emit = [&](uint8_t symbol, uint8_t extraBits = 0, uint8_t extra = 0) {
      items.push_back({symbol, extraBits, extra});
      ++freq[symbol];
    };
    for (size_t i = 0; i < lengths.size();) {
      const uint8_t l = lengths[i];
      size_t run = 1;
      while (i + run < lengths.size() && lengths[i + run] == l) ++run;
      i += run;
      if (l == 0) {
        for (; run >= 11; run -= std::min<size_t>(run, 138))
          emit(18, 7, static_cast<uint8_t>(std::min<size_t>(run, 138) - 11));
        if (run >= 3) {
          emit(17, 3, static_cast<uint8_t>(run - 3));
          run = 0;
        }
      } else {
        emit(l);
        --run;
        for (; run >= 3; run -= std::min<size_t>(run, 6))
          emit(16, 2, static_cast<uint8_t>(std::min<size_t>(run, 6) - 3));
      }
      for (; run > 0; --run) emit(l);
    }
    AtLeastTwoSymbols(freq);
    std::array<uint8_t, kLengthCodeCodes> codeLengths;
    CodeLengths(freq, kMaxLengthCodeBits, codeLengths);
    const std::array<uint16_t, kLengthCodeCodes> codes = CanonicalCodes(codeLengths);
    static constexpr uint8_t kOrder[kLengthCodeCodes] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                        11, 4,  12, 3, 13, 2, 14, 1, 15};
    size_t orderCount = kLengthCodeCodes;
    while (orderCount > 4 && codeLengths[kOrder[orderCount - 1]] == 0) --orderCount;

    FOut.Put(final ? 1 : 0, 1);
    FOut.Put(2, 2);  // dynamic Huffman codes
    FOut.Put(static_cast<uint32_t>(literalCount - 257), 5);
    FOut.Put(1, 5);  // two distance codes
    FOut.Put(static_cast<uint32_t>(orderCount - 4), 4);
    for (size_t k = 0; k < orderCount; ++k) FOut.Put(codeLengths[kOrder[k]], 3);
    for (const TItem& item : items) {
      FOut.Put(codes[item.Symbol], codeLengths[item.Symbol]);
      if (item.ExtraBits) FOut.Put(item.Extra, item.ExtraBits);
    }
  }

  TBitWriter& FOut;
  std::vector<TToken> FTokens;
  std::array<uint32_t, kLiteralCodes> FFreq{};
  std::array<uint8_t, kLiteralCodes> FLitLengths{};
  std::array<uint16_t, kLiteralCodes> FLitCodes{};
};

}  // namespace

void DeflateWithRuns(std::span<const uint8_t> data, bool last, std::vector<uint8_t>& out) {
  const size_t blocks = (data.size() + kBlockBytes - 1) / kBlockBytes;
  // At most 15 bits a byte, each block's header well under 400 bytes, the ending 5.
  const size_t room = data.size() * 2 + (blocks + 1) * 400 + 16;
  const size_t start = out.size();
  out.resize(start + room);
  TBitWriter bits(out.data() + start);
  TBlockCoder coder(bits);
  for (size_t begin = 0; begin < data.size(); begin += kBlockBytes) {
    const size_t end = std::min(data.size(), begin + kBlockBytes);
    coder.Block(data.data(), begin, end, last && end == data.size());
  }
  if (data.empty() && last) {
    // The final block, empty: fixed codes, only the end-of-block code (seven zeros).
    bits.Put(1, 1);
    bits.Put(1, 2);
    bits.Put(0, 7);
  } else if (!last) {
    // An empty stored block brings the stream to a byte boundary.
    bits.Put(0, 3);
    bits.Align();
    for (uint8_t b : {0x00, 0x00, 0xFF, 0xFF}) bits.Byte(b);
  }
  bits.Align();
  out.resize(static_cast<size_t>(bits.End() - out.data()));
}
