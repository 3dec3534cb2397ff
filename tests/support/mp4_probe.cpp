/*
 * Examines MP4 files from outside the program: it runs ffprobe and ffmpeg, and turns their text or
 * raw sound into values that tests can compare. Probe and FilledLines serve the functions that
 * read line by line, and output in an unexpected form throws in the sample and index readers.
 * TopBoxesOf needs no tool and walks the bytes itself.
 */
#include "support/mp4_probe.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "support/files.h"
#include "support/process.h"

namespace davoravevor::test {
namespace {

std::vector<std::string> FilledLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Probe(const std::string& path, const std::string& streams, const std::string& entries) {
  return FilledLines(OutputOf({"ffprobe", "-v", "error", "-select_streams", streams, "-show_entries", entries, "-of",
                               "csv=p=0", "file:" + path}));
}

}  // namespace

std::vector<std::string> TracksOf(const std::string& path) {
  auto tracks = Probe(path, "", "stream=codec_tag_string,width,height,sample_rate,channels");
  // Fields that don't apply to a track are cut off: "tx3g,N/A,N/A" becomes "tx3g". A line without
  // them stays whole, since find then returns npos.
  for (std::string& track : tracks) track = track.substr(0, track.find(",N/A"));
  return tracks;
}

std::string ComplaintsAbout(const std::string& path) {
  const CommandResult result = RunCommand({"ffmpeg", "-v", "warning", "-i", "file:" + path, "-map", "0", "-c:s", "srt",
                                           "-enc_time_base:v", "-1", "-f", "null", "-"});
  // A clean run with no warnings gives an empty string, and a failed one never does.
  return result.status == 0 ? result.err : "failed: " + result.err;
}

std::vector<Mp4Sample> SamplesOf(const std::string& path, char track) {
  std::vector<Mp4Sample> samples;
  for (const std::string& line : Probe(path, {track}, "packet=pts_time,dts_time,size,pos,flags")) {
    Mp4Sample& sample = samples.emplace_back();
    char flag = 0;
    // All five fields must parse, so a packet without a time throws here and isn't taken as time
    // 0.
    if (std::sscanf(line.c_str(), "%lf,%lf,%zu,%zu,%c", &sample.time, &sample.decoded, &sample.size, &sample.position,
                    &flag) != 5) {
      throw std::runtime_error("ffprobe gave " + line);
    }
    sample.key = flag == 'K';
  }
  return samples;
}

std::vector<double> PictureTimesOf(const std::string& path) {
  std::vector<double> times;
  for (const std::string& line : Probe(path, "v", "frame=pts_time")) times.push_back(std::stod(line));
  return times;
}

Pcm SoundOf(const std::string& path) {
  // The filter takes the first channel as it is; a plain mix to mono would blend the others in.
  return PcmOf(OutputOf({"ffmpeg", "-v", "error", "-i", "file:" + path, "-af", "pan=mono|c0=c0", "-f", "s16le", "-"}));
}

std::vector<std::string> TextOf(const std::string& path) {
  const auto lines =
      FilledLines(OutputOf({"ffmpeg", "-v", "error", "-i", "file:" + path, "-c:s", "text", "-f", "srt", "-"}));
  std::vector<std::string> cues;
  // With the blank lines gone, a cue is three lines: number, times and text. The number is
  // dropped. This holds for cues whose text is a single line.
  for (size_t i = 0; i + 2 < lines.size(); i += 3) cues.push_back(lines[i + 1] + ' ' + lines[i + 2]);
  return cues;
}

uint64_t IndexBytesOf(const std::string& path) {
  const CommandResult result = RunCommand({"ffprobe", "-v", "trace", "file:" + path});
  const size_t box = result.err.find("type:'moov' parent:'root' sz: ");
  if (result.status != 0 || box == std::string::npos) throw std::runtime_error("ffprobe finds no movie box in " + path);
  // 30 is the length of the text searched for, so the number starts there, and stoull stops at the
  // first character that isn't a digit.
  return std::stoull(result.err.substr(box + 30));
}

std::vector<Mp4Box> TopBoxesOf(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFile(path);
  std::vector<Mp4Box> boxes;
  for (size_t at = 0; at + 8 <= bytes.size();) {
    // The size is big-endian and includes the 8 bytes of size and type: 00 00 00 18 is a box of 24
    // bytes.
    uint64_t size = uint64_t{bytes[at]} << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
    // A size of 1 means that the real one follows the type in 8 bytes.
    if (size == 1 && at + 16 <= bytes.size()) {
      size = 0;
      for (size_t i = 8; i < 16; ++i) size = size << 8 | bytes[at + i];
    }
    if (size == 0) size = bytes.size() - at;  // reaches to the end of the file
    // A size that is too small or passes the end makes the box take the rest, so the loop always
    // moves on. Comparing with what remains avoids an overflow of at + size.
    const size_t end = size < 8 || size > bytes.size() - at ? bytes.size() : at + size;
    const auto from = bytes.begin() + static_cast<ptrdiff_t>(at);
    boxes.push_back(
        {std::string(from + 4, from + 8), std::vector<uint8_t>(from, bytes.begin() + static_cast<ptrdiff_t>(end))});
    at = end;
  }
  return boxes;
}

}  // namespace davoravevor::test
