/*
 * Finds NMEA sentences in a frame, keeps the best fix and writes it out as text. ParseData1ByCoder
 * drops the previous fix, splits what follows each '$' into fields and passes them to the parser
 * for their type. A bad time or position rejects the sentence, while a bad date, speed or course
 * is merely left out. FillData3 then formats the stored fix. The fields are views into the frame,
 * so they are used only during the parse.
 */
#include "kits/gps/navlet.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string_view>

// Numbers go through <charconv>, since printf and strtod follow the host's locale.
namespace davoravevor {
namespace {

using Fix = CNavletZep::Fix;
using Fields = std::array<std::string_view, 10>;  // the sentence's name and as many fields as are read

constexpr size_t kMaxSentenceBytes = 160;  // the standard's 82 is too short for receivers that give more decimals
constexpr double kKmhPerKnot = 1.852;
constexpr double kMaxKnots = 10000;

// The whole text has to be the number: both "12x" and an empty field give nothing.
template <typename Number, typename... Format>
std::optional<Number> ParseWhole(std::string_view text, Format... format) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, format...);
  return error == std::errc() && end == text.data() + text.size() ? std::optional(value) : std::nullopt;
}

std::optional<double> ParseDecimal(std::string_view text, double max) {
  const auto value = ParseWhole<double>(text, std::chars_format::fixed);
  // from_chars also reads a minus sign, "inf" and "nan". The sign check refuses the first, even
  // for -0, and the comparison with `max` refuses the others.
  return value && !std::signbit(*value) && *value <= max ? value : std::nullopt;
}

// Fractions of a second are cut off. Second 60 is a leap second.
std::optional<uint32_t> ParseTime(std::string_view text) {
  text = text.substr(0, text.find('.'));
  const auto time = ParseWhole<uint32_t>(text);
  // The length is checked on the text because the number loses leading zeros: "081502" becomes
  // 81502, which still splits into 8, 15 and 2.
  if (text.size() != 6 || !time) return std::nullopt;
  return *time / 10000 < 24 && *time / 100 % 100 < 60 && *time % 100 <= 60 ? time : std::nullopt;
}

// GPS time begins in 1980.
int YearOf(uint32_t date) {
  const int year = static_cast<int>(date % 100);
  // So 79 means 2079 and 80 means 1980.
  return year + (year < 80 ? 2000 : 1900);
}

std::optional<uint32_t> ParseDate(std::string_view text) {
  using namespace std::chrono;
  const auto date = ParseWhole<uint32_t>(text);
  if (text.size() != 6 || !date) return std::nullopt;
  // 290224 is 29 February 2024 and passes, while 290223 is refused, as 2023 has no such day.
  return (year(YearOf(*date)) / month(*date / 100 % 100) / day(*date / 10000)).ok() ? date : std::nullopt;
}

// Degrees and minutes written as one number, and the letter of the positive or the negative side.
std::optional<double> ParseAngle(std::string_view text, std::string_view side, std::string_view sides, int max) {
  // The limit is in the same notation: 90 degrees are 9000, so 9000.01 is already too much.
  const auto value = ParseDecimal(text, max * 100);
  // The length matters, since find would report an empty `side` as present.
  if (!value || side.size() != 1 || sides.find(side) == sides.npos) return std::nullopt;
  const double minutes = std::fmod(*value, 100);
  if (minutes >= 60) return std::nullopt;
  // "5230.6" is 52 degrees and 30.6 minutes, which gives 52.51.
  const double degrees = std::floor(*value / 100) + minutes / 60;
  return side[0] == sides[0] ? degrees : -degrees;
}

// `position` is the index of the latitude. Its letter, the longitude and that one's letter follow
// it.
std::optional<Fix> ParseTimeAndPosition(const Fields& fields, size_t position) {
  const auto time = ParseTime(fields[1]);
  const auto latitude = ParseAngle(fields[position], fields[position + 1], "NS", 90);
  const auto longitude = ParseAngle(fields[position + 2], fields[position + 3], "EW", 180);
  if (!time || !latitude || !longitude) return std::nullopt;
  return Fix{{}, *time, *latitude, *longitude, {}, {}};
}

std::optional<Fix> ParseRmc(const Fields& fields) {
  // Any status but "A" means that the receiver has no valid fix.
  auto fix = fields[2] == "A" ? ParseTimeAndPosition(fields, 3) : std::nullopt;
  if (fix) {
    fix->knots = ParseDecimal(fields[7], kMaxKnots);
    fix->course = ParseDecimal(fields[8], 360);
    fix->date = ParseDate(fields[9]);
  }
  return fix;
}

std::optional<Fix> ParseGga(const Fields& fields) {
  // An empty or unreadable quality counts as 0, which means no fix.
  const uint32_t quality = ParseWhole<uint32_t>(fields[6]).value_or(0);
  return quality > 0 ? ParseTimeAndPosition(fields, 2) : std::nullopt;
}

// `text` begins behind a '$'. All fields are empty unless a '*' and the right checksum follow.
Fields SplitSentence(std::string_view text) {
  // A '$' before the '*' shows that this sentence was cut short and another began, so it is
  // refused.
  const size_t end = text.substr(0, kMaxSentenceBytes).find_first_of("*$");
  if (end == text.npos || text[end] != '*' || text.size() < end + 3) return {};
  std::string_view body = text.substr(0, end);
  uint8_t checksum = 0;
  for (const char c : body) checksum ^= c;
  // If the two characters aren't hexadecimal, the result is empty and so differs from every
  // checksum.
  if (ParseWhole<uint8_t>(text.substr(end + 1, 2), 16) != checksum) return {};

  Fields fields;
  // Fields beyond the end of the sentence stay empty, and those beyond the array are dropped.
  for (std::string_view& field : fields) {
    field = body.substr(0, body.find(','));
    // The last field has no comma behind it, so its size plus one would be more than what is left.
    body.remove_prefix(std::min(field.size() + 1, body.size()));
  }
  return fields;
}

// The first two letters of a name tell the satellite system, except that a 'P' begins a maker's own sentence.
bool IsSentence(const Fields& fields, std::string_view type) {
  // The length test comes first, so an empty name is never indexed. "GPRMC" and "GNRMC" are both
  // RMC sentences, but "PGRMC" isn't.
  return fields[0].size() == 5 && fields[0][0] != 'P' && fields[0].ends_with(type);
}

void AppendValue(std::string* text, double value, int decimals, std::string_view unit) {
  char digits[32];
  // The parsers' limits keep the values small: the largest speed is 18520.0 km/h, so the buffer is
  // ample.
  char* const end = std::to_chars(digits, std::end(digits), value, std::chars_format::fixed, decimals).ptr;
  text->append(" ").append(digits, end).append(" ").append(unit);
}

}  // namespace

bool CNavletZep::ParseData1ByCoder(int32_t /*coder*/, Bytes data) {
  fix_.reset();
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  // The search goes on right behind this '$', so a whole sentence that follows a damaged one is
  // still found.
  for (size_t start = text.find('$'); start != text.npos; start = text.find('$', start + 1)) {
    const Fields fields = SplitSentence(text.substr(start + 1));
    // A GGA sentence without a fix leaves `fix_` empty, so a later one can still fill it.
    if (!fix_ && IsSentence(fields, "GGA")) fix_ = ParseGga(fields);
    if (const auto fix = IsSentence(fields, "RMC") ? ParseRmc(fields) : std::nullopt) {
      // Replaces a GGA fix found earlier, and nothing later in the frame can change it.
      fix_ = fix;
      break;
    }
  }
  return fix_.has_value();
}

bool CNavletZep::FillData3(std::string* text) const {
  if (!fix_) return false;
  char date[32] = "";
  if (const auto d = fix_->date)
    std::snprintf(date, sizeof date, "%d-%02u-%02u ", YearOf(*d), *d / 100 % 100, *d / 10000);
  char time[32];
  std::snprintf(time, sizeof time, "%02u:%02u:%02u UTC", fix_->time / 10000, fix_->time / 100 % 100, fix_->time % 100);

  text->assign(date).append(time);
  // The sign turns into the letter: -33.5 is written as "33.500000 S".
  AppendValue(text, std::abs(fix_->latitude), 6, fix_->latitude < 0 ? "S" : "N");
  AppendValue(text, std::abs(fix_->longitude), 6, fix_->longitude < 0 ? "W" : "E");
  // 10 knots are 18.52 km/h, written as "18.5".
  if (fix_->knots) AppendValue(text, *fix_->knots * kKmhPerKnot, 1, "km/h");
  if (fix_->course) AppendValue(text, *fix_->course, 1, "deg");
  return true;
}

}  // namespace davoravevor
