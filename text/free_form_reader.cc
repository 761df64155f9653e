#include "text/free_form_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/number_syntax.h"
#include "text/plain_decimal.h"
#include "core/run_failure.h"

namespace model {
namespace {

// Within a plain value that has begun, only these end it or change its
// meaning; every other byte belongs to the value.
constexpr auto kSpecial = [] {
  std::array<bool, 256> special{};
  for (unsigned char c : {' ', '\t', ',', '/', '*', '\r', '\n'}) special[c] = true;
  return special;
}();

// What a plain value may not begin with: a byte that ends or opens a value,
// or one that separates it from the previous one.
constexpr auto kNoPlainStart = [] {
  std::array<bool, 256> no_start = kSpecial;
  for (unsigned char c : {'\'', '"', '('}) no_start[c] = true;
  return no_start;
}();

// How the scan of plain reals sees a byte: one look at the byte after a
// value's digits tells whether the value ends there and how.
enum class RealByte : unsigned char {
  kSeparator,       // blank, TAB or comma: the value ends, the record goes on
  kDigit,
  kPoint,
  kLineFeed,        // the value ends, and its record
  kCarriageReturn,  // the same when the line feed comes next
  kOther,           // the value is no plain decimal: the general reading takes it
};
constexpr auto kRealByte = [] {
  std::array<RealByte, 256> kind{};
  kind.fill(RealByte::kOther);
  for (unsigned char c : {' ', '\t', ','}) kind[c] = RealByte::kSeparator;
  for (unsigned char c = '0'; c <= '9'; ++c) kind[c] = RealByte::kDigit;
  kind['.'] = RealByte::kPoint;
  kind['\n'] = RealByte::kLineFeed;
  kind['\r'] = RealByte::kCarriageReturn;
  return kind;
}();

// The value of each digit, as the float that stores it.
constexpr float kDigitValue[10] = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f};

// What a run of plain values taken from the input buffer leaves.
struct PlainRun {
  const unsigned char* next;  // the byte after the last value's separator
  int taken;                  // values taken and stored
};

// Takes up to `wanted` plain decimals (text/plain_decimal.h) from `next`
// on, each after optional blanks and followed by a blank, TAB, comma, line
// feed or CR LF, into target[0], target[stride], ...; stops after a record's
// end, at the buffer's end and before anything else, which is then left
// whole to the general reading. Without kCheckEnd a line feed stands before
// `end`, and every scan stops at it.
//
// The conversion is the one ConvertReal makes of such a text: the digits,
// at most 15 of them, are an integer below 2^53 and so an exact double, as
// is each power of ten up to 10^15; their quotient, one correctly rounded
// division, is then the nearest double to the decimal value, and the
// nearest float to that double is stored. A whole number needs no
// division: its double is exact, and the float is the nearest one to it.
//
// Without keep_later_places, the places after the values taken may be
// written as well.
template <bool kCheckEnd>
PlainRun TakePlainValues(const unsigned char* next, const unsigned char* end, float* target,
                         std::ptrdiff_t stride, int wanted, bool keep_later_places) {
  const auto more = [end](const unsigned char* at) { return !kCheckEnd || at < end; };
  const auto kind_at = [&more](const unsigned char* at) {
    return more(at) ? kRealByte[*at] : RealByte::kOther;
  };
  const auto digit_at = [](const unsigned char* at) { return static_cast<unsigned>(*at - '0'); };
  const unsigned char* at = next;
  int left = wanted;
  while (more(at)) {
    // The most common value of all: one digit and a blank or a TAB after
    // it, taken in a loop of its own. The two bytes read as one 16-bit
    // number lie 0 to 9 above the number of "0" and the separator exactly
    // when they are such a pair. Without kCheckEnd the second byte is
    // always there to look at: a digit stands before the line feed ahead,
    // and the line feed, which may end the buffer, has the buffer's slack
    // after it.
#if defined(__SSE2__)
    // Stored side by side, runs of such pairs are looked at and converted
    // eight at a time. Sixteen bytes from `at` are always there to look at:
    // without kCheckEnd `at` stands at the line feed ahead or before it, and
    // the buffer's slack follows its end; the pairs taken all stand before
    // the line feed.
    if (!kCheckEnd && stride == 1) {
      while (left > 0) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i digits =
            _mm_sub_epi16(_mm_and_si128(bytes, _mm_set1_epi16(0xFF)), _mm_set1_epi16('0'));
        // A pair lies 0 to 9 above "0" and its separator taken as one 16-bit
        // number: no more than 9 is left after a saturating subtraction of 9.
        const __m128i nine = _mm_set1_epi16(9);
        const __m128i after_tab = _mm_sub_epi16(bytes, _mm_set1_epi16('\t' << 8 | '0'));
        const __m128i after_blank = _mm_sub_epi16(bytes, _mm_set1_epi16(' ' << 8 | '0'));
        const __m128i is_pair =
            _mm_or_si128(_mm_cmpeq_epi16(_mm_subs_epu16(after_tab, nine), _mm_setzero_si128()),
                         _mm_cmpeq_epi16(_mm_subs_epu16(after_blank, nine), _mm_setzero_si128()));
        const unsigned pairs = static_cast<unsigned>(_mm_movemask_epi8(is_pair));
        // The pairs before the first that is not one: two mask bits each.
        int count = pairs == 0xFFFFu ? 8 : __builtin_ctz(~pairs) / 2;
        if (count > left) count = left;
        if (count == 0) break;
        if (left >= 8) {
          const __m128i zero = _mm_setzero_si128();
          __m128 low = _mm_cvtepi32_ps(_mm_unpacklo_epi16(digits, zero));
          __m128 high = _mm_cvtepi32_ps(_mm_unpackhi_epi16(digits, zero));
          if (count < 8 && keep_later_places) {
            // The places after the values taken belong to later items of
            // this read; they are written back with their own bits.
            const __m128i taken = _mm_set1_epi32(count);
            const __m128 keep_low =
                _mm_castsi128_ps(_mm_cmplt_epi32(_mm_setr_epi32(0, 1, 2, 3), taken));
            const __m128 keep_high =
                _mm_castsi128_ps(_mm_cmplt_epi32(_mm_setr_epi32(4, 5, 6, 7), taken));
            low = _mm_or_ps(_mm_and_ps(keep_low, low), _mm_andnot_ps(keep_low, _mm_loadu_ps(target)));
            high = _mm_or_ps(_mm_and_ps(keep_high, high),
                             _mm_andnot_ps(keep_high, _mm_loadu_ps(target + 4)));
          }
          _mm_storeu_ps(target, low);
          _mm_storeu_ps(target + 4, high);
        } else {
          for (int k = 0; k < count; ++k) target[k] = kDigitValue[at[2 * k] - '0'];
        }
        target += count;
        at += 2 * count;
        left -= count;
        if (count < 8) break;
      }
    } else
#endif
    {
      while (!kCheckEnd || at + 1 < end) {
        const unsigned pair = static_cast<unsigned>(at[0]) | static_cast<unsigned>(at[1]) << 8;
        unsigned digit = (pair - ('\t' << 8 | '0')) & 0xFFFFu;
        if (digit > 9) {
          digit = (pair - (' ' << 8 | '0')) & 0xFFFFu;
          if (digit > 9) break;
        }
        *target = kDigitValue[digit];
        target += stride;
        at += 2;
        if (--left == 0) break;
      }
    }
    next = at;
    if (left == 0) break;
    if (!more(at)) break;
    // Most values begin with a digit, right after the previous separator;
    // blanks and a sign are looked for only when not.
    const unsigned char* digits = at;
    // Wraps harmlessly for a long digit run, which is refused below.
    std::uint64_t mantissa = digit_at(at);
    bool negative = false;
    if (mantissa <= 9) {
      ++at;
    } else {
      while (more(at) && (*at == ' ' || *at == '\t')) ++at;
      if (more(at) && (*at == '-' || *at == '+')) {
        negative = *at == '-';
        ++at;
      }
      const RealByte first = kind_at(at);
      if (first != RealByte::kDigit && first != RealByte::kPoint) break;
      digits = at;
      mantissa = 0;
    }
    // A whole number is an exact double, so rounding its integer to the
    // nearest float at once is the same one rounding as through the double.
    RealByte kind = kind_at(at);
    float magnitude = static_cast<float>(static_cast<std::int64_t>(mantissa));
    // Only the less common values need more than one look at what follows
    // their first digit: more digits, a point, or a line end.
    if (kind != RealByte::kSeparator) {
      if (kind == RealByte::kDigit) {
        do {
          mantissa = mantissa * 10 + digit_at(at++);
        } while ((kind = kind_at(at)) == RealByte::kDigit);
        if (kind != RealByte::kPoint &&
            static_cast<std::size_t>(at - digits) > kExactMantissaDigits) {
          break;
        }
        magnitude = static_cast<float>(static_cast<std::int64_t>(mantissa));
      }
      if (kind == RealByte::kPoint) {
        const unsigned char* const fraction = ++at;
        while ((kind = kind_at(at)) == RealByte::kDigit) mantissa = mantissa * 10 + digit_at(at++);
        // At least one digit, before or after the point, and at most 15.
        const std::size_t digit_count = static_cast<std::size_t>(at - digits) - 1;
        if (digit_count - 1 >= kExactMantissaDigits) break;
        // Rounded twice on purpose, first to double, then to the nearest
        // float.
        magnitude = static_cast<float>(static_cast<double>(static_cast<std::int64_t>(mantissa)) /
                                       kExactPowersOfTen[at - fraction]);
      }
      if (kind != RealByte::kSeparator) {
        // A line feed, or CR LF, ends the value and its record.
        if (kind == RealByte::kCarriageReturn && more(at + 1) && at[1] == '\n') {
          ++at;
        } else if (kind != RealByte::kLineFeed) {
          break;
        }
        *target = negative ? -magnitude : magnitude;
        next = at + 1;
        --left;
        break;
      }
    }
    // Rounding is the same for both signs, so the sign comes last.
    *target = negative ? -magnitude : magnitude;
    target += stride;
    next = ++at;
    if (--left == 0) break;
  }
  return PlainRun{next, wanted - left};
}

// Where a plain value stands in the input buffer: its bytes are
// [begin, end), and `after` follows the blank, TAB, comma, line feed or
// CR LF that ends it; after is nullptr when the general reading is to take
// the value.
struct PlainText {
  const unsigned char* begin;
  const unsigned char* end;
  const unsigned char* after;
};

// Blanks, then a value that begins with no quote or parenthesis, then what
// ends it, all before `end`.
PlainText ScanPlainText(const unsigned char* at, const unsigned char* end) {
  PlainText text{nullptr, nullptr, nullptr};
  while (at < end && (*at == ' ' || *at == '\t')) ++at;
  if (at == end || kNoPlainStart[*at]) return text;
  text.begin = at;
  ++at;
#if defined(__SSE2__)
  // Sixteen bytes at a time: the buffer's slack lets the look reach past
  // `end`, and a special byte found there does not count.
  for (;;) {
    if (at >= end) return text;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const auto is = [&bytes](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
    const __m128i special =
        _mm_or_si128(_mm_or_si128(_mm_or_si128(is(' '), is('\t')), _mm_or_si128(is(','), is('/'))),
                     _mm_or_si128(_mm_or_si128(is('*'), is('\r')), is('\n')));
    const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(special));
    if (found != 0) {
      at += __builtin_ctz(found);
      break;
    }
    at += 16;
  }
  if (at >= end) return text;
#else
  while (at < end && !kSpecial[*at]) ++at;
  if (at == end) return text;
#endif
  text.end = at;
  switch (*at) {
    case ' ':
    case '\t':
    case ',':
    case '\n':
      text.after = at + 1;
      break;
    case '\r':
      // CR LF ends the record as a line feed alone does.
      if (at + 1 < end && at[1] == '\n') text.after = at + 2;
      break;
    default:
      // A slash or an asterisk.
      break;
  }
  return text;
}

// Writes the `count` characters at `value`, a plain value that stands whole
// in the input buffer, into `field`, followed by blanks up to `width`.
void FillFieldFromBuffer(char* field, int width, const unsigned char* value, std::size_t count) {
#if defined(__SSE2__)
  // Sixteen places at a time, each block the value's bytes up to `count`
  // and blanks after them; the last block of a field may overlap the one
  // before it. A block is loaded only where it begins within the value, so
  // it ends within the buffer's slack after the value's separator.
  const auto block = [value, count](std::size_t offset) {
    const __m128i blanks = _mm_set1_epi8(' ');
    if (offset >= count) return blanks;
    const std::size_t valid = std::min<std::size_t>(count - offset, 16);
    const __m128i places = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i kept = _mm_cmplt_epi8(places, _mm_set1_epi8(static_cast<char>(valid)));
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(value + offset));
    return _mm_or_si128(_mm_and_si128(kept, bytes), _mm_andnot_si128(kept, blanks));
  };
  const std::size_t places = static_cast<std::size_t>(width);
  if (places >= 16) {
    std::size_t offset = 0;
    for (; offset + 16 <= places; offset += 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(field + offset), block(offset));
    }
    if (offset < places) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(field + places - 16), block(places - 16));
    }
    return;
  }
  if (places >= 8) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(field), block(0));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(field + places - 8), block(places - 8));
    return;
  }
#endif
  std::memcpy(field, value, count);
  std::memset(field + count, ' ', static_cast<std::size_t>(width) - count);
}

// How far ahead in the input buffer a line feed is looked for.
constexpr std::size_t kLineFeedReach = 4096;

// The shortcuts that take plain reals and runs of ordinary characters
// straight from the input buffer. A second build of this file, for the
// tests that compare it with the programs' reader, defines
// MODEL_READER_WITHOUT_SHORTCUTS to take every byte through NextChar.
#ifndef MODEL_READER_WITHOUT_SHORTCUTS
constexpr bool kBufferShortcuts = true;
#else
constexpr bool kBufferShortcuts = false;
#endif

}  // namespace

void FreeFormReader::BeginRead(TextFile& file) {
  file_ = &file;
  previous_separator_ = Separator::kComma;
  slash_seen_ = false;
  line_end_consumed_ = false;
  repeat_pending_ = 0;
  // Every read starts where the previous one ended: at a record's start.
  at_record_start_ = true;
  line_feed_left_ = false;
  form_ = ValueForm::kNull;
  repeat_count_read_ = false;
  length_ = 0;
  item_number_ = 0;
}

void FreeFormReader::ReadText(char* field, int width) {
  if (file_ == nullptr) return;
  ++item_number_;
  if (width < 0) width = 0;
  // Most text values are plain and stand whole in the buffer: taken as
  // TakeItemValue would take them, without its way through the other cases,
  // and copied into the field from where they stand. Only the value buffer's
  // first characters would have been kept.
  if (kBufferShortcuts && repeat_pending_ == 0 && !slash_seen_) {
    std::size_t characters = 0;
    const unsigned char* const value = TakePlainValueInPlace(&characters);
    if (value != nullptr) {
      const std::size_t kept = std::min(characters, static_cast<std::size_t>(kValueRoom));
      FillFieldFromBuffer(field, width, value, std::min(kept, static_cast<std::size_t>(width)));
      return;
    }
  }
  bool written_directly = false;
  if (!TakeItemValue(field, width, &written_directly)) return;
  if (written_directly) return;
  const int count = length_ < width ? length_ : width;
  std::memcpy(field, value_, static_cast<std::size_t>(count));
  std::memset(field + count, ' ', static_cast<std::size_t>(width - count));
}

void FreeFormReader::ReadInteger(std::int32_t& target) {
  if (file_ == nullptr) return;
  ++item_number_;
  // A plain value that stands whole in the buffer is scanned where it
  // stands; only a report of it needs it in the value buffer.
  if (kBufferShortcuts && repeat_pending_ == 0 && !slash_seen_) {
    std::size_t characters = 0;
    const unsigned char* const value = TakePlainValueInPlace(&characters);
    if (value != nullptr) {
      const IntegerResult result = ScanInteger(std::string_view(
          reinterpret_cast<const char*>(value), static_cast<std::size_t>(length_)));
      if (result.failure != 0) {
        std::memcpy(value_, value, static_cast<std::size_t>(length_));
        Fail(result.failure);
      }
      target = result.value;
      return;
    }
  }
  bool written_directly = false;
  if (!TakeItemValue(nullptr, 0, &written_directly)) return;
  if (form_ != ValueForm::kPlain) Fail(6504, "quoted or parenthesised value for an integer");
  const IntegerResult result =
      ScanInteger(std::string_view(value_, static_cast<std::size_t>(length_)));
  if (result.failure != 0) Fail(result.failure);
  target = result.value;
}

void FreeFormReader::ReadReal(float& target) { ReadReals(&target, 0, 1); }

void FreeFormReader::ReadReals(float* first, std::ptrdiff_t stride, int count) {
  if (file_ == nullptr) return;
  const int done =
      kBufferShortcuts ? TakePlainRealsFromBuffer(first, stride, 0, count, LaterPlaces::kKeep) : 0;
  ReadRemainingReals(first, stride, done, count);
}

void FreeFormReader::ReadRealsOrZero(float* first, int count) {
  // Most often every item is taken from the buffer and every place has its
  // value; only the places still open are cleared for the general reading.
  // Until then the places after the values taken need not keep their bits.
  const int done = kBufferShortcuts && file_ != nullptr
                       ? TakePlainRealsFromBuffer(first, 1, 0, count, LaterPlaces::kOverwrite)
                       : 0;
  if (done >= count) return;
  std::memset(first + done, 0, sizeof(float) * static_cast<std::size_t>(count - done));
  if (file_ != nullptr) ReadRemainingReals(first, 1, done, count);
}

void FreeFormReader::ReadRemainingReals(float* first, std::ptrdiff_t stride, int done,
                                        int count) {
  while (done < count) {
    ++item_number_;
    ReadRealValue(first[done * stride]);
    ++done;
    if (kBufferShortcuts) {
      done = TakePlainRealsFromBuffer(first, stride, done, count, LaterPlaces::kKeep);
    }
  }
}

void FreeFormReader::ReadRealValue(float& target) {
  bool written_directly = false;
  if (!TakeItemValue(nullptr, 0, &written_directly)) return;
  if (form_ != ValueForm::kPlain) Fail(6504, "quoted or parenthesised value for a real");
  const RealResult result =
      ConvertReal(std::string_view(value_, static_cast<std::size_t>(length_)));
  if (result.failure != 0) Fail(result.failure);
  target = result.value;
}

void FreeFormReader::EndRead() {
  if (file_ == nullptr) return;
  // A value ended by a line end has finished its record already.
  if (!line_end_consumed_) SkipRestOfRecord();
  repeat_pending_ = 0;
  slash_seen_ = false;
  file_ = nullptr;
}

int FreeFormReader::TakePlainRealsFromBuffer(float* first, std::ptrdiff_t stride, int done,
                                             int count, LaterPlaces later_places) {
  // Most values of a data file are short decimals between blanks, TABs,
  // commas and line ends. Such a value is looked at in the input buffer
  // without taking anything; only when it and the character that ends it
  // are all there, and it has the plain decimal shape, is it taken. The
  // first value that is not so is left to the general reading, from the
  // place where it begins, with exactly the state that taking every earlier
  // value character by character leaves: that state depends on nothing but
  // the last separator and the line feeds taken.
  if (repeat_pending_ != 0 || slash_seen_ || line_feed_left_) return done;
  const unsigned char* const buffer = file_->input;
  const unsigned char* const end = buffer + file_->input_end;
  const unsigned char* next = buffer + file_->input_next;
  const int first_done = done;
  const bool keep_later_places = later_places == LaterPlaces::kKeep;
  long long line_feeds = 0;
  while (done < count) {
    // A line feed ahead in the buffer ends every scan before the buffer's
    // end, so the values up to it need no check of the end.
    const PlainRun run =
        FindLineFeedAhead(next, end)
            ? TakePlainValues<false>(next, end, first + done * stride, stride, count - done,
                                     keep_later_places)
            : TakePlainValues<true>(next, end, first + done * stride, stride, count - done,
                                    keep_later_places);
    if (run.taken == 0) break;
    done += run.taken;
    next = run.next;
    // The separator of the last value taken stands just before `next`: a
    // line feed (also of a CR LF) for a value that ended its record.
    if (next[-1] != '\n') break;
    ++line_feeds;
  }
  if (done == first_done) return done;

  // The state that taking the same bytes one at a time leaves.
  const unsigned char separator = next[-1];
  item_number_ += done - first_done;
  file_->input_next = static_cast<std::size_t>(next - buffer);
  file_->line_feeds += line_feeds;
  form_ = ValueForm::kPlain;
  repeat_count_read_ = false;
  length_ = 0;
  previous_separator_ = separator == ',' ? Separator::kComma : Separator::kBlank;
  line_end_consumed_ = separator == '\n';
  at_record_start_ = separator == '\n';
  return done;
}

bool FreeFormReader::FindLineFeedAhead(const unsigned char* next, const unsigned char* end) {
  // An empty buffer (perhaps held by another file) has none.
  if (next == end) return false;
  // A buffer that holds the rest of a file most often ends with its last
  // line feed.
  if (end[-1] == '\n') return true;
  // The line feed found last serves while it is still ahead.
  const unsigned char* const buffer = file_->input;
  if (line_feed_ahead_ >= static_cast<std::size_t>(next - buffer) &&
      line_feed_ahead_ < static_cast<std::size_t>(end - buffer) &&
      buffer[line_feed_ahead_] == '\n') {
    return true;
  }
  // Looked for first near the end of the buffer, where one serves every
  // record before it, then from `next` on. Each search has a bounded reach,
  // so that a long text without line feeds costs no more than its own
  // length for each search.
  const void* found = nullptr;
  if (static_cast<std::size_t>(end - next) > kLineFeedReach) {
    found = std::memchr(end - kLineFeedReach, '\n', kLineFeedReach);
  }
  if (found == nullptr) {
    found = std::memchr(next, '\n', std::min(static_cast<std::size_t>(end - next), kLineFeedReach));
  }
  if (found == nullptr) return false;
  line_feed_ahead_ = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - buffer);
  return true;
}

bool FreeFormReader::TakeItemValue(char* field, int width, bool* written_directly) {
  *written_directly = false;
  if (repeat_pending_ != 0) {
    // A negative count never runs out within its read.
    if (repeat_pending_ > 0) --repeat_pending_;
    return form_ != ValueForm::kNull;
  }
  if (slash_seen_) return false;
  TakeNewValue(field, width);
  if (repeat_count_read_) StartRepeat();
  *written_directly = form_ == ValueForm::kQuoted && field != nullptr;
  return form_ != ValueForm::kNull;
}

void FreeFormReader::StartRepeat() {
  repeat_pending_ = repeat_count_ < 0 ? -1 : static_cast<std::int64_t>(repeat_count_) - 1;
}

void FreeFormReader::TakeNewValue(char* field, int width) {
  if (kBufferShortcuts && TakePlainValueFromBuffer()) return;
  form_ = ValueForm::kPlain;
  length_ = 0;
  value_characters_ = 0;
  repeat_count_read_ = false;
  line_end_consumed_ = false;
  for (;;) {
    const int c = NextChar();
    StartValueAt(c);
    if (!TakeValueCharacter(c, field, width)) break;
  }
  // An empty value, of any form, is a null.
  if (length_ == 0) form_ = ValueForm::kNull;
}

bool FreeFormReader::TakePlainValueFromBuffer() {
  std::size_t characters = 0;
  const unsigned char* const value = TakePlainValueInPlace(&characters);
  if (value == nullptr) return false;
  std::memcpy(value_, value, static_cast<std::size_t>(length_));
  return true;
}

const unsigned char* FreeFormReader::TakePlainValueInPlace(std::size_t* characters) {
  // Most text and integer values are a run of ordinary characters ended by
  // a blank, a TAB, a comma or the line end. Such a value is looked at in
  // the input buffer without taking anything; only when it and the bytes
  // that end it are all there is it taken, with the state that taking its
  // bytes one at a time leaves. Anything else is left whole to the general
  // reading: a value after a line feed still to be taken again, a comma or
  // a line end; one that begins with a quote or a parenthesis; one ended by
  // a slash, an asterisk or a CR without its line feed; one that runs to
  // the end of the buffer.
  if (line_feed_left_) return nullptr;
  const unsigned char* const buffer = file_->input;
  const PlainText text = ScanPlainText(buffer + file_->input_next, buffer + file_->input_end);
  if (text.after == nullptr) return nullptr;
  *characters = static_cast<std::size_t>(text.end - text.begin);
  const bool record_ends = text.after[-1] == '\n';
  // Characters beyond the value buffer are dropped, but counted. The
  // caller copies those it keeps: a text item straight into its field, for
  // which no later item looks at the value buffer (a plain value taken here
  // has no repeat, and every later value fills the buffer anew).
  length_ = static_cast<int>(std::min(*characters, static_cast<std::size_t>(kValueRoom)));
  value_characters_ = static_cast<std::int64_t>(*characters);
  value_line_ = file_->line_feeds + 1;
  form_ = ValueForm::kPlain;
  repeat_count_read_ = false;
  // A line end counts as a blank, and it has finished its record.
  previous_separator_ = *text.end == ',' ? Separator::kComma : Separator::kBlank;
  line_end_consumed_ = record_ends;
  at_record_start_ = record_ends;
  if (record_ends) ++file_->line_feeds;
  file_->input_next = static_cast<std::size_t>(text.after - buffer);
  return text.begin;
}

bool FreeFormReader::TakeValueCharacter(int c, char* field, int width) {
  switch (c) {
    case '\n':
    case '\r':
      return TakeLineEnd(c);
    case ' ':
    case '\t':
      return TakeBlank();
    case ',':
      return TakeComma();
    case '/':
      return TakeSlash();
    case '*':
      return TakeRepeatCount();
    case '\'':
    case '"':
      return TakeQuote(c, field, width);
    case '(':
      return TakeOpeningParenthesis();
    case ')':
      return TakeClosingParenthesis();
    default:
      return TakeOrdinary(c);
  }
}

bool FreeFormReader::TakeLineEnd(int c) {
  // A CR ends the data of its record: the rest, up to its LF, is skipped.
  if (c == '\r') SkipRestOfRecord();
  if (InParentheses() || !ValueStarted()) return true;
  // A line end counts as a blank, and it has finished its record.
  previous_separator_ = Separator::kBlank;
  line_end_consumed_ = true;
  return false;
}

bool FreeFormReader::TakeBlank() {
  if (InParentheses() || !ValueStarted()) return true;
  previous_separator_ = Separator::kBlank;
  return false;
}

bool FreeFormReader::TakeComma() {
  // Inside parentheses a comma after the value's first character is one of
  // its characters; an earlier one separates as outside them.
  if (InParentheses() && length_ > 0) return TakeOrdinary(',');
  // Blanks around one comma belong to it.
  if (!ValueStarted() && previous_separator_ == Separator::kBlank) {
    previous_separator_ = Separator::kComma;
    return true;
  }
  previous_separator_ = Separator::kComma;
  return false;
}

bool FreeFormReader::TakeSlash() {
  // The remaining items of the read receive nothing.
  slash_seen_ = true;
  previous_separator_ = Separator::kSlash;
  return false;
}

bool FreeFormReader::TakeRepeatCount() {
  if (repeat_count_read_) Fail(6503);
  const IntegerResult count =
      ScanInteger(std::string_view(value_, static_cast<std::size_t>(length_)));
  if (count.failure == 6100) Fail(6100, "repeat count out of range");
  if (count.failure == 6101) Fail(6101, "invalid repeat count");
  if (count.failure != 0) Fail(count.failure);
  if (count.value == 0) Fail(6502);
  repeat_count_read_ = true;
  repeat_count_ = count.value;
  // The value begins again, empty, after its count; inside parentheses it
  // is still inside them.
  length_ = 0;
  value_characters_ = 0;
  return true;
}

bool FreeFormReader::TakeQuote(int quote, char* field, int width) {
  // Only an empty value can be quoted; later in a value a quote is a
  // character.
  if (length_ > 0) return TakeOrdinary(quote);
  TakeQuotedValue(quote, field, width);
  return false;
}

bool FreeFormReader::TakeOpeningParenthesis() {
  // Only an empty plain value opens parentheses. Inside them, up to the
  // closing one, an opening parenthesis is a character like any other.
  if (length_ > 0 || InParentheses()) return TakeOrdinary('(');
  form_ = ValueForm::kParenthesised;
  return true;
}

bool FreeFormReader::TakeClosingParenthesis() {
  if (!InParentheses()) return TakeOrdinary(')');
  // The character after the parenthesis starts the next value.
  previous_separator_ = Separator::kBlank;
  return false;
}

bool FreeFormReader::TakeOrdinary(int c) {
  Append(c);
  if (kBufferShortcuts && !InParentheses()) TakeOrdinaryCharacters();
  return true;
}

void FreeFormReader::TakeOrdinaryCharacters() {
  // The bytes are taken straight from the input buffer: most of a data
  // file is such runs.
  for (int c = PeekBufferedByte(*file_); c >= 0 && !kSpecial[static_cast<unsigned char>(c)];
       c = PeekBufferedByte(*file_)) {
    ++file_->input_next;
    Append(c);
  }
}

void FreeFormReader::TakeQuotedValue(int quote, char* field, int width) {
  form_ = ValueForm::kQuoted;
  length_ = 0;
  value_characters_ = 0;
  std::int64_t count = 0;
  for (;;) {
    int c = NextChar();
    // A line end inside the quotes adds nothing; the value goes on in the
    // next record.
    if (c == '\n') continue;
    if (c == '\r') {
      SkipRestOfRecord();
      continue;
    }
    if (c == quote) {
      const int next = NextChar();
      if (next != quote) {
        // The character after the closing quote is the value's separator.
        if (next == ' ') {
          previous_separator_ = Separator::kBlank;
        } else if (next == '/') {
          slash_seen_ = true;
          previous_separator_ = Separator::kSlash;
        } else {
          previous_separator_ = Separator::kComma;
          if (next == '\n') {
            // The line feed stays to end its record.
            line_feed_left_ = true;
            at_record_start_ = false;
          }
        }
        break;
      }
    }
    // Written as they come, so a quoted value has no length limit; the
    // value buffer keeps its first characters for a repeat.
    if (field != nullptr && count < width) field[count] = static_cast<char>(c);
    Append(c);
    ++count;
  }
  if (count == 0) {
    form_ = ValueForm::kNull;
    return;
  }
  if (field != nullptr && count < width) {
    std::memset(field + count, ' ', static_cast<std::size_t>(width - count));
  }
}

int FreeFormReader::NextChar() {
  int c;
  if (line_feed_left_) {
    line_feed_left_ = false;
    c = '\n';
  } else {
    c = ReadByte(*file_);
    if (c < 0) {
      // The end of the file ends a last record that has no line feed; at a
      // record's start there is nothing left to take.
      if (at_record_start_) Fail(6501);
      c = '\n';
    }
    if (c == '\n') ++file_->line_feeds;
  }
  at_record_start_ = c == '\n';
  return c;
}

void FreeFormReader::SkipRestOfRecord() {
  for (;;) {
    if (kBufferShortcuts && !line_feed_left_) DropBufferedBytesBeforeLineFeed();
    if (NextChar() == '\n') return;
  }
}

void FreeFormReader::DropBufferedBytesBeforeLineFeed() {
  // Taking a byte other than a line feed changes nothing but the place in
  // the file and that it is no longer a record's start; so the bytes before
  // the next line feed in the buffer, or all of them when it holds none,
  // go at once.
  const unsigned char* const next = file_->input + file_->input_next;
  const std::size_t left = file_->input_end - file_->input_next;
  // Most often the line feed is next (after a CR, or a trailing blank).
  if (left == 0 || *next == '\n') return;
  const auto* const line_feed = static_cast<const unsigned char*>(std::memchr(next, '\n', left));
  const std::size_t dropped =
      line_feed == nullptr ? left : static_cast<std::size_t>(line_feed - next);
  if (dropped == 0) return;
  file_->input_next += dropped;
  at_record_start_ = false;
}

void FreeFormReader::Append(int c) {
  // Characters beyond the buffer are dropped; a value that fills it is too
  // long for a number.
  if (length_ < kValueRoom) value_[length_++] = static_cast<char>(c);
  ++value_characters_;
}

void FreeFormReader::StartValueAt(int c) {
  // A value's line is where its first character stands; blanks, line ends
  // and commas before it only separate.
  if (ValueStarted() || c == ' ' || c == '\t' || c == ',' || c == '\n' || c == '\r') return;
  value_line_ = file_->line_feeds + 1;
}

void FreeFormReader::Fail(int number, const char* subject) {
  RunFailure failure = FileFailure(number, Statement::kRead, file_->name);
  if (number == 6501) {
    // The line feed that ended the last line has been taken: the file has
    // no further value after it.
    if (file_->line_feeds == 0) {
      AppendCondition(failure, ": the file is empty");
    } else {
      AppendCondition(failure, " after line ");
      AppendConditionNumber(failure, file_->line_feeds);
    }
    RaiseRunFailure(failure);
  }
  if (subject != nullptr) {
    failure.condition[0] = '\0';
    AppendCondition(failure, subject);
  }
  AppendCondition(failure, " ");
  AppendConditionValue(failure, std::string_view(value_, static_cast<std::size_t>(length_)),
                       value_characters_);
  AppendCondition(failure, " at line ");
  AppendConditionNumber(failure, value_line_);
  RaiseRunFailure(failure);
}

}  // namespace model
