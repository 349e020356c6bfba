#include "platform/text_scan.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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
#endif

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

/// Copies runs of `text` from `copy` on as copy_with_crs says, one search for the next LF
/// and one copy a run, as far as the room holds a run and a line end.
void copy_runs_with_crs(std::string_view text, char* out, std::size_t room, bool pairs_kept,
                        CrCopy& copy) {
  while (copy.taken < text.size() && room - copy.made >= 2) {
    const char* from = text.data() + copy.taken;
    // Room for the run and the CR of its line end.
    const std::size_t take = std::min(text.size() - copy.taken, room - copy.made - 1);
    const void* lf = std::memchr(from, '\n', take);
    const std::size_t run = lf ? static_cast<const char*>(lf) - from : take;
    std::memcpy(out + copy.made, from, run);
    copy.made += run;
    copy.taken += run;
    if (run > 0) copy.after_cr = from[run - 1] == '\r';
    if (lf == nullptr) continue;
    if (!(pairs_kept && copy.after_cr)) out[copy.made++] = '\r';
    out[copy.made++] = '\n';
    copy.after_cr = false;
    ++copy.taken;
  }
}

#if defined(__SSE2__)
/// Copies `text` from `copy` on as copy_with_crs says, 16 bytes at a time, while the text
/// holds two chunks more and the room three: the chunk, and the stretch after each of its
/// LFs, are moved 16 bytes at once, reaching up to a chunk past the chunk's own text and
/// the CRs it gains.
void copy_chunks_with_crs(std::string_view text, char* out, std::size_t room, bool pairs_kept,
                          CrCopy& copy) {
  constexpr std::size_t kChunk = 16;
  if (text.size() - copy.taken < 2 * kChunk || room - copy.made < 3 * kChunk) return;
  const __m128i line_feed = _mm_set1_epi8('\n');
  const __m128i carriage_return = _mm_set1_epi8('\r');
  // Pointers of its own, not the fields of `copy`: a store of a byte may alias those.
  const char* from = text.data() + copy.taken;
  const char* const last_from = text.data() + text.size() - 2 * kChunk;
  char* to = out + copy.made;
  const char* const last_to = out + room - 3 * kChunk;
  const unsigned kept_mask = pairs_kept ? ~0U : 0U;
  unsigned cr_before_chunk = copy.after_cr ? 1 : 0;
  for (; from <= last_from && to <= last_to; from += kChunk) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    auto feeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, line_feed)));
    const auto crs =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, carriage_return)));
    feeds &= ~(((crs << 1) | cr_before_chunk) & kept_mask);
    cr_before_chunk = crs >> (kChunk - 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
    // The k-th LF of the chunk, at `at`, gets its CR at to + at + k - 1 and moves what
    // follows it one byte further on. The first without a branch, as most chunks hold one
    // or none: without one, the step writes past the chunk's text only, which the next
    // chunk overwrites.
    auto at = static_cast<std::size_t>(std::countr_zero(feeds | 1U << kChunk));
    to[at] = '\r';
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at + 1),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at)));
    std::size_t moved = feeds != 0 ? 1 : 0;  // the LFs of the chunk so far
    for (feeds &= feeds - 1; feeds != 0; feeds &= feeds - 1) {
      at = static_cast<std::size_t>(std::countr_zero(feeds));
      to[at + moved] = '\r';
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at + moved + 1),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at)));
      ++moved;
    }
    to += kChunk + moved;
  }
  copy.taken = static_cast<std::size_t>(from - text.data());
  copy.made = static_cast<std::size_t>(to - out);
  copy.after_cr = cr_before_chunk != 0;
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

/// True when a byte of the 64 from `at` may stop a run of lines kept as stored.
bool group_may_stop(const char* at) {
  const __m128i stops =
      _mm_or_si128(_mm_or_si128(stored_run_stops(at), stored_run_stops(at + 16)),
                   _mm_or_si128(stored_run_stops(at + 32), stored_run_stops(at + 48)));
  return _mm_movemask_epi8(stops) != 0;
}

/// The first stop of a run of lines kept as stored from `at`, 64 bytes at a time, or where
/// the bytes left to test begin, fewer than 64 that may stop it.
std::size_t stored_run_stop_by_vectors(std::string_view text, std::size_t at) {
  constexpr std::size_t kGroup = 64;
  for (; text.size() - at >= kGroup; at += kGroup) {
    if (!group_may_stop(text.data() + at)) continue;
    for (std::size_t byte = at; byte < at + kGroup; ++byte) {
      if (stops_stored_run(text, byte)) return byte;
    }
    // Only NULs that no LF precedes: the run goes on.
  }
  // The bytes left are tested in the group that ends with the text, whose other bytes
  // hold no stop.
  const bool last_clean = at < text.size() && text.size() > kGroup &&
                          !group_may_stop(text.data() + text.size() - kGroup);
  return last_clean ? text.size() : at;
}

/// The last LF of `text` before `end`, 16 bytes at a time from there, or npos once fewer
/// than 16 bytes are left before `end`, which then tells where they end.
std::size_t last_line_feed_by_vectors(std::string_view text, std::size_t& end) {
  constexpr std::size_t kChunk = 16;
  for (; end >= kChunk; end -= kChunk) {
    const __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + end - kChunk));
    const auto feeds =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
    if (feeds != 0) return end - kChunk + std::bit_width(feeds) - 1;
  }
  return std::string_view::npos;
}
#endif

#if defined(__SSE2__)
// The same passes 64 bytes at a time, where the processor has 64-byte vectors with byte
// compares (and the bit instructions that come with them); chosen when the program starts.
#define BRIVEL_WIDE __attribute__((target("avx512f,avx512bw,bmi,bmi2")))

BRIVEL_WIDE std::uint64_t wide_mask(__m512i bytes, char byte) {
  return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(byte));
}

/// As find_by_vectors, with an exact test of 64 bytes at a time.
template <bool kStars>
BRIVEL_WIDE RunStop find_by_wide_vectors(std::string_view text) {
  constexpr std::size_t kGroup = 64;
  RunStop found;
  std::size_t start = 1;
  std::uint64_t lone = 0;
  for (; text.size() - start >= kGroup; start += kGroup) {
    const __m512i bytes = _mm512_loadu_si512(text.data() + start);
    const __m512i before = _mm512_loadu_si512(text.data() + start - 1);
    std::uint64_t stops = wide_mask(bytes, '\0') & wide_mask(before, '\n');
    if (kStars) stops |= wide_mask(bytes, '*') & wide_mask(before, '*');
    lone |= wide_mask(bytes, '\n') & ~wide_mask(before, '\r');
    if (stops != 0) {
      found.at = start + _tzcnt_u64(stops);
      found.lone_line_feed = lone != 0;
      return found;
    }
  }
  const StretchFacts rest = test_stretch(text, start, text.size(), kStars);
  found.lone_line_feed = lone != 0 || rest.lone_line_feed;
  found.at = rest.stops ? stop_within(text, start, text.size(), kStars) : text.size();
  return found;
}

/// Copies the 64 bytes `bytes` at `from` to `to`, with a CR before each LF of `feeds`, and
/// returns where the copy ended. The k-th LF, at `at`, gets its CR at to + at + k - 1 and
/// moves what follows it one byte further on; the first two without a branch, as in the
/// copy of 16 bytes. Stores reach up to two groups past `to` and loads a group past `from`.
BRIVEL_WIDE char* copy_group(const char* from, __m512i bytes, std::uint64_t feeds, char* to) {
  constexpr std::size_t kGroup = 64;
  _mm512_storeu_si512(to, bytes);
  if (feeds == 0) return to + kGroup;
  std::size_t moved = 0;  // the LFs of the group so far
  for (int step = 0; step < 2; ++step) {
    const auto at = static_cast<std::size_t>(_tzcnt_u64(feeds));
    to[at + moved] = '\r';
    _mm512_storeu_si512(to + at + moved + 1, _mm512_loadu_si512(from + at));
    moved += feeds != 0 ? 1 : 0;
    feeds &= feeds - 1;
  }
  for (; feeds != 0; feeds &= feeds - 1) {
    const auto at = static_cast<std::size_t>(_tzcnt_u64(feeds));
    to[at + moved] = '\r';
    _mm512_storeu_si512(to + at + moved + 1, _mm512_loadu_si512(from + at));
    ++moved;
  }
  return to + kGroup + moved;
}

/// As copy_chunks_with_crs, 64 bytes at a time, the first two LFs of a group without a
/// branch; the text must hold two groups more and the room three.
BRIVEL_WIDE void copy_groups_with_crs(std::string_view text, char* out, std::size_t room,
                                      bool pairs_kept, CrCopy& copy) {
  constexpr std::size_t kGroup = 64;
  if (text.size() - copy.taken < 2 * kGroup || room - copy.made < 3 * kGroup) return;
  const char* from = text.data() + copy.taken;
  const char* const last_from = text.data() + text.size() - 2 * kGroup;
  char* to = out + copy.made;
  const char* const last_to = out + room - 3 * kGroup;
  const std::uint64_t kept_mask = pairs_kept ? ~std::uint64_t{0} : 0;
  std::uint64_t cr_before_group = copy.after_cr ? 1 : 0;
  for (; from <= last_from && to <= last_to; from += kGroup) {
    const __m512i bytes = _mm512_loadu_si512(from);
    std::uint64_t feeds = wide_mask(bytes, '\n');
    const std::uint64_t crs = wide_mask(bytes, '\r');
    feeds &= ~(((crs << 1) | cr_before_group) & kept_mask);
    cr_before_group = crs >> (kGroup - 1);
    to = copy_group(from, bytes, feeds, to);
  }
  copy.taken = static_cast<std::size_t>(from - text.data());
  copy.made = static_cast<std::size_t>(to - out);
  copy.after_cr = cr_before_group != 0;
}

/// As copy_lines_with_crs, the test for the stop and the copy 64 bytes at a time while
/// the text holds two groups more and the room three, as copy_groups_with_crs copies. The
/// copy ends at the group that holds a stop, which `stop` then tells, or where the vectors
/// cannot go on.
template <bool kStars>
BRIVEL_WIDE CrCopy copy_wide_lines_until_stop(std::string_view text, char* out, std::size_t room,
                                              std::size_t& stop) {
  constexpr std::size_t kGroup = 64;
  CrCopy copy;
  if (text.size() < 2 * kGroup || room < 3 * kGroup) return copy;
  const char* from = text.data();
  const char* const last_from = text.data() + text.size() - 2 * kGroup;
  char* to = out;
  const char* const last_to = out + room - 3 * kGroup;
  // The byte before the text counts as an LF, so that a NUL that begins it stops the copy.
  std::uint64_t lf_before_group = 1;
  std::uint64_t star_before_group = 0;
  std::uint64_t cr_before_group = 0;
  for (; from <= last_from && to <= last_to; from += kGroup) {
    const __m512i bytes = _mm512_loadu_si512(from);
    const std::uint64_t line_feeds = wide_mask(bytes, '\n');
    // A NUL is rare: only a group that holds one needs the test of the byte before it.
    const std::uint64_t nuls = wide_mask(bytes, '\0');
    std::uint64_t stops = 0;
    if (kStars) {
      const std::uint64_t stars = wide_mask(bytes, '*');
      stops = stars & (stars << 1 | star_before_group);
      star_before_group = stars >> (kGroup - 1);
    }
    if ((stops | nuls) != 0) {
      stops |= nuls & (line_feeds << 1 | lf_before_group);
      if (stops != 0) {
        stop = static_cast<std::size_t>(from - text.data()) + _tzcnt_u64(stops);
        break;
      }
    }
    lf_before_group = line_feeds >> (kGroup - 1);
    const std::uint64_t crs = wide_mask(bytes, '\r');
    std::uint64_t feeds = line_feeds & ~(crs << 1 | cr_before_group);
    cr_before_group = crs >> (kGroup - 1);
    to = copy_group(from, bytes, feeds, to);
  }
  copy.taken = static_cast<std::size_t>(from - text.data());
  copy.made = static_cast<std::size_t>(to - out);
  copy.after_cr = cr_before_group != 0;
  return copy;
}

/// The bytes of the 64 from `at` that stop a run of lines kept as stored, a bit each.
BRIVEL_WIDE std::uint64_t wide_stored_run_stops(const char* at) {
  const __m512i bytes = _mm512_loadu_si512(at);
  const __m512i before = _mm512_loadu_si512(at - 1);
  const std::uint64_t lone_lf = wide_mask(bytes, '\n') & ~wide_mask(before, '\r');
  const std::uint64_t nul_first = wide_mask(bytes, '\0') & wide_mask(before, '\n');
  return lone_lf | nul_first | wide_mask(bytes, host::kCtrlZ);
}

/// As stored_run_stop_by_vectors, with an exact test of 64 bytes at a time.
BRIVEL_WIDE std::size_t stored_run_stop_by_wide_vectors(std::string_view text, std::size_t at) {
  constexpr std::size_t kGroup = 64;
  for (; text.size() - at >= kGroup; at += kGroup) {
    const std::uint64_t stops = wide_stored_run_stops(text.data() + at);
    if (stops != 0) return at + _tzcnt_u64(stops);
  }
  if (at == text.size() || text.size() <= kGroup) return at;
  // The bytes left, in the group that ends with the text, whose other bytes hold no stop.
  const std::size_t last = text.size() - kGroup;
  const std::uint64_t stops = wide_stored_run_stops(text.data() + last);
  return stops == 0 ? text.size() : last + _tzcnt_u64(stops);
}

#undef BRIVEL_WIDE
#endif

/// The widest vectors of this processor that the passes use.
Vectors widest_vectors_here() {
#if defined(__SSE2__)
  __builtin_cpu_init();
  const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                    __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
  return wide ? Vectors::kWide : Vectors::kNarrow;
#else
  return Vectors::kNone;
#endif
}

const Vectors widest = widest_vectors_here();
Vectors in_use = widest;

}  // namespace

Vectors use_vectors(Vectors vectors) {
  in_use = std::min(vectors, widest);
  return in_use;
}

CrCopy copy_with_crs(std::string_view text, char* out, std::size_t room, bool pairs_kept,
                     bool after_cr) {
  CrCopy copy;
  copy.after_cr = after_cr;
#if defined(__SSE2__)
  if (in_use == Vectors::kWide) copy_groups_with_crs(text, out, room, pairs_kept, copy);
  if (in_use >= Vectors::kNarrow) copy_chunks_with_crs(text, out, room, pairs_kept, copy);
#endif
  copy_runs_with_crs(text, out, room, pairs_kept, copy);
  return copy;
}

namespace {

/// Where the first stop of `text` from `start` to `end` stands (a NUL at the start of the
/// text included), or `end`.
std::size_t stop_between(std::string_view text, std::size_t start, std::size_t end, bool stars) {
  if (start == end) return end;
  if (start == 0) return text[0] == '\0' ? 0 : find_run_stop(text.substr(0, end), stars).at;
  return start - 1 + find_run_stop(text.substr(start - 1, end - start + 1), stars).at;
}

/// Makes of `copy`, a copy of the start of `text`, a copy of its whole lines: what follows
/// its last LF is left for the next copy. A stretch without an LF has no CR put in, so it
/// takes as many bytes as it made.
LinesCopy whole_lines_of(std::string_view text, const CrCopy& copy, bool stopped) {
  const std::size_t last_lf = find_last_line_feed(text.substr(0, copy.taken));
  const std::size_t whole = last_lf == std::string_view::npos ? 0 : last_lf + 1;
  return {whole, copy.made - (copy.taken - whole), stopped};
}

}  // namespace

LinesCopy copy_lines_with_crs(std::string_view text, char* out, std::size_t room, bool stars) {
  CrCopy copy;
  std::size_t stop = text.size();
#if defined(__SSE2__)
  if (in_use == Vectors::kWide) {
    copy = stars ? copy_wide_lines_until_stop<true>(text, out, room, stop)
                 : copy_wide_lines_until_stop<false>(text, out, room, stop);
  }
#endif
  // The rest from where the vectors ended, or all of it, no more than the room can take:
  // first the stop, then the copy.
  const std::size_t window_end = std::min(text.size(), copy.taken + (room - copy.made));
  if (stop == text.size()) stop = stop_between(text, copy.taken, window_end, stars);
  const CrCopy rest = copy_with_crs(text.substr(copy.taken, stop - copy.taken), out + copy.made,
                                    room - copy.made, true, copy.after_cr);
  copy.taken += rest.taken;
  copy.made += rest.made;
  const bool at_stop = stop < window_end || window_end == text.size();
  return whole_lines_of(text, copy, at_stop && copy.taken == stop);
}

RunStop find_run_stop(std::string_view text, bool stars) {
  if (text.size() < 2) return {text.size(), false};
#if defined(__SSE2__)
  if (in_use == Vectors::kWide) {
    return stars ? find_by_wide_vectors<true>(text) : find_by_wide_vectors<false>(text);
  }
  if (in_use == Vectors::kNarrow) {
    return stars ? find_by_vectors<true>(text) : find_by_vectors<false>(text);
  }
#endif
  return find_by_stretches(text, stars);
}

std::size_t find_last_line_feed(std::string_view text) {
  std::size_t end = text.size();
#if defined(__SSE2__)
  if (in_use >= Vectors::kNarrow) {
    if (const std::size_t found = last_line_feed_by_vectors(text, end);
        found != std::string_view::npos) {
      return found;
    }
  }
#endif
  while (end > 0) {
    if (text[--end] == '\n') return end;
  }
  return std::string_view::npos;
}

std::size_t find_stored_run_stop(std::string_view text) {
  std::size_t at = 0;
#if defined(__SSE2__)
  // The vectors test each byte with the one before it, from the second on.
  const bool first_goes_on = !text.empty() && !stops_stored_run(text, 0);
  if (first_goes_on && in_use == Vectors::kWide) at = stored_run_stop_by_wide_vectors(text, 1);
  if (first_goes_on && in_use == Vectors::kNarrow) at = stored_run_stop_by_vectors(text, 1);
#endif
  while (at < text.size() && !stops_stored_run(text, at)) ++at;
  return at;
}

}  // namespace brivel
