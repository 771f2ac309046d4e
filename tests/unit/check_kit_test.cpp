// The check kit's portable rules: its verdict lines and count, the payload comparison and the
// judgement of a setup program's environment.
#include <gtest/gtest.h>

#include "case_results.h"
#include "environment_judgement.h"
#include "payload_comparison.h"

namespace {

TEST(CheckKitResults, OneLinePerCaseAndTheCountLast) {
  const std::vector<CaseResult> results = {
      {"silent_install", Verdict::Passed, "ended with 0"},
      {"work_folder_access_list", Verdict::NotApplicable, "Wine keeps no descriptors"},
      {"children_environment", Verdict::Failed, "TEMP outside\nPATH holds the user's"},
  };
  EXPECT_EQ(CaseLine(results[0]), "PASS silent_install: ended with 0");
  EXPECT_EQ(CaseLine(results[1]), "N/A  work_folder_access_list: Wine keeps no descriptors");
  EXPECT_EQ(CaseLine(results[2]), "FAIL children_environment: TEMP outside; PATH holds the user's");
  EXPECT_EQ(SummaryLine(results), "1 passed, 1 failed, 1 not applicable");
}

TEST(CheckKitResults, ExitCodeFailsOnAFailureAndOnARunThatAnsweredNothing) {
  const struct {
    const char* name;
    std::vector<Verdict> verdicts;
    int code;
  } cases[] = {
      {"all passed", {Verdict::Passed, Verdict::Passed}, 0},
      {"passed and not applicable", {Verdict::Passed, Verdict::NotApplicable}, 0},
      {"one failure", {Verdict::Passed, Verdict::Failed, Verdict::NotApplicable}, 1},
      {"only not applicable", {Verdict::NotApplicable}, 1},
      {"no case", {}, 1},
  };
  for (const auto& c : cases) {
    std::vector<CaseResult> results;
    for (Verdict verdict : c.verdicts) results.push_back({"case", verdict, ""});
    EXPECT_EQ(KitExitCode(results), c.code) << c.name;
  }
}

TEST(CheckKitResults, JudgeFailsWithEveryProblemAndPassesWithWhatWasSeen) {
  EXPECT_EQ(CaseLine(Judge("a", {}, "seen")), "PASS a: seen");
  EXPECT_EQ(CaseLine(Judge("a", {"one", "two"}, "seen")), "FAIL a: one; two");
}

const std::vector<PayloadFileFacts> kCarried = {{"setup.exe", 10, "00000000000000aa"},
                                                {"pqusb\\Setup.exe", 20, "00000000000000bb"}};

TEST(CheckKitPayload, ReadsTheStandinsFileLines) {
  PayloadFileFacts file;
  ASSERT_TRUE(ParseSeenFile("pqusb\\a|b.txt|12|0123456789abcdef", file));
  EXPECT_EQ(file.path, "pqusb\\a|b.txt");
  EXPECT_EQ(file.size, 12u);
  EXPECT_EQ(file.hash, "0123456789abcdef");
  for (const char* bad : {"setup.exe|12|unreadable", "setup.exe|x|0123456789abcdef", "0123456789abcdef", "|1|0123456789abcdef"}) {
    EXPECT_FALSE(ParseSeenFile(bad, file)) << bad;
  }
}

TEST(CheckKitPayload, EveryFileAsCarriedAndNothingElse) {
  const struct {
    const char* name;
    std::vector<PayloadFileFacts> seen;
    std::vector<std::string> problems;
  } cases[] = {
      {"as carried, with an allowed extra", {kCarried[1], kCarried[0], {"PORTS.dat", 3, "00000000000000cc"}}, {}},
      {"a file missing", {kCarried[0]}, {"pqusb\\Setup.exe missing"}},
      {"a file short", {kCarried[0], {"pqusb\\Setup.exe", 19, "00000000000000bb"}},
       {"pqusb\\Setup.exe differs (19 bytes, 00000000000000bb; carried: 20 bytes, 00000000000000bb)"}},
      {"other bytes", {{"setup.exe", 10, "00000000000000ab"}, kCarried[1]},
       {"setup.exe differs (10 bytes, 00000000000000ab; carried: 10 bytes, 00000000000000aa)"}},
      {"a file the payload lacks", {kCarried[0], kCarried[1], {"version.dll", 1, "0000000000000001"}},
       {"version.dll is no payload file"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PayloadDifferences(kCarried, c.seen, {"PORTS.dat"}), c.problems) << c.name;
  }
}

TEST(CheckKitEnvironment, PathInFolderComparesWholeNamesWithoutCase) {
  EXPECT_TRUE(PathInFolder("C:\\Windows\\SystemTemp\\{id}\\~run-temp", "c:\\windows\\systemtemp\\{ID}"));
  EXPECT_TRUE(PathInFolder("C:\\Users\\u\\bin\\", "C:\\Users\\u\\bin"));
  EXPECT_FALSE(PathInFolder("C:\\Users\\u\\binaries", "C:\\Users\\u\\bin"));
  EXPECT_FALSE(PathInFolder("C:\\Windows", ""));
}

TEST(CheckKitEnvironment, OnlyTheRunsTempAndNothingOfTheUsers) {
  const std::string work = "C:\\Windows\\SystemTemp\\{id}";
  const std::string user = "C:\\Users\\u\\AppData\\Local\\Temp\\kit\\environment";
  ChildEnvironmentFacts machine;
  machine.variables = {{"TEMP", work + "\\~run-temp"},
                       {"TMP", work + "\\~run-temp"},
                       {"PATH", "C:\\Windows\\system32;C:\\Windows;C:\\Program Files\\Tool"},
                       {"ComSpec", "C:\\Windows\\system32\\cmd.exe"}};
  machine.tempWritten = true;
  machine.workFolder = work;
  machine.userFolders = {user};
  EXPECT_EQ(ChildEnvironmentProblems(machine), std::vector<std::string>{});

  const struct {
    const char* name;
    std::pair<std::string, std::string> change;
    std::vector<std::string> problems;
  } cases[] = {
      {"the user's TEMP",
       {"TEMP", user + "\\usertemp"},
       {"TEMP=" + user + "\\usertemp is not inside the work folder", "TEMP holds the user's " + user + "\\usertemp"}},
      {"the work folder itself as TMP", {"TMP", work}, {"TMP=" + work + " is not inside the work folder"}},
      {"a user PATH entry", {"PATH", "C:\\Windows\\system32;" + user + "\\userbin"}, {"PATH holds the user's " + user + "\\userbin"}},
      {"the user's ComSpec", {"ComSpec", user + "\\userbin\\cmd.exe"}, {"ComSpec holds the user's " + user + "\\userbin\\cmd.exe"}},
  };
  for (const auto& c : cases) {
    ChildEnvironmentFacts facts = machine;
    for (auto& variable : facts.variables) {
      if (variable.first == c.change.first) variable.second = c.change.second;
    }
    EXPECT_EQ(ChildEnvironmentProblems(facts), c.problems) << c.name;
  }
  ChildEnvironmentFacts bare = machine;
  bare.variables = {};
  bare.tempWritten = false;
  EXPECT_EQ(ChildEnvironmentProblems(bare),
            (std::vector<std::string>{"TEMP missing", "TMP missing", "no file could be made in TEMP", "PATH missing"}));
}

}  // namespace
