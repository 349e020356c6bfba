#include "platform/text_scan.h"

#include <algorithm>
#include <cstddef>

#include "platform/host.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace brivel {
namespace {

/// What the test of a stretch of text found.
struct StretchFacts {
  bool stops = false;
  bool lone_line_feed = false;
};

/// Tests the bytes of `text` from `start` (at least 1) to `end` for a stop and a lone LF,
/// each byte with the one before it. The loop has no branch a byte, which the compiler
/// turns into tests of many bytes at once where it can.
StretchFacts test_stretch(std::string_view text, std::size_t start, std::size_t end, bool stars) {
  // Byte-wide flags in one byte (a stop, a lone LF) keep the test as wide as the bytes it
  // tests; bitwise operations only, as a && would be a branch.
  constexpr unsigned char kStop = 1;
  constexpr unsigned char kLone = 2;
  const auto star_stops = static_cast<unsigned char>(stars);
  unsigned char found = 0;
  for (std::size_t at = start; at < end; ++at) {
    const unsigned char nul = text[at] == '\0';
    const unsigned char lf_before = text[at - 1] == '\n';
    const unsigned char star = text[at] == '*';
    const unsigned char star_before = text[at - 1] == '*';
    const unsigned char lf = text[at] == '\n';
    const unsigned char cr_before = text[at - 1] == '\r';
    const unsigned char stop = (nul & lf_before) | (star_stops & star & star_before);
    found |= stop | static_cast<unsigned char>((lf & (cr_before ^ 1)) * kLone);
  }
  return {(found & kStop) != 0, (found & kLone) != 0};
}

/// The first stop from `start` to `end`, whose stretch holds one: pieces of 64 bytes,
/// and in the piece that holds it byte by byte.
std::size_t stop_within(std::string_view text, std::size_t start, std::size_t end, bool stars) {
  constexpr std::size_t kPiece = 64;
  for (std::size_t piece = start; piece < end; piece += kPiece) {
    const std::size_t piece_end = std::min(end, piece + kPiece);
    if (!test_stretch(text, piece, piece_end, stars).stops) continue;
    for (std::size_t at = piece; at < piece_end; ++at) {
      if (test_stretch(text, at, at + 1, stars).stops) return at;
    }
  }
  return end;
}

#if defined(__SSE2__)
/// What 64 bytes from `at` hold: the bytes that may stop a run (a NUL, and the second of
/// two asterisks where `kStars`), and, where `kLone`, the LFs that no CR precedes.
struct GroupFacts {
  __m128i stops;
  __m128i lone_line_feeds;
};

template <bool kStars, bool kLone>
GroupFacts test_group(const char* at) {
  const __m128i star = _mm_set1_epi8('*');
  GroupFacts facts{_mm_setzero_si128(), _mm_setzero_si128()};
  for (std::ptrdiff_t part = 0; part < 4; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
    // A NUL is rare: any NUL sends the group to the exact test.
    facts.stops = _mm_or_si128(facts.stops, _mm_cmpeq_epi8(bytes, _mm_setzero_si128()));
    if (!kStars && !kLone) continue;
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part - 1));
    if (kStars) {
      const __m128i stars =
          _mm_and_si128(_mm_cmpeq_epi8(bytes, star), _mm_cmpeq_epi8(before, star));
      facts.stops = _mm_or_si128(facts.stops, stars);
    }
    if (kLone) {
      const __m128i lone = _mm_andnot_si128(_mm_cmpeq_epi8(before, _mm_set1_epi8('\r')),
                                            _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
      facts.lone_line_feeds = _mm_or_si128(facts.lone_line_feeds, lone);
    }
  }
  return facts;
}

/// Tests 64 bytes at a time, and no more for lone LFs once one is seen; the group that
/// may hold a stop, and the rest of the text, the portable way.
template <bool kStars>
RunStop find_by_vectors(std::string_view text) {
  constexpr std::size_t kGroup = 64;
  RunStop found;
  std::size_t start = 1;
  for (; text.size() - start >= kGroup; start += kGroup) {
    GroupFacts facts;
    if (found.lone_line_feed) {
      facts = test_group<kStars, false>(text.data() + start);
    } else {
      facts = test_group<kStars, true>(text.data() + start);
      found.lone_line_feed = _mm_movemask_epi8(facts.lone_line_feeds) != 0;
    }
    if (_mm_movemask_epi8(facts.stops) == 0) continue;
    const std::size_t stop = stop_within(text, start, start + kGroup, kStars);
    if (stop < start + kGroup) {
      found.at = stop;
      return found;
    }
  }
  const StretchFacts rest = test_stretch(text, start, text.size(), kStars);
  found.lone_line_feed = found.lone_line_feed || rest.lone_line_feed;
  found.at = rest.stops ? stop_within(text, start, text.size(), kStars) : text.size();
  return found;
}
#else
/// Tests whole stretches of 1 KiB at once, and the stretch that holds a stop closer.
RunStop find_by_stretches(std::string_view text, bool stars) {
  constexpr std::size_t kStretch = 1024;
  RunStop found;
  for (std::size_t start = 1; start < text.size(); start += kStretch) {
    const std::size_t end = std::min(text.size(), start + kStretch);
    const StretchFacts stretch = test_stretch(text, start, end, stars);
    found.lone_line_feed = found.lone_line_feed || stretch.lone_line_feed;
    if (!stretch.stops) continue;
    found.at = stop_within(text, start, end, stars);
    return found;
  }
  found.at = text.size();
  return found;
}
#endif

/// True when the byte at `at` stops a run of lines kept as stored. The first byte has no
/// byte before it: the text begins where a line begins, as after an LF.
bool stops_stored_run(std::string_view text, std::size_t at) {
  const char before = at == 0 ? '\n' : text[at - 1];
  switch (text[at]) {
    case '\0':
      return before == '\n';
    case '\n':
      return before != '\r';
    case host::kCtrlZ:
      return true;
    default:
      return false;
  }
}

#if defined(__SSE2__)
/// The bytes of 16 from `at` that may stop a run of lines kept as stored, one a lane: every
/// NUL and Ctrl-Z (both are rare, and the exact test tells whether an LF precedes a NUL)
/// and every LF that no CR precedes.
__m128i stored_run_stops(const char* at) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 1));
  const __m128i lone_lf = _mm_andnot_si128(_mm_cmpeq_epi8(before, _mm_set1_epi8('\r')),
                                           _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
  // A byte is a NUL or a Ctrl-Z when it or its exclusive or with a Ctrl-Z is 0.
  const __m128i nul_or_ctrl_z =
      _mm_min_epu8(bytes, _mm_xor_si128(bytes, _mm_set1_epi8(host::kCtrlZ)));
  return _mm_or_si128(lone_lf, _mm_cmpeq_epi8(nul_or_ctrl_z, _mm_setzero_si128()));
}

/// As stored_run_stops, 32 bytes at once, on a processor with AVX2.
__attribute__((target("avx2"))) __m256i stored_run_stops_avx2(const char* at) {
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1));
  const __m256i lone_lf = _mm256_andnot_si256(_mm256_cmpeq_epi8(before, _mm256_set1_epi8('\r')),
                                              _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n')));
  const __m256i nul_or_ctrl_z =
      _mm256_min_epu8(bytes, _mm256_xor_si256(bytes, _mm256_set1_epi8(host::kCtrlZ)));
  return _mm256_or_si256(lone_lf, _mm256_cmpeq_epi8(nul_or_ctrl_z, _mm256_setzero_si256()));
}

/// The bytes that a stored run is tested in at once, and the test of them for a byte that
/// may stop the run: 64 by SSE2, which every x86-64 processor has, ...
struct Sse2Group {
  static bool may_stop(const char* at) {
    const __m128i stops =
        _mm_or_si128(_mm_or_si128(stored_run_stops(at), stored_run_stops(at + 16)),
                     _mm_or_si128(stored_run_stops(at + 32), stored_run_stops(at + 48)));
    return _mm_movemask_epi8(stops) != 0;
  }
};

/// ... or by AVX2, twice as wide.
struct Avx2Group {
  __attribute__((target("avx2"))) static bool may_stop(const char* at) {
    const __m256i stops =
        _mm256_or_si256(stored_run_stops_avx2(at), stored_run_stops_avx2(at + 32));
    return _mm256_testz_si256(stops, stops) == 0;
  }
};

/// The first stop of a run of lines kept as stored from `at`, a group of 64 bytes at a
/// time, or where the bytes left to test begin, fewer than 64 that may stop it. Always
/// inlined, so that the test of a group is compiled for the processor of its caller.
template <class Group>
__attribute__((always_inline)) inline std::size_t stored_run_stop_by_groups(std::string_view text,
                                                                            std::size_t at) {
  constexpr std::size_t kGroup = 64;
  for (; text.size() - at >= kGroup; at += kGroup) {
    if (!Group::may_stop(text.data() + at)) continue;
    for (std::size_t byte = at; byte < at + kGroup; ++byte) {
      if (stops_stored_run(text, byte)) return byte;
    }
    // Only NULs that no LF precedes: the run goes on.
  }
  // The bytes left are tested in the group that ends with the text, whose other bytes
  // hold no stop.
  const bool last_clean = at < text.size() && text.size() > kGroup &&
                          !Group::may_stop(text.data() + text.size() - kGroup);
  return last_clean ? text.size() : at;
}

__attribute__((target("avx2"))) std::size_t stored_run_stop_by_avx2(std::string_view text,
                                                                    std::size_t at) {
  return stored_run_stop_by_groups<Avx2Group>(text, at);
}

/// As stored_run_stop_by_groups, by the widest vectors that the processor has.
std::size_t stored_run_stop_by_vectors(std::string_view text, std::size_t at) {
  if (__builtin_cpu_supports("avx2")) return stored_run_stop_by_avx2(text, at);
  return stored_run_stop_by_groups<Sse2Group>(text, at);
}
#endif

}  // namespace

std::size_t find_stored_run_stop(std::string_view text) {
  std::size_t at = 0;
#if defined(__SSE2__)
  // The vectors test each byte with the one before it, from the second on.
  if (!text.empty() && !stops_stored_run(text, 0)) at = stored_run_stop_by_vectors(text, 1);
#endif
  while (at < text.size() && !stops_stored_run(text, at)) ++at;
  return at;
}

RunStop find_run_stop(std::string_view text, bool stars) {
  if (text.size() < 2) return {text.size(), false};
#if defined(__SSE2__)
  return stars ? find_by_vectors<true>(text) : find_by_vectors<false>(text);
#else
  return find_by_stretches(text, stars);
#endif
}

}  // namespace brivel
