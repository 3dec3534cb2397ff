/*
 * Feeds NMEA frames to the parser and compares the line of text that it gives. The tests go
 * through LineOf, which uses a new parser each time, so no fix carries over from an earlier frame.
 */
#include "kits/gps/navlet.h"

#include <gtest/gtest.h>

#include "support/nmea.h"

namespace davoravevor {
namespace {

using test::NmeaSentence;

// FillData3 must succeed exactly when parsing did. "none" coming back shows that a failure leaves
// the string alone.
std::string LineOf(const std::string& frame, int32_t coder = 0) {
  CNavletZep gps;
  std::string line = "none";
  const bool parsed = gps.ParseData1ByCoder(coder, ToBytes(frame.data(), frame.size()));
  EXPECT_EQ(gps.FillData3(&line), parsed);
  return line;
}

// Positions are degrees and minutes: 5230.600 is 52 + 30.6 / 60 = 52.51. The speed of 10 knots
// becomes 18.5 km/h.
const std::string kRmc = "$GPRMC,081502.75,A,5230.600,N,01323.400,E,010.0,271.3,290224,,,A*5E\r\n";
const std::string kRmcLine = "2024-02-29 08:15:02 UTC 52.510000 N 13.390000 E 18.5 km/h 271.3 deg";
// Second 60 is a leap second and must be accepted.
const std::string kGga = NmeaSentence("GNGGA,235960,3352.1234,S,07036.0000,W,1,08,0.9,545.4,M,46.9,M,,");
const std::string kGgaLine = "23:59:60 UTC 33.868723 S 70.600000 W";

TEST(Navlet, GivesOneLineForAnyCoder) {
  for (const int32_t coder : {0, 1, 77, -1}) EXPECT_EQ(LineOf(kRmc, coder), kRmcLine);
  EXPECT_EQ(LineOf(kGga), kGgaLine);
  // Empty speed and course are left out of the line, and the year 99 means 1999 where 24 means
  // 2024.
  EXPECT_EQ(LineOf(NmeaSentence("GNRMC,000000,A,0000.0,N,18000.0,W,,,311299")),
            "1999-12-31 00:00:00 UTC 0.000000 N 180.000000 W");
}

TEST(Navlet, FindsTheBestSentenceOfAFrame) {
  // The explicit length keeps the leading zero byte in the string. The RMC sentence wins although
  // the GGA comes first.
  EXPECT_EQ(LineOf(std::string("\0\xFF$$GP", 6) + kGga + NmeaSentence("GPGSV,1,1,00") + kRmc + '\0'), kRmcLine);
  // Status V marks the RMC as void, so the GGA is used instead.
  EXPECT_EQ(LineOf(NmeaSentence("GPRMC,081502,V,,,,,,,290224") + kGga), kGgaLine);
}

TEST(Navlet, RefusesWhatIsNoSoundFix) {
  // Leaving out the line end, the longest cut still lacks the last digit of the checksum.
  for (size_t length = 0; length < kRmc.size() - 2; ++length) EXPECT_EQ(LineOf(kRmc.substr(0, length)), "none");
  for (size_t i = 0; i < kRmc.size() - 2; ++i) {
    std::string damaged = kRmc;
    // One flipped bit makes the body and its checksum disagree, or breaks the framing.
    damaged[i] ^= 1;
    EXPECT_EQ(LineOf(damaged), "none") << damaged;
  }
  for (const char* body : {
           "GPRMC,081502,V,5230.6,N,01323.4,E,1,1,290224",
           "GPRMC,241502,A,5230.6,N,01323.4,E,1,1,290224",
           "GPRMC,081502,A,5260.0,N,01323.4,E,1,1,290224",
           "GPRMC,081502,A,9000.1,N,01323.4,E,1,1,290224",
           "GPRMC,081502,A,nan,N,01323.4,E,1,1,290224",
           "GPRMC,081502,A,-5230.6,N,01323.4,E,1,1,290224",
           "GPRMC,081502,A,5230.6,E,01323.4,N,1,1,290224",
           "GPRMC,081502,A,5230.6,,01323.4,E,1,1,290224",
           "PGRMC,081502,A,5230.6,N,01323.4,E,1,1,290224",
           "GPGGA,081502,5230.6,N,01323.4,E,0,00",
           "GPRMC",
       }) {
    // kGga is built by the same helper and accepted, so here it is the fields that cause the
    // refusal.
    EXPECT_EQ(LineOf(NmeaSentence(body)), "none") << body;
  }
}

}  // namespace
}  // namespace davoravevor
