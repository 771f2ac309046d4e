// The inner setup stand-in's reading of PORTS.dat into report lines.
#pragma once
#include <string>

// Reads the bytes of PORTS.dat by the format note in docs/ports-dat-format.md and describes
// what it found as report lines ("key=value\n"), so a test can see what the inner setup would
// take from the file.
std::string DescribePortsFile(const std::string& bytes);
