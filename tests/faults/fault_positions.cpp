// Choosing the positions of a sweep from a counting run.
#include "fault_positions.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>

#include "fault_allowed_calls.h"
#include "fault_table.h"
#include "launcher_process.h"

namespace faults {
namespace {

constexpr unsigned kSeeds[] = {1, 2, 3};
constexpr int kPositionsPerSeed = 3;

const Row* RowOf(const std::string& function) {
  const int row = FindRow(function.c_str());
  return row < 0 ? nullptr : &kRows[row];
}

Position At(const std::vector<Call>& calls, const std::vector<SiteName>& names, std::size_t index, unsigned errorIndex,
            const std::string& why) {
  Position p;
  p.n = calls[index].n;
  p.site = names[index];
  p.offset = calls[index].site;
  const Row* row = RowOf(calls[index].function);
  p.error = row ? row->errors[errorIndex % row->errorCount].name : "";
  p.why = why;
  return p;
}

}  // namespace

bool IsRuntimeFunction(const std::string& demangled) {
  if (demangled.rfind("operator new", 0) == 0 || demangled.rfind("operator delete", 0) == 0) return true;
  // The qualified name: before the parameters, after a template function's return type.
  std::string name = demangled;
  for (std::size_t at; (at = name.find("(anonymous namespace)")) != std::string::npos;) {
    name.replace(at, 21, "{anonymous}");
  }
  int depth = 0;
  std::size_t begin = 0;
  std::size_t end = name.size();
  for (std::size_t i = 0; i < name.size() && end == name.size(); ++i) {
    const char c = name[i];
    if (c == '<') ++depth;
    if (c == '>') --depth;
    if (depth == 0 && c == ' ') begin = i + 1;
    if (depth == 0 && c == '(') end = i;
  }
  const std::string qualified = name.substr(begin, end - begin);
  for (const char* prefix : {"std::", "__gnu_cxx::", "__cxxabiv1::", "__cxa_"}) {
    if (qualified.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

bool CallerMatches(const std::string& pinned, const std::string& caller) {
  if (pinned == caller) return true;
  return !pinned.empty() && pinned.back() == '(' && caller.rfind(pinned, 0) == 0;
}

std::vector<SiteName> NameCalls(const std::vector<Call>& calls, const ImageSymbols& symbols) {
  std::vector<SiteName> names;
  std::map<std::string, int> seen;
  std::map<std::string, int> siteCalls;
  for (const Call& call : calls) {
    SiteName name;
    name.function = call.function;
    name.caller = call.site;
    if (symbols.loaded() && call.site != "outside") {
      // The return address; the call itself is just before it.
      const std::string function = symbols.FunctionAt(std::strtoull(call.site.c_str(), nullptr, 16) - 1);
      if (!function.empty()) name.caller = function;
      // An allocation of operator new is named by the launcher function that asked for it: the
      // first of its callers that is not the runtime's own string or container code.
      if (function.rfind("operator new", 0) == 0) {
        std::string first;
        std::string own;
        std::istringstream via(call.via);
        std::string offset;
        while (own.empty() && std::getline(via, offset, ',')) {
          const std::string outer = symbols.FunctionAt(std::strtoull(offset.c_str(), nullptr, 16) - 1);
          if (first.empty()) first = outer;
          if (!outer.empty() && !IsRuntimeFunction(outer)) own = outer;
        }
        if (!own.empty() || !first.empty()) name.caller = "new in " + (own.empty() ? first : own);
      }
    }
    name.occurrence = ++seen[name.function + "\n" + name.caller];
    name.siteCall = ++siteCalls[call.function + "@" + call.site];
    names.push_back(name);
  }
  return names;
}

std::vector<PinnedRow> ReadPinnedRows(const std::wstring& path) {
  std::vector<PinnedRow> rows;
  for (const std::string& line : ReadLines(path)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    PinnedRow row;
    in >> row.flow >> row.site.function >> row.site.occurrence >> row.error;
    std::getline(in >> std::ws, row.site.caller);
    if (!row.site.caller.empty()) rows.push_back(row);
  }
  return rows;
}

std::vector<Position> SampledPositions(const std::vector<Call>& calls, const std::vector<SiteName>& names,
                                       const std::vector<PinnedRow>& pinned, const char* flow,
                                       std::vector<PinnedRow>& unmet) {
  std::vector<Position> positions;
  // Each distinct site meets every error of its row: the first error at its first call, the
  // second at its last, the others spread over the calls between (at the first call for a site
  // called once).
  std::map<std::string, std::vector<std::size_t>> sites;
  std::vector<std::string> order;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (IsRuntimesOwnCall(names[i].function, names[i].caller)) continue;
    const std::string key = calls[i].function + "@" + calls[i].site;
    auto& indices = sites[key];
    if (indices.empty()) order.push_back(key);
    indices.push_back(i);
  }
  for (const std::string& key : order) {
    const std::vector<std::size_t>& indices = sites[key];
    const Row* row = RowOf(calls[indices.front()].function);
    const unsigned errors = row == nullptr ? 1 : row->errorCount;
    positions.push_back(At(calls, names, indices.front(), 0, "first"));
    if (indices.size() > 1 || errors > 1) {
      positions.push_back(At(calls, names, indices.back(), 1, indices.size() > 1 ? "last" : "first, error 2"));
    }
    for (unsigned e = 2; e < errors; ++e) {
      const std::size_t k = (indices.size() - 1) * (e - 1) / (errors - 1);
      positions.push_back(At(calls, names, indices[k], e, "error " + std::to_string(e + 1)));
    }
  }
  // Fixed seeds: each picks the calls whose names hash lowest, so a call made more or fewer
  // elsewhere (Wine's window messages) moves no pick.
  for (unsigned seed : kSeeds) {
    std::vector<std::pair<std::uint64_t, std::size_t>> hashed;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (IsRuntimesOwnCall(names[i].function, names[i].caller)) continue;
      const std::string name = std::to_string(seed) + "|" + names[i].function + "|" + names[i].caller + "|" +
                               std::to_string(names[i].occurrence);
      std::uint64_t hash = 14695981039346656037ull;
      for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
      hashed.emplace_back(hash, i);
    }
    std::sort(hashed.begin(), hashed.end());
    for (std::size_t k = 0; k < hashed.size() && k < static_cast<std::size_t>(kPositionsPerSeed); ++k) {
      positions.push_back(At(calls, names, hashed[k].second, static_cast<unsigned>(hashed[k].first >> 40),
                             "seed " + std::to_string(seed)));
    }
  }
  for (const PinnedRow& row : pinned) {
    if (row.flow != flow) continue;
    bool found = false;
    for (std::size_t i = 0; i < calls.size() && !found; ++i) {
      const SiteName& name = names[i];
      if (name.function == row.site.function && CallerMatches(row.site.caller, name.caller) &&
          name.occurrence == row.site.occurrence) {
        Position p = At(calls, names, i, 0, "pinned");
        p.error = row.error;
        positions.push_back(p);
        found = true;
      }
    }
    if (!found) unmet.push_back(row);
  }
  return positions;
}

std::vector<Position> AllPositions(const std::vector<Call>& calls, const std::vector<SiteName>& names) {
  // Every position once; a site's calls take its row's errors in turn, and a site with fewer
  // calls than errors meets the rest at its first call.
  std::vector<Position> positions;
  std::map<std::string, unsigned> seen;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (IsRuntimesOwnCall(names[i].function, names[i].caller)) continue;
    const unsigned occurrence = seen[calls[i].function + "@" + calls[i].site]++;
    positions.push_back(At(calls, names, i, occurrence, "every"));
  }
  std::map<std::string, std::pair<std::size_t, unsigned>> sites;  // first call, number of calls
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (IsRuntimesOwnCall(names[i].function, names[i].caller)) continue;
    auto& site = sites.emplace(calls[i].function + "@" + calls[i].site, std::make_pair(i, 0u)).first->second;
    ++site.second;
  }
  for (const auto& entry : sites) {
    const Row* row = RowOf(calls[entry.second.first].function);
    for (unsigned e = entry.second.second; row != nullptr && e < row->errorCount; ++e) {
      positions.push_back(At(calls, names, entry.second.first, e, "every error"));
    }
  }
  return positions;
}

std::string DescribePinned(const PinnedRow& row) {
  return row.flow + " " + row.site.function + " #" + std::to_string(row.site.occurrence) + " " + row.error + " from " +
         row.site.caller;
}

std::string Describe(const Position& position) {
  return position.site.function + " from " + position.site.caller + " #" + std::to_string(position.site.occurrence) +
         " (+0x" + position.offset + ")";
}

}  // namespace faults
