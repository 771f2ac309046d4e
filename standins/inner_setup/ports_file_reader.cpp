// The inner setup stand-in's own reader of PORTS.dat, written from the format note.
#include "ports_file_reader.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

// Follows docs/ports-dat-format.md on its own, without the launcher's code, so that a test
// through this reader checks the file against the note rather than against the writer.

namespace {

// Turns the bytes of PORTS.dat into report lines by walking them as a small state machine, whose
// two sections must come in the order [PORTS], then [PQVPD]. DescribePortsFile cuts out each line,
// checks its end and hands it to the reader for the current section. Those readers append to one
// shared report, or give a reason when they fail. The first bad line ends the reading, so the
// report keeps the entries accepted before it and closes with a single ports_format line.
enum class Section { None, Ports, Pqvpd };

// The canonical form of a number as printf writes it with `format` ("%d" or "%04d").
bool ReadNumber(const std::string& text, const char* format, std::int32_t& value) {
  std::size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) at = 1;
  // Catches both an empty text and a lone "-".
  if (at == text.size()) return false;
  std::int64_t magnitude = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return false;
    magnitude = magnitude * 10 + (text[at] - '0');
    // Tested at each digit, so a very long text cannot overflow the 64-bit magnitude. The limit
    // lies above 2^31 to let -2147483648 reach the exact range check below.
    if (magnitude > std::int64_t{1} << 32) return false;
  }
  const std::int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue < std::numeric_limits<std::int32_t>::min() ||
      signedValue > std::numeric_limits<std::int32_t>::max()) {
    return false;
  }
  value = static_cast<std::int32_t>(signedValue);
  char canonical[16];
  std::snprintf(canonical, sizeof canonical, format, static_cast<int>(value));
  // Comparing with the printed form refuses other spellings of the same value: "007" and "-0" fail
  // for "%d", which writes 7 and 0, while "%04d" demands "0007" for 7.
  return text == canonical;
}

// Empty parts are kept, so there is one part more than there are commas: "a,,b" gives three and an
// empty text gives one.
std::vector<std::string> SplitAtCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t comma = text.find(',', begin);
    if (comma == std::string::npos) break;
    parts.push_back(text.substr(begin, comma - begin));
    begin = comma + 1;
  }
  parts.push_back(text.substr(begin));
  return parts;
}

// "<index>=<kind>,<port>"; on success appends the report line.
bool ReadPortsLine(const std::string& line, std::string& report, std::string& why) {
  const std::size_t equals = line.find('=');
  std::int32_t index = 0;
  if (equals == std::string::npos || !ReadNumber(line.substr(0, equals), "%d", index)) {
    why = "not <index>=<kind>,<port>";
    return false;
  }
  // The length is tested first so that both positions after '=' exist.
  if (line.size() < equals + 3 || (line[equals + 1] != '0' && line[equals + 1] != '1') ||
      line[equals + 2] != ',') {
    why = "port kind is not 0 or 1 followed by a comma";
    return false;
  }
  const std::string port = line.substr(equals + 3);
  if (port.empty()) {
    why = "empty port name";
    return false;
  }
  // The kind moves ahead of the index: "3=1,COM5" becomes "ports_entry=1|3|COM5".
  report += "ports_entry=" + std::string(1, line[equals + 1]) + "|" + std::to_string(index) + "|" +
            port + "\n";
  return true;
}

// "<port name>=<f1>,...,<f19>"; on success appends the report line.
bool ReadRecord(const std::string& line, std::string& report, std::string& why) {
  const std::size_t equals = line.find('=');
  if (equals == std::string::npos) {
    why = "record without '='";
    return false;
  }
  const std::vector<std::string> parts = SplitAtCommas(line.substr(equals + 1));
  if (parts.size() < 19) {
    why = "record with fewer than 19 fields";
    return false;
  }
  // Fields 1 to 10 lead, 12 to 19 close the line; VtrID is what lies between, commas included.
  std::vector<std::string> fields(parts.begin(), parts.begin() + 10);
  std::string id = parts[10];
  // With 21 parts, i takes 11 and 12, so the id joins parts 10 to 12 and the last eight stay
  // numeric fields. With 19 parts the loop does not run.
  for (std::size_t i = 11; i + 8 < parts.size(); ++i) id += "," + parts[i];
  fields.push_back(id);
  fields.insert(fields.end(), parts.end() - 8, parts.end());

  std::string described = "pqvpd_record=" + line.substr(0, equals);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const int field = static_cast<int>(i) + 1;
    if (field == 11) {
      described += "|" + fields[i];
      continue;
    }
    std::int32_t value = 0;
    if (!ReadNumber(fields[i], field <= 2 ? "%04d" : "%d", value)) {
      why = "field " + std::to_string(field) + " is not " + (field <= 2 ? "%04d" : "%d");
      return false;
    }
    described += "|" + std::to_string(value);
  }
  // Appended only once all fields have passed, so a bad record leaves no partial line.
  report += described + "\n";
  return true;
}

}  // namespace

std::string DescribePortsFile(const std::string& bytes) {
  std::string report;
  // Holds the report by reference, so each failure includes the entries added up to that point.
  const auto bad = [&report](std::size_t lineNumber, const std::string& why) {
    return report + "ports_format=bad:line " + std::to_string(lineNumber) + ": " + why + "\n";
  };

  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 || bytes.compare(0, 2, "\xFF\xFE") == 0 ||
      bytes.compare(0, 2, "\xFE\xFF") == 0) {
    return bad(1, "byte-order mark");
  }

  Section section = Section::None;
  std::size_t lineNumber = 0;
  std::size_t begin = 0;
  while (begin < bytes.size()) {
    ++lineNumber;
    const std::size_t lf = bytes.find('\n', begin);
    if (lf == std::string::npos) return bad(lineNumber, "no line end");
    // The first test also keeps lf - 1 from wrapping below zero when the file begins with LF.
    if (lf == begin || bytes[lf - 1] != '\r') return bad(lineNumber, "LF without CR");
    const std::string line = bytes.substr(begin, lf - 1 - begin);
    begin = lf + 1;
    if (line.find('\r') != std::string::npos) return bad(lineNumber, "CR without LF");
    if (line.find('\0') != std::string::npos) return bad(lineNumber, "NUL byte");

    std::string why;
    if (line == "[PORTS]") {
      if (section != Section::None) return bad(lineNumber, "[PORTS] out of place");
      section = Section::Ports;
    } else if (line == "[PQVPD]") {
      if (section != Section::Ports) return bad(lineNumber, "[PQVPD] out of place");
      section = Section::Pqvpd;
    } else if (section == Section::None) {
      return bad(lineNumber, "expected [PORTS]");
    } else if (section == Section::Ports) {
      if (!ReadPortsLine(line, report, why)) return bad(lineNumber, why);
    } else if (!ReadRecord(line, report, why)) {
      return bad(lineNumber, why);
    }
  }
  if (section != Section::Pqvpd) {
    return bad(lineNumber + 1, section == Section::None ? "missing [PORTS]" : "missing [PQVPD]");
  }
  return report + "ports_format=ok\n";
}
