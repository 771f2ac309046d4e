// The stand-in inner setup's reader is compiled into this test directly; it lives outside the
// launcher's sources.
#include "../../standins/inner_setup/ports_file_reader.cpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each row pairs the raw bytes of a whole file with the complete text that DescribePortsFile must
// return for them. That text has one line per port entry or record in file order, then a closing
// ports_format line that says ok or names the bad line and its reason. Since the full text is
// compared, a missing, extra or reordered line fails the row.
struct ReaderCase {
  const char* name;
  std::string bytes;
  std::string report;
};

const std::string kEmpty = "[PORTS]\r\n[PQVPD]\r\n";

// The report shows parsed values, not the source text: 0012 comes back as 12 and -005 as -5. Port
// entries are also reordered to kind, index, port, so 2=1,COM4 is reported as 1|2|COM4.
TEST(PortsFileReader, DescribesWellFormedFiles) {
  // VtrID is the one field that may hold commas, so it can only be bounded by counting ten fields
  // from the left and eight from the right. In the COM12 row the eight from the right begin at 9,
  // which leaves "a,b," with its trailing comma as field 11.
  const ReaderCase cases[] = {
      {"both sections empty", kEmpty, "ports_format=ok\n"},
      {"example record", "[PORTS]\r\n[PQVPD]\r\nCOM5=0000,0007,0,0,0,0,1,0,0,0,,-1,0,0,0,0,0,0,0\r\n",
       "pqvpd_record=COM5|0|7|0|0|0|0|1|0|0|0||-1|0|0|0|0|0|0|0\nports_format=ok\n"},
      {"printer and display lines", "[PORTS]\r\n2=0,COM3\r\n2=1,COM4\r\n-1=0,LPT1\r\n[PQVPD]\r\n",
       "ports_entry=0|2|COM3\nports_entry=1|2|COM4\nports_entry=0|-1|LPT1\nports_format=ok\n"},
      {"VtrID holding commas and padded numbers beyond four digits",
       "[PORTS]\r\n[PQVPD]\r\nCOM12=0012,12345,1,2,3,4,5,6,7,8,a,b,,9,10,11,12,13,14,15,2147483647\r\n",
       "pqvpd_record=COM12|12|12345|1|2|3|4|5|6|7|8|a,b,|9|10|11|12|13|14|15|2147483647\n"
       "ports_format=ok\n"},
      {"negative padded numbers", "[PORTS]\r\n[PQVPD]\r\nP=-005,9999,-2147483648,0,0,0,0,0,0,0,,0,0,0,0,0,0,0,0\r\n",
       "pqvpd_record=P|-5|9999|-2147483648|0|0|0|0|0|0|0||0|0|0|0|0|0|0|0\nports_format=ok\n"},
      {"texts with spaces, '=' in VtrID and high bytes",
       "[PORTS]\r\n0=0,Port \x83|\r\n[PQVPD]\r\nVirtual 1=0001,0002,0,0,0,0,0,0,0,0,a=b,0,0,0,0,0,0,0,0\r\n",
       "ports_entry=0|0|Port \x83|\npqvpd_record=Virtual 1|1|2|0|0|0|0|0|0|0|0|a=b|0|0|0|0|0|0|0|0\n"
       "ports_format=ok\n"},
  };
  for (const ReaderCase& c : cases) {
    EXPECT_EQ(DescribePortsFile(c.bytes), c.report) << c.name;
  }
}

TEST(PortsFileReader, RejectsWhatBreaksTheFormat) {
  // A valid record of 19 fields, with field 11 empty. The last row uses it twice, first with CRLF
  // and then with LF alone, so only the line end can cause the rejection.
  const std::string record = "COM5=0000,0007,0,0,0,0,1,0,0,0,,-1,0,0,0,0,0,0,0";
  // The NUL row passes its length of 29, because building a string from a bare literal would stop
  // at the NUL and test a shorter file. The bad records each differ from the valid one in a single
  // field, which ties the field number in the message to that change.
  const ReaderCase cases[] = {
      {"empty file", "", "ports_format=bad:line 1: missing [PORTS]\n"},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + kEmpty, "ports_format=bad:line 1: byte-order mark\n"},
      {"UTF-16 byte-order mark", "\xFF\xFE[", "ports_format=bad:line 1: byte-order mark\n"},
      {"LF line ends", "[PORTS]\n[PQVPD]\n", "ports_format=bad:line 1: LF without CR\n"},
      {"one LF line end", "[PORTS]\r\n[PQVPD]\n", "ports_format=bad:line 2: LF without CR\n"},
      {"last line without a line end", "[PORTS]\r\n[PQVPD]", "ports_format=bad:line 2: no line end\n"},
      {"CR alone", "[PORTS]\r[PQVPD]\r\n", "ports_format=bad:line 1: CR without LF\n"},
      {"blank line", "[PORTS]\r\n\r\n[PQVPD]\r\n", "ports_format=bad:line 2: not <index>=<kind>,<port>\n"},
      {"NUL byte", std::string("[PORTS]\r\n1=0,CO\0M1\r\n[PQVPD]\r\n", 29), "ports_format=bad:line 2: NUL byte\n"},
      {"[PQVPD] missing", "[PORTS]\r\n", "ports_format=bad:line 2: missing [PQVPD]\n"},
      {"sections swapped", "[PQVPD]\r\n[PORTS]\r\n", "ports_format=bad:line 1: [PQVPD] out of place\n"},
      {"[PORTS] repeated", "[PORTS]\r\n[PQVPD]\r\n[PORTS]\r\n", "ports_format=bad:line 3: [PORTS] out of place\n"},
      {"[PQVPD] repeated", kEmpty + "[PQVPD]\r\n", "ports_format=bad:line 3: [PQVPD] out of place\n"},
      {"line before [PORTS]", "x\r\n" + kEmpty, "ports_format=bad:line 1: expected [PORTS]\n"},
      {"port kind 2", "[PORTS]\r\n1=2,COM1\r\n[PQVPD]\r\n",
       "ports_format=bad:line 2: port kind is not 0 or 1 followed by a comma\n"},
      {"index with a leading zero", "[PORTS]\r\n01=0,COM1\r\n[PQVPD]\r\n",
       "ports_format=bad:line 2: not <index>=<kind>,<port>\n"},
      {"empty port name", "[PORTS]\r\n1=1,\r\n[PQVPD]\r\n", "ports_format=bad:line 2: empty port name\n"},
      {"record without '='", "[PORTS]\r\n[PQVPD]\r\nCOM5\r\n", "ports_format=bad:line 3: record without '='\n"},
      {"record with 18 fields", "[PORTS]\r\n[PQVPD]\r\nCOM5=0000,0007,0,0,0,0,1,0,0,0,,-1,0,0,0,0,0,0\r\n",
       "ports_format=bad:line 3: record with fewer than 19 fields\n"},
      {"field 1 shorter than four digits", "[PORTS]\r\n[PQVPD]\r\nCOM5=000,0007,0,0,0,0,1,0,0,0,,-1,0,0,0,0,0,0,0\r\n",
       "ports_format=bad:line 3: field 1 is not %04d\n"},
      {"field 2 padded beyond four digits", "[PORTS]\r\n[PQVPD]\r\nCOM5=0000,00007,0,0,0,0,1,0,0,0,,-1,0,0,0,0,0,0,0\r\n",
       "ports_format=bad:line 3: field 2 is not %04d\n"},
      {"field 3 padded", "[PORTS]\r\n[PQVPD]\r\nCOM5=0000,0007,00,0,0,0,1,0,0,0,,-1,0,0,0,0,0,0,0\r\n",
       "ports_format=bad:line 3: field 3 is not %d\n"},
      {"field 12 unsigned", "[PORTS]\r\n[PQVPD]\r\nCOM5=0000,0007,0,0,0,0,1,0,0,0,,4294967295,0,0,0,0,0,0,0\r\n",
       "ports_format=bad:line 3: field 12 is not %d\n"},
      {"field 19 with a plus sign", "[PORTS]\r\n[PQVPD]\r\nCOM5=0000,0007,0,0,0,0,1,0,0,0,,-1,0,0,0,0,0,0,+1\r\n",
       "ports_format=bad:line 3: field 19 is not %d\n"},
      {"field 10 empty", "[PORTS]\r\n[PQVPD]\r\nCOM5=0000,0007,0,0,0,0,1,0,0,,,-1,0,0,0,0,0,0,0\r\n",
       "ports_format=bad:line 3: field 10 is not %d\n"},
      {"entries before the bad line are kept",
       "[PORTS]\r\n1=0,COM1\r\n[PQVPD]\r\n" + record + "\r\n" + record + "\n",
       "ports_entry=0|1|COM1\npqvpd_record=COM5|0|7|0|0|0|0|1|0|0|0||-1|0|0|0|0|0|0|0\n"
       "ports_format=bad:line 5: LF without CR\n"},
  };
  for (const ReaderCase& c : cases) {
    // EXPECT lets the loop go on after a mismatch, and the streamed name tells which row failed.
    EXPECT_EQ(DescribePortsFile(c.bytes), c.report) << c.name;
  }
}

}  // namespace
